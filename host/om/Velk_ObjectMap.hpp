// The object manager's maps from objects (or integers) to objects.
//
// Both are managed objects: every change is logged for undo, they are saved and loaded with their part
// (see Velk_HelperObject.hpp for when), and an entry disappears when its key or its value is deleted.
// Entries keep the order in which their keys were first entered. Lookups scan the entries: the maps
// hold caches of a few hundred entries at most.
#pragma once

#include "om/Velk_HelperObject.hpp"

#include <unordered_map>
#include <utility>
#include <vector>

namespace Velk {

VELK_OM_CLASS_ID(OM_object_map);

/// A map from objects to objects.
class OM_object_map : public OM::HelperObject {
    VELK_OM_CLASS(OM_object_map, OM::HelperObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_keys);
    VELK_OM_ATTRIBUTE_ID(m_values);

    /// The value entered for key, or null.
    OM::Object* find_value(OM::Object const* key) const;
    bool has_key(OM::Object const* key) const { return find_value(key) != nullptr; }
    /// Enters key with value, replacing the value of an entry with the same key; a null value removes the
    /// entry. A null key does nothing.
    void set_value(OM::Object* key, OM::Object* value);
    /// Enters key with value unless key is there already (the first value stays): true when entered.
    bool insert(OM::Object* key, OM::Object* value);
    /// insert for every pair, in order, in one store: filling a map of n entries costs about n, where n
    /// calls of insert cost about n * n. Pairs with a null key or value are skipped. The count entered.
    int insert_all(std::vector<std::pair<OM::Object*, OM::Object*>> const& entries);
    /// Removes key's entry: true when there was one.
    bool remove_key(OM::Object const* key);
    void remove_all();

    int ask_count() const { return m_keys.GetLength(); }
    /// The entries in order (a copy).
    std::vector<std::pair<OM::Object*, OM::Object*>> ask_entries() const;
    std::vector<OM::Object*> ask_values() const { return m_values.values(); }

    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

private:
    friend class OM_object_mapFactory;
    int IndexOf(OM::Object const* key) const;

    OM::PointerVla m_keys;    // keys and values are parallel: entry i is (m_keys[i], m_values[i])
    OM::PointerVla m_values;
    // Where each key stood when last looked up: a cache over m_keys, which undo and loading restore
    // without this class, so every hit is checked against m_keys and a miss falls back to the scan.
    mutable std::unordered_map<OM::Object const*, int> m_keyIndex;
};

class OM_object_mapFactory {
public:
    /// A new, empty map in the part of owner, deleted with owner (owner may be a part, or null for the
    /// work part).
    static OM_object_map* create(OM::Object* owner);
};

VELK_OM_CLASS_ID(OM_int_object_map);

/// A map from 32-bit integers to objects.
class OM_int_object_map : public OM::HelperObject {
    VELK_OM_CLASS(OM_int_object_map, OM::HelperObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_keys);
    VELK_OM_ATTRIBUTE_ID(m_values);

    OM::Object* find_value(int key) const;
    bool has_key(int key) const { return find_value(key) != nullptr; }
    /// As OM_object_map::set_value; a null value removes the entry.
    void set_value(int key, OM::Object* value);
    bool insert(int key, OM::Object* value);
    bool remove_key(int key);
    void remove_all();

    int ask_count() const { return m_keys.GetLength(); }
    std::vector<std::pair<int, OM::Object*>> ask_entries() const;
    std::vector<OM::Object*> ask_values() const { return m_values.values(); }

    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

private:
    friend class OM_int_object_mapFactory;
    int IndexOf(int key) const;

    OM::Vla<int> m_keys;
    OM::PointerVla m_values;
};

class OM_int_object_mapFactory {
public:
    static OM_int_object_map* create(OM::Object* owner);
};

}  // namespace Velk

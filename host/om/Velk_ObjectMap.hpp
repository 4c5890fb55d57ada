// The object manager's maps from objects (or integers) to objects.
//
// Both are managed objects: every change is logged for undo, they are saved and loaded with their part
// (see Velk_HelperObject.hpp for when), and an entry disappears when its key or its value is deleted.
// Entries keep the order in which their keys were first entered.
//
// The entries are two parallel arrays, the stored form. Each change is made where it lies and journals
// only itself (an entry added, removed, or given another value), so that filling a map of n entries
// costs about n, also one entry per undo step; a side index from key to position answers lookups.
#pragma once

#include "om/Velk_HelperObject.hpp"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velk::OM::Internal {

/// Where each key of a map stands: a cache over the map's key array, which the map keeps up to date as it
/// changes the array, and rebuilds when it cannot (after a load, or an undo that put entries back). Every
/// key of the array is in the index while it is built for the array's length, so a key it lacks is no
/// key of the map. The position kept for a key is never below the key's true position: removing an
/// entry moves the later ones down, and a lookup searches down from the kept position to the key (and
/// builds the index again when the search gets long or finds nothing).
template <class Key>
class MapKeyIndex {
public:
    /// The position of key in keys, or -1.
    int Find(std::vector<Key> const& keys, Key key);
    void Added(Key key, int position);
    void Removed(Key key);
    /// Forgets every position: the next lookup rebuilds.
    void Invalidate();

private:
    void Rebuild(std::vector<Key> const& keys);
    std::unordered_map<Key, int> m_at;
    std::size_t m_length = 0;  // the length of the key array the index stands for
    bool m_built = false;
};

/// The last change stamp given to a map (MapStamp).
extern std::uint64_t g_lastMapStamp;

/// A map's change stamp, drawn from one process-wide counter when the map is made and renewed whenever its
/// entries may have changed (each change of its own, and everything the object manager notes on it:
/// Object::HeaderStamped). No two maps, and no two states of one map, share a stamp, so that the same
/// stamp read from a map means the same entries, whichever map now lies at that address.
class MapStamp {
public:
    MapStamp() noexcept { Renew(); }
    MapStamp(MapStamp const&) noexcept : MapStamp() {}
    MapStamp& operator=(MapStamp const&) noexcept
    {
        Renew();
        return *this;
    }
    void Renew() noexcept { m_value = ++g_lastMapStamp; }
    std::uint64_t Value() const noexcept { return m_value; }

private:
    std::uint64_t m_value = 0;
};

template <class Map, class Key>
struct MapEdit;

}  // namespace Velk::OM::Internal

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
    /// insert for every pair, in order, journaled as one change. Pairs with a null key or value are
    /// skipped. The count entered.
    int insert_all(std::vector<std::pair<OM::Object*, OM::Object*>> const& entries);
    /// Removes key's entry: true when there was one.
    bool remove_key(OM::Object const* key);
    void remove_all();

    int ask_count() const { return m_keys.GetLength(); }
    /// The entries in order (a copy).
    std::vector<std::pair<OM::Object*, OM::Object*>> ask_entries() const;
    /// Moves on, to a value no map had before, whenever the entries may have changed: while it is the same,
    /// so are the entries.
    std::uint64_t ask_change_stamp() const { return m_changeStamp.Value(); }
    /// Whether the entries are these, in this order (ask_entries() == entries, without the copy).
    bool has_entries(std::vector<std::pair<OM::Object*, OM::Object*>> const& entries) const;
    std::vector<OM::Object*> ask_values() const { return m_values.values(); }

    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

private:
    friend class OM_object_mapFactory;
    template <class Map, class Key>
    friend struct OM::Internal::MapEdit;
    friend void OM::Internal::RenewOwnStamp(OM::Object const* object) noexcept;
    int IndexOf(OM::Object const* key) const;

    OM::PointerVla m_keys;    // keys and values are parallel: entry i is (m_keys[i], m_values[i])
    OM::PointerVla m_values;
    mutable OM::Internal::MapKeyIndex<OM::Object*> m_keyIndex;
    mutable OM::Internal::MapStamp m_changeStamp;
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
    /// As OM_object_map::ask_change_stamp.
    std::uint64_t ask_change_stamp() const { return m_changeStamp.Value(); }
    /// As OM_object_map::has_entries.
    bool has_entries(std::vector<std::pair<int, OM::Object*>> const& entries) const;
    std::vector<OM::Object*> ask_values() const { return m_values.values(); }

    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

private:
    friend class OM_int_object_mapFactory;
    template <class Map, class Key>
    friend struct OM::Internal::MapEdit;
    friend void OM::Internal::RenewOwnStamp(OM::Object const* object) noexcept;
    int IndexOf(int key) const;

    OM::Vla<int> m_keys;
    OM::PointerVla m_values;
    mutable OM::Internal::MapKeyIndex<int> m_keyIndex;
    mutable OM::Internal::MapStamp m_changeStamp;
};

class OM_int_object_mapFactory {
public:
    static OM_int_object_map* create(OM::Object* owner);
};

}  // namespace Velk

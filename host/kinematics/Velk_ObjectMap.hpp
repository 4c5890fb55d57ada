// A transient map from one managed object to another, kept by the object manager (Velk::OM_object_map).
//
// Entries are kept by tag in a non-undoable block: the map takes no part in undo and is never saved.
// Tags are never reused within a session, so an entry whose key or value was deleted (or whose creation
// was undone) is recognised at once and answers as if it were not there.
#pragma once

#include "om/Velk_PersistentClass.hpp"

#include <unordered_map>

namespace Velk {

struct OM_object_map_entries : OM::NonUndoableAttributesBase {
    std::unordered_map<tag_t, tag_t> values;
};

VELK_OM_CLASS_ID(OM_object_map);

class OM_object_map : public OM::VersionedObject {
    VELK_OM_CLASS(OM_object_map, OM::VersionedObject)
public:
    /// The value of the key, or null (also when the key or the value no longer exists).
    OM::Object* Find(OM::Object const* key) const;
    /// Sets the value of the key; null removes the entry.
    void Set(OM::Object const* key, OM::Object const* value);
    void RemoveAll() { om_non_undoable_atts.values.clear(); }
    std::size_t Size() const { return om_non_undoable_atts.values.size(); }

private:
    OM_object_map_entries om_non_undoable_atts;
};

class OM_object_mapFactory {
public:
    /// A new empty map in the part of owner.
    static OM_object_map* create(OM::Object* owner);
};

}  // namespace Velk

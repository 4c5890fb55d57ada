#include "kinematics/Velk_ObjectMap.hpp"

#include "om/Velk_ObjectManager.hpp"

namespace Velk {

VELK_OM_REGISTER(OM_object_map, "Velk::OM_object_map", 0x80000001, 0x1000, "Velk::OM::VersionedObject",
                 "Velk::OM_object_map", 0, VELK_OM_SIZE(OM_object_map), 0u,
    VELK_OM_NON_UNDOABLE_BLOCK(OM_object_map, om_non_undoable_atts, 0xC1000000));

OM::Object* OM_object_map::Find(OM::Object const* key) const
{
    if (key == nullptr)
        return nullptr;
    auto const entry = om_non_undoable_atts.values.find(key->GetOMTag());
    return entry == om_non_undoable_atts.values.end() ? nullptr : OM::TagToPointer(entry->second);
}

void OM_object_map::Set(OM::Object const* key, OM::Object const* value)
{
    if (key == nullptr)
        return;
    if (value == nullptr)
        om_non_undoable_atts.values.erase(key->GetOMTag());
    else
        om_non_undoable_atts.values[key->GetOMTag()] = value->GetOMTag();
}

OM_object_map* OM_object_mapFactory::create(OM::Object* owner)
{
    auto* map = OM::Pattern::CreateObjectOf<OM_object_map>();
    map->init_object(owner);
    return map;
}

}  // namespace Velk

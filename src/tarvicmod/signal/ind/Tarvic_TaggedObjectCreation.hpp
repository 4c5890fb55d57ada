// Creating a tagged object (one without the versioned object's initialiser) in the part of its owner.
#pragma once

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_Part.hpp"

namespace Velk::Tarvic::Detail {

/// A new object of class T in the part of owner (the work part when owner is null or in no part).
/// New objects go into the work part, so the owner's part is the work part while the object is made,
/// and the work part is put back afterwards, also when creation raises.
template <class T>
T* CreateTaggedInOwnerPart(OM::Object const* owner)
{
    tag_t const part = owner == nullptr ? 0 : (owner->GetOMPartTag() != 0 ? owner->GetOMPartTag() : owner->GetOMTag());
    if (part == 0 || OM::TagToPointer(part) == nullptr)
        return OM::Pattern::CreateObjectOf<T>();
    tag_t const saved = Part::Context::GetWorkPartTag();
    if (saved == part)
        return OM::Pattern::CreateObjectOf<T>();  // already the work part, and so left as it is
    struct WorkPartScope {
        tag_t saved;
        ~WorkPartScope() { Part::Context::SetWorkPart(saved); }
    } scope{saved};
    Part::Context::SetWorkPart(part);
    return OM::Pattern::CreateObjectOf<T>();
}

}  // namespace Velk::Tarvic::Detail

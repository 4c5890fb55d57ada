// The class test the adapters make on every visited component. The exact class is by far the usual case,
// and a class-id compare is much cheaper than the registry's walk up the class chain.
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

inline bool IsObjectOfClass(OM::Object const* object, int classId)
{
    return object != nullptr && (object->GetOMClassId() == classId || object->IsOfClass(classId));
}

}  // namespace Velk::Tarvic

// The host class that press-line objects derive from: a host storable entity.
//
// The host kinematics (host/kinematics) define Velk::QV_storable_entity. Until they are part of the
// build, press-line objects derive from its own host base, Velk::OM::VersionedObject, which adds no
// attributes; the registration names "Velk::QV_storable_entity" as the parent either way.
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk {

class QV_KIM_component;

namespace Tarvic {
using TVCDataHostBase = OM::VersionedObject;
}  // namespace Tarvic

}  // namespace Velk

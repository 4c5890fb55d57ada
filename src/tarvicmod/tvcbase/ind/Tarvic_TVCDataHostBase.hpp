// The host class that press-line objects derive from: a host storable entity (host/kinematics).
#pragma once

#include "kinematics/Velk_Kinematics.hpp"

namespace Velk::Tarvic {
using TVCDataHostBase = QV_storable_entity;
}  // namespace Velk::Tarvic

/*
 * Registers the axis class with the object manager and gives its two virtual methods abstract
 * bodies, leaving name and type to a subclass.
 */
#include "tarvicmod/kinematic/ind/Tarvic_KinematicAxis.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(KinematicAxis, "Velk::Tarvic::KinematicAxis", 1000, 0x1, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::KinematicAxis", 1, nullptr, 46947589u);

UString KinematicAxis::GetIDString()
{
    VELK_OM_ABSTRACT_METHOD(KinematicAxis, GetIDString);
}

KinematicAxisType KinematicAxis::GetAxisType()
{
    VELK_OM_ABSTRACT_METHOD(KinematicAxis, GetAxisType);
}

}  // namespace Velk::Tarvic

/*
 * Registers the class that stores a unit's two synchronisation angles and creates its objects in
 * the part of a given owner.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerSynchronization.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

namespace Velk::Tarvic {

namespace {
// Shared by both attributes below and equal to the member initialisers, so the two places must
// change together.
constexpr double kAngleDefault[] = {0.0};
}  // namespace

VELK_OM_REGISTER(ControllerSynchronization, "Velk::Tarvic::ControllerSynchronization", 200, 0x0,
                 "Velk::OM::VersionedObject", "Velk::Tarvic::ControllerNode", 2,
                 VELK_OM_SIZE(ControllerSynchronization), 3626967339u,
                 VELK_OM_ATT(ControllerSynchronization, m_unitSynchronizationAngle, 201, 0x0, 0x6, 0x1, nullptr, kAngleDefault),
                 VELK_OM_ATT(ControllerSynchronization, m_parentSynchronizationAngle, 202, 0x0, 0x6, 0x1, nullptr, kAngleDefault));

ControllerSynchronization* ControllerSynchronizationFactory::Create(OM::Object const* owner)
{
    // The setup callback is empty because the member initialisers already leave both angles at
    // 0.0.
    return Detail::CreateInOwnerPart<ControllerSynchronization>(owner, [](ControllerSynchronization&) {});
}

}  // namespace Velk::Tarvic

/*
 * Registers the manager class with the object manager and creates instances in the part of a given
 * owner. The creation callback sets nothing, so a new manager has no links until
 * AddMountPointSignalHolder is called.
 */
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(SignalHolderManager, "Velk::Tarvic::SignalHolderManager", 100, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::SignalHolderManager", 1, VELK_OM_SIZE(SignalHolderManager), 403119079u,
                 VELK_OM_ATT(SignalHolderManager, m_mountPointSignalHolder, 101, 0x804000, 0x12, 0x10000,
                             "Velk::Tarvic::MountPointSignalHolder", nullptr));

SignalHolderManager* SignalHolderManagerFactory::Create(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<SignalHolderManager>(owner, [](SignalHolderManager&) {});
}

}  // namespace Velk::Tarvic

/*
 * Relays a signal's switching to the observers linked to a holder, handing them the holder's mount
 * point along with the signal. The same mount point answers which geometry depends on the signal.
 * Both paths do nothing for the observers or the set while no mount point is referenced.
 */
#include "tarvicmod/signal/ind/Tarvic_MountPointSignalHolder.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_TVCData.hpp"
#include "update/Velk_Update.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(MountPointSignalHolder, "Velk::Tarvic::MountPointSignalHolder", 100, 0x0,
                 "Velk::OM::VersionedObject", "Velk::Tarvic::MountPointSignalHolder", 1,
                 VELK_OM_SIZE(MountPointSignalHolder), 4153216161u,
                 VELK_OM_ATT(MountPointSignalHolder, m_mountPoint, 101, 0x404000, 0x4, 0x10000, "Velk::Tarvic::MountPoint", nullptr),
                 VELK_OM_ATT(MountPointSignalHolder, m_signal, 102, 0x404000, 0x4, 0x10000, "Velk::Tarvic::SignalRecord", nullptr),
                 VELK_OM_ATT(MountPointSignalHolder, m_observers, 0x80000000, 0x404001, 0x12, 0x10000, "Velk::OM::Object", nullptr));

void MountPointSignalHolder::AddObserver(IMountPointSignalHolderObserver const* observer)
{
    Detail::AddObserverLink(this, m_observersAttId, observer);
}

void MountPointSignalHolder::RemoveObserver(IMountPointSignalHolderObserver const* observer)
{
    Detail::RemoveObserverLink(this, m_observersAttId, observer);
}

void MountPointSignalHolder::OnSignalRecordUpdate(SignalRecord const& signal)
{
    // Logged ahead of the null check, so a holder without a mount point is still logged for update
    // when its signal switches.
    UPDATE_log_object_to_update(this);
    if (m_mountPoint == nullptr)
        return;
    // The tag is taken once, before the walk, because the pointer could dangle after an observer's
    // call; the lambda looks the tag up anew for each observer.
    tag_t const mountPoint = m_mountPoint->GetOMTag();
    Detail::ForEachObserver<IMountPointSignalHolderObserver>(m_observers, [&](IMountPointSignalHolderObserver& observer) {
        // An observer may delete the mount point while it is told; the others then have nothing to switch.
        if (OM::Object const* target = OM::TagToPointer(mountPoint))
            observer.MountPointSignalChanged(signal, *target);
    });
}

void MountPointSignalHolder::GetObserverGeometry(std::set<tag_t>& geometry) const
{
    if (m_mountPoint == nullptr)
        return;
    // The reference names a mount point, a press-line object: its geometry is what is mounted on its
    // kinematic component.
    if (ERROR_NEVER(!m_mountPoint->IsOfClass(TVCDataClassId)))
        return;
    std::vector<tag_t> const own = static_cast<TVCData const*>(m_mountPoint)->GetAssociatedGeometry(false);
    // Adds to what the caller has collected and drops duplicates: a set of 5 and 7 given 7 and 9
    // becomes 5, 7 and 9.
    geometry.insert(own.begin(), own.end());
}

MountPointSignalHolder* MountPointSignalHolderFactory::Create(OM::Object const* owner, SignalRecord* signal,
                                                              OM::Object* mountPoint)
{
    // Both references are set inside the helper's init step, so if either call raises, the
    // half-built holder is deleted and the error reaches the caller. A null owner puts the holder
    // in the work part.
    return Detail::CreateInOwnerPart<MountPointSignalHolder>(owner, [&](MountPointSignalHolder& holder) {
        OM::SetReferencedObject(&holder, MountPointSignalHolder::m_signalAttId, signal);
        OM::SetReferencedObject(&holder, MountPointSignalHolder::m_mountPointAttId, mountPoint);
    });
}

}  // namespace Velk::Tarvic

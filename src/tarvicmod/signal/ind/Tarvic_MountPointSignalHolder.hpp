// Ties one signal to one mount point: every change of the signal reaches the holder's observers (the
// collision elements) together with the mount point, so they can switch its geometry's checking.
#pragma once

#include "tarvicmod/signal/ind/Tarvic_IMountPointSignalHolderObserver.hpp"
#include "tarvicmod/signal/ind/Tarvic_ISignalRecordObserver.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecord.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(MountPointSignalHolder);

class MountPointSignalHolder : public OM::VersionedObject, public ISignalRecordObserver {
    VELK_OM_CLASS(MountPointSignalHolder, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_mountPoint);
    VELK_OM_ATTRIBUTE_ID(m_signal);
    VELK_OM_ATTRIBUTE_ID(m_observers);

    VELK_OM_INTERFACES(OM::VersionedObject, ISignalRecordObserver)
    VELK_OM_BASE_OBJECT()

    /// The mount point (a Velk::Tarvic::MountPoint), or null.
    OM::Object* GetMountPoint() const { return m_mountPoint; }
    SignalRecord* GetSignal() const { return OM::Pattern::GetReference<SignalRecord>(m_signal); }

    /// Observers are transient: they are not stored with the part and are empty after a load.
    void AddObserver(IMountPointSignalHolderObserver const* observer);
    void RemoveObserver(IMountPointSignalHolderObserver const* observer);
    std::vector<OM::Object*> GetObservers() const { return OM::Pattern::List<OM::Object>(m_observers); }

    /// Logs the holder for update and, when it has a mount point, tells every observer that answers
    /// IMountPointSignalHolderObserver, in link order.
    void OnSignalRecordUpdate(SignalRecord const& signal) override;
    /// Adds the geometry mounted on the mount point's kinematic component (nothing without one).
    void GetObserverGeometry(std::set<tag_t>& geometry) const override;

    /// A holder's update reports a change.
    OM::UpdateResult update() override { return {1, 0xFFFF}; }

private:
    friend class MountPointSignalHolderFactory;
    OM::Object* m_mountPoint = nullptr;
    OM::Object* m_signal = nullptr;
    OM::LinkSet m_observers;
};

class MountPointSignalHolderFactory {
public:
    /// A new holder in the part of owner with both references set.
    static MountPointSignalHolder* Create(OM::Object const* owner, SignalRecord* signal, OM::Object* mountPoint);
};

}  // namespace Velk::Tarvic

// The per-part list of every mount-point signal holder.
#pragma once

#include "tarvicmod/signal/ind/Tarvic_MountPointSignalHolder.hpp"

#include <vector>

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(SignalHolderManager);

class SignalHolderManager : public OM::VersionedObject {
    VELK_OM_CLASS(SignalHolderManager, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_mountPointSignalHolder);

    /// true when the holder was not listed yet.
    bool AddMountPointSignalHolder(MountPointSignalHolder const* holder)
    {
        return OM::Pattern::AddLink(this, m_mountPointSignalHolderAttId, holder);
    }
    /// In link order.
    std::vector<MountPointSignalHolder*> GetMountPointSignalHolder() const
    {
        return OM::Pattern::List<MountPointSignalHolder>(m_mountPointSignalHolder);
    }
    /// Drops every link; the holders stay.
    void ClearMountPointSignalHolder() { OM_remove_all_links(this, m_mountPointSignalHolderAttId); }

private:
    OM::LinkSet m_mountPointSignalHolder;
};

class SignalHolderManagerFactory {
public:
    static SignalHolderManager* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

// The signal synchronizers of a part, in the order they were added (the controller definition reader
// adds them in pairs).
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizer.hpp"

#include <vector>

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(SignalSynchronizerManager);

class SignalSynchronizerManager : public OM::VersionedObject {
    VELK_OM_CLASS(SignalSynchronizerManager, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_synchronizers);

    /// true when the synchronizer was not listed yet.
    bool AddSynchronizer(SignalSynchronizer const* synchronizer)
    {
        return OM::Pattern::AddLink(this, m_synchronizersAttId, synchronizer);
    }
    std::vector<SignalSynchronizer*> GetSynchronizers() const { return OM::Pattern::List<SignalSynchronizer>(m_synchronizers); }
    OM::LinkSetIterator<SignalSynchronizer> GetSynchronizersRange() const
    {
        return OM::Pattern::Range<SignalSynchronizer>(m_synchronizers);
    }
    /// Drops the links only.
    void ClearSynchronizers() { OM_remove_all_links(this, m_synchronizersAttId); }

    /// Every synchronizer, in order, loses its observed and dependent signal and is logged for deletion
    /// at the next update, and so is its rule when no other object refers to it; then the links are
    /// dropped. Runs no update.
    void Reset();

private:
    OM::LinkSet m_synchronizers;
};

class SignalSynchronizerManagerFactory {
public:
    static SignalSynchronizerManager* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

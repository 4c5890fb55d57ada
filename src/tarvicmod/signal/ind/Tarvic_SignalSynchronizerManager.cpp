#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>
#include <set>

namespace Velk::Tarvic {

VELK_OM_REGISTER(SignalSynchronizerManager, "Velk::Tarvic::SignalSynchronizerManager", 100, 0x0,
                 "Velk::OM::VersionedObject", "Velk::Tarvic::SignalSynchronizerManager", 1,
                 VELK_OM_SIZE(SignalSynchronizerManager), 403119079u,
                 VELK_OM_ATT(SignalSynchronizerManager, m_synchronizers, 101, 0x404000, 0x12, 0x10000,
                             "Velk::Tarvic::SignalSynchronizer", nullptr));

void SignalSynchronizerManager::Reset()
{
    std::vector<SignalSynchronizer*> const synchronizers = GetSynchronizers();
    std::set<OM::Object const*> const leaving(synchronizers.begin(), synchronizers.end());
    for (SignalSynchronizer* synchronizer : synchronizers) {
        synchronizer->SetObservedSignal(nullptr);
        synchronizer->SetDependentSignal(nullptr);
        UPDATE_log_object_to_delete(synchronizer);
        // The rule is only referenced, not owned, by the synchronizer; left behind it would stay in the
        // part for good with nothing to reach it. It goes too unless another object still uses it.
        if (SignalSynchronizerRule* rule = synchronizer->GetRule()) {
            std::vector<OM::Object*> const users = OM::AskReferencingObjects(rule);
            bool const onlyLeaving = std::all_of(users.begin(), users.end(),
                                                 [&](OM::Object const* user) { return leaving.count(user) != 0; });
            if (onlyLeaving)
                UPDATE_log_object_to_delete(rule);
        }
    }
    ClearSynchronizers();
}

SignalSynchronizerManager* SignalSynchronizerManagerFactory::Create(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<SignalSynchronizerManager>(owner, [](SignalSynchronizerManager&) {});
}

}  // namespace Velk::Tarvic

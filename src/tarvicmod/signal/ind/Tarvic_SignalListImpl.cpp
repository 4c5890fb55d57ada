/*
 * Switches a stored array of signals to one cycle angle: each signal decides its own state, and a
 * single host update follows the whole pass.
 */
#include "tarvicmod/signal/ind/Tarvic_SignalListImpl.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "update/Velk_Update.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(SignalListImpl, "Velk::Tarvic::SignalListImpl", 1000, 0x0, "Velk::Tarvic::SignalList",
                 "Velk::Tarvic::SignalListImpl", 1, VELK_OM_SIZE(SignalListImpl), 4075350293u,
                 VELK_OM_ATT(SignalListImpl, m_signals, 1001, 0xc04200, 0xffff0004, 0x10000, "Velk::Tarvic::SignalRecord",
                             nullptr));

void SignalListImpl::Notify(BaseCycleAngle<360> const& angle)
{
    // By tag: a signal's observers may delete other entries of the list while it is notified.
    std::vector<tag_t> entries;
    for (OM::Object* entry : m_signals)
        if (entry != nullptr)
            entries.push_back(entry->GetOMTag());
    // A tag that no longer resolves to a signal is skipped. Entries appended during the loop are
    // not in the snapshot, so this call does not notify them.
    for (tag_t tag : entries) {
        if (auto* signal = static_cast<SignalRecord*>(OM::TagToTypedPointer(tag, SignalRecordClassId))) {
            signal->Notify(angle);
            UPDATE_log_object_to_update(signal);
        }
    }
    UPDATE_do_update();
}

void SignalListImpl::AddSignalRecord(SignalRecord* signal)
{
    // Writing at index GetLength() makes this an append: with 3 entries the signal goes to index
    // 3. Duplicates are not checked here.
    OM::Pattern::SetElement(this, m_signalsAttId, m_signals, m_signals.GetLength(), signal);
}

SignalListImpl* SignalListImplFactory::Create(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<SignalListImpl>(owner, [](SignalListImpl&) {});
}

}  // namespace Velk::Tarvic

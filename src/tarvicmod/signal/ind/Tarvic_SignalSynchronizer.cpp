/*
 * Carries an angle change from an observed signal to a dependent one by way of a rule, and raises
 * when the same event comes back. The rule can set off further notifications before it returns, so
 * a whole chain runs as nested calls and an error unwinds through all of them. Both signals are
 * needed for a synchronizer to exist, so deleting either one deletes it too.
 */
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizer.hpp"

#include "system/Velk_Error.hpp"
#include "tarvicmod/signal/ind/Tarvic_TaggedObjectCreation.hpp"
#include "update/Velk_Update.hpp"

namespace Velk::Tarvic {

namespace {
constexpr int kLastEventDefault[] = {0};
}  // namespace

VELK_OM_REGISTER(SignalSynchronizer, "Velk::Tarvic::SignalSynchronizer", 100, 0x0, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::SignalSynchronizer", 1, VELK_OM_SIZE(SignalSynchronizer), 2488533759u,
                 VELK_OM_ATT(SignalSynchronizer, m_observedSignal, 101, 0x404000, 0x4, 0x10000,
                             "Velk::Tarvic::SignalRecordImpl", nullptr),
                 VELK_OM_ATT(SignalSynchronizer, m_dependentSignal, 102, 0x404000, 0x4, 0x10000,
                             "Velk::Tarvic::SignalRecordImpl", nullptr),
                 VELK_OM_ATT(SignalSynchronizer, m_rule, 103, 0x804000, 0x4, 0x10000,
                             "Velk::Tarvic::SignalSynchronizerRule", nullptr),
                 VELK_OM_ATT(SignalSynchronizer, m_lastEvtId, 0x80000000, 0x1, 0x3, 0x1, nullptr, kLastEventDefault));

void SignalSynchronizer::OnAngleValueChanged(BaseCycleAngle<360> const& angle, int eventId)
{
    // Suppose event 7 runs from signal A to B and back to A. If A's angle already agrees, its
    // setter stops there; if not, A notifies this synchronizer with 7 again and the call raises.
    if (eventId == GetLastEvtId())
        VELK_RAISE(SIGNAL_SYNCHRONIZER_event_repeated);
    // Must come before Apply, which may re-enter this method: were the id stored afterwards, the
    // repeat would go unnoticed and a disagreeing cycle would keep recursing.
    SetLastEvtId(eventId);
    SignalRecordImpl* dependent = GetDependentSignal();
    if (SignalSynchronizerRule* rule = GetRule())
        rule->Apply(GetObservedSignal(), dependent, angle, eventId);
    if (dependent != nullptr)
        UPDATE_log_object_to_update(dependent);
}

void SignalSynchronizer::on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    OM::TaggedObject::on_reference_deleted(referencing, attribute, referenced, action);
    // The base class runs first, so this choice overrides its action. For the rule reference the
    // base's action stands.
    if ((attribute == m_observedSignalAttId || attribute == m_dependentSignalAttId) && action != nullptr)
        *action = OM_deleted_ref_delete_referencer;
}

SignalSynchronizer* SignalSynchronizerFactory::Create(OM::Object const* owner, SignalRecordImpl& observed,
                                                      SignalRecordImpl& dependent, SignalSynchronizerRule& rule)
{
    OM::Object const* objectInFile = owner;
    ERROR_CHECK(objectInFile != nullptr);
    SignalSynchronizer* synchronizer = Detail::CreateTaggedInOwnerPart<SignalSynchronizer>(owner);
    try {
        synchronizer->SetDependentSignal(&dependent);
        synchronizer->SetObservedSignal(&observed);
        synchronizer->SetRule(&rule);
    } catch (...) {
        // A synchronizer with only some of its references set must not stay in the part, so it is
        // deleted before the error goes on to the caller.
        OM_delete_object(synchronizer);
        throw;
    }
    return synchronizer;
}

}  // namespace Velk::Tarvic

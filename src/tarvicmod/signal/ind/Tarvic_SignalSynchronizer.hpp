// Keeps an angle of one signal (the dependent) equal to an angle of another (the observed): registered
// as a change-on or change-off observer of the observed signal, it hands each change to its rule, which
// sets the dependent signal's on or off angle through its synchronised setter. That setter tells the
// dependent's own synchronizers, so a change runs along a chain of signals.
//
// A chain carries one event id. A synchronizer remembers the last event it handled and refuses the same
// event a second time (80000149): the chain has come back to it with an angle that still disagrees, and
// the user's setter that started the chain rolls every change back.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/signal/ind/Tarvic_ISignalAngleValueChangeObserver.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerRule.hpp"

namespace Velk::Tarvic {

enum SignalSynchronizerMessages : int {
    /// The synchronizer has already handled this event: the chain has come back to it.
    SIGNAL_SYNCHRONIZER_event_repeated = 80000149,
};

VELK_OM_CLASS_ID(SignalSynchronizer);

class SignalSynchronizer : public OM::TaggedObject, public ISignalAngleValueChangeObserver {
    VELK_OM_CLASS(SignalSynchronizer, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_observedSignal);
    VELK_OM_ATTRIBUTE_ID(m_dependentSignal);
    VELK_OM_ATTRIBUTE_ID(m_rule);
    VELK_OM_ATTRIBUTE_ID(m_lastEvtId);

    VELK_OM_INTERFACES(OM::TaggedObject, ISignalAngleValueChangeObserver)
    VELK_OM_BASE_OBJECT()

    SignalRecordImpl* GetObservedSignal() const { return OM::Pattern::GetReference<SignalRecordImpl>(m_observedSignal); }
    void SetObservedSignal(SignalRecordImpl* signal) { OM::Pattern::SetReference(this, m_observedSignalAttId, signal); }
    SignalRecordImpl* GetDependentSignal() const { return OM::Pattern::GetReference<SignalRecordImpl>(m_dependentSignal); }
    void SetDependentSignal(SignalRecordImpl* signal) { OM::Pattern::SetReference(this, m_dependentSignalAttId, signal); }
    SignalSynchronizerRule* GetRule() const { return OM::Pattern::GetReference<SignalSynchronizerRule>(m_rule); }
    void SetRule(SignalSynchronizerRule* rule) { OM::Pattern::SetReference(this, m_ruleAttId, rule); }

    /// The observed signal's angle is now angle (of its unit), set by the event eventId: the rule
    /// carries it over to the dependent signal, which is then logged for update.
    /// @throws SIGNAL_SYNCHRONIZER_event_repeated when eventId is the last event handled.
    void OnAngleValueChanged(BaseCycleAngle<360> const& angle, int eventId) override;

    /// A synchronizer without its observed or dependent signal has no meaning: when either is deleted,
    /// the synchronizer is deleted with it (action OM_deleted_ref_delete_referencer).
    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

private:
    int GetLastEvtId() const { return m_lastEvtId; }
    void SetLastEvtId(int eventId) { OM::Pattern::SetValue(this, m_lastEvtIdAttId, m_lastEvtId, eventId); }

    OM::Object* m_observedSignal = nullptr;
    OM::Object* m_dependentSignal = nullptr;
    OM::Object* m_rule = nullptr;
    int m_lastEvtId = 0;  // transient: 0 after loading, and event ids are never 0
};

class SignalSynchronizerFactory {
public:
    /// A new synchronizer in the part of owner. It is not registered with the observed signal: the
    /// creator adds it to the signal's change-on or change-off observers. A null owner is reported with
    /// the assertion "objectInFile != nullptr" when checking is on (the work part then holds it).
    static SignalSynchronizer* Create(OM::Object const* owner, SignalRecordImpl& observed, SignalRecordImpl& dependent,
                                      SignalSynchronizerRule& rule);
};

}  // namespace Velk::Tarvic

// The signal: on between its on angle and its off angle of its control unit's cycle.
//
// The window test compares angles with the cycle-angle tolerance (GetULPTolerance): an ordinary window
// (off after on) is closed at on and open at off; a window with on after off runs over the end of the
// cycle (on from on to the end, and from the start up to, not including, off); a signal whose on and
// off angles coincide is never on.
#pragma once

#include "tarvicmod/signal/ind/Tarvic_ISignalAngleValueChangeObserver.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecord.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(SignalRecordImpl);

class SignalRecordImpl : public SignalRecord {
    VELK_OM_CLASS(SignalRecordImpl, SignalRecord)
public:
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_onAngle);
    VELK_OM_ATTRIBUTE_ID(m_offAngle);
    VELK_OM_ATTRIBUTE_ID(m_state);
    VELK_OM_ATTRIBUTE_ID(m_isUserEditable);
    VELK_OM_ATTRIBUTE_ID(m_changeOnObservers);
    VELK_OM_ATTRIBUTE_ID(m_changeOffObservers);
    VELK_OM_ATTRIBUTE_ID(m_external);
    VELK_OM_ATTRIBUTE_ID(m_description);
    VELK_OM_ATTRIBUTE_ID(m_hasStateChanged);

    /// The signal's name, which is also its display name.
    UString GetDisplayName() const override { return m_name.GetUString(); }
    UString GetDescription() const override { return m_description.GetUString(); }
    void SetDescription(UString const& text) { OM::Pattern::SetUtf8(this, m_descriptionAttId, text); }
    bool GetState() const override { return m_state; }
    bool IsExternal() const override { return m_external; }
    void SetExternal(bool external) { OM::Pattern::SetValue(this, m_externalAttId, m_external, external); }
    bool IsUserEditable() const { return m_isUserEditable; }
    void SetUserEditable(bool editable) { OM::Pattern::SetValue(this, m_isUserEditableAttId, m_isUserEditable, editable); }

    BaseCycleAngle<360> GetOnAngle() const { return m_onAngle; }
    BaseCycleAngle<360> GetOffAngle() const { return m_offAngle; }
    /// Plain stores (undo-logged); nobody is told.
    void SetOnAngle(BaseCycleAngle<360> const& angle) { OM::Pattern::SetValue(this, m_onAngleAttId, m_onAngle, angle.GetValue()); }
    void SetOffAngle(BaseCycleAngle<360> const& angle) { OM::Pattern::SetValue(this, m_offAngleAttId, m_offAngle, angle.GetValue()); }

    /// Whether the window test puts angle inside the signal's window (see the file comment).
    bool IsOnAt(BaseCycleAngle<360> const& angle) const;
    /// Stores the window test's state for angle; only when it changes is the signal undo-logged and
    /// its observers told (once).
    void Notify(BaseCycleAngle<360> const& angle) override;

    void AddChangeOnObserver(ISignalAngleValueChangeObserver const* observer);
    void AddChangeOffObserver(ISignalAngleValueChangeObserver const* observer);
    void RemoveChangeOnObserver(ISignalAngleValueChangeObserver const* observer);
    void RemoveChangeOffObserver(ISignalAngleValueChangeObserver const* observer);
    std::vector<OM::Object*> GetChangeOnObservers() const { return OM::Pattern::List<OM::Object>(m_changeOnObservers); }
    std::vector<OM::Object*> GetChangeOffObservers() const { return OM::Pattern::List<OM::Object>(m_changeOffObservers); }
    /// The user's synchronised setters: under the host undo mark "Set On Angle" ("Set Off Angle"),
    /// with a new event id, set the angle and let the signal's synchronizers carry it along their
    /// chain. The mark stays after success; the on-angle setter then runs one host update. When
    /// anything in the chain raises, every signal the chain changed is put back, the mark is deleted
    /// and the error is raised again as a severe error.
    /// @throws 80000149 (as a severe error) when the chain comes back to a synchronizer with the same
    ///         event (the angles of a cycle of signals disagree).
    void SetOnAngleSynchronized(BaseCycleAngle<360> angle);
    void SetOffAngleSynchronized(BaseCycleAngle<360> angle);
    /// The step of a chain: nothing when the angle equals the current one within the cycle-angle
    /// tolerance (this ends a chain whose values agree); else undo-log, store and tell the observers of
    /// that angle with the event id.
    void SetOnAngleSynchronized(BaseCycleAngle<360> angle, int eventId);
    void SetOffAngleSynchronized(BaseCycleAngle<360> angle, int eventId);
    /// A new event id, never 0, and never one handed out before in this process (up to the int range,
    /// after which the count starts again at 1).
    static int GenerateEventId();

    /// Tells every observer of the on (off) angle that answers ISignalAngleValueChangeObserver, in link
    /// order.
    void NotifyChangeOnObservers(BaseCycleAngle<360> angle, int eventId) const;
    void NotifyChangeOffObservers(BaseCycleAngle<360> angle, int eventId) const;

    /// A new copy of "VornOpen.Tarvic.SignalRecord", freed by the caller with SM_free.
    virtual char* ask_journal_class_name() const;
    /// A signal's update changes nothing.
    OM::UpdateResult update() override { return {}; }

private:
    friend class SignalRecordImplFactory;
    void SetNamePrivate(UString const& name) { OM::Pattern::SetUtf8(this, m_nameAttId, name); }
    void SetState(bool state) { OM::Pattern::SetValue(this, m_stateAttId, m_state, state); }
    // Kept for the stored layout; nothing reads or writes it.
    void SetStateChanged(bool changed) { OM::Pattern::SetValue(this, m_hasStateChangedAttId, m_hasStateChanged, changed); }
    bool HasStateChanged() const { return m_hasStateChanged; }

    OM::Utf8String m_name;
    double m_onAngle = 0.0;
    double m_offAngle = 0.0;
    bool m_state = false;
    bool m_isUserEditable = true;
    OM::LinkSet m_changeOnObservers;
    OM::LinkSet m_changeOffObservers;
    bool m_external = false;
    OM::Utf8String m_description;
    bool m_hasStateChanged = true;
};

class SignalRecordImplFactory {
public:
    /// A new signal named name in the part of owner; every other attribute at its default.
    static SignalRecordImpl* Create(OM::Object const* owner, UString const& name);
};

}  // namespace Velk::Tarvic

/*
 * Decides from the on and off angles whether a signal is on at a cycle angle, stores that state
 * and tells the observers inherited from SignalRecord when it flips. Two further observer sets,
 * one for each angle, follow edits of the angles themselves and play no part in switching. They
 * are told only through the NotifyChange methods, which pass the event id along.
 */
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"

#include "geometry/Velk_Tolerance.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

namespace Velk::Tarvic {

namespace {
// These registered defaults match the member initialisers in the class, so keep the two in step.
// With both angles at 0 a new signal has an empty window and stays off until one of them is
// changed.
constexpr double kAngleDefault[] = {0.0};
constexpr bool kFalse[] = {false};
constexpr bool kTrue[] = {true};

// x exceeds y by more than the tolerance of the two values.
bool IsGreaterBeyondTolerance(double x, double y)
{
    // Values within tolerance are not greater in either direction, so the negated call reads as "x
    // is at most y, within tolerance".
    return x - Math::GetULPTolerance(y, x) > y;
}

}  // namespace

VELK_OM_REGISTER(SignalRecordImpl, "Velk::Tarvic::SignalRecordImpl", 100, 0x0, "Velk::Tarvic::SignalRecord",
                 "Velk::Tarvic::SignalRecordImpl", 5, VELK_OM_SIZE(SignalRecordImpl), 2301513843u,
                 VELK_OM_ATT(SignalRecordImpl, m_name, 101, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(SignalRecordImpl, m_onAngle, 102, 0x0, 0x6, 0x1, nullptr, kAngleDefault),
                 VELK_OM_ATT(SignalRecordImpl, m_offAngle, 103, 0x0, 0x6, 0x1, nullptr, kAngleDefault),
                 VELK_OM_ATT(SignalRecordImpl, m_state, 104, 0x0, 0x0, 0x1, nullptr, kFalse),
                 VELK_OM_ATT(SignalRecordImpl, m_isUserEditable, 105, 0x0, 0x0, 0x1, nullptr, kTrue),
                 VELK_OM_ATT(SignalRecordImpl, m_changeOnObservers, 106, 0x404000, 0x12, 0x10000, "Velk::OM::Object", nullptr),
                 VELK_OM_ATT(SignalRecordImpl, m_changeOffObservers, 107, 0x404000, 0x12, 0x10000, "Velk::OM::Object", nullptr),
                 VELK_OM_ATT(SignalRecordImpl, m_external, 108, 0x0, 0x0, 0x1, nullptr, kFalse),
                 VELK_OM_ATT(SignalRecordImpl, m_description, 109, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(SignalRecordImpl, m_hasStateChanged, 0x80000000, 0x1, 0x0, 0x1, nullptr, kTrue));

bool SignalRecordImpl::IsOnAt(BaseCycleAngle<360> const& angle) const
{
    double const a = angle.GetValue();
    double const on = m_onAngle;
    double const off = m_offAngle;
    // Ordinary window: with on 90 and off 180, the angles 90 and 135 give true, while 180 gives
    // false.
    if (IsGreaterBeyondTolerance(off, on))
        return !IsGreaterBeyondTolerance(on, a) && IsGreaterBeyondTolerance(off, a);
    // Neither angle exceeds the other here, so they coincide. Without this exit the wrapped test
    // below would report such a signal as on at practically every angle.
    if (!IsGreaterBeyondTolerance(on, off))
        return false;
    // Wrapped window, hence "or" instead of "and": with on 300 and off 60, 330 passes the first
    // test and 30 the second, while 120 fails both.
    return !IsGreaterBeyondTolerance(on, a) || IsGreaterBeyondTolerance(off, a);
}

void SignalRecordImpl::Notify(BaseCycleAngle<360> const& angle)
{
    bool const state = IsOnAt(angle);
    if (state == GetState())
        return;
    // The state is stored first, because observers receive the signal itself and may ask it for
    // its state.
    SetState(state);
    NotifyObservers();
}

void SignalRecordImpl::AddChangeOnObserver(ISignalAngleValueChangeObserver const* observer)
{
    Detail::AddObserverLink(this, m_changeOnObserversAttId, observer);
}

void SignalRecordImpl::AddChangeOffObserver(ISignalAngleValueChangeObserver const* observer)
{
    Detail::AddObserverLink(this, m_changeOffObserversAttId, observer);
}

void SignalRecordImpl::RemoveChangeOnObserver(ISignalAngleValueChangeObserver const* observer)
{
    Detail::RemoveObserverLink(this, m_changeOnObserversAttId, observer);
}

void SignalRecordImpl::RemoveChangeOffObserver(ISignalAngleValueChangeObserver const* observer)
{
    Detail::RemoveObserverLink(this, m_changeOffObserversAttId, observer);
}

void SignalRecordImpl::NotifyChangeOnObservers(BaseCycleAngle<360> angle, int eventId) const
{
    // The event id goes on unchanged, since a synchronizer recognises by it a change that has come
    // back.
    Detail::ForEachObserver<ISignalAngleValueChangeObserver>(
        m_changeOnObservers,
        [&](ISignalAngleValueChangeObserver& observer) { observer.OnAngleValueChanged(angle, eventId); });
}

void SignalRecordImpl::NotifyChangeOffObservers(BaseCycleAngle<360> angle, int eventId) const
{
    Detail::ForEachObserver<ISignalAngleValueChangeObserver>(
        m_changeOffObservers,
        [&](ISignalAngleValueChangeObserver& observer) { observer.OnAngleValueChanged(angle, eventId); });
}

char* SignalRecordImpl::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.SignalRecord");
}

SignalRecordImpl* SignalRecordImplFactory::Create(OM::Object const* owner, UString const& name)
{
    return Detail::CreateInOwnerPart<SignalRecordImpl>(owner, [&](SignalRecordImpl& signal) {
        // The name has only a private setter, which this factory reaches as a friend.
        signal.SetNamePrivate(name);
    });
}

}  // namespace Velk::Tarvic

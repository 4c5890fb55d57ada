/*
 * Keeps a signal's observer links and fans calls out over them, to gather geometry or to announce
 * a change. The signal's own data and its switching belong to a derived class, so those members
 * raise here.
 */
#include "tarvicmod/signal/ind/Tarvic_SignalRecord.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(SignalRecord, "Velk::Tarvic::SignalRecord", 100, 0x1, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::SignalRecord", 2, nullptr, 403119079u,
                 VELK_OM_ATT(SignalRecord, m_observers, 101, 0x404000, 0x12, 0x10000, "Velk::OM::Object", nullptr));

UString SignalRecord::GetDisplayName() const { VELK_OM_ABSTRACT_METHOD(SignalRecord, GetDisplayName); }
UString SignalRecord::GetDescription() const { VELK_OM_ABSTRACT_METHOD(SignalRecord, GetDescription); }
void SignalRecord::Notify(BaseCycleAngle<360> const&) { VELK_OM_ABSTRACT_METHOD(SignalRecord, Notify); }
bool SignalRecord::GetState() const { VELK_OM_ABSTRACT_METHOD(SignalRecord, GetState); }
bool SignalRecord::IsExternal() const { VELK_OM_ABSTRACT_METHOD(SignalRecord, IsExternal); }

std::set<tag_t> SignalRecord::GetGeometry() const
{
    // All observers add to this one set, so geometry reported by two of them appears once, and
    // without observers the result is empty.
    std::set<tag_t> geometry;
    Detail::ForEachObserver<ISignalRecordObserver>(
        m_observers, [&](ISignalRecordObserver& observer) { observer.GetObserverGeometry(geometry); });
    return geometry;
}

void SignalRecord::AddObserver(ISignalRecordObserver const* observer)
{
    Detail::AddObserverLink(this, m_observersAttId, observer);
}

void SignalRecord::RemoveObserver(ISignalRecordObserver const* observer)
{
    Detail::RemoveObserverLink(this, m_observersAttId, observer);
}

void SignalRecord::NotifyObservers() const
{
    // The signal passes itself and no separate state, so a caller must store the new state before
    // calling this for observers to read it through GetState.
    Detail::ForEachObserver<ISignalRecordObserver>(
        m_observers, [&](ISignalRecordObserver& observer) { observer.OnSignalRecordUpdate(*this); });
}

}  // namespace Velk::Tarvic

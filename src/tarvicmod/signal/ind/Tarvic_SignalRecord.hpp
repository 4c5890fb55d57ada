// A signal of the press line: a named switch that is on for part of the cycle. This is the abstract
// base with the signal's observers; Velk::Tarvic::SignalRecordImpl is the signal itself.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"
#include "tarvicmod/signal/ind/Tarvic_ISignalRecordObserver.hpp"

#include <set>
#include <vector>

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(SignalRecord);

class SignalRecord : public OM::VersionedObject {
    VELK_OM_CLASS(SignalRecord, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_observers);

    /// Abstract here: each raises 580203 naming the method, the object and its class.
    virtual UString GetDisplayName() const;
    virtual UString GetDescription() const;
    /// Switches the signal for the angle of its control unit.
    virtual void Notify(BaseCycleAngle<360> const& angle);
    /// true: the signal is on.
    virtual bool GetState() const;
    virtual bool IsExternal() const;

    /// The union of the geometry of every observer that offers ISignalRecordObserver.
    virtual std::set<tag_t> GetGeometry() const;

    /// Keeps the object that implements observer once (null is ignored; an observer that is no
    /// object-manager object is refused with the assertion "allowedObserver == nullptr").
    void AddObserver(ISignalRecordObserver const* observer);
    void RemoveObserver(ISignalRecordObserver const* observer);
    /// The observer objects, in link order.
    std::vector<OM::Object*> GetObservers() const { return OM::Pattern::List<OM::Object>(m_observers); }
    /// Tells every observer that answers ISignalRecordObserver, in link order; others are skipped.
    void NotifyObservers() const;

private:
    OM::LinkSet m_observers;
};

}  // namespace Velk::Tarvic

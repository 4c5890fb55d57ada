// What observers of a signal offer: they are told when the signal switches.
#pragma once

#include "om/Velk_Object.hpp"

#include <set>

namespace Velk::Tarvic {

class SignalRecord;

/// Offered by the object-manager objects that observe a signal (mount-point signal holders).
class ISignalRecordObserver : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::ISignalRecordObserver";

    /// The signal's state has changed; signal.GetState() is the new one.
    virtual void OnSignalRecordUpdate(SignalRecord const& signal) = 0;
    /// Adds the tags of the geometry that the observer switches with the signal.
    virtual void GetObserverGeometry(std::set<tag_t>& geometry) const = 0;
};

}  // namespace Velk::Tarvic

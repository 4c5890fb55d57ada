// What observers of a signal's on or off angle offer (the signal synchronizers).
#pragma once

#include "om/Velk_Object.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"

namespace Velk::Tarvic {

/// Offered by the objects that follow a signal's on or off angle when it is set through the
/// synchronised setters.
class ISignalAngleValueChangeObserver : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::ISignalAngleValueChangeObserver";

    /// The angle has been set to angle by the change with the event id eventId.
    virtual void OnAngleValueChanged(BaseCycleAngle<360> const& angle, int eventId) = 0;
};

}  // namespace Velk::Tarvic

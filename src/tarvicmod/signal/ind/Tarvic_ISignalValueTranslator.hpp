// What the signal synchronisation rules ask of the object that knows the control units of signals (the
// simulation controller): an angle of one signal's unit as the angle of another signal's unit.
#pragma once

#include "om/Velk_Object.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"

namespace Velk::Tarvic {

class SignalRecordImpl;

class ISignalValueTranslator : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::ISignalValueTranslator";
    /// The angle of second's unit at which first's unit is at angle.
    virtual BaseCycleAngle<360> TranslateToSignalControlUnit(SignalRecordImpl const* first, SignalRecordImpl const* second,
                                                             BaseCycleAngle<360> const& angle) const = 0;
};

}  // namespace Velk::Tarvic

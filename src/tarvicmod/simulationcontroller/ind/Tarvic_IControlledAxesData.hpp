// The face of the older control data that other host modules look axes up through.
#pragma once

#include "system/Velk_UString.hpp"

namespace Velk::Tarvic {

class IAxisControlData;

class IControlledAxesData {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IControlledAxesData";

    virtual ~IControlledAxesData() = default;

    /// The axis of that name, or null. Valid until the axis is removed or deleted.
    virtual IAxisControlData* GetAxisControlData(UString const& name) = 0;
};

}  // namespace Velk::Tarvic

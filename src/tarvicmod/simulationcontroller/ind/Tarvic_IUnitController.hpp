// A read-only view of one control unit, handed out by the simulation controller.
#pragma once

#include "system/Velk_UString.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"

namespace Velk::Tarvic {

class IUnitController {
public:
    virtual ~IUnitController() = default;
    virtual UString GetDisplayName() const = 0;
    /// @throws 80000135 when the unit's stored domain is below 1.
    virtual BaseCycleDomain<360> GetControlDomain() const = 0;
    virtual BaseCycleAngle<360> GetOffsetToRoot() const = 0;
};

}  // namespace Velk::Tarvic

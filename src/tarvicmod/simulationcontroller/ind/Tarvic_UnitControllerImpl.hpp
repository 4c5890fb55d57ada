// The view of one control unit over a plain pointer: valid while the unit exists (until the next
// structural edit of the part that deletes units).
#pragma once

#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerNode.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_IUnitController.hpp"

namespace Velk::Tarvic {

class UnitControllerImpl : public IUnitController {
public:
    explicit UnitControllerImpl(ControllerNode const* unit) : m_unit(unit) {}
    UnitControllerImpl(UnitControllerImpl const&) = delete;
    UnitControllerImpl& operator=(UnitControllerImpl const&) = delete;

    UString GetDisplayName() const override { return m_unit->GetDisplayName(); }
    BaseCycleDomain<360> GetControlDomain() const override { return m_unit->GetControlDomain(); }
    BaseCycleAngle<360> GetOffsetToRoot() const override { return m_unit->GetOffsetToRoot(); }
    ControllerNode const* GetUnit() const { return m_unit; }

private:
    ControllerNode const* m_unit;
};

}  // namespace Velk::Tarvic

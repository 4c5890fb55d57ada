// The faces of the simulation controller: ISimulationController for whoever drives the simulation,
// and three object-manager interfaces for the motion curves import, the signal synchronisation rules
// and validation by other modules.
#pragma once

#include "om/Velk_Object.hpp"
#include "system/Velk_Memory.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"
#include "tarvicmod/signal/ind/Tarvic_ISignalValueTranslator.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerNode.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_IUnitController.hpp"

#include <map>
#include <set>
#include <vector>

namespace Velk::Tarvic {

class SignalRecordImpl;

class ISimulationController {
public:
    /// Axis values by kinematic axis name.
    using AxesValues = std::map<UString, double, UString::BytewiseComparator>;

    virtual ~ISimulationController() = default;
    virtual void SetCurrentAngle(BaseCycleAngle<360> angle) = 0;
    virtual BaseCycleAngle<360> GetCurrentAngle() const = 0;
    virtual void SetCurrentTime(double seconds) = 0;
    virtual double GetCurrentTime() const = 0;
    virtual void StepForward() { SetCurrentAngle(GetCurrentAngle().GetValue() + GetStepSize().GetValue()); }
    virtual void StepBackward() { SetCurrentAngle(GetCurrentAngle().GetValue() - GetStepSize().GetValue()); }
    virtual void SetStepSize(BaseCycleAngle<360> step) = 0;
    virtual BaseCycleAngle<360> GetStepSize() const = 0;
    virtual BaseCycleAngle<360> GetMaxAngle() const = 0;
    virtual BaseCycleAngle<360> GetMaxStepSize() const = 0;
    virtual BaseCycleDomain<360> GetSimulationDomain() const = 0;
    virtual double GetStrokeRate() const = 0;
    /// Only the axes whose reference name is one of names.
    virtual AxesValues GetCurrentAxesValues(std::vector<UString> const& names) const = 0;
    virtual AxesValues GetCurrentAxesValues() const = 0;
    /// Makes values what GetCurrentAxesValues() gives. An implementation may keep the entries values
    /// already holds (their names and storage) where the names are the same.
    virtual void AssignCurrentAxesValues(AxesValues& values) const { values = GetCurrentAxesValues(); }
    virtual std::set<Memory::SharedPtr<IUnitController>> GetUnitController() = 0;
};

class ISignalRecordsForValidationProvider : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::ISignalRecordsForValidationProvider";
    virtual ControllerNode::SignalSet GetSignalRecordsForValidation() const = 0;
};

class IMotionCurveAxisController : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IMotionCurveAxisController";
    virtual ControllerNode* FindControllerNodeForAxis(AxisControlData const* axis) const = 0;
    virtual void AddAxis(AxisControlData const* axis, ControllerNode* unit) = 0;
};

}  // namespace Velk::Tarvic

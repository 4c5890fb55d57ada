// The one simulation controller of a part: its driver holds the simulation state, its controller tree
// the control units with their axes and signals. It sets the current angle or time, switches every
// signal for it, and answers the current value of every kinematic axis by axis name.
//
// Two units come into being on the first call that needs them and stay: "default", which receives the
// axes and signals placed nowhere else, and "cam unit", which drives the cams.
//
// Axes that share a reference name: the value of the name is that of the first enabled axis with the
// name in tree pre-order (units in pre-order, each unit's axes in link order); when none of them is
// enabled the value is 0.0, which every disabled axis gives. So a disabled axis left over in one unit
// never hides the live axis of another, and the answer never depends on where objects lie in memory.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerTree.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ISimulationController.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerDriver.hpp"

#include <cstdint>

namespace Velk::Tarvic {

/// Message numbers of the controller.
enum SimulationControllerMessages : int {
    /// The controller has no controller tree.
    CONTROLLER_no_tree = 80000145,
    /// No unit controls the axis and there is no default unit.
    CONTROLLER_no_unit = 80000146,
    /// The unit is not in the controller tree.
    CONTROLLER_unit_not_in_tree = 80000148,
};

/// The object manager's watch group (OM::WatchChanges) of the controllers' own objects: controllers,
/// drivers, controller trees and their units, axis data and columns, signals, their lists, holders and
/// synchronizers. Its stamp moves on with every change of such an object (a new angle included), undo
/// and load too, and with nothing else: the kinematics caches watch group 0 and are not touched by it.
inline constexpr unsigned kControllerWatchGroup = 1;

/// The change stamp of kControllerWatchGroup.
inline std::uint64_t AskControllerChangeStamp()
{
    return OM::AskWatchedChangeStamp(kControllerWatchGroup);
}

/// The watch group of what a step reads of a controller tree to evaluate its axes: the trees, their
/// units and synchronisation objects, and axis data. Unlike kControllerWatchGroup it leaves out the
/// driver and the signals, whose state changes with every angle, so its stamp stays while a simulation
/// steps, and moves with every edit, undo and load of those objects.
inline constexpr unsigned kControllerStructureWatchGroup = 2;

VELK_OM_CLASS_ID(SimulationController);

class SimulationController : public OM::VersionedObject,
                             public ISimulationController,
                             public ISignalRecordsForValidationProvider,
                             public ISignalValueTranslator,
                             public IMotionCurveAxisController {
    VELK_OM_CLASS(SimulationController, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_stepSize);
    VELK_OM_ATTRIBUTE_ID(m_currentAngle);
    VELK_OM_ATTRIBUTE_ID(m_strokeRate);
    VELK_OM_ATTRIBUTE_ID(m_controlData);
    VELK_OM_ATTRIBUTE_ID(m_controllerDriver);
    VELK_OM_ATTRIBUTE_ID(m_controllerTree);
    VELK_OM_ATTRIBUTE_ID(m_camControllerUnit);
    VELK_OM_ATTRIBUTE_ID(m_defaultControllerUnit);

    VELK_OM_INTERFACES(OM::VersionedObject, ISignalRecordsForValidationProvider, ISignalValueTranslator,
                       IMotionCurveAxisController)
    VELK_OM_BASE_OBJECT()

    SimulationControllerDriver* GetSimulationControllerDriver() const
    {
        return OM::Pattern::GetReference<SimulationControllerDriver>(m_controllerDriver);
    }
    ControllerTree* GetControllerTree() const { return OM::Pattern::GetReference<ControllerTree>(m_controllerTree); }

    /// The unit, created under the root on first use with the simulation domain as its control domain.
    /// @throws 80000135 when the simulation domain read is below 1.
    ControllerNode* GetDefaultControllerUnit() const;
    ControllerNode* GetCamControllerUnit() const;

    /// @throws the attribute-out-of-range error below 1e-05; nothing stored.
    void SetStrokeRate(double strokesPerMinute);
    /// The driver's domain, and the control domain of the default unit and the cam unit.
    void SetSimulationDomain(BaseCycleDomain<360> const& domain);
    void NotifySignalObservers();

    // ISimulationController.
    /// Stores angle wrapped into the simulation domain, then switches every signal of every unit at its
    /// unit's angle (derived from angle as passed) and runs one host update. The angle this controller
    /// was set to last, bit for bit, while no object of kControllerWatchGroup changed since, finds the
    /// driver and every signal as that call left them: then only the host update runs.
    /// @throws 80000180 for an angle that is not finite; nothing changes.
    void SetCurrentAngle(BaseCycleAngle<360> angle) override;
    BaseCycleAngle<360> GetCurrentAngle() const override;
    /// The angle turned through at the stroke rate, then as SetCurrentAngle.
    void SetCurrentTime(double seconds) override;
    double GetCurrentTime() const override;
    void SetStepSize(BaseCycleAngle<360> step) override;
    BaseCycleAngle<360> GetStepSize() const override;
    /// Domain times 360.
    BaseCycleAngle<360> GetMaxAngle() const override;
    /// Half of GetMaxAngle.
    BaseCycleAngle<360> GetMaxStepSize() const override;
    BaseCycleDomain<360> GetSimulationDomain() const override;
    double GetStrokeRate() const override;
    /// Every axis of the tree (units in pre-order, each unit's axes in link order) and, aligned with it,
    /// its value at the current angle: an enabled axis its value at its unit's angle, a disabled one 0.0.
    struct AxisValueTable {
        std::vector<AxisControlData*> axes;
        std::vector<double> values;
    };
    /// Refills table. Its arrays keep their capacity, so a table the caller keeps from one step to the
    /// next allocates nothing once it has held every axis. The name-keyed answers are made from it.
    void FillCurrentAxesValues(AxisValueTable& table) const;
    /// Every axis with a reference name at the current angle (see the file comment for shared names).
    AxesValues GetCurrentAxesValues() const override;
    AxesValues GetCurrentAxesValues(std::vector<UString> const& names) const override;
    /// The same values, into the entries values holds: an entry whose name stays keeps its node, so a
    /// map kept from one angle to the next allocates only for names it did not hold.
    void AssignCurrentAxesValues(AxesValues& values) const override;
    /// A view of every unit below the root except the default unit and the cam unit (both created
    /// first when missing). The interface fixes the set's order: by shared pointer, so a caller that
    /// needs a stable order sorts the views (by name, for example).
    std::set<Memory::SharedPtr<IUnitController>> GetUnitController() override;

    // ISignalRecordsForValidationProvider: every signal of every unit.
    ControllerNode::SignalSet GetSignalRecordsForValidation() const override;

    // ISignalValueTranslator: the angle of second's unit at the moment first's unit is at angle,
    // wrapped into the simulation domain. A signal no unit controls has offset 0.
    BaseCycleAngle<360> TranslateToSignalControlUnit(SignalRecordImpl const* first, SignalRecordImpl const* second,
                                                     BaseCycleAngle<360> const& angle) const override;

    // IMotionCurveAxisController.
    /// The unit that controls the axis, else the default unit.
    /// @throws CONTROLLER_no_tree, CONTROLLER_no_unit
    ControllerNode* FindControllerNodeForAxis(AxisControlData const* axis) const override;
    /// Moves the axis to unit when a unit controls it, else adds it there.
    /// @throws CONTROLLER_no_tree, CONTROLLER_unit_not_in_tree (the root is never in the tree)
    void AddAxis(AxisControlData const* axis, ControllerNode* unit) override;

private:
    friend class SimulationControllerFactory;
    void InitInstance(OM::Object const* owner);
    ControllerNode* EnsureUnit(OM::AttributeId attribute, OM::Object* const& member, const char* name) const;
    /// The values of the named axes for which keep(name) holds, into the entries values holds.
    template <class Keep>
    void AssignAxesValues(AxesValues& values, Keep&& keep) const;
    /// SetCurrentAngle for an angle this controller does not hold as it was set.
    void SetNewAngle(BaseCycleAngle<360> angle, std::uint64_t angleBits);

    // Kept from older parts only: nothing reads them.
    double GetStepSizeObsolete() const;
    double GetCurrentAngleObsolete() const;
    double GetStrokeRateObsolete() const;
    OM::Object* GetControlDataObsolete() const;

    OM::Object* m_controllerDriver = nullptr;
    OM::Object* m_controllerTree = nullptr;
    OM::Object* m_camControllerUnit = nullptr;
    OM::Object* m_defaultControllerUnit = nullptr;
};

class SimulationControllerFactory {
public:
    /// A new controller in the part of owner, with its driver (all defaults) and its tree (with its
    /// root unit) in the same part.
    static SimulationController* Instance(OM::Object const* owner);
};

VELK_OM_CLASS_ID(QVKimController);

/// A controller of older parts, which also named the root of the kinematics. It exists so that those
/// parts load, and behaves as SimulationController in every respect; nothing creates one.
class QVKimController : public SimulationController {
    VELK_OM_CLASS(QVKimController, SimulationController)
public:
    VELK_OM_ATTRIBUTE_ID(m_kimRootComponent);
};

}  // namespace Velk::Tarvic

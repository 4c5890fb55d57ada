// The cam probe: the curve of a cam that has none of its own, found by moving the cam along its axis at
// every whole degree of the cycle until its bodies just touch the bodies of its drive.
//
// A probe object lives for one recalculation of one cam. It keeps the collision toolkit open for its
// whole life, owns a toolkit model of two components (the cam's, id 1, and the drive's, id 2) made when
// CalculateControlValues runs, and moves the press through the controller and the kinematic model it was
// given. It leaves the controller at the last probe angle; its destructor puts the model's axes back.
#pragma once

#include "collision/Velk_Mire.hpp"
#include "system/Velk_Memory.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ISimulationController.hpp"
#include "tarvicmod/utilities/ind/Tarvic_FacetHolder.hpp"

#include <vector>

namespace Velk::Tarvic {

class KinematicComponent;
class KinematicModel;

/// The probe's refusals of its own setting ("Driver and Cam components must neither be nullptr.", "Degree
/// of freedom must not be nullptr.", "The degree of freedom must have a name.", "Distance to Backstop
/// must not be 0.0.").
inline constexpr int TVC_CAM_PROBE_INVALID = 690000;
/// A start or backstop value that is not a finite number.
inline constexpr int TVC_CAM_PROBE_TRAVEL_NOT_FINITE = 80000320;
/// A fine step too small (or not a number) to get anywhere: the simulation faceting tolerance of the
/// host for a linear axis.
inline constexpr int TVC_CAM_PROBE_STEP_TOO_SMALL = 80000321;

class CamCollisionHelper {
public:
    /// Resets the model's valuators, brings its geometry components up to date and opens the toolkit
    /// (MIRE_InitLib). Handles empty, start and backstop 0.0, no axis name.
    CamCollisionHelper(ISimulationController& controller, KinematicModel& model, double facetingTolerance);
    /// A copy shares the toolkit model, handles and facet lists, and opens the toolkit once more: each copy
    /// closes it once when it goes, and the toolkit objects go with the last copy that holds them.
    CamCollisionHelper(CamCollisionHelper const& other);
    CamCollisionHelper& operator=(CamCollisionHelper const&) = delete;
    /// Resets the model's valuators, drops this object's share of the toolkit model, closes the toolkit.
    ~CamCollisionHelper();

    void SetCamComponent(KinematicComponent* component) { m_camComponent = component; }
    KinematicComponent* GetCamComponent() const { return m_camComponent; }
    void SetDriveComponent(KinematicComponent* component) { m_driveComponent = component; }
    KinematicComponent* GetDriveComponent() const { return m_driveComponent; }
    /// Lower end of the probed travel, in the axis's own unit (degrees for a rotary axis).
    void SetStartValue(double value) { m_startValue = value; }
    /// Upper end of the probed travel, in the axis's own unit (degrees for a rotary axis).
    void SetBackstopValue(double value) { m_backstopValue = value; }
    void SetFacetingTolerance(double tolerance) { m_facetingTolerance = tolerance; }
    double AskFacetingTolerance() const { return m_facetingTolerance; }
    /// The cam's and the drive's toolkit components; empty before CalculateControlValues.
    Memory::SharedPtr<MIRE_Object_s> AskCamHandle() const { return m_camHandle; }
    Memory::SharedPtr<MIRE_Object_s> AskDriveHandle() const { return m_driveHandle; }

    /// One axis value per whole degree of the domain (domain x 360 values, for the angles 0, 1, 2, ...):
    /// the last collision-free position found at most one fine step from contact, coming from the
    /// backstop side, or the start or the backstop where the cam never gets free or never touches.
    /// Values are in the axis's unit: lengths for a linear axis, radians for a rotary one.
    /// @throws 690000 for a missing cam or drive component, a cam without axis up its tree or an axis
    ///         without name (before anything is touched), and for a travel of 1e-10 or less (after the
    ///         toolkit model is built); 80000320 for a start or backstop that is not finite and 80000321
    ///         for a linear fine step below 1e-9 (both after the toolkit model is built).
    std::vector<double> CalculateControlValues(BaseCycleDomain<360> domain);

private:
    void ClearCollisionModel();
    void CreateCollisionModel();
    Memory::SharedPtr<MIRE_Object_s> CreateCollisionGeometry(KinematicComponent* component, int id);
    bool GoTo(BaseCycleAngle<360> angle, UString const& axisName, double value);
    /// GoTo's first step at a new angle: the controller's values there, with the probed axis's entry.
    void TakeAngleValues(BaseCycleAngle<360> angle, UString const& axisName);
    bool UpdateCollisionModel(bool placeDrive);
    void PlaceComponents(bool placeDrive);
    /// The components the traversal reached, in its order; the drive only when told.
    void PlaceReached(bool placeDrive);
    /// PlaceComponents the first time: the traversal, which it notes for the later steps (and, for a
    /// host kinematics model, for later probes of the model while it stays as it was).
    void TraverseAndPlace();
    bool DriveFollowsAxis(UString const& axisName) const;
    bool MoveIntoCollision(double& pos, BaseCycleAngle<360> angle, double backstop, double start, double incr);
    bool MoveOutOfCollision(double& pos, BaseCycleAngle<360> angle, double backstop, double start, double incr);

    // Shared because copies of the probe share them; each handle is released with MIRE_DeleteObject by
    // the last holder.
    Memory::SharedPtr<MIRE_Object_s> m_collisionModel;
    Memory::SharedPtr<MIRE_Object_s> m_camHandle;
    Memory::SharedPtr<MIRE_Object_s> m_driveHandle;
    double m_startValue = 0.0;
    double m_backstopValue = 0.0;
    std::vector<Memory::SharedPtr<MIRE_Object_s>> m_toolkitHandles;
    std::vector<FacetHolder> m_facetLists;
    ISimulationController& m_simulationController;
    KinematicModel& m_kinematicModel;
    KinematicComponent* m_camComponent = nullptr;
    KinematicComponent* m_driveComponent = nullptr;
    UString m_axisName;
    double m_facetingTolerance = 0.0;
    // What the first test of the model's traversal found (or a probe of the model before it, while the
    // model is as it was): which of the two components the model's traversal reaches, and in which
    // order. Later tests place those directly (the placement does not depend on the rest of the model).
    // Cleared with the collision model.
    bool m_traversalKnown = false;
    bool m_camReached = false;
    bool m_driveReached = false;
    bool m_driveFirst = false;
    // The controller's axis values at the angle of the last step, with the probed axis's entry as that
    // step set it. Within one angle only that entry changes from step to step. Cleared with the
    // collision model.
    bool m_angleValuesKnown = false;
    BaseCycleAngle<360> m_valuesAngle = 0.0;
    ISimulationController::AxesValues m_angleValues;
    // The probed axis's entry in that map, and the name it was made for.
    ISimulationController::AxesValues::iterator m_probedEntry;
    UString const* m_probedName = nullptr;
    // Whether the controller gave a value of the probed name at that angle.
    bool m_probedFromController = false;
    // Whether an axis of the probed name moves the drive: then the drive is placed at every step, else
    // only at the first step of each angle.
    bool m_driveFollowsAxis = true;
};

}  // namespace Velk::Tarvic

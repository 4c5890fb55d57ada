#include "tarvicmod/utilities/ind/Tarvic_CamCollisionHelper.hpp"

#include "geometry/Velk_Tolerance.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "system/Velk_CustomerDefaults.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicAxis.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ISimulationController.hpp"
#include "tarvicmod/utilities/ind/Tarvic_KinematicGeometry.hpp"

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace Velk::Tarvic {

namespace {

const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_CAM_PROBE_TRAVEL_NOT_FINITE,
                           "The cam travel from the start %.17g to the backstop %.17g is not a finite distance.");
    ERROR_register_message(TVC_CAM_PROBE_STEP_TOO_SMALL,
                           "The fine step %.17g of the cam probe is too small: check the simulation faceting tolerance.");
    return true;
}();

// The degree factor of the motions, 4 units in the last place below the double nearest to pi/180: the
// stored rotary curves were computed with it, so a different factor would move every rotary cam value.
constexpr double kDegreesToRadians = 0.01745329251994328;
// Half a degree: the fine step of a rotary probe.
constexpr double kRotaryFineStep = 0.5 * kDegreesToRadians;
constexpr double kCoarseStepDivisor = 100.0;
// The coarse step is never finer than this many fine steps.
constexpr double kFineStepsPerCoarseStep = 5.0;
constexpr double kLeastTravel = 1e-10;
// A step below this is too fine to be meant (the host system tolerance times ten).
constexpr double kLeastStep = 1e-09;

// For the component ids the collision list reports.
constexpr int kCamId = 1;
constexpr int kDriveId = 2;
// Collision mode 2: stop at the first colliding pair. The probe only asks whether anything collides.
constexpr int kProbeCollisionMode = MIRE_COLL_MODE_FIRST_HIT;

double Tolerance(double x, double y)
{
    return Math::GetULPTolerance(x, y);
}

// Whether a stepped position has reached the start or the backstop: pos <= start + tol(pos, start) or
// pos >= backstop - tol(pos, backstop). A stepped position lies between the two (Clamped), so where both
// are below 2^9 in magnitude so is it, and both tolerances are the floor (Math::GetULPTolerance): the two
// limits are then the same doubles at every step, and are taken once.
class TravelEnds {
public:
    TravelEnds(double start, double backstop)
        : m_start(start),
          m_backstop(backstop),
          m_belowLarge(std::fabs(start) < 0x1p9 && std::fabs(backstop) < 0x1p9),
          m_startLimit(start + Math::kULPToleranceFloor),
          m_backstopLimit(backstop - Math::kULPToleranceFloor)
    {
    }
    bool Reached(double pos) const
    {
        if (m_belowLarge) [[likely]]
            return pos <= m_startLimit || pos >= m_backstopLimit;
        return pos <= m_start + Tolerance(pos, m_start) || pos >= m_backstop - Tolerance(pos, m_backstop);
    }

private:
    double m_start;
    double m_backstop;
    bool m_belowLarge;
    double m_startLimit;
    double m_backstopLimit;
};

// The next position: pos + incr raised to at least start, then lowered to at most backstop, as
// std::fmin(std::fmax(pos + incr, start), backstop) gives it on this platform (of two equal values, zeros
// of either sign, the second), written out so that it stays inline. None of the values is NaN: the
// travel and the steps were checked to be finite.
inline double Clamped(double pos, double incr, double start, double backstop)
{
    double const raised = pos + incr > start ? pos + incr : start;
    return raised < backstop ? raised : backstop;
}

Memory::SharedPtr<MIRE_Object_s> Hold(MIRE_Handle_t handle)
{
    // Should the count not be allocated, shared_ptr hands the handle to the deleter before it throws.
    return Memory::SharedPtr<MIRE_Object_s>(handle, &MIRE_DeleteObject);
}

// Logged and ignored: a step this fine is a caller's mistake, but it still ends (after many steps).
void CheckStep(double incr)
{
    if (MACH__checking_level > 0 && std::fabs(incr) <= kLeastStep)
        ERROR_assertion_failed(__FILE__, __LINE__, "%s", "!EQ_is_zero(incr, 10.0*EQ_ask_systol)");
}

// What the traversal of a host kinematics model (of that exact class: its traversal is the host's walk,
// each host component visited as its one adapter) found for a cam and a drive: whether it reached each
// and which first. While the host structure, what the adapters hang from (kGeometryTreeWatchGroup) and
// the model's adapter cache are as they were then, the traversal visits the same adapters in the same
// order, and the placements it hands out are the components' own (the host walk's placements are its
// chains', bit for bit): a probe of the model then places the two components without it.
struct KnownTraversal {
    std::uint64_t structure = 0;
    std::uint64_t adapters = 0;
    std::uint64_t adapterCache = 0;
    bool camReached = false;
    bool driveReached = false;
    bool driveFirst = false;

    bool SameAs(KnownTraversal const& other) const
    {
        return structure == other.structure && adapters == other.adapters && adapterCache == other.adapterCache;
    }
};

// By model, cam and drive (a line recalculates its cams one after the other); the stamps never go back,
// so an entry left by deleted objects never serves objects made later at their addresses.
using TraversalKey = std::tuple<KinematicModel const*, KinematicComponent const*, KinematicComponent const*>;

std::map<TraversalKey, KnownTraversal>& KnownTraversals()
{
    static std::map<TraversalKey, KnownTraversal> traversals;
    return traversals;
}

OM::Internal::SessionResetHook const s_forgetKnownTraversals([] { KnownTraversals().clear(); });

// The model as a host kinematics model of that exact class, or null.
QVKimModel const* HostModel(KinematicModel const& model)
{
    return model.GetOMClassId() == QVKimModel::ThisClassId ? static_cast<QVKimModel const*>(&model) : nullptr;
}

// The stamps a kept traversal of the model is held against, as they are now.
KnownTraversal TraversalNow(QVKimModel const& model)
{
    KnownTraversal now;
    now.structure = QV_KIM_ask_structure_stamp();
    now.adapters = OM::AskWatchedChangeStamp(kGeometryTreeWatchGroup);
    now.adapterCache = model.AskAdapterCacheStamp();
    return now;
}

}  // namespace

CamCollisionHelper::CamCollisionHelper(ISimulationController& controller, KinematicModel& model,
                                       double facetingTolerance)
    : m_simulationController(controller), m_kinematicModel(model), m_facetingTolerance(facetingTolerance)
{
    m_kinematicModel.ResetValuators();
    m_kinematicModel.UpdateGeometryComponents();
    MIRE_InitLib();
}

CamCollisionHelper::CamCollisionHelper(CamCollisionHelper const& other)
    : m_collisionModel(other.m_collisionModel),
      m_camHandle(other.m_camHandle),
      m_driveHandle(other.m_driveHandle),
      m_startValue(other.m_startValue),
      m_backstopValue(other.m_backstopValue),
      m_toolkitHandles(other.m_toolkitHandles),
      m_facetLists(other.m_facetLists),
      m_simulationController(other.m_simulationController),
      m_kinematicModel(other.m_kinematicModel),
      m_camComponent(other.m_camComponent),
      m_driveComponent(other.m_driveComponent),
      m_axisName(other.m_axisName),
      m_facetingTolerance(other.m_facetingTolerance),
      m_traversalKnown(other.m_traversalKnown),
      m_camReached(other.m_camReached),
      m_driveReached(other.m_driveReached),
      m_driveFirst(other.m_driveFirst),
      // The values of the last angle are the original's own: a copy takes them afresh.
      m_driveFollowsAxis(other.m_driveFollowsAxis)
{
    // Every probe object closes the toolkit once when it goes, copies included.
    MIRE_InitLib();
}

CamCollisionHelper::~CamCollisionHelper()
{
    try {
        m_kinematicModel.ResetValuators();
    } catch (std::exception const& failure) {
        ERROR_assertion_failed(__FILE__, __LINE__, "Never condition true: %s", failure.what());
    }
    ClearCollisionModel();
    MIRE_CloseLib();
}

void CamCollisionHelper::ClearCollisionModel()
{
    // The model first, then its components and geometries, then the facet lists the geometries were
    // built from. A copy of the probe may still hold them: then only this object's share goes.
    m_collisionModel.reset();
    m_camHandle.reset();
    m_driveHandle.reset();
    m_toolkitHandles.clear();
    m_facetLists.clear();
    m_traversalKnown = false;
    m_angleValuesKnown = false;
    m_angleValues.clear();
    m_driveFollowsAxis = true;
}

void CamCollisionHelper::CreateCollisionModel()
{
    ClearCollisionModel();
    m_collisionModel = Hold(MIRE_CreateCollModel());
    MIRE_SetCollisionMode(m_collisionModel.get(), kProbeCollisionMode);
    m_camHandle = CreateCollisionGeometry(m_camComponent, kCamId);
    m_driveHandle = CreateCollisionGeometry(m_driveComponent, kDriveId);
    MIRE_AddCollisionPair(m_collisionModel.get(), m_camHandle.get(), m_driveHandle.get(), 0.0);
}

Memory::SharedPtr<MIRE_Object_s> CamCollisionHelper::CreateCollisionGeometry(KinematicComponent* component, int id)
{
    Memory::SharedPtr<MIRE_Object_s> toolkitComponent = Hold(MIRE_CreateComp());
    m_toolkitHandles.push_back(toolkitComponent);
    MIRE_SetCompID(toolkitComponent.get(), id);
    // A component that cannot be faceted comes back without lists (and a note): it never collides.
    for (FacetHolder const& list : Util::FacetComponentForMire(component, m_facetingTolerance, true)) {
        m_facetLists.push_back(list);
        Memory::SharedPtr<MIRE_Object_s> geometry = Hold(MIRE_CreateGeom());
        m_toolkitHandles.push_back(geometry);
        MIRE_SetFacets(geometry.get(), list.GetFacets());
        MIRE_SetGeomType(geometry.get(), list.GetGeometryType());
        MIRE_AddCompGeom(toolkitComponent.get(), geometry.get());
    }
    return toolkitComponent;
}

[[gnu::always_inline]] inline void CamCollisionHelper::PlaceComponents(bool placeDrive)
{
    if (m_traversalKnown) [[likely]] {
        // Only the two placements; the drive's where it may have moved since it was last placed.
        PlaceReached(placeDrive && m_driveReached);
        return;
    }
    TraverseAndPlace();
}

[[gnu::always_inline]] inline void CamCollisionHelper::PlaceReached(bool placeDrive)
{
    // In the order the traversal gave them.
    if (m_driveFirst && placeDrive)
        MIRE_MoveLinearAbs(m_driveHandle.get(), m_driveComponent->GetPlacement());
    if (m_camReached)
        MIRE_MoveLinearAbs(m_camHandle.get(), m_camComponent->GetPlacement());
    if (!m_driveFirst && placeDrive)
        MIRE_MoveLinearAbs(m_driveHandle.get(), m_driveComponent->GetPlacement());
}

[[gnu::noinline]] void CamCollisionHelper::TraverseAndPlace()
{
    QVKimModel const* const hostModel = HostModel(m_kinematicModel);
    KnownTraversal before;
    if (hostModel != nullptr) {
        before = TraversalNow(*hostModel);
        auto const found = KnownTraversals().find({&m_kinematicModel, m_camComponent, m_driveComponent});
        if (found != KnownTraversals().end() && found->second.SameAs(before)) {
            // As the traversal would: the drive wherever it is reached.
            m_camReached = found->second.camReached;
            m_driveReached = found->second.driveReached;
            m_driveFirst = found->second.driveFirst;
            m_traversalKnown = true;
            PlaceReached(m_driveReached);
            return;
        }
    }
    bool camReached = false;
    bool driveReached = false;
    bool driveFirst = false;
    m_kinematicModel.Traverse([&](KinematicComponent* component, Math::TransformMatrix* placement) {
        if (component == m_camComponent) {
            camReached = true;
            MIRE_MoveLinearAbs(m_camHandle.get(), *placement);
        } else if (component == m_driveComponent) {
            driveFirst = driveFirst || !camReached;
            driveReached = true;
            MIRE_MoveLinearAbs(m_driveHandle.get(), *placement);
        }
    });
    m_camReached = camReached;
    m_driveReached = driveReached;
    m_driveFirst = driveFirst;
    m_traversalKnown = true;
    // Kept only from a traversal that changed nothing it depends on (made no adapter, for one).
    if (hostModel != nullptr) {
        KnownTraversal after = TraversalNow(*hostModel);
        if (after.SameAs(before)) {
            after.camReached = camReached;
            after.driveReached = driveReached;
            after.driveFirst = driveFirst;
            KnownTraversals()[{&m_kinematicModel, m_camComponent, m_driveComponent}] = after;
        } else {
            KnownTraversals().erase({&m_kinematicModel, m_camComponent, m_driveComponent});
        }
    }
}

[[gnu::always_inline]] inline bool CamCollisionHelper::UpdateCollisionModel(bool placeDrive)
{
    if (m_collisionModel == nullptr || m_camComponent == nullptr || m_driveComponent == nullptr ||
        m_camHandle == nullptr || m_driveHandle == nullptr)
        return false;
    MIRE_StartMove();
    int count = 0;
    try {
        PlaceComponents(placeDrive);
        MIRE_Update();
        count = MIRE_GetCollisionCount(m_collisionModel.get());
    } catch (...) {
        // An open move would make every later move of every toolkit user fail.
        MIRE_EndMove();
        throw;
    }
    MIRE_EndMove();
    return count > 0;
}

[[gnu::noinline]] void CamCollisionHelper::TakeAngleValues(BaseCycleAngle<360> angle, UString const& axisName)
{
    // The controller's values go into the kept map (its entries kept where the names stay). The probed
    // axis's entry, when the controller gave no value of its name at the last angle, is taken out first
    // and put back, node and name, so that it is not made afresh at every angle.
    ISimulationController::AxesValues::node_type probed;
    if (m_angleValuesKnown && !m_probedFromController && m_probedEntry->first == axisName)
        probed = m_angleValues.extract(m_probedEntry);
    m_simulationController.AssignCurrentAxesValues(m_angleValues);
    auto const given = m_angleValues.find(axisName);
    m_probedFromController = given != m_angleValues.end();
    if (m_probedFromController)
        m_probedEntry = given;
    else
        m_probedEntry = probed.empty() ? m_angleValues.try_emplace(axisName).first
                                       : m_angleValues.insert(std::move(probed)).position;
    m_probedName = &axisName;
    m_valuesAngle = angle;
    m_angleValuesKnown = true;
}

bool CamCollisionHelper::GoTo(BaseCycleAngle<360> angle, UString const& axisName, double value)
{
    m_simulationController.SetCurrentAngle(angle);
    // The controller's values are those of its angle: they are taken at the first step of an angle, and
    // the later steps at the same angle change only the probed axis's entry.
    bool const newAngle = !m_angleValuesKnown || m_valuesAngle.GetValue() != angle.GetValue() ||
                          m_probedName != &axisName;
    if (newAngle)
        TakeAngleValues(angle, axisName);
    m_probedEntry->second = value;
    m_kinematicModel.SetAxesValues(m_angleValues);
    // The drive only moves with the angle, unless an axis of the probed name moves it too.
    return UpdateCollisionModel(newAngle || m_driveFollowsAxis);
}

bool CamCollisionHelper::DriveFollowsAxis(UString const& axisName) const
{
    // The values are handed by name: any axis of the name on the drive's chain may be the one that moves.
    for (KinematicComponent* component = m_driveComponent; component != nullptr;
         component = component->GetParentComponent()) {
        KinematicAxis* axis = component->GetKinematicAxis();
        if (axis != nullptr && axis->GetIDString() == axisName)
            return true;
    }
    return false;
}

bool CamCollisionHelper::MoveIntoCollision(double& pos, BaseCycleAngle<360> angle, double backstop, double start,
                                           double incr)
{
    CheckStep(incr);
    if (pos > backstop - Tolerance(pos, backstop)) {
        pos = backstop;
        return false;
    }
    TravelEnds const ends(start, backstop);
    for (;;) {
        double const lastFree = pos;
        pos = Clamped(lastFree, incr, start, backstop);
        if (GoTo(angle, m_axisName, pos)) {
            pos = lastFree;
            break;
        }
        if (ends.Reached(pos))
            break;
    }
    return true;
}

bool CamCollisionHelper::MoveOutOfCollision(double& pos, BaseCycleAngle<360> angle, double backstop, double start,
                                            double incr)
{
    CheckStep(incr);
    if (start + Tolerance(pos, start) > pos) {
        pos = start;
        return false;
    }
    TravelEnds const ends(start, backstop);
    for (;;) {
        pos = Clamped(pos, incr, start, backstop);
        if (!GoTo(angle, m_axisName, pos))
            return true;
        if (ends.Reached(pos))
            return false;
    }
}

std::vector<double> CamCollisionHelper::CalculateControlValues(BaseCycleDomain<360> domain)
{
    if (m_camComponent == nullptr || m_driveComponent == nullptr)
        VELK_RAISE(TVC_CAM_PROBE_INVALID, "Driver and Cam components must neither be nullptr.");
    KinematicAxis* axis = nullptr;
    for (KinematicComponent* component = m_camComponent; component != nullptr && axis == nullptr;
         component = component->GetParentComponent())
        axis = component->GetKinematicAxis();
    if (axis == nullptr)
        VELK_RAISE(TVC_CAM_PROBE_INVALID, "Degree of freedom must not be nullptr.");
    UString const axisName = axis->GetIDString();
    if (axisName.empty())
        VELK_RAISE(TVC_CAM_PROBE_INVALID, "The degree of freedom must have a name.");
    m_axisName = axisName;

    CreateCollisionModel();

    KinematicAxisType const axisType = axis->GetAxisType();
    double backstop = m_backstopValue;
    double start = m_startValue;
    if (axisType == KINEMATIC_AXIS_ROTARY) {
        backstop *= kDegreesToRadians;
        start *= kDegreesToRadians;
    }
    double const distance = backstop - start;
    // Not finite: the stepping would never arrive (NaN fails every stop test).
    if (!std::isfinite(distance))
        VELK_RAISE(TVC_CAM_PROBE_TRAVEL_NOT_FINITE,
                   "The cam travel from the start %.17g to the backstop %.17g is not a finite distance.", start,
                   backstop);
    double const sign = distance < 0.0 ? -1.0 : 1.0;
    if (std::fabs(distance) <= kLeastTravel)
        VELK_RAISE(TVC_CAM_PROBE_INVALID, "Distance to Backstop must not be 0.0.");

    double fine = axisType == KINEMATIC_AXIS_LINEAR ? CCD_ask_wqx_faceting_tolerance() : kRotaryFineStep;
    // A zero or NaN step would step forever in place; written so that NaN is refused too.
    if (!(std::fabs(fine) >= kLeastStep) || !std::isfinite(fine))
        VELK_RAISE(TVC_CAM_PROBE_STEP_TOO_SMALL,
                   "The fine step %.17g of the cam probe is too small: check the simulation faceting tolerance.",
                   fine);
    fine *= sign;
    double coarse = distance / kCoarseStepDivisor;
    if (std::fabs(kFineStepsPerCoarseStep * fine) > std::fabs(coarse))
        coarse = kFineStepsPerCoarseStep * fine;

    int const count = static_cast<int>(std::floor(domain.GetMaxDomainAngle().GetValue()));
    std::vector<BaseCycleAngle<360>> const angles = CreateCycleAngleSamples(0.0, domain, count, true);

    m_driveFollowsAxis = DriveFollowsAxis(m_axisName);

    std::vector<double> values;
    values.reserve(angles.size());
    double pos = backstop;
    for (BaseCycleAngle<360> const angle : angles) {
        bool const found = GoTo(angle, m_axisName, pos) ? MoveOutOfCollision(pos, angle, backstop, start, -coarse)
                                                        : MoveIntoCollision(pos, angle, backstop, start, coarse);
        // Refine from the last free coarse position towards the contact.
        if (found)
            MoveIntoCollision(pos, angle, backstop, start, fine);
        values.push_back(pos);
    }
    return values;
}

}  // namespace Velk::Tarvic

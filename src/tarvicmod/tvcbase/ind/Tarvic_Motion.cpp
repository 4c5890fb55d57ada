// Motions: the kinematic axis of a motion, its axis control data in the controller, out-of-date marking
// and the recalculation of all motions in dependency order.
#include "tarvicmod/tvcbase/ind/Tarvic_Motion.hpp"

#include "display/Velk_Display.hpp"
#include "features/Velk_Features.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlDataDummy.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerNode.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerTree.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCam.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace Velk::Tarvic {

namespace {
// Runs once during static initialization, so the texts are known before a motion raises one of
// these errors. Only the side effect matters; the flag itself is not read.
const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_MOTION_NO_CONTROLLER, "The simulation has no controller yet.");
    ERROR_register_message(TVC_MOTION_ADD_AXIS_FAILED, "Adding a new axis to the controller failed.");
    return true;
}();
}  // namespace

// The parent is registered as a plain object because either a motion or a mount point can take
// that role; the children are restricted to motions.
VELK_OM_REGISTER(Motion, "Velk::Tarvic::Motion", 2000, 0x1, "Velk::Tarvic::MotionData", "Velk::Tarvic::MotionData", 3,
                 nullptr, 2362763096u,
                 VELK_OM_ATT(Motion, m_controlColumnName, 2001, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Motion, m_parent, 2002, 0x404000, 0x4, 0x10000, "Velk::OM::Object", nullptr),
                 VELK_OM_ATT(Motion, m_childMotions, 2003, 0xc04000, 0x12, 0x10000, "Velk::Tarvic::Motion", nullptr),
                 VELK_OM_ATT(Motion, m_calculationOrder, 0x80000000, 0x1, 0x3, 0x0, nullptr, nullptr));

// ---- parent and children -------------------------------------------------------------------------------

IMotionParent* Motion::GetParent() const
{
    return OM::Pattern::GetReference<IMotionParent>(m_parent);
}

// Writes only this motion's side of the relation. The parent's child set is changed separately by
// AddChildMotion and RemoveChildMotion, so a caller that moves a motion has to update both.
void Motion::SetParent(IMotionParent* parent)
{
    OM::Pattern::SetReference(this, m_parentAttId, parent);
}

std::vector<Motion*> Motion::GetChildMotions() const
{
    return OM::Pattern::List<Motion>(m_childMotions);
}

OM::LinkSetIterator<Motion> Motion::GetChildMotionsRange() const
{
    return OM::Pattern::Range<Motion>(m_childMotions);
}

bool Motion::AddChildMotion(Motion const* child)
{
    return OM::Pattern::AddLink(this, m_childMotionsAttId, child);
}

bool Motion::RemoveChildMotion(Motion const* child)
{
    return OM::Pattern::RemoveLink(this, m_childMotionsAttId, child);
}

std::vector<TVCData*> Motion::GetChildren() const
{
    // Collected into a vector of its own, so the caller may change the child links while looping
    // over the result.
    std::vector<TVCData*> children;
    for (Motion* child : GetChildMotionsRange())
        children.push_back(child);
    return children;
}

// ---- kinematic axis --------------------------------------------------------------------------------------

namespace {

constexpr tag_t NULL_TAG = 0;

/// The first index from 1 that no degree of freedom of the kinematics carries.
int FirstFreeDegofIndex(QV_KIM const* kimObj)
{
    return kimObj == nullptr ? 1 : kimObj->AskFirstFreeDegofIndex();
}

// Settings slots of a degree of freedom, in the order the initial settings are handed over.
enum DegofSetting : int {
    // The enum is unscoped so that its names pass as the int slot of SetSetting. InitialiseDegof
    // fills LinearOnlySetting only for linear axes.
    FirstSetting = 0,
    SecondSetting = 1,
    FurtherSetting1 = 2,
    FurtherSetting2 = 3,
    LinearOnlySetting = 4,
    LastSetting1 = 5,
    LastSetting2 = 6,
};

void SetLimitPairs(QV_KIM_degof& degof, double lower, double upper)
{
    for (int pair = 0; pair < 2; ++pair) {
        degof.SetUpperLimit(pair, upper);
        degof.SetLowerLimit(pair, lower);
    }
}

/// The initial settings of a new degree of freedom. Only the limits have a meaning the module relies
/// on; the other values are what the host expects of a new axis of the type, by the part's units.
void InitialiseDegof(QV_KIM_degof& degof, QV_KIM_degof_types_t type)
{
    // Starts at 0, which counts as metric below. The units decide the lengths: a metric linear
    // axis starts with limits -100 to 100, any other with -4 to 4, in both limit pairs.
    int units = 0;
    PART_ask_units(degof.GetOMPartTag(), &units);
    bool const metric = units == 0;
    degof.ClearField();
    degof.SetType(type);
    if (type == QV_KIM_DEGOF_LINEAR) {
        degof.SetSetting(FirstSetting, -1.0);
        degof.SetSetting(SecondSetting, 0.0);
        double const limit = metric ? 100.0 : 4.0;
        SetLimitPairs(degof, -limit, limit);
        double const further = metric ? 250.0 : 10.0;
        degof.SetSetting(FurtherSetting1, further);
        degof.SetSetting(FurtherSetting2, further);
        degof.SetSetting(LinearOnlySetting, metric ? 100.0 : 4.0);
        double const last = metric ? 0.01 : 0.0004;
        degof.SetSetting(LastSetting1, last);
        degof.SetSetting(LastSetting2, last);
    } else if (type == QV_KIM_DEGOF_ROTARY) {
        degof.SetSetting(FirstSetting, -MotionDegreeFactor);
        degof.SetSetting(SecondSetting, 0.0);
        SetLimitPairs(degof, -3.141592653589791, 3.141592653589791);
        degof.SetSetting(FurtherSetting1, 26.179938779914924);
        degof.SetSetting(FurtherSetting2, 26.179938779914924);
        degof.SetDirectField(60.0);
        double const last = metric ? 0.00017453292519943283 : 6.981317007977313e-06;
        degof.SetSetting(LastSetting1, last);
        degof.SetSetting(LastSetting2, last);
    }
}

}  // namespace

// Creates the component's axis on the first call and edits it on later ones, then renames
// everything that belongs to it. Does nothing when the motion has no kinematic component. The
// limits are given as lower, upper; for a rotary axis they are scaled by MotionDegreeFactor, for a
// linear one taken as they are.
void Motion::CreateEditKimAxisAndNames(QV_KIM_degof_types_t type, QV_KIM_degof_direction_t direction,
                                       UString const& name, bool flag, double const limits[2])
{
    QV_KIM_component* const component = GetKimComp();
    if (component == nullptr)
        return;
    QV_KIM* const kimObj = component->GetKim();
    ERROR_CHECK(kimObj != nullptr);

    QV_KIM_degof* degof = component->GetDegof();
    QV_KIM_junction* junc = nullptr;
    tag_t csysTag = NULL_TAG;
    // A new axis is built from the inside out: a coordinate system at the origin with identity
    // orientation, a junction that holds it, and a degree of freedom that refers to the junction.
    // SetMatrixAndOrigin can place it afterwards.
    if (degof == nullptr) {
        double const origin[3] = {0.0, 0.0, 0.0};
        double const rows[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
        ES_create_csys(component->GetOMPartTag(), origin, rows, &csysTag);
        RM_set_sleep_state(csysTag, true);
        junc = QV_KIM_junction_create(component->GetOMTag());
        junc->SetCsys(csysTag);
        component->AddJunction(junc);
        degof = QV_KIM_degof_create(component->GetOMTag());
        InitialiseDegof(*degof, type);
        degof->SetIndex(FirstFreeDegofIndex(kimObj));
        degof->SetJunction(junc);
        component->SetDegof(degof);
    } else {
        // An existing axis keeps its junction and coordinate system, and so its position. Both
        // must be present, as the naming below uses them.
        junc = degof->GetJunction();
        csysTag = junc != nullptr ? junc->GetCsys() : NULL_TAG;
        ERROR_CHECK(degof != nullptr && junc != nullptr && csysTag != NULL_TAG);
    }

    double lower = limits[0];
    double upper = limits[1];
    if (type == QV_KIM_DEGOF_ROTARY) {
        lower *= MotionDegreeFactor;
        upper *= MotionDegreeFactor;
    }
    degof->SetSetting(FurtherSetting1, upper);
    degof->SetSetting(FurtherSetting2, upper);
    for (int pair = 0; pair < 2; ++pair)
        degof->SetLowerLimit(pair, lower);
    for (int pair = 0; pair < 2; ++pair)
        degof->SetUpperLimit(pair, upper);
    // A new axis already has its type from InitialiseDegof; for an existing one a change of type
    // takes effect here.
    degof->SetType(type);
    degof->SetDirection(direction);
    degof->SetFlag(flag);

    // The three names share one stem: "CAM" gives CAM_JUNC for the junction, CAM_MTX for the
    // coordinate system and CAM_AXIS for the axis, its curve and the control column.
    if (junc != nullptr)
        QV_KIM_create_default_junction_name(kimObj, junc, name + "_JUNC");
    if (auto* const csys = static_cast<RM_entity*>(OM::TagToTypedPointer(csysTag, RM_entityClassId)))
        csys->SetName(name + "_MTX");

    UString const axisName = name + "_AXIS";
    // A motion without a name has no curve yet; looking one up by the empty name would rename whatever
    // unnamed axis the controller holds.
    if (!GetControlColumnName().empty()) {
        // The look-up goes by the control column name, which still is the old one here.
        // SetControlColumnName must therefore come after this block: with the new name set first,
        // the curve stored under the old name would not be found and would lose its motion.
        if (AxisControlData* const axisData = GetAxisControlData()) {
            axisData->SetDisplayName(axisName);
            axisData->SetReferenceName(axisName);
        }
    }
    degof->SetName(axisName);
    SetControlColumnName(axisName);
}

// Takes the component's first junction, whereas the matrix methods below go through the junction
// of the degree of freedom. Returns the null tag when there is no component, junction or
// coordinate system.
tag_t Motion::AskCsys() const
{
    QV_KIM_component* const component = GetKimComp();
    if (component == nullptr || component->AskJunctionCount() < 1)
        return NULL_TAG;
    QV_KIM_junction* const junction = component->AskJunction(0);
    return junction != nullptr ? junction->GetCsys() : NULL_TAG;
}

namespace {
QV_KIM_junction* AxisJunction(QV_KIM_component const* component)
{
    QV_KIM_degof* const degof = component != nullptr ? component->GetDegof() : nullptr;
    return degof != nullptr ? degof->GetJunction() : nullptr;
}
}  // namespace

bool Motion::AskMatrixAndOrigin(Math::Matrix3& matrix, Math::Point3& origin) const
{
    // Set before the axis is looked up, so the caller gets an identity matrix and a default point
    // along with false when the motion has no axis.
    matrix = Math::Matrix3::Identity();
    origin = {};
    QV_KIM_junction const* const junction = AxisJunction(GetKimComp());
    if (junction == nullptr)
        return false;
    matrix = junction->GetOrientation();
    origin = junction->GetOrigin();
    return true;
}

// Moves the axis frame in two places, the coordinate system entity that is displayed and the
// junction. Without an axis nothing happens; without a coordinate system only the junction is
// changed.
void Motion::SetMatrixAndOrigin(Math::Matrix3 const& matrix, Math::Point3 const& origin)
{
    QV_KIM_junction* const junction = AxisJunction(GetKimComp());
    if (junction == nullptr)
        return;
    tag_t const csys = junction->GetCsys();
    if (csys != NULL_TAG) {
        double const coordinates[3] = {origin.x, origin.y, origin.z};
        ES_set_origin_of_csys(csys, coordinates);
        tag_t matrixEntity = NULL_TAG;
        // The matrix entity is created in the part that owns the coordinate system, and it
        // replaces the old one only when the creation returns 0.
        if (ES_create_matrix_in_part(PART_ask_part_of_object(csys), 3, matrix.values.data(), &matrixEntity) == 0)
            ES_replace_matrix_of_entity(csys, matrixEntity);
    }
    // The junction takes the change: its frame is what the kinematics moves in.
    junction->SetOrigin(origin);
    junction->SetOrientation(matrix);
    if (csys != NULL_TAG) {
        // Logged and redrawn last, once both the coordinate system and the junction hold the new
        // frame.
        UPDATE_log_entity_changed(csys);
        DSS_REGEN_regen_object(csys);
    }
}

// ---- axis control data -----------------------------------------------------------------------------------

namespace {
/// The controller of the object's part, or null. Creates no setup.
SimulationController* ControllerOfPartOf(OM::Object const* object)
{
    PART_part const* const part = PART_ask_part_of_object_p(object);
    if (part == nullptr || !SimulationSetup::HasInstance(*part))
        return nullptr;
    return SimulationSetup::GetInstance(*part)->GetSimulationController();
}
}  // namespace

// A part without setup or controller raises an error here, and so does every method that comes
// through this one, GetAxisControlData and IsDisabled among them. Code that must work without a
// controller has to ask ControllerOfPartOf first.
ControllerTree* Motion::GetMasterController() const
{
    SimulationController const* const controller = ControllerOfPartOf(this);
    if (controller == nullptr)
        VELK_RAISE(TVC_MOTION_NO_CONTROLLER, "The simulation has no controller yet.");
    ControllerTree* const controllerTree = controller->GetControllerTree();
    if (ERROR_NEVER(controllerTree == nullptr))
        return nullptr;
    return controllerTree;
}

// The motion holds no pointer to its curve; the link is the name alone. The axis is found whose
// reference name equals the control column name, so the two must change together, as in
// CreateEditKimAxisAndNames and SetAxisControlData. Null means that no axis carries the name.
AxisControlData* Motion::GetAxisControlData() const
{
    ControllerTree const* const tree = GetMasterController();
    if (tree == nullptr)
        return nullptr;
    UString const name = GetControlColumnName();
    return tree->FindAxis([&](AxisControlData const* axis) { return axis->GetReferenceName() == name; });
}

void Motion::DeleteAxisControlData()
{
    ControllerTree* const tree = GetMasterController();
    if (tree == nullptr)
        return;
    if (AxisControlData* const axis = GetAxisControlData()) {
        // Taken out of the tree first, so the controller no longer lists an object that is logged
        // for deletion.
        tree->RemoveAxis(axis);
        UPDATE_log_object_to_delete(axis);
    }
}

// Gives the data the motion's control column name, which is how GetAxisControlData finds it again,
// and places it under the motion's control unit. The data must not be null.
void Motion::SetAxisControlData(AxisControlData* axisData)
{
    UString const name = GetControlColumnName();
    axisData->SetDisplayName(name);
    axisData->SetReferenceName(name);
    ControllerNode* const controlUnit = GetControlUnit();
    if (ERROR_NEVER(controlUnit == nullptr))
        return;
    // Data already in the right unit needs only the names set above.
    if (controlUnit->HasAxis(axisData))
        return;
    ControllerTree* const tree = GetMasterController();
    // AddAxis is tried first and MoveAxis only when it returns false. The error is raised when
    // both refuse.
    if (tree == nullptr || (!tree->AddAxis(axisData, controlUnit) && !tree->MoveAxis(axisData, controlUnit)))
        VELK_SEVERE(TVC_MOTION_ADD_AXIS_FAILED, "Adding a new axis to the controller failed.");
}

// The new data is made and filled before the old is taken away: a fill that fails (a refused period,
// an empty value function) leaves the motion with the curve it had, not with none. Any error is raised
// again as a severe error from here, and the new object, when made, is logged for deletion.
template <class Make>
void Motion::ReplaceAxisControlData(Make&& makeAndFill)
{
    // Passed to makeAndFill by reference, so the handler below sees the new object even when
    // filling it throws halfway.
    AxisControlData* made = nullptr;
    try {
        AxisControlData const* const old = GetAxisControlData();
        // The replacement inherits the enabled state, so a disabled motion stays disabled when its
        // curve is reset. Without old data the new axis starts enabled.
        bool const enabled = old == nullptr || old->IsEnabled();
        makeAndFill(made);
        // Old and new data end up with the same name, and deletion finds its target by name.
        // Deleting therefore comes before SetAxisControlData, which gives the new data that name.
        DeleteAxisControlData();
        SetAxisControlData(made);
        made->SetEnable(enabled);
    } catch (...) {
        Error::Exception severe = Error::Severe::Convert(std::current_exception());
        severe.setLocation(__FILE__, __LINE__);
        if (made != nullptr)
            UPDATE_log_object_to_delete(made);
        severe.Rethrow();
    }
}

// Fills the new column by calling valueAt once for each index from 0 to count - 1; a count of 3
// asks for 0, 1 and 2.
void Motion::ResetAxisControlData(unsigned int count, BaseCycleAngle<360> maxAngle,
                                  std::function<double(unsigned int)> const& valueAt)
{
    ReplaceAxisControlData([&](AxisControlData*& made) {
        AxisControlColumn* const column = AxisControlColumnFactory::Create(this);
        // Handed out before the filling starts; an exception further down then still lets
        // ReplaceAxisControlData log the column for deletion.
        made = column;
        column->SetMaxAngle(maxAngle);
        // Checked explicitly because with a count of 0 the loop never calls the function, and an
        // empty one would pass unnoticed.
        if (!valueAt)
            throw std::bad_function_call();
        column->SetValuesLength(static_cast<int>(count));
        for (unsigned int i = 0; i < count; ++i)
            column->SetValue(static_cast<int>(i), valueAt(i));
    });
}

void Motion::ResetAxisControlData(std::vector<double> const& values, BaseCycleAngle<360> maxAngle)
{
    ReplaceAxisControlData([&](AxisControlData*& made) {
        AxisControlColumn* const column = AxisControlColumnFactory::Create(this);
        made = column;
        column->ResetFromVector(values, maxAngle);
    });
}

void Motion::ResetAxisControlData()
{
    // Puts a dummy in place of the curve, so the motion still has axis data under its name and
    // keeps its enabled state.
    ReplaceAxisControlData([&](AxisControlData*& made) { made = AxisControlDataDummyFactory::Create(this); });
}

bool Motion::IsDisabled() const
{
    AxisControlData const* const axisData = GetAxisControlData();
    // A motion without axis data counts as disabled.
    return axisData == nullptr || !axisData->IsEnabled();
}

// Applies the state to the motion's own axis data, if there is any, and passes it on to the
// motions among its slaves. A driven cam reports its drive as a slave, so a drive that is a motion
// follows its cam.
void Motion::SetDisabled(bool disabled)
{
    if (AxisControlData* const axisData = GetAxisControlData())
        axisData->SetEnable(!disabled);
    std::vector<TVCData*> slaves;
    AskSlavesCascade(slaves);
    // Slaves that are not motions have no axis data to switch and are passed over; the motion
    // itself is left out so that it does not call itself.
    for (TVCData* slave : slaves)
        if (slave != nullptr && slave != this && slave->IsOfClass(MotionClassId))
            static_cast<Motion*>(slave)->SetDisabled(disabled);
}

// The domain belongs to the control unit, which each concrete motion class supplies through
// GetControlUnit. GetMaxCycleAngle derives its angle from this result.
BaseCycleDomain<360> Motion::GetControlDomain() const
{
    ControllerNode const* const controlUnit = GetControlUnit();
    if (ERROR_NEVER(controlUnit == nullptr))
        return BaseCycleDomain<360>(1);
    return controlUnit->GetControlDomain();
}

BaseCycleAngle<360> Motion::GetMaxCycleAngle() const
{
    return GetControlDomain().GetMaxDomainAngle();
}

void Motion::RecalculateMotion(ErrorTracker*)
{
    // Raises an error: RecalculateAllMotions calls this on each motion it picks, so every concrete
    // motion class has to override it.
    VELK_OM_ABSTRACT_METHOD(Motion, RecalculateMotion);
}

ControllerNode* Motion::GetControlUnit() const
{
    VELK_OM_ABSTRACT_METHOD(Motion, GetControlUnit);
}

// ---- geometry, out of date, deletion ---------------------------------------------------------------------

std::vector<tag_t> Motion::GetMotionGeometry(bool recursive) const
{
    KinematicComponent* const component = GetKinematicComponent();
    return component != nullptr ? component->GetGeometry(recursive) : std::vector<tag_t>{};
}

namespace {
// Marks a motion, its bodies and then its child motions, depth first. The visited tags end the
// recursion at a motion that was already reached, so repeated or circular child links do no harm.
void MarkTreeOutOfDate(Motion& motion, std::set<tag_t>& visited)
{
    if (!visited.insert(motion.GetOMTag()).second)
        return;
    motion.SetOutOfDate(true);
    // Only the motion's own geometry is asked for, since the recursion below covers the child
    // motions.
    for (tag_t body : motion.GetMotionGeometry(false))
        UPDATE_log_entity_to_update(body);
    for (Motion* child : motion.GetChildMotions())
        if (child != nullptr)
            MarkTreeOutOfDate(*child, visited);
}
}  // namespace

void Motion::SetMotionTreeOutOfDate()
{
    std::set<tag_t> visited;
    MarkTreeOutOfDate(*this, visited);
}

// Asks ControllerOfPartOf because GetMasterController, which the deletion of the axis data goes
// through, raises an error when there is no controller.
void Motion::DeleteMeCascade()
{
    // A part without controller holds no axis control data: the motion is deleted all the same.
    if (ControllerOfPartOf(this) != nullptr)
        DeleteAxisControlData();
    TVCData::DeleteMeCascade();
}

// ---- recalculation of all motions -----------------------------------------------------------------------

namespace {

// Null when the component carries no press-line object or one that is not a motion. The component
// itself must not be null.
Motion* MotionOf(QV_KIM_component const* component)
{
    OM::Object* const object = component->GetTvcData();
    return object != nullptr && object->IsOfClass(MotionClassId) ? static_cast<Motion*>(object) : nullptr;
}

/// The third walk: every arrival at a cam's component, through the tree or through the cam's drive,
/// adds 1 to its order, so a cam ends after every motion that moves its drive. The components on the
/// current path (tree steps and drive jumps) are kept: a drive that leads back onto the path is a
/// dependency cycle, which without this check would never end.
class CalculationOrderWalk {
public:
    explicit CalculationOrderWalk(std::map<QV_KIM_component*, QV_KIM_component*> const& camOfDrive)
        : m_camOfDrive(camOfDrive)
    {
    }

    // Example: motion M moves drive D, and D drives cam C, which hangs below the root. Visiting M
    // gives it order 1; D leads to C, which goes from 0 to 1; the arrival at C through the tree
    // raises it to 2. M is therefore calculated before C. If C in turn moves the drive of a second
    // cam, that cam is reached three times and gets order 3.
    void Visit(QV_KIM_component* component)
    {
        m_path.insert(component);
        auto const drive = m_camOfDrive.find(component);
        if (drive != m_camOfDrive.end()) {
            QV_KIM_component* const camComponent = drive->second;
            // Example: a cam whose own component carries its drive. The cam is on the path when
            // the drive is reached, and the jump back to it raises the error.
            if (m_path.count(camComponent) != 0)
                VELK_RAISE(TVC_MOTION_DEPENDENCY_CYCLE,
                           "The drive of cam %s is moved by the cam itself: the motions cannot be put in an order.",
                           camComponent->GetNameUtf8().c_str());
            Visit(camComponent);
        } else if (Motion* const motion = MotionOf(component)) {
            // Only cams count their arrivals; another motion gets 1 however often it is reached.
            // The count starts from the stored order, so all orders must be 0 before the walk. The
            // highest order accepted is 29.
            int const order = motion->IsOfClass(DrivenCamClassId) ? motion->GetCalculationOrder() + 1 : 1;
            ERROR_CHECK(order < 30);
            motion->SetCalculationOrder(order);
            m_largestOrder = std::max(m_largestOrder, order);
        }
        for (QV_KIM_component* child : component->GetChildren())
            Visit(child);
        // Removed on the way out, because the path holds only the components being visited now. A
        // component may be reached again by another route, and the counting depends on it.
        m_path.erase(component);
    }

    int LargestOrder() const { return m_largestOrder; }

private:
    // Held by reference, so the map has to outlive the walk.
    std::map<QV_KIM_component*, QV_KIM_component*> const& m_camOfDrive;
    std::set<QV_KIM_component*> m_path;
    int m_largestOrder = 0;
};

}  // namespace

// Works in four steps: reset the orders and collect the motions to calculate, map each drive's
// component to its cam, number the motions with CalculationOrderWalk, and recalculate the
// collected ones by ascending order. A part without a root component has nothing to do. A
// dependency cycle raises its error before the first motion is recalculated.
void Motion::RecalculateAllMotions(bool onlyOutOfDate, ErrorTracker* tracker, tag_t part)
{
    QV_KIM_component* const root = Util::FindRootKimComp(part);
    if (root == nullptr)
        return;

    std::vector<tag_t> collected;
    root->ForEach([&](QV_KIM_component* component) {
        if (Motion* const motion = MotionOf(component)) {
            // Reset for every motion, also for those not collected: the walk adds to the stored
            // value, and orders left from an earlier run would keep growing.
            motion->SetCalculationOrder(0);
            // Decided before anything is recalculated, so a motion that becomes out of date during
            // this run is not added to it.
            if (!onlyOutOfDate || motion->IsOutOfDate())
                collected.push_back(motion->GetOMTag());
        }
        return false;
    });

    std::map<QV_KIM_component*, QV_KIM_component*> camOfDrive;
    root->ForEach([&](QV_KIM_component* component) {
        Motion const* const motion = MotionOf(component);
        if (motion != nullptr && motion->IsOfClass(DrivenCamClassId)) {
            TVCData const* const drive = static_cast<DrivenCam const*>(motion)->GetDrive();
            // A cam without a drive, or whose drive has no component, is not entered and is
            // reached through the tree alone.
            if (QV_KIM_component* const driveComponent = drive != nullptr ? drive->GetKimComp() : nullptr)
                camOfDrive[driveComponent] = component;
        }
        return false;
    });

    CalculationOrderWalk walk(camOfDrive);
    walk.Visit(root);

    // By tag: a recalculation may delete objects (axis data of inactive cams and what goes with them).
    for (int order = 1; order <= walk.LargestOrder(); ++order) {
        // Motions of equal order run in the sequence in which they were collected. Without motions
        // the largest order is 0 and the outer loop does not start.
        for (tag_t tag : collected) {
            // Looked up anew in each round, since an earlier recalculation may have deleted the
            // object; a null result is skipped.
            auto* const motion = static_cast<Motion*>(OM::TagToTypedPointer(tag, MotionClassId));
            if (motion != nullptr && motion->GetCalculationOrder() == order)
                motion->RecalculateMotion(tracker);
        }
    }
}

}  // namespace Velk::Tarvic

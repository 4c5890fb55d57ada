/*
 * Creates and edits a motion whose axis and curve the user gives directly. Initialisation copies
 * the motion's bodies, axis, curve values and table into the builder's fields; validation checks
 * those fields; the configure step writes them back to the motion. Reading and writing must stay
 * mirror images, above all in which matrix row holds the axis, or an unchanged edit would move the
 * motion. A calculated curve is stored only as its angles and values, and
 * UserMotion::RecalculateMotion samples it, while a table is installed here as axis control data.
 */
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"

#include "display/Velk_Display.hpp"
#include "features/Velk_Direction.hpp"
#include "features/Velk_Features.hpp"
#include "geometry/Velk_Math.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include <algorithm>

namespace Velk::Tarvic {

namespace {
constexpr int kZeroInt[] = {0};
constexpr double kZero[] = {0.0};
// With the zero press start, zero initial value and peak of 1, these defaults describe a ramp up
// from 0 to 90 degrees, a dwell to 180, a ramp down to 270 and rest until 360. At 45 degrees the
// value is 45 * 1 / 90 = 0.5, and at 225 degrees it is 0.5 again on the way down.
constexpr double kPressStop[] = {90.0};
constexpr double kReturnStart[] = {180.0};
constexpr double kReturnStop[] = {270.0};
constexpr double kOne[] = {1.0};

/// The limits every user motion axis gets, in degrees for a rotary axis.
constexpr double kAxisLimits[2] = {-100.0, 100.0};

// The flag exists only so that the lambda runs during static initialisation, which registers the
// texts before a builder can raise or return these numbers.
const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_USER_MOTION_BUILDER_NO_VECTOR, "The motion has no direction or origin.");
    ERROR_register_message(TVC_USER_MOTION_BUILDER_BAD_ANGLE, "A value is out of its range.");
    ERROR_register_message(TVC_USER_MOTION_BUILDER_BAD_TYPE, "The type of motion is neither linear nor rotary.");
    return true;
}();
}  // namespace

// The selection list is owned: it goes with the builder.
VELK_OM_REGISTER(UserMotionBuilder, "Velk::Tarvic::UserMotionBuilder", 0x8000000c, 0x1000, "Velk::Tarvic::MotionBuilder",
                 "Velk::Tarvic::UserMotionBuilder", 0, VELK_OM_SIZE(UserMotionBuilder), 0,
                 VELK_OM_ATT(UserMotionBuilder, m_motionBodies, 0x80000000, 0xc04001, 0x4, 0x10000,
                             "Velk::SELECT_OBJECT_list", nullptr),
                 VELK_OM_ATT(UserMotionBuilder, m_typeOfMotion, 0x80000001, 0x1, 0x3, 0x1, nullptr, kZeroInt),
                 VELK_OM_ATT(UserMotionBuilder, m_motionVector, 0x80000002, 0x1, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(UserMotionBuilder, m_motionOrigin, 0x80000003, 0x1, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(UserMotionBuilder, m_typeOfCurve, 0x80000004, 0x1, 0x3, 0x1, nullptr, kZeroInt),
                 VELK_OM_ATT(UserMotionBuilder, m_pressStart, 0x80000005, 0x1, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(UserMotionBuilder, m_pressStop, 0x80000006, 0x1, 0x6, 0x1, nullptr, kPressStop),
                 VELK_OM_ATT(UserMotionBuilder, m_returnStart, 0x80000007, 0x1, 0x6, 0x1, nullptr, kReturnStart),
                 VELK_OM_ATT(UserMotionBuilder, m_returnStop, 0x80000008, 0x1, 0x6, 0x1, nullptr, kReturnStop),
                 VELK_OM_ATT(UserMotionBuilder, m_valuesInitial, 0x80000009, 0x1, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(UserMotionBuilder, m_valuesPeak, 0x8000000a, 0x1, 0x6, 0x1, nullptr, kOne),
                 VELK_OM_ATT(UserMotionBuilder, m_motionCurve, 0x8000000b, 0x1, 0x1680006, 0x0, nullptr, kZero));

// ---- values ------------------------------------------------------------------------------------------

SELECT_OBJECT_list* UserMotionBuilder::GetMotionBodies() const
{
    return OM::Pattern::GetReference<SELECT_OBJECT_list>(m_motionBodies);
}

// Exchanges the list object itself, whereas SetMotionBodies keeps the list and replaces what is in
// it.
void UserMotionBuilder::SetMotionGeometry(SELECT_OBJECT_list* bodies)
{
    OM::SetReferencedObject(this, m_motionBodiesAttId, bodies);
}

void UserMotionBuilder::SetMotionBodies(std::vector<tag_t> const& bodies)
{
    SELECT_OBJECT_list* const list = GetMotionBodies();
    if (ERROR_NEVER(list == nullptr))
        return;
    list->Clear();
    for (tag_t body : bodies)
        list->Add(body);
}

UserMotion* UserMotionBuilder::GetObject() const
{
    Motion* const motion = MotionBuilder::GetObject();
    // The class check guards the cast. Callers get null both when no motion is set and when the
    // motion is of another class, and must handle the two alike.
    return motion != nullptr && motion->IsOfClass(UserMotionClassId) ? static_cast<UserMotion*>(motion) : nullptr;
}

std::vector<tag_t> UserMotionBuilder::GetSelectedMotionGeometry() const
{
    SELECT_OBJECT_list const* const list = GetMotionBodies();
    // A missing list counts as an empty selection, which validate_nothrow then reports as
    // TVC_MOTION_BUILDER_NO_BODY.
    return list != nullptr ? list->GetObjects() : std::vector<tag_t>{};
}

Motion* UserMotionBuilder::CreateNewMotionObject(tag_t part) const
{
    return UserMotionFactory::Create(part);
}

char* UserMotionBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.UserMotionBuilder");
}

// ---- life cycle ----------------------------------------------------------------------------------------

void UserMotionBuilder::InitCreate(PART_part& part, KinematicModel& model, PressModelRoot& root, UserMotion* motion)
{
    // The list has to exist before the values are read from a motion: SetMotionBodies gives up
    // without one, and the motion's bodies would be missing from the selection.
    SetMotionGeometry(SELECT_OBJECT_listFactory::Create(&part));
    MotionBuilder::InitCreate(part, model, root, motion);
}

void UserMotionBuilder::InitCreate(PART_part* part, UserMotion* motion)
{
    // Each prerequisite is checked in turn and has its own error, so the caller learns which one
    // is missing. All checks come before the other InitCreate makes the selection list, so a
    // failure here leaves no half-initialised builder state.
    if (part == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_PART);
    if (ERROR_NEVER(!Tarvic::SimulationSetup::HasInstance(*part)))
        VELK_RAISE(TVC_MOTION_BUILDER_NO_SETUP);
    SimulationSetup const* const setup = SimulationSetup::GetInstance(*part);
    KinematicModel* const model = setup->GetKinematicModel();
    if (model == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_KINEMATIC_MODEL);
    PressModelRoot* const root = setup->GetPressModelRoot();
    if (root == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_PRESS_MODEL_ROOT);
    InitCreate(*part, *model, *root, motion);
}

void UserMotionBuilder::CascadeInitializeFromObject()
{
    MotionBuilder::CascadeInitializeFromObject();
    ImplementInitializeFromObject();
}

void UserMotionBuilder::CascadeConfigureObjectDetails()
{
    // The base step goes first because the details below need a motion from GetObject; without one
    // they are skipped.
    MotionBuilder::CascadeConfigureObjectDetails();
    ImplementConfigureObjectDetails();
}

// The selection takes the component's own bodies, not those of the components below it: those belong to
// the motions and drives that ride on this one, and a commit would pull them onto its component.
void UserMotionBuilder::ImplementInitializeFromObject()
{
    UserMotion const* const motion = GetObject();
    if (motion == nullptr) {
        // For a new motion only the table is set; the other fields keep their registered defaults.
        m_motionCurve.fill(0.0);
        return;
    }
    SetMotionBodies(motion->GetMotionGeometry(false));

    Math::Matrix3 matrix;
    Math::Point3 origin;
    motion->AskMatrixAndOrigin(matrix, origin);
    // The axis is row 2 (Z) of the matrix for a rotary motion and row 0 (X) for a linear one,
    // matching MTX3_init_z and MTX3_init_x in ImplementConfigureObjectDetails. A rotary matrix
    // with the last row (0, 0, 1) therefore gives the direction (0, 0, 1). Change both places
    // together.
    bool const rotary = motion->GetMotionType() == USER_MOTION_ROTARY;
    std::size_t const row = rotary ? 2 : 0;
    double const point[] = {origin.x, origin.y, origin.z};
    double const axis[] = {matrix(row, 0), matrix(row, 1), matrix(row, 2)};
    PART_part const* const motionPart = PART_ask_part_of_object_p(motion);
    tag_t const part = motionPart != nullptr ? motionPart->GetTag() : 0;
    tag_t direction = 0;
    tag_t originPoint = 0;
    // The motion stores a matrix and an origin, not the entities the user once picked, so a
    // direction and a point are made afresh in the motion's part. The direction is based at the
    // motion's origin, because a linear commit takes its origin back from the direction.
    int const directionMade = DIRR_create_doubles(part, point, axis, 2, &direction);
    int const pointMade = ES_create_point_in_part(part, point, &originPoint);
    ERROR_CHECK(directionMade == 0 && pointMade == 0);
    SetMotionVector(direction);
    SetMotionOrigin(originPoint);
    NoteMadeEntity(direction);
    NoteMadeEntity(originPoint);

    SetTypeOfMotion(motion->GetMotionType());
    SetTypeOfCurve(motion->GetCurveFromType());
    SetPressStart(motion->GetPressStart());
    SetPressStop(motion->GetPressStop());
    SetReturnStart(motion->GetReturnStart());
    SetReturnStop(motion->GetReturnStop());
    SetValuesInitial(motion->GetInitialValue());
    SetValuesPeak(motion->GetPeakValue());

    AxisControlData const* const data = motion->GetAxisControlData();
    // Entry i is the value at i degrees. A calculated curve that has been installed is read here
    // too, so the table fields then hold its sampled values; without axis control data the table
    // is all zeros.
    for (int i = 0; i < UserMotionTableSize; ++i)
        SetMotionCurve(i, data != nullptr ? data->GetValueAt(BaseCycleAngle<360>(i)) : 0.0);
}

void UserMotionBuilder::ImplementConfigureObjectDetails()
{
    UserMotion* const motion = GetObject();
    if (ERROR_NEVER(motion == nullptr))
        return;
    double axis[3];
    // The direction, and for a rotary motion the point, are looked up before the motion is changed
    // in this method, so a bad tag raises with the axis and curve values still untouched by it.
    if (DIRR_ask_direction(m_motionVector, axis) != 0)
        VELK_RAISE(TVC_USER_MOTION_BUILDER_NO_VECTOR, "The motion direction (tag %u) is no direction.", m_motionVector);
    Math::Matrix3 matrix;
    double origin[3];
    QV_KIM_degof_types_t type = QV_KIM_DEGOF_LINEAR;
    QV_KIM_degof_direction_t direction = QV_KIM_DIRECTION_X;
    // A linear motion moves along X and takes its origin from the direction itself, so
    // m_motionOrigin plays no part. The other branch treats every other type as rotary about Z and
    // relies on validate_nothrow having refused unknown types.
    if (m_typeOfMotion == USER_MOTION_LINEAR) {
        MTX3_init_x({axis[0], axis[1], axis[2]}, matrix);
        DIRR_ask_point(m_motionVector, origin);
    } else {
        type = QV_KIM_DEGOF_ROTARY;
        direction = QV_KIM_DIRECTION_Z;
        MTX3_init_z({axis[0], axis[1], axis[2]}, matrix);
        if (ES_ask_coordinates_of_point(m_motionOrigin, origin) != 0)
            VELK_RAISE(TVC_USER_MOTION_BUILDER_NO_VECTOR, "The motion origin (tag %u) is no point.", m_motionOrigin);
    }
    motion->CreateEditKimAxisAndNames(type, direction, motion->GetKinematicComponentName(), false, kAxisLimits);
    motion->SetMatrixAndOrigin(matrix, {origin[0], origin[1], origin[2]});

    motion->SetMotionType(m_typeOfMotion);
    motion->SetCurveFromType(m_typeOfCurve);
    // Angles are stored as entered, and the trapezoid brings them into the cycle. In a 360 degree
    // domain a return from 270 to 360 has its stop reduced to 0, then lifted back to 360, so it
    // still spans 90 degrees. A press from 350 to 20 runs over the cycle end: its stop becomes
    // 380, and at 5 degrees the ramp is (365 - 350) / 30, half way.
    motion->SetPressStart(m_pressStart);
    motion->SetPressStop(m_pressStop);
    motion->SetReturnStart(m_returnStart);
    motion->SetReturnStop(m_returnStop);
    // For a rotary motion these two stay in degrees, here and in the motion; GetTrapezoid converts
    // them when the curve is sampled. Converting here as well would apply the factor twice.
    motion->SetInitialValue(m_valuesInitial);
    motion->SetPeakValue(m_valuesPeak);

    // The table always spans one cycle of 360 degrees, whatever the control domain: it has one entry per
    // degree of one cycle.
    if (m_typeOfCurve == USER_MOTION_CURVE_TABLE) {
        // The table must be installed at this point, because RecalculateMotion leaves a table
        // curve's data as it finds it. For a calculated curve that method does the installing.
        std::array<double, UserMotionTableSize> const table = m_motionCurve;
        motion->ResetAxisControlData(UserMotionTableSize, BaseCycleAngle<360>(360.0),
                                     [&table](unsigned int i) { return table[i]; });
    }
}

// ---- validation ---------------------------------------------------------------------------------------

int UserMotionBuilder::validate_nothrow()
{
    // Checks run in a fixed order and the first failure is returned, starting with the base class,
    // so later checks can assume the earlier ones held.
    if (int const failure = MotionBuilder::validate_nothrow())
        return failure;
    KinematicModel* const model = GetKinematicModel();
    if (model == nullptr)
        return TVC_MOTION_BUILDER_NO_KINEMATIC_MODEL;
    std::vector<tag_t> const bodies = GetSelectedMotionGeometry();
    // An empty selection passes through this loop and is caught by the check after it.
    for (tag_t body : bodies)
        if (Util::FindKinematicComponentOfGeometry(model, body, KINEMATIC_GEOMETRY_MOUNTED) == nullptr)
            return TVC_MOTION_BUILDER_NO_COMPONENT;
    if (bodies.empty())
        return TVC_MOTION_BUILDER_NO_BODY;
    // Written so that NaN fails too: automation writes the angles unchecked.
    for (double angle : {m_pressStart, m_returnStart, m_pressStop, m_returnStop})
        if (!(angle >= 0.0 && angle <= 360.0))
            return TVC_USER_MOTION_BUILDER_BAD_ANGLE;
    if (m_typeOfMotion != USER_MOTION_LINEAR && m_typeOfMotion != USER_MOTION_ROTARY)
        return TVC_USER_MOTION_BUILDER_BAD_TYPE;
    // Both types need a direction: it is the travel of a linear motion and the axis of a rotary
    // one.
    if (m_motionVector == 0)
        return TVC_USER_MOTION_BUILDER_NO_VECTOR;
    // A rotary axis takes its origin from the point; without one the commit could not place the axis.
    if (m_typeOfMotion == USER_MOTION_ROTARY && m_motionOrigin == 0)
        return TVC_USER_MOTION_BUILDER_NO_VECTOR;
    return MotionParentFailure();
}

// ---- candidates and committed geometry ---------------------------------------------------------------

bool UserMotionBuilder::IsAMotionGeometryCandidate(tag_t body) const
{
    KinematicModel* const kinematicModel = GetKinematicModel();
    if (ERROR_NEVER(kinematicModel == nullptr))
        return false;
    KinematicComponent const* const component =
        Util::FindKinematicComponentOfGeometry(kinematicModel, body, KINEMATIC_GEOMETRY_MOUNTED);
    if (component == nullptr)
        return false;
    // Belonging to a component is not enough: the body's press-line object must also sit on a
    // mount point.
    TVCData const* const object = Util::FindTVCDataObjectOfGeometry(GetPressModelRoot(), body, false);
    if (object == nullptr || object->AskMountPoint() == nullptr)
        return false;
    std::vector<tag_t> const selected = GetSelectedMotionGeometry();
    // The first body picked is free; from then on it decides which component the others must come
    // from.
    if (selected.empty())
        return true;
    KinematicComponent const* const firstComponent =
        Util::FindKinematicComponentOfGeometry(kinematicModel, selected.front(), KINEMATIC_GEOMETRY_MOUNTED);
    if (component == firstComponent)
        return true;
    // When editing, bodies of the component directly above the first body's are accepted too. A
    // parent further up is not, and neither is a component below. In create mode only the first
    // body's own component qualifies.
    return IsInEditMode() && firstComponent != nullptr && component == firstComponent->GetParentComponent();
}

void UserMotionBuilder::GetCommittedGeometry(std::set<tag_t>& geometry) const
{
    // Passes true where the initialisation passes false: bodies of the components below are
    // included, since they ride on this motion. The caller's set is added to, not emptied, and
    // without a motion it stays as it is.
    if (UserMotion const* const motion = GetObject())
        for (tag_t body : motion->GetMotionGeometry(true))
            geometry.insert(body);
}

MotionBuilder* UserMotionBuilder::CreateBuilderForSameMotion() const
{
    // The second builder starts from what the motion holds, not from the unsaved edits in this
    // one, so comparing the two with HasSameValues shows whether anything was changed.
    return UserMotionBuilderFactory::Create(ask_owning_part(), GetObject());
}

bool UserMotionBuilder::HasSameValues(MotionBuilder const& other) const
{
    // The cast is unchecked, so other must be a UserMotionBuilder.
    auto const& motion = static_cast<UserMotionBuilder const&>(other);
    auto bodies = [](UserMotionBuilder const& builder) {
        SELECT_OBJECT_list const* const list = builder.GetMotionBodies();
        return list != nullptr ? list->GetObjects() : std::vector<tag_t>{};
    };
    // Bodies are compared in list order, so the same two bodies picked the other way round count
    // as a change. Direction and origin go through SameEntity because each builder makes its own
    // entities from the motion, and their tags differ even when nothing was edited. Numbers must
    // match exactly; a NaN is unequal even to itself and so counts as a change.
    return MotionBuilder::HasSameValues(other) && bodies(*this) == bodies(motion) &&
           m_typeOfMotion == motion.m_typeOfMotion && SameEntity(m_motionVector, motion.m_motionVector) &&
           SameEntity(m_motionOrigin, motion.m_motionOrigin) && m_typeOfCurve == motion.m_typeOfCurve &&
           m_pressStart == motion.m_pressStart && m_pressStop == motion.m_pressStop &&
           m_returnStart == motion.m_returnStart && m_returnStop == motion.m_returnStop &&
           m_valuesInitial == motion.m_valuesInitial && m_valuesPeak == motion.m_valuesPeak &&
           std::equal(m_motionCurve.begin(), m_motionCurve.end(), motion.m_motionCurve.begin());
}

}  // namespace Velk::Tarvic

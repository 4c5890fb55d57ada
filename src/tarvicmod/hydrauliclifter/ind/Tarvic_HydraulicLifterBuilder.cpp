/*
 * Carries the values of a lifter and its ram between the user's selection and the model in three
 * stages: loading, checking and committing. Loading reads an existing lifter back into
 * expressions, direction objects and a body list, or gives a new one two zero lengths. RamFailure
 * is the ram check shared by validate_nothrow, which returns a message number, and CheckSelection,
 * which raises. On commit the UserCamBuilder step runs first, then the frame and values go into
 * the lifter, and CommitMotionSlave drives a temporary UserMotionBuilder for the ram. The lifter's
 * slave reference ties the two motions together: later edits, out-of-date marking, deletion and
 * geometry queries reach the ram through it.
 */
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterBuilder.hpp"

#include "display/Velk_Display.hpp"
#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "features/Velk_Features.hpp"
#include "geometry/Velk_Math.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicGeometryUtil.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamBuilderValues.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "update/Velk_Update.hpp"

namespace Velk::Tarvic {

namespace {

constexpr double kOne[] = {1.0};
constexpr tag_t NULL_TAG = 0;
// The direction objects the builder makes follow nothing (update option 2).
constexpr int kDirectionUpdateOption = 2;
// The host's severe error for a part tag that does not resolve.
constexpr int kUnresolvedTag = 68;

// The variable exists for its initialiser: the lambda runs during static initialisation and gives
// the message number its text.
const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_LIFTER_BUILDER_NO_RATIO, "The ram to plunger ratio must be greater than 0.");
    return true;
}();

// Null and an object of another class both give null; the class test comes first because
// static_cast checks nothing itself.
HydraulicLifter* AsLifter(OM::Object* object)
{
    return object != nullptr && object->IsOfClass(HydraulicLifterClassId) ? static_cast<HydraulicLifter*>(object)
                                                                           : nullptr;
}

// 0 stands for a missing list as well as an empty one. The candidate tests read it as "nothing
// picked yet" and then drop the restriction that depends on that selection.
tag_t FirstOf(SELECT_OBJECT_list const* list)
{
    if (list == nullptr || list->Size() == 0)
        return 0;
    return list->GetObjects().front();
}

/// A new direction through the motion's origin along the first row of its matrix.
tag_t DirectionOf(Motion const& motion, tag_t part)
{
    Math::Matrix3 matrix;
    Math::Point3 origin;
    motion.AskMatrixAndOrigin(matrix, origin);
    double const point[3] = {origin.x, origin.y, origin.z};
    // The first row is the axis that ImplementConfigureObjectDetails fills from the plunger
    // direction through MTX3_init_x, so a committed direction is read back from the same place.
    double const xAxis[3] = {matrix[0], matrix[1], matrix[2]};
    tag_t direction = 0;
    if (int const failure = DIRR_create_doubles(part, point, xAxis, kDirectionUpdateOption, &direction))
        VELK_RAISE(failure, "The direction of %s could not be made.", motion.GetDisplayName().utf8().c_str());
    return direction;
}

}  // namespace

// The selection list and the two expressions are owned: they go with the builder.
VELK_OM_REGISTER(HydraulicLifterBuilder, "Velk::Tarvic::HydraulicLifterBuilder", 0x80000006, 0x1000,
                 "Velk::Tarvic::UserCamBuilder", "Velk::Tarvic::HydraulicLifterBuilder", 0,
                 VELK_OM_SIZE(HydraulicLifterBuilder), 0,
                 VELK_OM_ATT(HydraulicLifterBuilder, m_camDir, 0x80000000, 0x1, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(HydraulicLifterBuilder, m_ramBodies, 0x80000001, 0xc04001, 0x4, 0x10000,
                             "Velk::SELECT_OBJECT_list", nullptr),
                 VELK_OM_ATT(HydraulicLifterBuilder, m_ramDirection, 0x80000002, 0x1, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(HydraulicLifterBuilder, m_ramMaxLift, 0x80000003, 0xc04001, 0x4, 0x10000,
                             "Velk::EXP_expression", nullptr),
                 VELK_OM_ATT(HydraulicLifterBuilder, m_ramToPlungerRatio, 0x80000004, 0x1, 0x6, 0x1, nullptr, kOne),
                 VELK_OM_ATT(HydraulicLifterBuilder, m_backStopOffset, 0x80000005, 0xc04001, 0x4, 0x10000,
                             "Velk::EXP_expression", nullptr));

// ---- factories and life cycle ------------------------------------------------------------------------

HydraulicLifterBuilder* HydraulicLifterBuilderFactory::Create(PART_part& part, KinematicModel& model,
                                                              PressModelRoot& root, HydraulicLifter* lifter)
{
    return OM::Pattern::CreateInitialized<HydraulicLifterBuilder>([&](HydraulicLifterBuilder& builder) {
        builder.InitCreate(part, model, root, lifter);
    });
}

HydraulicLifterBuilder* HydraulicLifterBuilderFactory::Create(PART_part* part, HydraulicLifter* lifter)
{
    // Tested before CreateInitialized, so that no builder is made for a missing part.
    if (part == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_PART);
    return OM::Pattern::CreateInitialized<HydraulicLifterBuilder>([&](HydraulicLifterBuilder& builder) {
        builder.InitCreate(part, lifter);
    });
}

void HydraulicLifterBuilder::InitCreate(PART_part& part, KinematicModel& model, PressModelRoot& root,
                                        HydraulicLifter* lifter)
{
    // The list has to exist before ImplementInitializeFromObject fills it: SetRamBodies with a
    // vector of tags gives up when there is no list.
    SetRamBodies(SELECT_OBJECT_listFactory::Create(&part));
    UserCamBuilder::InitCreate(part, model, root, lifter);
}

void HydraulicLifterBuilder::InitCreate(PART_part* part, HydraulicLifter* lifter)
{
    // The factory has tested this already, but InitCreate is public and can be called without it.
    if (part == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_PART);
    SetRamBodies(SELECT_OBJECT_listFactory::Create(part));
    UserCamBuilder::InitCreate(part, lifter);
}

char* HydraulicLifterBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.HydraulicLifterBuilder");
}

// ---- values ------------------------------------------------------------------------------------------

EXP_expression* HydraulicLifterBuilder::GetBackStopOffset() const
{
    return OM::Pattern::GetReference<EXP_expression>(m_backStopOffset);
}

EXP_expression* HydraulicLifterBuilder::GetRamMaxLift() const
{
    return OM::Pattern::GetReference<EXP_expression>(m_ramMaxLift);
}

void HydraulicLifterBuilder::SetBackStopOffset(EXP_expression* expression)
{
    // The present expression is passed along with the new one, because the builder owns it and the
    // replacement has to dispose of it.
    ReplaceOwnedExpression(this, m_backStopOffsetAttId, GetBackStopOffset(), expression);
}

void HydraulicLifterBuilder::SetRamMaxLift(EXP_expression* expression)
{
    ReplaceOwnedExpression(this, m_ramMaxLiftAttId, GetRamMaxLift(), expression);
}

SELECT_OBJECT_list* HydraulicLifterBuilder::GetRamBodies() const
{
    return OM::Pattern::GetReference<SELECT_OBJECT_list>(m_ramBodies);
}

void HydraulicLifterBuilder::SetRamBodies(SELECT_OBJECT_list* list)
{
    OM::SetReferencedObject(this, m_ramBodiesAttId, list);
}

void HydraulicLifterBuilder::SetRamBodies(std::vector<tag_t> const& bodies)
{
    SELECT_OBJECT_list* const list = GetRamBodies();
    if (ERROR_NEVER(list == nullptr))
        return;
    // The list object stays and its contents are exchanged; without the Clear, earlier picks would
    // remain beside the new ones.
    list->Clear();
    for (tag_t body : bodies)
        list->Add(body);
}

// Null also means that the builder has no lifter yet, which ImplementInitializeFromObject takes as
// the case of a new one.
HydraulicLifter* HydraulicLifterBuilder::GetObject() const
{
    return AsLifter(MotionBuilder::GetObject());
}

// ---- validation ---------------------------------------------------------------------------------------

int HydraulicLifterBuilder::validate_nothrow()
{
    // The order of the tests decides which message is reported when several things are wrong. A
    // new lifter starts with backstop "0", so it stops here until a positive offset is entered;
    // its ratio starts at 1.0 and passes the next test.
    if (!IsPositiveValue(ExpressionValue(GetBackStopOffset())))
        return TVC_CAM_BUILDER_NO_BACKSTOP;
    if (!IsPositiveValue(m_ramToPlungerRatio))
        return TVC_LIFTER_BUILDER_NO_RATIO;
    if (m_camDir == 0)
        return TVC_CAM_BUILDER_NO_DIRECTION;
    if (int const failure = UserCamBuilder::validate_nothrow())
        return failure;
    return RamFailure();
}

// Tests the direction, then the bodies, and reports the first failure. It changes nothing, so it
// can be called for validation and again before a commit.
int HydraulicLifterBuilder::RamFailure() const
{
    if (m_ramDirection == 0)
        return TVC_CAM_BUILDER_NO_DIRECTION;
    SELECT_OBJECT_list const* const list = GetRamBodies();
    std::vector<tag_t> const bodies = list != nullptr ? list->GetObjects() : std::vector<tag_t>{};
    // The model matters only when there are bodies: with an empty list the loop is skipped and the
    // missing bodies are reported, while a null model with one body picked gives the missing
    // component.
    KinematicModel* const model = GetKinematicModel();
    for (tag_t body : bodies)
        if (model == nullptr || Util::FindKinematicComponentOfGeometry(model, body, KINEMATIC_GEOMETRY_MOUNTED) == nullptr)
            return TVC_MOTION_BUILDER_NO_COMPONENT;
    return bodies.empty() ? TVC_MOTION_BUILDER_NO_BODY : 0;
}

// The ram is committed last, after the lifter and its drive have moved: its selection is checked with
// theirs, before anything moves.
void HydraulicLifterBuilder::CheckSelection() const
{
    UserCamBuilder::CheckSelection();
    if (int const failure = RamFailure())
        VELK_RAISE(failure, "The ram of the hydraulic lifter needs a direction and bodies in the kinematic model.");
}

// ---- cascades -----------------------------------------------------------------------------------------

void HydraulicLifterBuilder::CascadeInitializeFromObject()
{
    UserCamBuilder::CascadeInitializeFromObject();
    ImplementInitializeFromObject();
}

void HydraulicLifterBuilder::CascadeConfigureObjectDetails()
{
    // The base goes first because the second call ends in CommitMotionSlave, which needs the
    // lifter already in its place.
    UserCamBuilder::CascadeConfigureObjectDetails();
    ImplementConfigureObjectDetails();
}

void HydraulicLifterBuilder::ImplementInitializeFromObject()
{
    PART_part* const contextPart = ask_owning_part();
    if (ERROR_NEVER(contextPart == nullptr))
        return;
    HydraulicLifter const* const lifter = GetObject();
    // A new lifter has nothing to read back. Both directions stay 0 and the ram list stays empty,
    // and validation refuses these until the user has picked them.
    if (lifter == nullptr) {
        SetBackStopOffset(NewSystemExpression(*contextPart, UString("0"), UNIT_measure_length));
        SetRamMaxLift(NewSystemExpression(*contextPart, UString("0"), UNIT_measure_length));
        return;
    }
    // The lifter keeps a matrix and an origin, not a direction object, so a new object is made
    // from them for the user to edit.
    SetCamDir(DirectionOf(*lifter, contextPart->GetTag()));
    NoteMadeEntity(GetCamDir());
    SetBackStopOffset(
        ExpressionWithValue(*contextPart, GetBackStopOffset(), lifter->GetBackStopOffset(), UNIT_measure_length));

    UserMotion const* const userMotion = lifter->GetSlaveUserMotion();
    ERROR_CHECK(userMotion != nullptr);
    // The plunger values above are kept for a lifter without ram. The ram direction of a fresh
    // builder stays 0, which RamFailure then reports.
    if (userMotion == nullptr)
        return;
    // The ram component's own bodies only: those of the components below it belong to the motions that
    // ride on the ram, and the next commit would pull them onto the ram's component.
    SetRamBodies(userMotion->GetMotionGeometry(false));
    SetRamDirection(DirectionOf(*userMotion, contextPart->GetTag()));
    NoteMadeEntity(GetRamDirection());
    SetRamMaxLift(ExpressionWithValue(*contextPart, GetRamMaxLift(), lifter->GetRamMaxLift(), UNIT_measure_length));
    SetRamToPlungerRatio(lifter->GetRamToPlungerRatio());
}

void HydraulicLifterBuilder::ImplementConfigureObjectDetails()
{
    HydraulicLifter* const obj = GetObject();
    if (ERROR_NEVER(obj == nullptr))
        return;
    double const backstop = ExpressionValue(GetBackStopOffset());
    // The axis may travel from minus the backstop offset up to 0: an offset of 12 gives the limits
    // -12 and 0. The travel is along X, which is why the matrix set below has the plunger
    // direction as its x axis.
    double const limits[2] = {-backstop, 0.0};
    obj->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, obj->GetKinematicComponentName(), true,
                                   limits);

    double direction[3] = {1.0, 0.0, 0.0};
    double point[3] = {0.0, 0.0, 0.0};
    if (int const failure = DIRR_ask_direction(m_camDir, direction))
        VELK_RAISE(failure, "Tag %u is no direction.", m_camDir);
    DIRR_ask_point(m_camDir, point);
    Math::Matrix3 matrix;
    // One direction fixes just the x axis; the other two are left to MTX3_init_x. DirectionOf
    // reads back the x axis alone, so the choice does not affect a later edit.
    MTX3_init_x(Math::Vector3{direction[0], direction[1], direction[2]}, matrix);
    obj->SetMatrixAndOrigin(matrix, Math::Point3{point[0], point[1], point[2]});

    obj->SetBackStopOffset(backstop);
    // The recalculation takes these values from the lifter, not from the builder. With backstop
    // 10, ratio 2 and maximum lift 8, a plunger value of 4 gives -(4 - 10) x 2 = 12, capped to 8
    // before the curve is shifted. The initial maximum lift of 0 means no cap.
    obj->SetRamMaxLift(ExpressionValue(GetRamMaxLift()));
    obj->SetRamToPlungerRatio(m_ramToPlungerRatio);

    // A component named "A" gives the ram the name "A_RAM". It is held in a variable because
    // CommitMotionSlave takes a non-const reference, to which a temporary cannot bind.
    UString name = obj->GetKinematicComponentName() + "_RAM";
    CommitMotionSlave(name);
}

// ---- the ram ------------------------------------------------------------------------------------------

void HydraulicLifterBuilder::CommitMotionSlave(UString& proposedSlaveName)
{
    HydraulicLifter* const obj = GetObject();
    ERROR_CHECK(!proposedSlaveName.empty());
    ERROR_CHECK(obj != nullptr);
    ERROR_CHECK(GetRamDirection() != NULL_TAG);
    ERROR_CHECK(GetRamBodies() != nullptr);
    if (obj == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_OBJECT);

    // The ram's vector and origin are made in the part of the lifter itself, so the part is asked
    // from the object.
    PART_part* const part = PART_ask_part_of_object_p(obj);
    if (part == nullptr)
        VELK_SEVERE(kUnresolvedTag, "Tag %u resolves to nullptr", obj->GetTag());

    double rampoint[3] = {0.0, 0.0, 0.0};
    double ramDirection[3] = {1.0, 0.0, 0.0};
    // Read before the ram builder exists: a direction that cannot be read raises here, with
    // nothing to clean up yet.
    if (DIRR_ask_direction(m_ramDirection, ramDirection) != 0)
        VELK_RAISE(TVC_CAM_BUILDER_NO_DIRECTION, "The ram direction (tag %u) is no direction.", m_ramDirection);
    DIRR_ask_point(m_ramDirection, rampoint);

    // On the first commit the slave is null and a new ram is made; later the same ram is edited.
    // From here on the builder has to be deleted on both ways out, normal and by exception.
    UserMotionBuilder* const ramBuilder = UserMotionBuilderFactory::Create(part, obj->GetSlaveUserMotion());
    try {
        // The selection is replaced, not added to: a ram body the user took out of the lifter's list
        // leaves the ram.
        SELECT_OBJECT_list const* const ramBodies = GetRamBodies();
        ramBuilder->SetMotionBodies(ramBodies != nullptr ? ramBodies->GetObjects() : std::vector<tag_t>{});
        ramBuilder->SetTypeOfMotion(USER_MOTION_LINEAR);
        ramBuilder->SetTypeOfCurve(USER_MOTION_CURVE_TABLE);
        ramBuilder->SetCamDisplayName(proposedSlaveName);
        // The ram is a slave of the lifter: it is disabled with it.
        ramBuilder->SetDisabled(GetDisabled());

        // A vector the ram already has is turned and moved in place. A new one is made only when
        // there is none, so repeated edits do not pile up direction objects.
        if (tag_t const vector = ramBuilder->GetMotionVector()) {
            DIRR_set_direction(vector, ramDirection);
            DIRR_set_point(vector, rampoint);
        } else {
            tag_t made = 0;
            if (int const failure = DIRR_create_doubles(part->GetTag(), rampoint, ramDirection, kDirectionUpdateOption, &made))
                VELK_RAISE(failure, "The ram direction could not be made.");
            ramBuilder->SetMotionVector(made);
            ramBuilder->NoteMadeEntity(made);
        }
        auto* const origin = static_cast<POINT*>(OM::TagToTypedPointer(ramBuilder->GetMotionOrigin(), POINTClassId));
        // Same scheme as for the vector: an existing point is moved, and a tag that gives no point
        // leads to a new one.
        if (origin != nullptr) {
            origin->SetCoordinates(Math::Point3{rampoint[0], rampoint[1], rampoint[2]});
        } else {
            tag_t made = 0;
            if (int const failure = ES_create_point_in_part(part->GetTag(), rampoint, &made))
                VELK_RAISE(failure, "The ram origin could not be made.");
            ramBuilder->SetMotionOrigin(made);
            ramBuilder->NoteMadeEntity(made);
        }
        // The entries are zeroed on an edit too, so values of the previous curve do not stay in
        // the table.
        for (int i = 0; i < UserMotionTableSize; ++i)
            ramBuilder->SetMotionCurve(i, 0.0);

        // Set before the commit, like the other ram settings, so that the commit works with the
        // lifter as parent.
        ramBuilder->SetMotionParent(obj);
        ramBuilder->commit();

        UserMotion* const ram = ramBuilder->GetObject();
        // This reference is what the next commit passes to UserMotionBuilderFactory::Create.
        // Without it a second commit would make another ram instead of editing this one.
        obj->SetSlaveUserMotion(ram);
        if (ram != nullptr) {
            ram->SetUserDescription(UString("Hydraulic lifter ram motion slave"));
            ram->SetIsSlaveInterfaceObject(true);
        }
    } catch (...) {
        // Deletes the temporary builder and passes the error on. When the failure came before
        // SetSlaveUserMotion, the lifter still refers to the ram it had, or to none.
        OM::Object* const doomed[] = {ramBuilder};
        UPDATE_delete_objects_immediately(1, doomed);
        throw;
    }
    OM::Object* const doomed[] = {ramBuilder};
    // Only the builder is in the list; the ram stays in the model as the lifter's slave.
    UPDATE_delete_objects_immediately(1, doomed);
}

// ---- other operations ---------------------------------------------------------------------------------

void HydraulicLifterBuilder::SetOutOfDate()
{
    // A new lifter, or one without ram, skips this part. HydraulicLifter::RecalculateMotion clears
    // both flags again, the ram's in SetRamControlCurve and then its own.
    if (HydraulicLifter* const lifter = GetObject())
        if (UserMotion* const ram = lifter->GetSlaveUserMotion())
            ram->SetOutOfDate(true);
    UserCamBuilder::SetOutOfDate();
}

void HydraulicLifterBuilder::DeleteCam()
{
    if (HydraulicLifter* const lifter = GetObject()) {
        if (UserMotion* const ram = lifter->GetSlaveUserMotion()) {
            // The reference is dropped before the ram is deleted, so the lifter does not point at
            // a deleted object. The lifter itself goes last, since the ram can be found only
            // through it.
            lifter->SetSlaveUserMotion(nullptr);
            ram->RemoveAndDelete();
        }
    }
    UserCamBuilder::DeleteCam();
}

void HydraulicLifterBuilder::GetCommittedGeometry(std::set<tag_t>& geometry) const
{
    UserCamBuilder::GetCommittedGeometry(geometry);
    HydraulicLifter const* const lifter = GetObject();
    UserMotion const* const ram = lifter != nullptr ? lifter->GetSlaveUserMotion() : nullptr;
    if (ram == nullptr)
        return;
    std::vector<tag_t> bodies;
    // True takes in the components below the ram, unlike the false used when the selection is
    // loaded: here the motions riding on the ram count as well. Inserting into the set drops
    // bodies that are already there.
    Util::GetCompGeometry(ram->GetKimComp(), true, bodies);
    geometry.insert(bodies.begin(), bodies.end());
}

bool HydraulicLifterBuilder::IsADriveGeometryCandidate(tag_t body) const
{
    if (!UserCamBuilder::IsADriveGeometryCandidate(body))
        return false;
    KinematicModel* const model = GetKinematicModel();
    KinematicComponent const* const component =
        Util::FindKinematicComponentOfGeometry(model, body, KINEMATIC_GEOMETRY_MOUNTED);
    if (component == nullptr)
        return false;
    // The first ram body stands for the whole selection. If it lies in component B, a body of B is
    // refused as drive geometry and a body of A passes; with no ram body picked there is nothing
    // to keep apart.
    tag_t const firstRam = FirstOf(GetRamBodies());
    return firstRam == 0 ||
           Util::FindKinematicComponentOfGeometry(model, firstRam, KINEMATIC_GEOMETRY_MOUNTED) != component;
}

bool HydraulicLifterBuilder::IsARamGeometryCandidate(tag_t body) const
{
    KinematicModel* const model = GetKinematicModel();
    if (ERROR_NEVER(model == nullptr))
        return false;
    KinematicComponent const* const component =
        Util::FindKinematicComponentOfGeometry(model, body, KINEMATIC_GEOMETRY_MOUNTED);
    if (component == nullptr)
        return false;
    // The first pick is free, and later ones have to match its component.
    if (tag_t const firstRam = FirstOf(GetRamBodies())) {
        KinematicComponent const* const firstComponent =
            Util::FindKinematicComponentOfGeometry(model, firstRam, KINEMATIC_GEOMETRY_MOUNTED);
        bool const same = component == firstComponent;
        // Say the first body lies in C2, whose parent is C1: a new lifter accepts further bodies
        // from C2, while editing accepts C1 too, so bodies can be brought in from the parent. If
        // the first body is in no component, both tests fail and the candidate is refused.
        bool const parentOfFirst =
            IsInEditMode() && firstComponent != nullptr && component == firstComponent->GetParentComponent();
        if (!same && !parentOfFirst)
            return false;
    }
    // The counterpart of the test in IsADriveGeometryCandidate, so the two selections stay in
    // different components whichever is picked first.
    tag_t const firstDrive = FirstOf(GetDriveBodies());
    return firstDrive == 0 ||
           Util::FindKinematicComponentOfGeometry(model, firstDrive, KINEMATIC_GEOMETRY_MOUNTED) != component;
}

Motion* HydraulicLifterBuilder::CreateNewMotionObject(tag_t part) const
{
    return HydraulicLifterFactory::Create(part);
}

CamDrive* HydraulicLifterBuilder::CreateNewDriveObject(tag_t part) const
{
    CamDrive* const drive = CamDriveFactory::Create(part);
    drive->SetUserDescription(UString("Hydraulic lifter plunger drive"));
    return drive;
}

MotionBuilder* HydraulicLifterBuilder::CreateBuilderForSameMotion() const
{
    // The new builder loads its values from the lifter as it stands, which gives HasSameValues
    // something to compare the edited values with.
    return HydraulicLifterBuilderFactory::Create(ask_owning_part(), GetObject());
}

bool HydraulicLifterBuilder::HasSameValues(MotionBuilder const& other) const
{
    // The cast is unchecked, so other has to be a HydraulicLifterBuilder, as
    // CreateBuilderForSameMotion makes it.
    auto const& lifter = static_cast<HydraulicLifterBuilder const&>(other);
    auto ram = [](HydraulicLifterBuilder const& builder) {
        SELECT_OBJECT_list const* const list = builder.GetRamBodies();
        return list != nullptr ? list->GetObjects() : std::vector<tag_t>{};
    };
    // The numbers are compared exactly, without tolerance, and the ram bodies in list order, so
    // the same bodies in another order count as a change. The directions go through SameEntity
    // because DirectionOf makes a new object for each builder, and the tags of two builders differ
    // even for an unchanged lifter.
    return UserCamBuilder::HasSameValues(other) &&
           ExpressionValue(GetBackStopOffset()) == ExpressionValue(lifter.GetBackStopOffset()) &&
           ExpressionValue(GetRamMaxLift()) == ExpressionValue(lifter.GetRamMaxLift()) &&
           m_ramToPlungerRatio == lifter.m_ramToPlungerRatio && SameEntity(m_camDir, lifter.m_camDir) &&
           SameEntity(m_ramDirection, lifter.m_ramDirection) && ram(*this) == ram(lifter);
}

}  // namespace Velk::Tarvic

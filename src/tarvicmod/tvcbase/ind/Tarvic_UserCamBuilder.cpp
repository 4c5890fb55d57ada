/*
 * Edits or creates a cam that is moved by a drive, from two lists of selected bodies: those that
 * move with the cam and those that make up its drive. InitCreate makes the lists, and
 * CascadeInitializeFromObject fills them from an existing cam. CheckSelection and validate_nothrow
 * judge the lists, and the candidate queries tell which further bodies may join them.
 * CascadeConfigureObjectDetails writes the result back: it creates a missing drive, takes the
 * drive out of the tree and puts it back under the parent found from the first drive body.
 * Subclasses supply the drive object through CreateNewDriveObject.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_UserCamBuilder.hpp"

#include "display/Velk_Display.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCam.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_KinematicGeometry.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include <algorithm>

namespace Velk::Tarvic {

// The selection lists are owned: they go with the builder.
VELK_OM_REGISTER(UserCamBuilder, "Velk::Tarvic::UserCamBuilder", 0x80000002, 0x1001, "Velk::Tarvic::DrivenCamBuilder",
                 "Velk::Tarvic::UserCamBuilder", 0, nullptr, 0,
                 VELK_OM_ATT(UserCamBuilder, m_camBodies, 0x80000000, 0xc04001, 0x4, 0x10000, "Velk::SELECT_OBJECT_list",
                             nullptr),
                 VELK_OM_ATT(UserCamBuilder, m_driveBodies, 0x80000001, 0xc04001, 0x4, 0x10000,
                             "Velk::SELECT_OBJECT_list", nullptr));

// ---- values ------------------------------------------------------------------------------------------

SELECT_OBJECT_list* UserCamBuilder::GetCamBodies() const
{
    return OM::Pattern::GetReference<SELECT_OBJECT_list>(m_camBodies);
}

SELECT_OBJECT_list* UserCamBuilder::GetDriveBodies() const
{
    return OM::Pattern::GetReference<SELECT_OBJECT_list>(m_driveBodies);
}

// A missing list reads as an empty selection, so the readers need no null check of their own.
std::vector<tag_t> UserCamBuilder::Selection(SELECT_OBJECT_list const* list)
{
    return list != nullptr ? list->GetObjects() : std::vector<tag_t>{};
}

// The lists must exist already, which InitCreate sees to; without one the assertion fires and the
// bodies are dropped. The order of bodies is kept, and it matters: the first entry decides the
// parent component and what else may be selected.
void UserCamBuilder::Replace(SELECT_OBJECT_list* list, std::vector<tag_t> const& bodies)
{
    if (ERROR_NEVER(list == nullptr))
        return;
    list->Clear();
    for (tag_t body : bodies)
        list->Add(body);
}

void UserCamBuilder::SetCamBodies(std::vector<tag_t> const& bodies)
{
    Replace(GetCamBodies(), bodies);
}

void UserCamBuilder::SetDriveBodies(std::vector<tag_t> const& bodies)
{
    Replace(GetDriveBodies(), bodies);
}

// Null stands for two cases, no motion at all and a motion that is not a driven cam, so callers
// test only once.
DrivenCam* UserCamBuilder::GetObject() const
{
    Motion* const motion = MotionBuilder::GetObject();
    return motion != nullptr && motion->IsOfClass(DrivenCamClassId) ? static_cast<DrivenCam*>(motion) : nullptr;
}

// Only the cam list counts as motion geometry. The drive bodies are placed separately by
// ConfigureDrive.
std::vector<tag_t> UserCamBuilder::GetSelectedMotionGeometry() const
{
    return Selection(GetCamBodies());
}

// Must be overridden by a subclass whose cams can come without a drive:
// ImplementConfigureObjectDetails calls it when the cam has none.
CamDrive* UserCamBuilder::CreateNewDriveObject(tag_t) const
{
    VELK_OM_ABSTRACT_METHOD(UserCamBuilder, CreateNewDriveObject);
}

// ---- life cycle ----------------------------------------------------------------------------------------

void UserCamBuilder::InitCreate(PART_part& part, KinematicModel& model, PressModelRoot& root, DrivenCam* cam)
{
    // Both lists are created before the base is initialized with the cam, so that a fill from the
    // cam finds them. Replace would otherwise assert and lose the bodies.
    OM::SetReferencedObject(this, m_camBodiesAttId, SELECT_OBJECT_listFactory::Create(&part));
    OM::SetReferencedObject(this, m_driveBodiesAttId, SELECT_OBJECT_listFactory::Create(&part));
    MotionBuilder::InitCreate(part, model, root, cam);
}

// Finds the model and the root through the part's simulation setup and hands over to the other
// overload. Each missing piece raises its own error, so the caller can tell them apart. The cam is
// passed on unchecked.
void UserCamBuilder::InitCreate(PART_part* part, DrivenCam* cam)
{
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
    InitCreate(*part, *model, *root, cam);
}

void UserCamBuilder::CascadeInitializeFromObject()
{
    DrivenCamBuilder::CascadeInitializeFromObject();
    ImplementInitializeFromObject();
}

void UserCamBuilder::CascadeConfigureObjectDetails()
{
    DrivenCamBuilder::CascadeConfigureObjectDetails();
    ImplementConfigureObjectDetails();
}

// The lists take the component's own bodies, not those of the components below it: those belong to the
// motions and drives that ride on the cam, and a commit would pull them onto the cam's component.
void UserCamBuilder::ImplementInitializeFromObject()
{
    DrivenCam const* const cam = GetObject();
    // A builder without a cam keeps its lists as they are.
    if (cam == nullptr)
        return;
    SetCamBodies(cam->GetMotionGeometry(false));
    TVCData const* const drive = cam->GetDrive();
    KinematicComponent* const driveComponent = drive != nullptr ? drive->GetKinematicComponent() : nullptr;
    // A cam without a drive, or a drive without a component, empties the drive list, so no earlier
    // selection stays behind.
    SetDriveBodies(driveComponent != nullptr ? driveComponent->GetGeometry(false) : std::vector<tag_t>{});
    if (cam->GetKinematicComponent() == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_CAM_WITHOUT_COMPONENT);
}

void UserCamBuilder::ImplementConfigureObjectDetails()
{
    DrivenCam* const obj = GetObject();
    if (ERROR_NEVER(obj == nullptr))
        return;
    // A drive is created only when the cam has none. A later commit therefore keeps the drive
    // object and the component bound to it.
    if (obj->GetDrive() == nullptr) {
        PART_part* const contextPart = ask_owning_part();
        if (ERROR_ALWAYS(contextPart != nullptr))
            return;
        CamDrive* const drvObj = CreateNewDriveObject(contextPart->GetOMTag());
        if (ERROR_ALWAYS(drvObj != nullptr))
            return;
        obj->SetDrive(drvObj);
    }
    TVCData* const drive = obj->GetDrive();
    // The drive leaves the tree first, because the selection may now put it under another parent.
    // The returned tags are what ConfigureDrive uses to hang the children below the drive again,
    // so they must be passed on.
    std::vector<tag_t> const driveChildren = RemoveFromTreeKeepingChildren(*drive);
    ConfigureDrive(driveChildren);
}

void UserCamBuilder::ConfigureDrive(std::vector<tag_t> const& driveChildren)
{
    DrivenCam* const cam = GetObject();
    TVCData* const drive = cam != nullptr ? cam->GetDrive() : nullptr;
    // Null when there is no cam, no drive, or a drive of another class; the check below then
    // reports it and nothing is configured.
    CamDrive* const driveObject =
        drive != nullptr && drive->IsOfClass(CamDriveClassId) ? static_cast<CamDrive*>(drive) : nullptr;
    ERROR_CHECK(driveObject != nullptr);
    if (driveObject == nullptr)
        return;
    std::vector<tag_t> const bodies = Selection(GetDriveBodies());
    if (bodies.empty())
        VELK_RAISE(TVC_MOTION_BUILDER_BODY_MISSING, "Drive is missing");
    // Only the first drive body decides the parent. It is looked up before
    // ResolveSelectionForComponentGeometry works on the bodies for the drive's own component.
    KinematicComponent* const parent = ParentComponentOf(bodies.front(), nullptr);
    KinematicModel* const model = GetKinematicModel();
    KinematicComponent* component = driveObject->GetKinematicComponent();
    // On the first commit the drive gets a component with a unique name made from
    // "USER_CAM_DRIVE"; later commits reuse the one it has. Binding it also registers the drive
    // for geometry changes.
    if (component == nullptr) {
        component = model->CreateKinematicComponent();
        component->SetIDString(model->GenerateUniqueComponentName("USER_CAM_DRIVE"));
        driveObject->SetKinematicComponent(component);
    }
    // Runs for a reused component too, since the first drive body may have changed. The children
    // are reattached only once the component has its place and its bodies.
    model->MoveKinematicComponent(*component, *parent);
    Util::ResolveSelectionForComponentGeometry(*model, *component, GetDriveBodies());
    ReattachChildComponents(*driveObject, driveChildren);
    driveObject->SetCamName(GetCamDisplayName());
    driveObject->SetUserDescription(GetDescription());
}

// ---- validation ---------------------------------------------------------------------------------------

void UserCamBuilder::CheckSelection() const
{
    MotionBuilder::CheckSelection();
    std::vector<tag_t> const bodies = Selection(GetDriveBodies());
    if (bodies.empty())
        VELK_RAISE(TVC_MOTION_BUILDER_BODY_MISSING, "Drive is missing");
    // The result is dropped: the call is made only so that an error about the first body's parent
    // comes up here, before ConfigureDrive makes the same call.
    ParentComponentOf(bodies.front(), nullptr);
}

int UserCamBuilder::validate_nothrow()
{
    // Zero means no failure; any other code from the base is returned at once and the checks below
    // are skipped.
    if (int const failure = MotionBuilder::validate_nothrow())
        return failure;
    KinematicModel* const model = GetKinematicModel();
    if (model == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_KINEMATIC_MODEL);
    std::vector<tag_t> const camBodies = Selection(GetCamBodies());
    std::vector<tag_t> const driveBodies = Selection(GetDriveBodies());
    // The cam list is judged completely before the drive list, so its failure wins. With no cam
    // bodies and a drive body that lies in no component, the inner loop has nothing to do for the
    // cam list and the result is TVC_MOTION_BUILDER_NO_BODY.
    for (std::vector<tag_t> const* bodies : {&camBodies, &driveBodies}) {
        for (tag_t body : *bodies)
            if (Util::FindKinematicComponentOfGeometry(model, body, KINEMATIC_GEOMETRY_MOUNTED) == nullptr)
                return TVC_MOTION_BUILDER_NO_COMPONENT;
        if (bodies->empty())
            return TVC_MOTION_BUILDER_NO_BODY;
    }
    // A body that both moves with the cam and drives it would be taken from the cam by its drive, and
    // the cam could never be probed against it.
    for (tag_t body : driveBodies)
        if (std::find(camBodies.begin(), camBodies.end(), body) != camBodies.end())
            return TVC_MOTION_BUILDER_NO_BODY;
    return MotionParentFailure();
}

// ---- candidates and committed geometry ---------------------------------------------------------------

namespace {

/// Whether body may join a selection whose first entry is first (0: empty), in edit mode or not, and
/// does not lie in the component of otherFirst (the first entry of the other list, 0: empty).
bool FitsSelections(KinematicModel* model, KinematicComponent const* component, tag_t first, tag_t otherFirst,
                    bool editing)
{
    if (first != 0) {
        KinematicComponent const* const firstComponent =
            Util::FindKinematicComponentOfGeometry(model, first, KINEMATIC_GEOMETRY_MOUNTED);
        bool const same = component == firstComponent;
        // Say the first entry lies in component C, a child of P. A body in C fits in either mode,
        // a body in P only in edit mode, and a body in a sibling of C never. The parent is allowed
        // because a committed component holds its own bodies, while bodies still to be added can
        // lie one level above.
        bool const parentOfFirst = editing && firstComponent != nullptr && component == firstComponent->GetParentComponent();
        if (!same && !parentOfFirst)
            return false;
    }
    // Only the first entry of the other list is compared, which keeps cam and drive from being
    // picked out of the same component.
    if (otherFirst != 0 &&
        Util::FindKinematicComponentOfGeometry(model, otherFirst, KINEMATIC_GEOMETRY_MOUNTED) == component)
        return false;
    return true;
}

// Turns an empty list into 0, which FitsSelections reads as no restriction from that list.
tag_t FirstOf(std::vector<tag_t> const& tags)
{
    return tags.empty() ? 0 : tags.front();
}

}  // namespace

bool UserCamBuilder::IsACamGeometryCandidate(tag_t body) const
{
    KinematicModel* const kinematicModel = GetKinematicModel();
    if (ERROR_NEVER(kinematicModel == nullptr))
        return false;
    KinematicComponent const* const component =
        Util::FindKinematicComponentOfGeometry(kinematicModel, body, KINEMATIC_GEOMETRY_MOUNTED);
    if (component == nullptr)
        return false;
    // A cam body must also belong to a press-line object at or below a mount point; AskMountPoint
    // walks up the host components to find one. Drive bodies have no such condition.
    TVCData const* const object = Util::FindTVCDataObjectOfGeometry(GetPressModelRoot(), body, false);
    if (object == nullptr || object->AskMountPoint() == nullptr)
        return false;
    return FitsSelections(kinematicModel, component, FirstOf(Selection(GetCamBodies())),
                          FirstOf(Selection(GetDriveBodies())), IsInEditMode());
}

bool UserCamBuilder::IsADriveGeometryCandidate(tag_t body) const
{
    KinematicModel* const kinematicModel = GetKinematicModel();
    if (ERROR_NEVER(kinematicModel == nullptr))
        return false;
    KinematicComponent const* const component =
        Util::FindKinematicComponentOfGeometry(kinematicModel, body, KINEMATIC_GEOMETRY_MOUNTED);
    if (component == nullptr)
        return false;
    // The lists are swapped against the cam query: the drive list is the one to join and the cam
    // list the one to stay apart from.
    return FitsSelections(kinematicModel, component, FirstOf(Selection(GetDriveBodies())),
                          FirstOf(Selection(GetCamBodies())), IsInEditMode());
}

// Reads the cam and not the selection lists, so changes not yet committed do not show. Bodies are
// added to what geometry already holds. The cam is asked with true here, where
// ImplementInitializeFromObject passes false, so the result can hold more than the cam list.
void UserCamBuilder::GetCommittedGeometry(std::set<tag_t>& geometry) const
{
    DrivenCam const* const cam = GetObject();
    if (cam == nullptr)
        return;
    for (tag_t body : cam->GetMotionGeometry(true))
        geometry.insert(body);
    for (tag_t body : cam->GetDriveGeometry())
        geometry.insert(body);
}

bool UserCamBuilder::HasSameValues(MotionBuilder const& other) const
{
    // The cast is unchecked, so other must be a UserCamBuilder. The lists are compared in order:
    // the same two bodies selected the other way round count as a difference, which fits the
    // special role of the first entry.
    auto const& cam = static_cast<UserCamBuilder const&>(other);
    return DrivenCamBuilder::HasSameValues(other) && Selection(GetCamBodies()) == Selection(cam.GetCamBodies()) &&
           Selection(GetDriveBodies()) == Selection(cam.GetDriveBodies());
}

}  // namespace Velk::Tarvic

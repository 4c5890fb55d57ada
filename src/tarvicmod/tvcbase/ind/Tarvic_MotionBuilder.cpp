// The commit sequence of every motion builder.
#include "tarvicmod/tvcbase/ind/Tarvic_MotionBuilder.hpp"

#include "update/Velk_BuilderList.hpp"

#include "om/Velk_SessionHooks.hpp"
#include "om/Velk_TagSet.hpp"
#include "part/Velk_Part.hpp"

#include "features/Velk_Direction.hpp"
#include "features/Velk_Features.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Motion.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_KinematicGeometry.hpp"
#include "tarvicmod/utilities/ind/Tarvic_RollBackOnFailure.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "update/Velk_Update.hpp"

#include <map>
#include <typeinfo>
#include <vector>

namespace Velk::Tarvic {

namespace {
constexpr bool kFalse[] = {false};

const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_MOTION_BUILDER_NO_PARENT, "No parent motion or mount point was found for the motion.");
    ERROR_register_message(TVC_MOTION_BUILDER_NO_COMPONENT, "A selected body lies in no kinematic component.");
    ERROR_register_message(TVC_MOTION_BUILDER_NO_SETUP, "The part has no simulation setup.");
    ERROR_register_message(TVC_MOTION_BUILDER_NO_PART, "No part was given.");
    ERROR_register_message(TVC_MOTION_BUILDER_NO_PRESS_MODEL_ROOT, "The press model has no root.");
    ERROR_register_message(TVC_MOTION_BUILDER_NO_KINEMATIC_MODEL, "The simulation has no kinematic model.");
    ERROR_register_message(TVC_MOTION_BUILDER_NO_OBJECT, "The builder has no object to commit.");
    ERROR_register_message(TVC_MOTION_BUILDER_CAM_WITHOUT_COMPONENT, "The cam has no kinematic component.");
    ERROR_register_message(TVC_MOTION_BUILDER_BODY_MISSING, "A body selection is missing.");
    ERROR_register_message(TVC_MOTION_BUILDER_NO_BODY, "No body is selected.");
    return true;
}();
}  // namespace

VELK_OM_REGISTER(MotionBuilder, "Velk::Tarvic::MotionBuilder", 0x80000006, 0x1001, "Velk::KRX_BUILDER",
                 "Velk::Tarvic::MotionBuilder", 0, nullptr, 0,
                 VELK_OM_ATT(MotionBuilder, m_kinematicModel, 0x80000000, 0x404001, 0x4, 0x10000,
                             "Velk::Tarvic::KinematicModel", nullptr),
                 VELK_OM_ATT(MotionBuilder, m_pressModelRoot, 0x80000001, 0x404001, 0x4, 0x10000,
                             "Velk::Tarvic::PressModelRoot", nullptr),
                 VELK_OM_ATT(MotionBuilder, m_disabled, 0x80000002, 0x1, 0x0, 0x1, nullptr, kFalse),
                 VELK_OM_ATT(MotionBuilder, m_description, 0x80000003, 0x10000201, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionBuilder, m_camDisplayName, 0x80000004, 0x10000201, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionBuilder, m_motionParent, 0x80000005, 0x404001, 0x4, 0x10000, "Velk::OM::Object",
                             nullptr));

// ---- values ------------------------------------------------------------------------------------------

KinematicModel* MotionBuilder::GetKinematicModel() const
{
    return OM::Pattern::GetReference<KinematicModel>(m_kinematicModel);
}

void MotionBuilder::SetKinematicModel(KinematicModel* model)
{
    OM::Pattern::SetReference(this, m_kinematicModelAttId, model);
}

PressModelRoot* MotionBuilder::GetPressModelRoot() const
{
    return OM::Pattern::GetReference<PressModelRoot>(m_pressModelRoot);
}

void MotionBuilder::SetPressModelRoot(PressModelRoot* root)
{
    OM::Pattern::SetReference(this, m_pressModelRootAttId, root);
}

IMotionParent* MotionBuilder::GetMotionParent() const
{
    return OM::Pattern::GetReference<IMotionParent>(m_motionParent);
}

void MotionBuilder::SetMotionParent(IMotionParent* parent)
{
    OM::Pattern::SetReference(this, m_motionParentAttId, parent);
}

Motion* MotionBuilder::GetObject() const
{
    OM::Object* const object = KRX_BUILDER::GetObject();
    return object != nullptr && object->IsOfClass(MotionClassId) ? static_cast<Motion*>(object) : nullptr;
}

void MotionBuilder::SetObject(Motion* motion)
{
    KRX_BUILDER::SetObject(motion);
}

bool MotionBuilder::IsInEditMode() const
{
    return GetObject() != nullptr;
}

// ---- life cycle ----------------------------------------------------------------------------------------

void MotionBuilder::InitCreate(PART_part& part, KinematicModel& model, PressModelRoot& root, Motion* motion)
{
    init_object(&part);
    SetKinematicModel(&model);
    SetPressModelRoot(&root);
    SetObject(motion);
    InitializeFromObject();
}

void MotionBuilder::InitializeFromObject()
{
    CascadeInitializeFromObject();
}

void MotionBuilder::ConfigureObjectDetails()
{
    CascadeConfigureObjectDetails();
}

void MotionBuilder::CascadeInitializeFromObject()
{
    ImplementInitializeFromObject();
}

void MotionBuilder::CascadeConfigureObjectDetails()
{
    ImplementConfigureObjectDetails();
}

void MotionBuilder::ImplementInitializeFromObject()
{
    Motion const* const motion = GetObject();
    if (motion == nullptr)
        return;
    // A motion whose curve was never computed has no axis control data and reads as disabled; it is
    // not one that was disabled, and a commit of the builder must not disable it.
    SetDisabled(motion->GetAxisControlData() != nullptr && motion->IsDisabled());
    SetDescription(motion->GetUserDescription());
    SetCamDisplayName(motion->GetDisplayName());
    OM::SetReferencedObject(this, m_motionParentAttId, motion->GetParentObject());
}

void MotionBuilder::ImplementConfigureObjectDetails()
{
    Motion* const obj = GetObject();
    if (ERROR_NEVER(obj == nullptr))
        return;
    obj->SetUserDescription(GetDescription());
    obj->SetDisplayName(GetCamDisplayName());
    obj->SetDisabled(GetDisabled());
}

void MotionBuilder::SetOutOfDate()
{
    if (Motion* const motion = GetObject())
        motion->SetOutOfDate(true);
}

void MotionBuilder::DeleteCam()
{
    Motion* const motion = GetObject();
    if (motion == nullptr)
        return;
    motion->RemoveAndDelete();
    SetObject(nullptr);
}

void MotionBuilder::GetCommittedGeometry(std::set<tag_t>&) const {}

MotionBuilder* MotionBuilder::CreateBuilderForSameMotion() const
{
    return nullptr;
}

bool MotionBuilder::HasSameValues(MotionBuilder const& other) const
{
    return GetDisabled() == other.GetDisabled() && GetDescription() == other.GetDescription() &&
           GetCamDisplayName() == other.GetCamDisplayName() && m_motionParent == other.m_motionParent;
}

bool MotionBuilder::SameEntity(tag_t first, tag_t second)
{
    if (first == second)
        return true;
    OM::Object const* const a = OM::TagToPointer(first);
    OM::Object const* const b = OM::TagToPointer(second);
    if (a == nullptr || b == nullptr || a->GetOMClassId() != b->GetOMClassId())
        return false;
    if (a->IsOfClass(DIRECTION_entityClassId)) {
        auto const& x = static_cast<DIRECTION_entity const&>(*a);
        auto const& y = static_cast<DIRECTION_entity const&>(*b);
        return x.GetPoint() == y.GetPoint() && x.GetDirection() == y.GetDirection();
    }
    if (a->IsOfClass(POINTClassId))
        return static_cast<POINT const&>(*a).GetCoordinates() == static_cast<POINT const&>(*b).GetCoordinates();
    return false;
}

// The builder a list made for a motion is filled from it; a builder made afresh for the motion now shows
// what the motion holds, so any difference is an edit.
bool MotionBuilder::IsEdited() const
{
    if (GetObject() == nullptr)
        return false;
    MotionBuilder* const fresh = CreateBuilderForSameMotion();
    if (fresh == nullptr)
        return false;
    bool const same = fresh->GetOMClassId() == GetOMClassId() && HasSameValues(*fresh);
    OM_delete_object(fresh);
    return !same;
}

namespace {

// The entities each live builder made, by builder tag. Builders are transient, so this is session
// state: a fresh session forgets it with everything else.
std::map<tag_t, std::vector<tag_t>>& MadeEntities()
{
    static std::map<tag_t, std::vector<tag_t>> made;
    return made;
}
OM::Internal::SessionResetHook s_forgetMadeEntities([] { MadeEntities().clear(); });
OM::Internal::PartUnloadHook s_forgetPartBuilders([](tag_t part) {
    std::erase_if(MadeEntities(), [part](auto const& entry) { return PART_ask_part_of_object(entry.first) == part; });
});

}  // namespace

void MotionBuilder::NoteMadeEntity(tag_t entity) const
{
    if (entity != 0)
        MadeEntities()[GetOMTag()].push_back(entity);
}

void MotionBuilder::cascade_destroy()
{
    auto const found = MadeEntities().find(GetOMTag());
    if (found != MadeEntities().end()) {
        std::vector<tag_t> const made = std::move(found->second);
        MadeEntities().erase(found);
        for (tag_t const entity : made) {
            OM::Object* const object = OM::TagToPointer(entity);
            if (object != nullptr && OM::AskReferencingObjects(object).empty())
                OM_delete_object(object);
        }
    }
    KRX_BUILDER::cascade_destroy();
}

Motion* MotionBuilder::CreateNewMotionObject(tag_t) const
{
    VELK_OM_ABSTRACT_METHOD(MotionBuilder, CreateNewMotionObject);
}

std::vector<tag_t> MotionBuilder::GetSelectedMotionGeometry() const
{
    VELK_OM_ABSTRACT_METHOD(MotionBuilder, GetSelectedMotionGeometry);
}

// ---- validation and commit ---------------------------------------------------------------------------

int MotionBuilder::validate_nothrow()
{
    if (GetKinematicModel() == nullptr)
        return TVC_MOTION_BUILDER_NO_KINEMATIC_MODEL;
    if (GetPressModelRoot() == nullptr)
        return TVC_MOTION_BUILDER_NO_PRESS_MODEL_ROOT;
    return 0;
}

KinematicComponent* MotionBuilder::ParentComponentOf(tag_t body, const char* noComponentText) const
{
    KinematicModel* const model = GetKinematicModel();
    if (model == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_KINEMATIC_MODEL,
                   "Kinematic Model must not be null during cam configuration in the builder");
    KinematicComponent* const parent = Util::FindKinematicComponentOfGeometry(model, body, KINEMATIC_GEOMETRY_MOUNTED);
    if (parent == nullptr) {
        if (noComponentText != nullptr)
            VELK_RAISE(TVC_MOTION_BUILDER_NO_COMPONENT, "%s", noComponentText);
        VELK_RAISE(TVC_MOTION_BUILDER_NO_COMPONENT);
    }
    return parent;
}

namespace {
constexpr const char* kNoParentComponentText = "No kinematic component that serves as parent for this motion can be found.";

/// The first press-line object bound to component that is a motion parent, or null.
IMotionParent* MotionParentOf(KinematicComponent const* component)
{
    for (OM::Object* referencing : OM_ask_referencing_top_objects(component, TVCDataClassId)) {
        auto* const object = static_cast<TVCData*>(referencing);
        if (object->GetKinematicComponent() != component)
            continue;
        if (void* const face = object->GetInterfaceByTypeInfo(typeid(IMotionParent)))
            return static_cast<IMotionParent*>(face);
    }
    return nullptr;
}

}  // namespace

int MotionBuilder::MotionParentFailure() const
{
    KinematicModel* const model = GetKinematicModel();
    std::vector<tag_t> const bodies = GetSelectedMotionGeometry();
    if (GetMotionParent() != nullptr || model == nullptr || bodies.empty())
        return 0;
    // The commit takes an edited motion out of the tree first: its bodies then lie in its parent
    // component, where the search for its parent begins.
    Motion const* const motion = GetObject();
    KinematicComponent const* const own = motion != nullptr ? motion->GetKinematicComponent() : nullptr;
    for (KinematicComponent* at = Util::FindKinematicComponentOfGeometry(model, bodies.front(), KINEMATIC_GEOMETRY_MOUNTED);
         at != nullptr; at = at->GetParentComponent()) {
        if (at != own && MotionParentOf(at) != nullptr)
            return 0;
    }
    return TVC_MOTION_BUILDER_NO_PARENT;
}

void MotionBuilder::CheckSelection() const
{
    std::vector<tag_t> const bodies = GetSelectedMotionGeometry();
    if (bodies.empty())
        VELK_RAISE(TVC_MOTION_BUILDER_BODY_MISSING, "Motion body is missing");
    ParentComponentOf(bodies.front(), kNoParentComponentText);
    if (int const failure = MotionParentFailure())
        VELK_RAISE(failure, "No motion or mount point above the motion's bodies can carry it.");
}

std::vector<tag_t> MotionBuilder::RemoveFromTreeKeepingChildren(TVCData& object)
{
    std::vector<tag_t> children;
    if (QV_KIM_component* const host = object.GetKimComp(); host != nullptr && host->GetParent() != nullptr)
        for (QV_KIM_component* child : host->GetChildren())
            children.push_back(child->GetOMTag());
    object.RemoveFromTree();
    return children;
}

void MotionBuilder::ReattachChildComponents(TVCData& object, std::vector<tag_t> const& children)
{
    QV_KIM_component* const host = object.GetKimComp();
    if (host == nullptr)
        return;
    for (tag_t const tag : children) {
        auto* const child = static_cast<QV_KIM_component*>(OM::TagToTypedPointer(tag, QV_KIM_componentClassId));
        if (child == nullptr || child->GetParent() == host || child->IsAncestorOf(host))
            continue;
        if (QV_KIM_component* const parent = child->GetParent())
            parent->DetachComponent(child);
        host->AttachChild(child, 0, 0);
    }
}

// Taking the motion out of the tree hands its child components (the motions and drives that ride on it)
// to its parent; they are hung back below the motion once it has its place again, or re-committing a
// motion would leave everything that rode on it behind. The selection is checked first, and whatever
// fails later is undone to a mark set before the first change: a refused commit leaves the part, the
// builder included, as it was, and no half-made motion that a later list commit would take as done.
tag_t MotionBuilder::commit()
{
    CheckSelection();
    return Internal::RollBackOnFailure("\"Commit Motion\"", [&] { return CommitChecked(); });
}

tag_t MotionBuilder::CommitChecked()
{
    if (!IsInEditMode()) {
        PART_part* const contextPart = ask_owning_part();
        if (!ERROR_ALWAYS(contextPart != nullptr))
            SetObject(CreateNewMotionObject(contextPart->GetOMTag()));
    }
    Motion* const obj = GetObject();
    if (ERROR_NEVER(obj == nullptr))
        VELK_RAISE(TVC_MOTION_BUILDER_NO_OBJECT);

    std::vector<tag_t> const children = RemoveFromTreeKeepingChildren(*obj);
    ConfigureMotionKinematic();
    ReattachChildComponents(*obj, children);
    ConfigureParentChildRelationship();
    ConfigureObjectDetails();
    // A new motion has no axis control data until its curve is first computed, so there was nothing to
    // disable: a placeholder, made once the motion has its final control column name, keeps the state,
    // and the curve that replaces it keeps it too.
    if (GetDisabled() && obj->GetAxisControlData() == nullptr) {
        obj->ResetAxisControlData();
        obj->SetDisabled(true);
    }
    obj->Finalize();
    obj->SetMotionTreeOutOfDate();
    UPDATE_log_object_to_update(GetKinematicModel());
    UPDATE_do_update();
    return obj->GetOMTag();
}

void MotionBuilder::ConfigureMotionKinematic()
{
    Motion* const obj = GetObject();
    if (obj == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_OBJECT);
    std::vector<tag_t> const bodies = GetSelectedMotionGeometry();
    if (bodies.empty())
        VELK_RAISE(TVC_MOTION_BUILDER_BODY_MISSING, "Motion body is missing");
    KinematicComponent* const parent = ParentComponentOf(bodies.front(), kNoParentComponentText);
    KinematicModel* const model = GetKinematicModel();
    KinematicComponent* component = obj->GetKinematicComponent();
    if (component == nullptr) {
        component = model->CreateKinematicComponent();
        component->SetIDString(model->GenerateUniqueComponentName("USER_CAM"));
        obj->SetKinematicComponent(component);
    }
    model->MoveKinematicComponent(*component, *parent);
    Util::ResolveSelectionForComponentGeometry(*model, *component, TagSet(bodies.begin(), bodies.end()));
}

namespace {

/// Whether candidate is motion or rides on it through the child links.
bool IsMotionOrBelow(Motion const& motion, OM::Object const* candidate, std::set<tag_t>& visited)
{
    if (candidate == &motion)
        return true;
    if (!visited.insert(motion.GetOMTag()).second)
        return false;
    for (Motion* child : motion.GetChildMotionsRange())
        if (child != nullptr && IsMotionOrBelow(*child, candidate, visited))
            return true;
    return false;
}

}  // namespace

void MotionBuilder::ConfigureParentChildRelationship()
{
    Motion* const obj = GetObject();
    if (obj == nullptr)
        VELK_RAISE(TVC_MOTION_BUILDER_NO_OBJECT);
    IMotionParent* parent = GetMotionParent();
    if (parent != nullptr) {
        // A motion cannot ride on itself or on a motion that rides on it: the child links would make a
        // ring that deletion and every walk of the motion tree would follow.
        std::set<tag_t> visited;
        if (IsMotionOrBelow(*obj, parent->GetBaseOMObject(), visited))
            VELK_RAISE(TVC_MOTION_BUILDER_NO_PARENT, "The motion %s cannot be its own parent or ride on a motion that rides on it.",
                       obj->GetDisplayName().utf8().c_str());
    } else {
        KinematicComponent const* const motionKinematic = obj->GetKinematicComponent();
        if (ERROR_NEVER(motionKinematic == nullptr))
            VELK_RAISE(TVC_MOTION_BUILDER_NO_PARENT);
        for (KinematicComponent* at = motionKinematic->GetParentComponent(); at != nullptr && parent == nullptr;
             at = at->GetParentComponent())
            parent = MotionParentOf(at);
        if (parent == nullptr)
            VELK_RAISE(TVC_MOTION_BUILDER_NO_PARENT);
    }
    OM::Object* const parentObject = parent->GetBaseOMObject();
    if (obj->GetParentObject() == parentObject)
        return;
    IMotionParent* const oldParent = obj->GetParent();
    obj->SetParent(parent);
    if (oldParent != nullptr)
        oldParent->RemoveChildMotion(obj);
    parent->AddChildMotion(obj);
}

void CommitMotionListEntries(UICOMPKR_list const& list, OM::TagSet& committed, tag_t part)
{
    committed.Clear();
    // By tag: each entry's commit runs a host update, which may delete objects.
    std::vector<tag_t> entries;
    for (KRX_BASE_BUILDER* builder : list.GetBuilders())
        entries.push_back(builder != nullptr ? builder->GetOMTag() : 0);
    for (tag_t const tag : entries) {
        auto* const builder = static_cast<KRX_BASE_BUILDER*>(OM::TagToTypedPointer(tag, KRX_BASE_BUILDERClassId));
        if (builder == nullptr)
            continue;
        auto* const motionBuilder =
            builder->IsOfClass(MotionBuilderClassId) ? static_cast<MotionBuilder*>(builder) : nullptr;
        Motion const* const motion = motionBuilder != nullptr ? motionBuilder->GetObject() : nullptr;
        if (motion != nullptr && !motion->IsOutOfDate() && !motionBuilder->IsEdited())
            continue;
        builder->validate();
        builder->commit();
        if (motionBuilder != nullptr) {
            std::set<tag_t> geometry;
            motionBuilder->GetCommittedGeometry(geometry);
            for (tag_t body : geometry)
                committed.AddTag(body);
        }
    }
    if (committed.GetCount() > 0) {
        // The motions of this builder's part: the root part's are not necessarily the ones committed.
        Motion::RecalculateAllMotions(true, nullptr, part);
        UPDATE_do_update();
    }
}

}  // namespace Velk::Tarvic

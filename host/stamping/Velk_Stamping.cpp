/*
 * Stores a press model in a part, with its operations, attachments, control axes and motion
 * objects, and answers questions about it as it is seen in the root part's assembly. The model
 * refers to occurrences as its own part sees them. STAMPING_UI_ask_active_press_model finds the
 * model's occurrence in the root part and copies the model into a plain info struct, with the
 * occurrences carried over to the root's tree. The lookups by part, occurrence and cushion control
 * take that struct, so it must be filled first, and changes to the model's structure show only
 * after it is filled again.
 */
#include "stamping/Velk_Stamping.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"

#include <algorithm>
#include <cmath>

namespace Velk::Stravo {

namespace {
constexpr std::uint32_t kRef = 0x404000;
// For the lists whose members are created with the listing object as their owner; kRef is for
// references to objects the holder does not create.
constexpr std::uint32_t kOwnedRef = 0xc04000;
constexpr std::uint32_t kUtf8 = 0x10000200;
constexpr std::uint32_t kTarget = 0x10000;
}  // namespace

VELK_OM_REGISTER(MotionObject, "Velk::Stravo::MotionObject", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Stravo::MotionObject", 1, VELK_OM_SIZE(MotionObject), 3120261240u,
                 VELK_OM_ATT(MotionObject, m_name, 1001, kUtf8, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionObject, m_body, 1002, kRef, 0x4, kTarget, "Velk::OM::Object", nullptr),
                 VELK_OM_ATT(MotionObject, m_driveBody, 1003, kRef, 0x4, kTarget, "Velk::OM::Object", nullptr),
                 VELK_OM_ATT(MotionObject, m_slave, 1004, 0x0, 0x0, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionObject, m_axisName, 1005, kUtf8, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionObject, m_values, 1006, 0x200, 0xffff0006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionObject, m_motionType, 1007, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionObject, m_operationNumber, 1008, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionObject, m_slaveMotion, 1009, kRef, 0x4, kTarget, "Velk::Stravo::MotionObject",
                             nullptr));

// These classes register no attributes of their own: their data is in the attributes of
// MotionObject, and the class id tells them apart, as in AddObject and
// STAMPING_UI_ask_cushion_values.
#define VELK_STRAVO_REGISTER_MOTION_CLASS(Class, layout)                                                          \
    VELK_OM_REGISTER(Class, "Velk::Stravo::" #Class, 1000, 0x0, "Velk::Stravo::MotionObject", "Velk::Stravo::" #Class, \
                     1, VELK_OM_SIZE(Class), layout)
VELK_STRAVO_REGISTER_MOTION_CLASS(LinearCam, 3120261241u);
VELK_STRAVO_REGISTER_MOTION_CLASS(RotaryCam, 3120261242u);
VELK_STRAVO_REGISTER_MOTION_CLASS(UserMotion, 3120261243u);
VELK_STRAVO_REGISTER_MOTION_CLASS(HydraulicLifter, 3120261244u);
VELK_STRAVO_REGISTER_MOTION_CLASS(SlideControlMod, 3120261245u);
VELK_STRAVO_REGISTER_MOTION_CLASS(CushionControlMod, 3120261246u);
VELK_STRAVO_REGISTER_MOTION_CLASS(CushionControlMod2, 3120261247u);
#undef VELK_STRAVO_REGISTER_MOTION_CLASS

VELK_OM_REGISTER(AttachAssembly, "Velk::Stravo::AttachAssembly", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Stravo::AttachAssembly", 1, VELK_OM_SIZE(AttachAssembly), 3120261248u,
                 VELK_OM_ATT(AttachAssembly, m_kind, 1001, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(AttachAssembly, m_component, 1002, kRef, 0x4, kTarget, "Velk::QV_KIM_component", nullptr),
                 VELK_OM_ATT(AttachAssembly, m_occurrence, 1003, kRef, 0x4, kTarget, "Velk::OCC_part_occurrence",
                             nullptr),
                 VELK_OM_ATT(AttachAssembly, m_attachedParts, 1004, kRef, 0x12, kTarget, "Velk::OCC_part_occurrence",
                             nullptr));

VELK_OM_REGISTER(PressOperation, "Velk::Stravo::PressOperation", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Stravo::PressOperation", 1, VELK_OM_SIZE(PressOperation), 3120261249u,
                 VELK_OM_ATT(PressOperation, m_name, 1001, kUtf8, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(PressOperation, m_occurrence, 1002, kRef, 0x4, kTarget, "Velk::OCC_part_occurrence",
                             nullptr),
                 VELK_OM_ATT(PressOperation, m_attachments, 1003, kOwnedRef, 0x12, kTarget,
                             "Velk::Stravo::AttachAssembly", nullptr));

VELK_OM_REGISTER(ControlAxis, "Velk::Stravo::ControlAxis", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Stravo::ControlAxis", 1, VELK_OM_SIZE(ControlAxis), 3120261250u,
                 VELK_OM_ATT(ControlAxis, m_name, 1001, kUtf8, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ControlAxis, m_values, 1002, 0x200, 0xffff0006, 0x0, nullptr, nullptr));

VELK_OM_REGISTER(PressModel, "Velk::Stravo::PressModel", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Stravo::PressModel", 1, VELK_OM_SIZE(PressModel), 3120261251u,
                 VELK_OM_ATT(PressModel, m_kinematicsMain, 1001, kRef, 0x4, kTarget, "Velk::SIM_KIM_main", nullptr),
                 VELK_OM_ATT(PressModel, m_strokeRate, 1002, 0x0, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(PressModel, m_operations, 1003, kOwnedRef, 0x12, kTarget, "Velk::Stravo::PressOperation",
                             nullptr),
                 VELK_OM_ATT(PressModel, m_axes, 1004, kOwnedRef, 0x12, kTarget, "Velk::Stravo::ControlAxis", nullptr),
                 VELK_OM_ATT(PressModel, m_motions, 1005, kOwnedRef, 0x12, kTarget, "Velk::Stravo::MotionObject",
                             nullptr),
                 VELK_OM_ATT(PressModel, m_pressData, 1006, kOwnedRef, 0x12, kTarget, "Velk::Stravo::MotionObject",
                             nullptr));

namespace {

// Cutting the array to length 0 first removes the tail of a longer old list: writing 3 values over
// 5 leaves 3, not 5.
void SetDoubles(OM::Object* object, OM::AttributeId attribute, std::vector<double> const& values)
{
    OM::Pattern::SetLength(object, attribute, 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        OM::SetArrayElement(object, attribute, static_cast<int>(i), values[i]);
}

// Makes an object owned by owner, but enters it in no list. The caller links it, or, as for a
// press model, it is found by its class (ModelOfPart).
template <class T>
T* CreateIn(OM::Object* owner)
{
    T* object = OM::Pattern::CreateObjectOf<T>();
    object->init_object(owner);
    return object;
}

}  // namespace

void MotionObject::SetBody(tag_t body) { OM::SetReferencedObject(this, m_bodyAttId, OM::TagToPointer(body)); }
void MotionObject::SetDriveBody(tag_t body)
{
    OM::SetReferencedObject(this, m_driveBodyAttId, OM::TagToPointer(body));
}
void MotionObject::SetValues(std::vector<double> const& values) { SetDoubles(this, m_valuesAttId, values); }

QV_KIM_component* AttachAssembly::GetComponent() const
{
    return OM::Pattern::GetReference<QV_KIM_component>(m_component);
}

std::vector<tag_t> AttachAssembly::GetAttachedParts() const
{
    std::vector<tag_t> tags;
    for (OM::Object* occurrence : m_attachedParts)
        tags.push_back(occurrence->GetOMTag());
    return tags;
}

// Fills the attributes of new attachments, operations and axes. Each function links the new object
// into its owner's list last, when its attributes are set, so a listed object is complete.
struct StampingAccess {
    static AttachAssembly* NewAttachment(PressOperation& operation, int kind, QV_KIM_component* component,
                                         tag_t occurrence, std::vector<tag_t> const& attachedParts)
    {
        auto* attachment = CreateIn<AttachAssembly>(&operation);
        OM::Pattern::SetValue(attachment, AttachAssembly::m_kindAttId, attachment->m_kind, kind);
        OM::Pattern::SetReference(attachment, AttachAssembly::m_componentAttId, component);
        OM::SetReferencedObject(attachment, AttachAssembly::m_occurrenceAttId, OM::TagToPointer(occurrence));
        for (tag_t const part : attachedParts)
            OM_add_link(attachment, AttachAssembly::m_attachedPartsAttId, OM::TagToPointer(part));
        OM::Pattern::AddLink(&operation, PressOperation::m_attachmentsAttId, attachment);
        return attachment;
    }
    static PressOperation* NewOperation(PressModel& model, UString const& name, tag_t occurrence)
    {
        auto* operation = CreateIn<PressOperation>(&model);
        OM::Pattern::SetUtf8(operation, PressOperation::m_nameAttId, name);
        OM::SetReferencedObject(operation, PressOperation::m_occurrenceAttId, OM::TagToPointer(occurrence));
        OM::Pattern::AddLink(&model, PressModel::m_operationsAttId, operation);
        return operation;
    }
    static ControlAxis* NewAxis(PressModel& model, UString const& name, std::vector<double> const& values)
    {
        auto* axis = CreateIn<ControlAxis>(&model);
        OM::Pattern::SetUtf8(axis, ControlAxis::m_nameAttId, name);
        SetDoubles(axis, ControlAxis::m_valuesAttId, values);
        OM::Pattern::AddLink(&model, PressModel::m_axesAttId, axis);
        return axis;
    }
};

AttachAssembly* PressOperation::AddAttachment(int kind, QV_KIM_component* component, tag_t occurrence,
                                              std::vector<tag_t> const& attachedParts)
{
    return StampingAccess::NewAttachment(*this, kind, component, occurrence, attachedParts);
}

SIM_KIM_main* PressModel::GetKinematicsMain() const
{
    return OM::Pattern::GetReference<SIM_KIM_main>(m_kinematicsMain);
}

void PressModel::SetKinematicsMain(SIM_KIM_main* main)
{
    OM::Pattern::SetReference(this, m_kinematicsMainAttId, main);
}

PressOperation* PressModel::AddOperation(UString const& name, tag_t occurrence)
{
    return StampingAccess::NewOperation(*this, name, occurrence);
}

ControlAxis* PressModel::AddAxis(UString const& name, std::vector<double> const& values)
{
    return StampingAccess::NewAxis(*this, name, values);
}

// The class decides the list: slide and cushion controls go to the press data; cams, user motions
// and lifters go to the motions. Any other class, MotionObject itself included, is reported before
// an object is created. The cast below relies on this choice, as each accepted class is registered
// with MotionObject as its parent.
MotionObject* PressModel::AddObject(int classId, UString const& name)
{
    bool const pressData = classId == SlideControlModClassId || classId == CushionControlModClassId ||
                           classId == CushionControlMod2ClassId;
    bool const motion = classId == LinearCamClassId || classId == RotaryCamClassId || classId == UserMotionClassId ||
                        classId == HydraulicLifterClassId;
    if (!pressData && !motion)
        VELK_SEVERE(68, "%d is not a class of the older press model's objects", classId);
    auto* object = static_cast<MotionObject*>(OM::ObjectFactory::CreateObject(classId, 1, nullptr));
    object->init_object(this);
    object->SetName(name);
    OM_add_link(this, pressData ? m_pressDataAttId : m_motionsAttId, object);
    return object;
}

PressModel* PressModelFactory::Create(PART_part& part) { return CreateIn<PressModel>(&part); }

namespace {

// Null for a part without a model; with several, the first one listed is used.
PressModel* ModelOfPart(tag_t part)
{
    std::vector<OM::Object*> const models = OM::ObjectsOfClass(part, PressModelClassId);
    return models.empty() ? nullptr : static_cast<PressModel*>(models.front());
}

OCC_part_occurrence* PartOccurrence(tag_t tag)
{
    return static_cast<OCC_part_occurrence*>(OM::TagToTypedPointer(tag, OCC_part_occurrenceClassId));
}

/// The occurrence under top whose instance path, below top, is that of occurrence in its own part.
OCC_part_occurrence* Rebase(OCC_part_occurrence* top, OCC_part_occurrence const* occurrence)
{
    if (top == nullptr || occurrence == nullptr)
        return nullptr;
    // Collected from the occurrence upward, so the innermost instance stands first and the walk
    // below runs in reverse. Instances are compared, not occurrences, because the two trees have
    // different occurrences of the same instance. For B inside A the list is B, A; the walk looks
    // for A among the children of top, then for B among the children of what it found.
    std::vector<ASSY_instance const*> path;
    for (OCC_part_occurrence const* at = occurrence; at != nullptr; at = at->GetParentOccurrence())
        path.push_back(at->GetInstance());
    OCC_part_occurrence* current = top;
    for (auto step = path.rbegin(); step != path.rend() && current != nullptr; ++step) {
        // No matching child leaves next null, which ends the walk and makes the result null rather
        // than a partial path.
        OCC_part_occurrence* next = nullptr;
        for (OCC_part_occurrence* child : current->GetChildOccurrences())
            if (child->GetInstance() == *step) {
                next = child;
                break;
            }
        current = next;
    }
    return current;
}

// Finds the occurrence of body among the direct members of occurrence. Null is accepted, so a
// failed Rebase can be handed on and gives 0.
tag_t MemberFor(OCC_part_occurrence const* occurrence, tag_t body)
{
    if (occurrence == nullptr)
        return 0;
    for (OCC_entity_occurrence* member : occurrence->GetMembers())
        if (member->GetPrototype() != nullptr && member->GetPrototype()->GetTag() == body)
            return member->GetTag();
    return 0;
}

/// Whether ancestor is occurrence or lies above it (for an entity occurrence: above its part occurrence).
bool IsAtOrAbove(tag_t ancestor, tag_t occurrence)
{
    // An occurrence that could not be carried over to the root is recorded as 0 and must not
    // match.
    if (ancestor == 0)
        return false;
    // The climb visits part occurrences only, so an entity occurrence starts at the part
    // occurrence that holds it. Any other tag leaves at null and gives false.
    OCC_part_occurrence const* at = PartOccurrence(occurrence);
    if (at == nullptr && OCC_is_entity_occurrence(occurrence))
        at = static_cast<OCC_entity_occurrence const*>(OM::TagToPointer(occurrence))->GetPartOccurrence();
    for (; at != nullptr; at = at->GetParentOccurrence())
        if (at->GetTag() == ancestor)
            return true;
    return false;
}

MotionObject const* MotionObjectOf(tag_t tag)
{
    return static_cast<MotionObject const*>(OM::TagToTypedPointer(tag, MotionObjectClassId));
}

}  // namespace

}  // namespace Velk::Stravo

using namespace Velk;
using namespace Velk::Stravo;

void STAMPING_UI_free_press_operations(STAMPING_UI_press_model_info_s* info)
{
    if (info != nullptr)
        *info = STAMPING_UI_press_model_info_s{};
}

// Translates geometry named in the press model's part into what is seen under info->occurrence. A
// part occurrence is rebased by its path; an entity occurrence has its part occurrence rebased and
// is then looked up there by prototype; a plain object of the model's part is looked up directly
// in the top occurrence. A plain object of another part does not say which occurrence is meant and
// gives 0, as does a path that is not found.
tag_t STAMPING_UI_ask_root_occurrence(STAMPING_UI_press_model_info_s const* info, tag_t geometry)
{
    if (info == nullptr)
        return 0;
    OCC_part_occurrence* top = PartOccurrence(info->occurrence);
    if (top == nullptr)
        return 0;
    if (OCC_part_occurrence const* occurrence = PartOccurrence(geometry)) {
        OCC_part_occurrence const* rebased = Rebase(top, occurrence);
        return rebased != nullptr ? rebased->GetTag() : 0;
    }
    if (OCC_is_entity_occurrence(geometry)) {
        auto const* entity = static_cast<OCC_entity_occurrence const*>(OM::TagToPointer(geometry));
        return MemberFor(Rebase(top, entity->GetPartOccurrence()), OCC_ask_prototype_of_occ(geometry));
    }
    if (PART_ask_part_of_object(geometry) == info->part)
        return MemberFor(top, geometry);
    return 0;
}

// Takes the first top-level occurrence of the root part whose prototype holds a press model. A
// model in the root part itself, or deeper in the assembly, is not found. Returns 1 when there is
// none, with info reset.
int STAMPING_UI_ask_active_press_model(STAMPING_UI_press_model_info_s* info)
{
    if (info == nullptr)
        return 1;
    STAMPING_UI_free_press_operations(info);
    tag_t const root = CONTEXT_ask_root_part();
    for (OM::Object* object : OM::ObjectsOfClass(root, OCC_part_occurrenceClassId)) {
        auto const* occurrence = static_cast<OCC_part_occurrence const*>(object);
        if (occurrence->GetParentOccurrence() != nullptr || occurrence->GetPrototypePart() == nullptr)
            continue;
        PressModel const* model = ModelOfPart(occurrence->GetPrototypePart()->GetTag());
        if (model == nullptr)
            continue;
        // part and occurrence must be set before the operations are read:
        // STAMPING_UI_ask_root_occurrence uses both.
        info->part = occurrence->GetPrototypePart()->GetTag();
        info->occurrence = occurrence->GetTag();
        info->model = model->GetTag();
        info->kinematics_main = model->GetKinematicsMain() != nullptr ? model->GetKinematicsMain()->GetTag() : 0;
        info->stroke_rate = model->GetStrokeRate();
        for (PressOperation const* operation : model->GetOperations()) {
            STAMPING_UI_press_operation_s& entry = info->operations.emplace_back();
            entry.name = operation->GetName().utf8();
            // The prototype comes from the occurrence in the model's part, while the recorded
            // occurrence is the one under the root; that one is 0 when the path is not found
            // there.
            entry.part = OCC_ask_prototype_of_occ(operation->GetOccurrence());
            entry.occurrence = STAMPING_UI_ask_root_occurrence(info, operation->GetOccurrence());
            for (AttachAssembly const* attachment : operation->GetAttachments()) {
                STAMPING_UI_attach_assembly_s& attached = entry.attach_assemblies.emplace_back();
                attached.kind = attachment->GetKind();
                attached.component = attachment->GetComponent() != nullptr ? attachment->GetComponent()->GetTag() : 0;
                attached.part = OCC_ask_prototype_of_occ(attachment->GetOccurrence());
                attached.occurrence = STAMPING_UI_ask_root_occurrence(info, attachment->GetOccurrence());
                for (tag_t const part : attachment->GetAttachedParts()) {
                    // The two lists run in parallel: an attached part without a counterpart in the
                    // root still adds an entry, 0, so equal indexes keep meaning the same part.
                    attached.attached_parts.push_back(OCC_ask_prototype_of_occ(part));
                    attached.attached_occurrences.push_back(STAMPING_UI_ask_root_occurrence(info, part));
                }
            }
        }
        for (ControlAxis const* axis : model->GetAxes())
            info->axes.push_back({axis->GetName().utf8(), axis->GetValues()});
        for (MotionObject const* motion : model->GetMotions())
            info->motion_objects.push_back(motion->GetTag());
        for (MotionObject const* data : model->GetPressData())
            info->press_data_objects.push_back(data->GetTag());
        return 0;
    }
    return 1;
}

int STAMPING_UI_ensure_press_model_loaded(STAMPING_UI_press_model_info_s const* info)
{
    if (info == nullptr)
        return 68;
    return PART_ensure_part_fully_loaded(info->part);
}

// Goes by prototype part, so a part attached in several places is reported at the first one, in
// operation order and then attachment order. Only attached parts count, not the attachment's own
// part. Both outputs must be non-null; they hold -1 when 1 is returned.
int STAMPING_UI_where_is_attach_part(STAMPING_UI_press_model_info_s const* info, tag_t part, int* operation,
                                     int* attachment)
{
    *operation = -1;
    *attachment = -1;
    if (info == nullptr || part == 0)
        return 1;
    for (std::size_t i = 0; i < info->operations.size(); ++i) {
        auto const& assemblies = info->operations[i].attach_assemblies;
        for (std::size_t j = 0; j < assemblies.size(); ++j) {
            auto const& parts = assemblies[j].attached_parts;
            if (std::find(parts.begin(), parts.end(), part) != parts.end()) {
                *operation = static_cast<int>(i);
                *attachment = static_cast<int>(j);
                return 0;
            }
        }
    }
    return 1;
}

// Goes by occurrence, so it tells apart two places of the same part. 0 means the operation was
// found; attachment is still -1 when the occurrence lies under the operation but under none of its
// attachments.
int STAMPING_UI_ask_operation_of_occurrence(STAMPING_UI_press_model_info_s const* info, tag_t occurrence,
                                            int* operation, int* attachment)
{
    *operation = -1;
    *attachment = -1;
    if (info == nullptr)
        return 1;
    for (std::size_t i = 0; i < info->operations.size(); ++i) {
        STAMPING_UI_press_operation_s const& entry = info->operations[i];
        if (!IsAtOrAbove(entry.occurrence, occurrence))
            continue;
        *operation = static_cast<int>(i);
        for (std::size_t j = 0; j < entry.attach_assemblies.size() && *attachment < 0; ++j) {
            STAMPING_UI_attach_assembly_s const& attached = entry.attach_assemblies[j];
            bool holds = IsAtOrAbove(attached.occurrence, occurrence);
            for (tag_t const part : attached.attached_occurrences)
                holds = holds || IsAtOrAbove(part, occurrence);
            if (holds)
                *attachment = static_cast<int>(j);
        }
        return 0;
    }
    return 1;
}

// For a CushionControlMod the four values are derived from the axis it names: the greatest drop
// below the first value, the angle spent below it, the greatest rise above it and the angle spent
// above it. A CushionControlMod2 holds its values itself. Any other object gives 1, and values is
// left untouched.
int STAMPING_UI_ask_cushion_values(STAMPING_UI_press_model_info_s const* info, tag_t cushionControl,
                                   double values[4])
{
    MotionObject const* object = MotionObjectOf(cushionControl);
    if (info == nullptr || object == nullptr)
        return 1;
    if (OM::TagToTypedPointer(cushionControl, CushionControlMod2ClassId) != nullptr) {
        std::vector<double> const stored = object->GetValues();
        // A short list is filled up with 0 and a long one cut: stored 300, 90 gives 300, 90, 0, 0.
        for (std::size_t i = 0; i < 4; ++i)
            values[i] = i < stored.size() ? stored[i] : 0.0;
        return 0;
    }
    if (OM::TagToTypedPointer(cushionControl, CushionControlModClassId) == nullptr)
        return 1;
    // The axis is found by name in the copied info, and one without values is passed over, since
    // the first value and the division below need at least one.
    for (STAMPING_UI_control_axis_s const& axis : info->axes) {
        if (axis.name != object->GetAxisName().utf8() || axis.values.empty())
            continue;
        double const start = axis.values.front();
        // The values are taken as evenly spread over one turn of 360 degrees: 8 values stand 45
        // degrees apart.
        double const degreesPerValue = 360.0 / static_cast<double>(axis.values.size());
        // Both begin at start, so neither difference below can be negative, and a constant axis
        // gives four zeros.
        double highest = start, lowest = start;
        int above = 0, below = 0;
        for (double const value : axis.values) {
            highest = std::max(highest, value);
            lowest = std::min(lowest, value);
            above += value > start ? 1 : 0;
            below += value < start ? 1 : 0;
        }
        // For 0, -50, -100, -50, 0, 20, 0, 0 the start is 0, the lowest -100 and the highest 20,
        // with 3 values below and 1 above, so the result is 100, 135, 20, 45. Values equal to the
        // start count on neither side, and those counted need not be adjacent.
        values[0] = start - lowest;
        values[1] = std::round(below * degreesPerValue);
        values[2] = highest - start;
        values[3] = std::round(above * degreesPerValue);
        return 0;
    }
    return 1;
}

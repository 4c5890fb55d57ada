/*
 * Keeps the component structure of assemblies and mirrors it in the open parts as trees of
 * occurrences. An instance lies in the parent part and knows its child by file name and by
 * reference; the occurrences repeat that structure, level by level, in the part that holds them.
 * Adding, removing or loading a component edits the instances first and then calls
 * SynchronizeOccurrences, which matches occurrences to instances and bodies by label. Queries read
 * the resulting tree and multiply placements along the parent chain. Hooks on saving and loading
 * keep recorded file names and child references in step.
 */
#include "part/Velk_Assembly.hpp"

#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace Velk {

namespace {

constexpr double kIdentity[] = {0.0};
// An occurrence path deeper than this can only come from a damaged structure; the walk stops there.
constexpr int kMaxOccurrenceDepth = 64;

}  // namespace

// The child is held twice: m_childFileName finds it again after a load, and m_childPart is the
// direct reference that LinkOpenChildParts or LoadComponentParts sets once the child is open.
VELK_OM_REGISTER(ASSY_instance, "Velk::ASSY_instance", 1000, 0x0, "Velk::OM::VersionedObject", "Velk::ASSY_instance", 1,
                 VELK_OM_SIZE(ASSY_instance), 2203779461u,
                 VELK_OM_ATT(ASSY_instance, m_label, 1001, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ASSY_instance, m_childFileName, 1002, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ASSY_instance, m_componentName, 1003, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ASSY_instance, m_referenceSetName, 1004, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ASSY_instance, m_layer, 1005, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ASSY_instance, m_placement, 1006, 0x0, 0x100006, 0x0, nullptr, kIdentity),
                 VELK_OM_ATT(ASSY_instance, m_childPart, 0x80000000, 0x404001, 0x4, 0x10000, "Velk::PART_part", nullptr));

// m_instanceLabel is the key by which SynchronizeLevel recognizes an occurrence again; m_instance
// is set from it on each synchronization. m_parentOccurrence and m_childOccurrences describe the
// same tree from both ends and must agree.
VELK_OM_REGISTER(OCC_part_occurrence, "Velk::OCC_part_occurrence", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::OCC_part_occurrence", 1, VELK_OM_SIZE(OCC_part_occurrence), 3127741707u,
                 VELK_OM_ATT(OCC_part_occurrence, m_parentOccurrence, 1001, 0x404000, 0x4, 0x10000,
                             "Velk::OCC_part_occurrence", nullptr),
                 VELK_OM_ATT(OCC_part_occurrence, m_instanceLabel, 1002, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(OCC_part_occurrence, m_childOccurrences, 1003, 0xc04000, 0x12, 0x10000,
                             "Velk::OCC_part_occurrence", nullptr),
                 VELK_OM_ATT(OCC_part_occurrence, m_members, 1004, 0xc04000, 0x12, 0x10000,
                             "Velk::OCC_entity_occurrence", nullptr),
                 VELK_OM_ATT(OCC_part_occurrence, m_instance, 0x80000000, 0x404001, 0x4, 0x10000,
                             "Velk::ASSY_instance", nullptr));

// m_entityLabel plays the same part for bodies as the instance label does for components:
// SynchronizeMembers matches by it and then sets m_prototype to the body that carries it now.
VELK_OM_REGISTER(OCC_entity_occurrence, "Velk::OCC_entity_occurrence", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::OCC_entity_occurrence", 1, VELK_OM_SIZE(OCC_entity_occurrence), 1637049103u,
                 VELK_OM_ATT(OCC_entity_occurrence, m_partOccurrence, 1001, 0x404000, 0x4, 0x10000,
                             "Velk::OCC_part_occurrence", nullptr),
                 VELK_OM_ATT(OCC_entity_occurrence, m_entityLabel, 1002, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(OCC_entity_occurrence, m_prototype, 0x80000000, 0x404001, 0x4, 0x10000,
                             "Velk::RM_entity", nullptr));

namespace OCC {

VELK_OM_REGISTER(InstanceCreationData, "Velk::OCC::InstanceCreationData", 0x80000008, 0x1000,
                 "Velk::OM::VersionedObject", "Velk::OCC::InstanceCreationData", 0,
                 VELK_OM_SIZE(InstanceCreationData), 0,
                 VELK_OM_ATT(InstanceCreationData, m_parentPart, 0x80000000, 0x1, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(InstanceCreationData, m_childPart, 0x80000001, 0x1, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(InstanceCreationData, m_placement, 0x80000002, 0x1, 0x100006, 0x0, nullptr, kIdentity),
                 VELK_OM_ATT(InstanceCreationData, m_referenceSetName, 0x80000003, 0x10000201, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(InstanceCreationData, m_componentName, 0x80000004, 0x10000201, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(InstanceCreationData, m_layer, 0x80000005, 0x1, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(InstanceCreationData, m_flag, 0x80000006, 0x1, 0x0, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(InstanceCreationData, m_createdInstance, 0x80000007, 0x1, 0x9, 0x0, nullptr, nullptr));

}  // namespace OCC

namespace {

Math::TransformMatrix ToMatrix(OM::FixedArray<double, 16> const& values)
{
    Math::TransformMatrix matrix;
    matrix.values = values;
    return matrix;
}

// Null when the tag does not lead to a part, so callers can use it both as a check and as a
// conversion.
PART_part* PartOf(tag_t tag)
{
    return static_cast<PART_part*>(OM::TagToTypedPointer(tag, PART_partClassId));
}

// Gives one spelling to a file that can be reached by several: with a plain folder /work/a,
// "/work/a/../b.prt" becomes "/work/b.prt". A part without a file name gives an empty string,
// which RecordComponentFiles takes to mean never saved.
std::string CanonicalFileName(PART_part const& part)
{
    std::string const name = part.GetFileName().utf8();
    if (name.empty())
        return name;
    std::error_code error;
    // The overload with an error code reports a file system failure instead of throwing, and
    // weakly_canonical accepts a path whose last parts do not exist. On failure the name is used
    // as it stands.
    auto const canonical = std::filesystem::weakly_canonical(name, error);
    return error ? name : canonical.string();
}

}  // namespace

/// Writes the members that the classes keep to themselves.
struct AssemblyAccess {
    // Fills a new instance from data. The placement comes separately because the caller has
    // already passed it through MTX4_fixup, while data still holds the one it was given.
    static void InitInstance(ASSY_instance* instance, PART_part& parent, PART_part& child,
                             OCC::InstanceCreationData const& data, Math::TransformMatrix const& placement)
    {
        instance->init_object(&parent);
        // The new label is one above the highest in the parent: labels 1, 2 and 5 give 6, and the
        // first instance gets 1. Gaps are not filled, but the label of a removed highest instance
        // is given out again. Labels must differ within a part, since occurrences are matched by
        // them.
        int label = 0;
        for (ASSY_instance* other : OCC::AskInstancesOfPart(parent.GetTag()))
            label = std::max(label, other->m_label);
        OM::Pattern::SetValue(instance, ASSY_instance::m_labelAttId, instance->m_label, label + 1);
        // Empty when the child has never been saved. The reference set below serves until then,
        // and RecordComponentFiles writes the real name when the parent is saved.
        OM::Pattern::SetUtf8(instance, ASSY_instance::m_childFileNameAttId, UString(CanonicalFileName(child)));
        OM::Pattern::SetUtf8(instance, ASSY_instance::m_componentNameAttId, data.GetComponentName());
        OM::Pattern::SetUtf8(instance, ASSY_instance::m_referenceSetNameAttId, data.GetReferenceSetName());
        OM::Pattern::SetValue(instance, ASSY_instance::m_layerAttId, instance->m_layer, data.GetLayer());
        // The array is assigned directly, not through a Pattern setter, so the object must be
        // logged before the assignment: an undo restores the values that were there at the time of
        // logging.
        OM::Pattern::LogUnlessFlagged(instance);
        instance->m_placement = placement.values;
        SetChildPart(instance, &child);
    }
    // Writes only a real change, so linking again what is already linked does not touch the
    // instance. The other guarded setters below work the same way, which matters because
    // synchronization runs over all open parts each time.
    static void SetChildPart(ASSY_instance* instance, PART_part* child)
    {
        if (instance->m_childPart != child)
            OM::Pattern::SetReference(instance, ASSY_instance::m_childPartAttId, child);
    }
    static void SetChildFileName(ASSY_instance* instance, std::string const& path)
    {
        if (instance->m_childFileName.utf8() != path)
            OM::Pattern::SetUtf8(instance, ASSY_instance::m_childFileNameAttId, UString(path));
    }
    // The stored reference alone, without the search by file name that GetChildPart falls back on.
    // The linking and loading code needs this difference to tell an instance that is linked from
    // one whose child merely happens to be open.
    static OM::Object* RawChildPart(ASSY_instance const* instance) { return instance->m_childPart; }

    // Creates an occurrence in holder, the part whose tree is being built, which for deeper levels
    // is not the part that the instance lies in. A null parent makes a top occurrence.
    static OCC_part_occurrence* NewPartOccurrence(PART_part& holder, OCC_part_occurrence* parent, int label)
    {
        auto* occurrence = OM::Pattern::CreateObjectOf<OCC_part_occurrence>();
        occurrence->init_object(&holder);
        OM::Pattern::SetValue(occurrence, OCC_part_occurrence::m_instanceLabelAttId, occurrence->m_instanceLabel, label);
        if (parent) {
            // Both directions are set together: GetTransform climbs by the parent reference, while
            // SynchronizeLevel and GetChildrenOfPartOcc descend by the child links.
            OM::Pattern::SetReference(occurrence, OCC_part_occurrence::m_parentOccurrenceAttId, parent);
            OM::Pattern::AddLink(parent, OCC_part_occurrence::m_childOccurrencesAttId, occurrence);
        }
        return occurrence;
    }
    static void SetInstance(OCC_part_occurrence* occurrence, ASSY_instance* instance)
    {
        if (occurrence->m_instance != instance)
            OM::Pattern::SetReference(occurrence, OCC_part_occurrence::m_instanceAttId, instance);
    }
    // Creates the occurrence of one body below owner, linked in both directions. The prototype is
    // left unset here; SynchronizeMembers sets it right afterwards, for new and kept members
    // alike.
    static OCC_entity_occurrence* NewEntityOccurrence(PART_part& holder, OCC_part_occurrence* owner, int label)
    {
        auto* occurrence = OM::Pattern::CreateObjectOf<OCC_entity_occurrence>();
        occurrence->init_object(&holder);
        OM::Pattern::SetValue(occurrence, OCC_entity_occurrence::m_entityLabelAttId, occurrence->m_entityLabel, label);
        OM::Pattern::SetReference(occurrence, OCC_entity_occurrence::m_partOccurrenceAttId, owner);
        OM::Pattern::AddLink(owner, OCC_part_occurrence::m_membersAttId, occurrence);
        return occurrence;
    }
    static void SetPrototype(OCC_entity_occurrence* occurrence, RM_entity* prototype)
    {
        if (occurrence->m_prototype != prototype)
            OM::Pattern::SetReference(occurrence, OCC_entity_occurrence::m_prototypeAttId, prototype);
    }
    static void SetCreatedInstance(OCC::InstanceCreationData* data, tag_t instance)
    {
        OM::Pattern::SetValue(data, OCC::InstanceCreationData::m_createdInstanceAttId, data->m_createdInstance, instance);
    }
    // Null names are stored as empty strings. The tags are stored as given; whether they name
    // parts is checked by ASSY_add_part_to_assembly.
    static void InitData(OCC::InstanceCreationData* data, tag_t parent, tag_t child, Math::TransformMatrix const& placement,
                         const char* referenceSetName, const char* componentName, int layer, bool flag)
    {
        OM::Pattern::SetValue(data, OCC::InstanceCreationData::m_parentPartAttId, data->m_parentPart, parent);
        OM::Pattern::SetValue(data, OCC::InstanceCreationData::m_childPartAttId, data->m_childPart, child);
        OM::Pattern::LogUnlessFlagged(data);
        data->m_placement = placement.values;
        OM::Pattern::SetUtf8(data, OCC::InstanceCreationData::m_referenceSetNameAttId,
                             UString(referenceSetName ? referenceSetName : ""));
        OM::Pattern::SetUtf8(data, OCC::InstanceCreationData::m_componentNameAttId,
                             UString(componentName ? componentName : ""));
        OM::Pattern::SetValue(data, OCC::InstanceCreationData::m_layerAttId, data->m_layer, layer);
        OM::Pattern::SetValue(data, OCC::InstanceCreationData::m_flagAttId, data->m_flag, flag);
    }
};

// The linked child, or else an open part found under the recorded file name. This neither loads a
// part nor stores what it finds, so null means that the child is not available now, not that the
// instance is broken.
PART_part* ASSY_instance::GetChildPart() const
{
    if (m_childPart)
        return static_cast<PART_part*>(m_childPart);
    return m_childFileName.empty() ? nullptr : Part::FindPartByFileName(m_childFileName.utf8());
}

Math::TransformMatrix ASSY_instance::GetPlacement() const
{
    return ToMatrix(m_placement);
}

PART_part* OCC_part_occurrence::GetPrototypePart() const
{
    ASSY_instance* instance = GetInstance();
    return instance ? instance->GetChildPart() : nullptr;
}

// Climbs to the top occurrence, multiplying each parent's transform on the left, so an
// occurrence's own placement applies first. Without rotation, a parent moved by (10, 0, 0) and a
// child placed at (0, 5, 0) give (10, 5, 0). An occurrence without an instance counts as the
// identity.
Math::TransformMatrix OCC_part_occurrence::GetTransform() const
{
    ASSY_instance* instance = GetInstance();
    Math::TransformMatrix const placement = instance ? instance->GetPlacement() : Math::TransformMatrix::Identity();
    OCC_part_occurrence* parent = GetParentOccurrence();
    return parent ? parent->GetTransform() * placement : placement;
}

void OCC_part_occurrence::on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                                               OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    // An occurrence of a removed component is no occurrence at all.
    if (attribute == m_instanceAttId && action)
        *action = OM_deleted_ref_delete_referencer;
}

// A body has no placement of its own within its component, so it takes the transform of the part
// occurrence that owns it.
Math::TransformMatrix OCC_entity_occurrence::GetTransform() const
{
    OCC_part_occurrence* owner = GetPartOccurrence();
    return owner ? owner->GetTransform() : Math::TransformMatrix::Identity();
}

// The occurrence of a deleted body is deleted with it. For the other attributes the action stays
// as the caller set it.
void OCC_entity_occurrence::on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                                                 OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    if (attribute == m_prototypeAttId && action)
        *action = OM_deleted_ref_delete_referencer;
}

namespace OCC {

// Must run before the data is handed to ASSY_add_part_to_assembly. The data object is initialized
// with the object of the parent tag as its owner.
void InstanceCreationData::InitNewInstance(tag_t parentOccPart, tag_t childOccPart, Math::TransformMatrix const& placement,
                                           const char* referenceSetName, const char* componentName, int layer, bool flag)
{
    init_object(OM::TagToPointer(parentOccPart));
    AssemblyAccess::InitData(this, parentOccPart, childOccPart, placement, referenceSetName, componentName, layer, flag);
}

Math::TransformMatrix InstanceCreationData::GetPlacement() const
{
    return ToMatrix(m_placement);
}

// Null until ASSY_add_part_to_assembly has succeeded with this data, and null again once the tag
// no longer leads to an instance.
ASSY_instance* InstanceCreationData::GetCreatedInstance() const
{
    return static_cast<ASSY_instance*>(OM::TagToTypedPointer(m_createdInstance, ASSY_instanceClassId));
}

// Appends to children without clearing it, which OCC_cycle_ents_in_part_occ uses to put components
// after bodies. Each child comes before its own descendants: with children B and C, and D below B,
// immediate children give B, C and all descendants give B, D, C.
void GetChildrenOfPartOcc(OCC_part_occurrence const* occurrence, OCC_traversal_type_t type, std::vector<tag_t>& children)
{
    if (occurrence == nullptr)
        return;
    for (OCC_part_occurrence* child : occurrence->GetChildOccurrences()) {
        children.push_back(child->GetTag());
        if (type == OCC_traversal_all_descendants)
            GetChildrenOfPartOcc(child, type, children);
    }
}

// The direct components of one part, not those of its components. Tag 0 gives an empty list.
std::vector<ASSY_instance*> AskInstancesOfPart(tag_t part)
{
    std::vector<ASSY_instance*> instances;
    if (part == 0)
        return instances;
    for (OM::Object* object : OM::ObjectsOfClass(part, ASSY_instanceClassId))
        instances.push_back(static_cast<ASSY_instance*>(object));
    return instances;
}

namespace {

// Brings the body occurrences below one part occurrence in line with the bodies of its prototype.
// Members whose label still exists are kept, so their tags stay valid for whoever holds them; the
// rest are deleted and missing ones are created.
void SynchronizeMembers(PART_part& holder, OCC_part_occurrence* occurrence, PART_part const& prototype)
{
    std::map<int, RM_entity*> bodies;
    // The map answers whether a label exists; the vector keeps the order in which the part lists
    // its bodies, so new occurrences are created in that order and not sorted by label.
    std::vector<RM_entity*> order;
    for (OM::Object* object : OM::ObjectsOfClass(prototype.GetTag(), RM_entityClassId)) {
        auto* entity = static_cast<RM_entity*>(object);
        if (entity->HasOccurrences()) {
            bodies[entity->GetEntityLabel()] = entity;
            order.push_back(entity);
        }
    }
    std::map<int, OCC_entity_occurrence*> kept;
    for (OCC_entity_occurrence* member : occurrence->GetMembers()) {
        if (bodies.count(member->GetEntityLabel()) && !kept.count(member->GetEntityLabel()))
            kept[member->GetEntityLabel()] = member;
        else
            OM_delete_object(member);
    }
    for (RM_entity* body : order) {
        auto found = kept.find(body->GetEntityLabel());
        OCC_entity_occurrence* member = found != kept.end()
                                            ? found->second
                                            : AssemblyAccess::NewEntityOccurrence(holder, occurrence, body->GetEntityLabel());
        // Kept members are set too: the same label may now belong to another object, or the
        // reference may be empty.
        AssemblyAccess::SetPrototype(member, body);
    }
}

/// The occurrences below parent (or the top occurrences of holder for a null parent) for the instances
/// of prototype. A prototype part that is not open leaves what is there: it cannot be known.
void SynchronizeLevel(PART_part& holder, OCC_part_occurrence* parent, PART_part const* prototype, int depth)
{
    if (prototype == nullptr || depth > kMaxOccurrenceDepth)
        return;
    std::vector<OCC_part_occurrence*> existing;
    // The child list serves below a parent. Top occurrences are in no such list, so they are
    // picked from all part occurrences of holder by their missing parent.
    if (parent)
        existing = parent->GetChildOccurrences();
    else
        for (OM::Object* object : OM::ObjectsOfClass(holder.GetTag(), OCC_part_occurrenceClassId))
            if (static_cast<OCC_part_occurrence*>(object)->GetParentOccurrence() == nullptr)
                existing.push_back(static_cast<OCC_part_occurrence*>(object));

    std::vector<ASSY_instance*> const instances = AskInstancesOfPart(prototype->GetTag());
    std::map<int, ASSY_instance*> byLabel;
    for (ASSY_instance* instance : instances)
        byLabel[instance->GetLabel()] = instance;
    // Keeps the first occurrence of each label that still has an instance and deletes the others.
    // With instances 1, 2, 4 and occurrences 1, 2, 2, 3, the occurrences 1 and the first 2 stay,
    // the second 2 and 3 go, and the loop below creates 4.
    std::map<int, OCC_part_occurrence*> kept;
    for (OCC_part_occurrence* occurrence : existing) {
        int const label = occurrence->GetInstanceLabel();
        if (byLabel.count(label) && !kept.count(label))
            kept[label] = occurrence;
        else
            OM_delete_object(occurrence);
    }
    for (ASSY_instance* instance : instances) {
        auto found = kept.find(instance->GetLabel());
        OCC_part_occurrence* occurrence = found != kept.end()
                                              ? found->second
                                              : AssemblyAccess::NewPartOccurrence(holder, parent, instance->GetLabel());
        AssemblyAccess::SetInstance(occurrence, instance);
        // Without an open child the occurrence itself is still kept and linked to its instance,
        // but its bodies and sub-occurrences stay as they are, since there is nothing to compare
        // them with.
        PART_part* child = instance->GetChildPart();
        if (child == nullptr)
            continue;
        SynchronizeMembers(holder, occurrence, *child);
        SynchronizeLevel(holder, occurrence, child, depth + 1);
    }
}

/// Whether part holds other as a component at some depth.
bool Contains(PART_part const& part, PART_part const& other, int depth = 0)
{
    // Here the depth limit answers true, so a structure too deep to search is refused as a cycle
    // rather than accepted unchecked.
    if (depth > kMaxOccurrenceDepth)
        return true;
    for (ASSY_instance* instance : AskInstancesOfPart(part.GetTag())) {
        PART_part* child = instance->GetChildPart();
        if (child && (child == &other || Contains(*child, other, depth + 1)))
            return true;
    }
    return false;
}

/// Sets the child part of every instance whose child is open but not yet linked.
void LinkOpenChildParts()
{
    for (PART_part* part : Part::OpenParts())
        for (ASSY_instance* instance : AskInstancesOfPart(part->GetTag()))
            if (AssemblyAccess::RawChildPart(instance) == nullptr)
                if (PART_part* child = instance->GetChildPart())
                    AssemblyAccess::SetChildPart(instance, child);
}

/// The file of a component: where it was recorded, else a file of that name beside the parent (a
/// folder of parts that was moved as a whole).
std::string LocateComponentFile(PART_part const& parent, std::string const& recorded)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(recorded, error))
        return recorded;
    std::string const parentFile = parent.GetFileName().utf8();
    if (parentFile.empty())
        return {};
    auto const beside = std::filesystem::path(parentFile).parent_path() / std::filesystem::path(recorded).filename();
    return std::filesystem::is_regular_file(beside, error) ? beside.string() : std::string();
}

// Runs for each loaded part and loads the components that are not open yet. A component that is
// missing or fails to load gets a note and is skipped, so the parent still opens with its saved
// occurrences.
void LoadComponentParts(PART_part& part)
{
    // Links first what is already open, so that the loop below does not load those files again.
    LinkOpenChildParts();
    for (ASSY_instance* instance : AskInstancesOfPart(part.GetTag())) {
        if (AssemblyAccess::RawChildPart(instance) != nullptr || instance->GetChildFileName().empty())
            continue;
        std::string const recorded = instance->GetChildFileName().utf8();
        std::string const path = LocateComponentFile(part, recorded);
        if (path.empty()) {
            VELK_NOTE("The component part %s of %s was not found; its occurrences stay as they were saved.",
                      recorded.c_str(), part.GetName().c_str());
            continue;
        }
        try {
            AssemblyAccess::SetChildPart(instance, Part::LoadPart(path));
        } catch (Error::Exception const& error) {
            VELK_NOTE("The component part %s of %s could not be loaded: %s", path.c_str(), part.GetName().c_str(),
                      error.what());
        }
    }
    // The parts just loaded may also be components of other open parts, so linking runs once more.
    // It must come before synchronizing, which builds the lower levels from the child parts.
    LinkOpenChildParts();
    SynchronizeOccurrences();
}

// Runs when a part is saved and records where each component lies now. This catches a child that
// was first saved, or saved under another name, after it was added. A child without a file raises
// an error, because the saved parent could not find it again.
void RecordComponentFiles(PART_part& part)
{
    for (ASSY_instance* instance : AskInstancesOfPart(part.GetTag())) {
        PART_part* child = instance->GetChildPart();
        if (child == nullptr)
            continue;  // not loaded: the recorded file stays
        std::string const file = CanonicalFileName(*child);
        if (file.empty())
            VELK_RAISE(ASSY_ERR_COMPONENT_NOT_SAVED,
                       "Cannot save part %s: its component part %s has never been saved", part.GetName().c_str(),
                       child->GetName().c_str());
        AssemblyAccess::SetChildFileName(instance, file);
    }
}

// Registers the messages and hooks during static initialization; the returned value only gives the
// constant something to hold.
const bool s_hooks = [] {
    ERROR_register_message(ASSY_ERR_NOT_A_PART, "The tag is not a part");
    ERROR_register_message(ASSY_ERR_CYCLE, "A part cannot be a component of itself");
    ERROR_register_message(ASSY_ERR_NOT_AN_INSTANCE, "The tag is not a component instance");
    ERROR_register_message(ASSY_ERR_COMPONENT_NOT_SAVED, "A component part has never been saved");
    ERROR_register_message(ASSY_ERR_BAD_PLACEMENT, "The component placement is not a rigid placement");
    ERROR_register_message(ASSY_ERR_COMPONENT_NOT_FOUND, "The component part file was not found");
    Part::AddSavingPartHook(RecordComponentFiles);
    Part::AddLoadedPartHook(LoadComponentParts);
    return true;
}();

}  // namespace

// Each open part is both the holder and the prototype of its own top level. All of them are
// visited because a change in one part also alters the trees of the assemblies above it. Needs
// child references or file names to be current, as deeper levels are reached through GetChildPart.
void SynchronizeOccurrences()
{
    for (PART_part* part : Part::OpenParts())
        SynchronizeLevel(*part, nullptr, part, 0);
}

namespace {

// A static inside the function, so that it is constructed on first use even when another source
// file sets it during static initialization.
std::function<double()>& PartToKernelFactorSource()
{
    static std::function<double()> source;
    return source;
}

}  // namespace

// Replaces the earlier source; an empty function brings back the factor 1.0. The source is asked
// at each transform query, so a changed factor takes effect without setting it again.
void SetPartToKernelFactorSource(std::function<double()> source)
{
    PartToKernelFactorSource() = std::move(source);
}

}  // namespace OCC

}  // namespace Velk

using namespace Velk;

// Creates the component that data describes and returns 0, or an error code. The checks come
// before the creation, so a refused request leaves no instance behind.
int ASSY_add_part_to_assembly(OCC::InstanceCreationData* data, bool)
{
    if (data == nullptr)
        return ASSY_ERR_NOT_A_PART;
    PART_part* parent = PartOf(data->GetParentPartTag());
    PART_part* child = PartOf(data->GetChildPartTag());
    if (parent == nullptr || child == nullptr)
        return ASSY_ERR_NOT_A_PART;
    // Adding closes a loop when the child already holds the parent at some depth: with A inside B,
    // adding B to A is refused. Such a loop would make the occurrence tree endless.
    if (parent == child || OCC::Contains(*child, *parent))
        return ASSY_ERR_CYCLE;
    // A copy, so that the adjustment does not alter the placement kept in data.
    Math::TransformMatrix placement = data->GetPlacement();
    if (!MTX4_fixup(placement))
        return ASSY_ERR_BAD_PLACEMENT;
    auto* instance = OM::Pattern::CreateObjectOf<ASSY_instance>();
    AssemblyAccess::InitInstance(instance, *parent, *child, *data, placement);
    // Stored before synchronizing; the caller reads the new instance back through
    // GetCreatedInstance.
    AssemblyAccess::SetCreatedInstance(data, instance->GetTag());
    OCC::SynchronizeOccurrences();
    return 0;
}

int ASSY_remove_component(tag_t instance)
{
    OM::Object* found = OM::TagToTypedPointer(instance, ASSY_instanceClassId);
    if (found == nullptr)
        return ASSY_ERR_NOT_AN_INSTANCE;
    // The occurrences of the instance, here and in every assembly above, go with it (invariant 3).
    OM_delete_object(found);
    OCC::SynchronizeOccurrences();
    return 0;
}

int OCC_delete_component(tag_t instance)
{
    return ASSY_remove_component(instance);
}

tag_t PART_ask_occ_part_of_part(tag_t part)
{
    return PartOf(part) ? part : 0;
}

bool OCC_is_occurrence(tag_t tag)
{
    return OCC_is_part_occurrence(tag) || OCC_is_entity_occurrence(tag);
}

bool OCC_is_part_occurrence(tag_t tag)
{
    return OM::TagToTypedPointer(tag, OCC_part_occurrenceClassId) != nullptr;
}

bool OCC_is_entity_occurrence(tag_t tag)
{
    return OM::TagToTypedPointer(tag, OCC_entity_occurrenceClassId) != nullptr;
}

// For a part occurrence the tag of the component part, for an entity occurrence that of the body.
// 0 stands for a component that is not open as well as for a tag that is no occurrence.
tag_t OCC_ask_prototype_of_occ(tag_t occurrence)
{
    if (auto* part = static_cast<OCC_part_occurrence*>(OM::TagToTypedPointer(occurrence, OCC_part_occurrenceClassId))) {
        PART_part* prototype = part->GetPrototypePart();
        return prototype ? prototype->GetTag() : 0;
    }
    if (auto* entity = static_cast<OCC_entity_occurrence*>(OM::TagToTypedPointer(occurrence, OCC_entity_occurrenceClassId))) {
        RM_entity* prototype = entity->GetPrototype();
        return prototype ? prototype->GetTag() : 0;
    }
    return 0;
}

// On an invalid tag the transform is left untouched and OM_INVALID_TAG is returned.
int OCC_ask_kq_transform_of_occ(tag_t occurrence, Math::TransformMatrix& transform)
{
    if (auto* part = static_cast<OCC_part_occurrence*>(OM::TagToTypedPointer(occurrence, OCC_part_occurrenceClassId)))
        transform = part->GetTransform();
    else if (auto* entity = static_cast<OCC_entity_occurrence*>(OM::TagToTypedPointer(occurrence, OCC_entity_occurrenceClassId)))
        transform = entity->GetTransform();
    else
        return OM::OM_INVALID_TAG;
    // The kernel's transform: its translation in kernel units.
    std::function<double()> const& source = OCC::PartToKernelFactorSource();
    double const partToKernel = source ? source() : 1.0;
    // Scales the last column of the first three rows, elements 3, 7 and 11, and leaves the
    // rotation alone. With a factor of 0.001 a translation of 250 becomes 0.25.
    for (int row = 0; row < 3; ++row)
        transform.values[static_cast<std::size_t>(row * 4 + 3)] *= partToKernel;
    return 0;
}

tag_t OCC_ask_instance_of_part_occ(tag_t occurrence)
{
    auto* part = static_cast<OCC_part_occurrence*>(OM::TagToTypedPointer(occurrence, OCC_part_occurrenceClassId));
    ASSY_instance* instance = part ? part->GetInstance() : nullptr;
    return instance ? instance->GetTag() : 0;
}

// Finds the top occurrence in the part where the instance itself lies. Occurrences of the same
// instance in assemblies above are held by other parts and have a parent, so they are not
// returned.
OCC_part_occurrence* OCC_ask_part_occ_of_instance_p(ASSY_instance const* instance)
{
    if (instance == nullptr)
        return nullptr;
    for (OM::Object* object : OM::ObjectsOfClass(instance->GetOMPartTag(), OCC_part_occurrenceClassId)) {
        auto* occurrence = static_cast<OCC_part_occurrence*>(object);
        if (occurrence->GetParentOccurrence() == nullptr && occurrence->GetInstance() == instance)
            return occurrence;
    }
    return nullptr;
}

tag_t OCC_ask_part_occ_of_instance(tag_t instance)
{
    OCC_part_occurrence* occurrence =
        OCC_ask_part_occ_of_instance_p(static_cast<ASSY_instance*>(OM::TagToTypedPointer(instance, ASSY_instanceClassId)));
    return occurrence ? occurrence->GetTag() : 0;
}

// Steps through the bodies and then the immediate components of an occurrence. Start with *entity
// at 0 and pass each result back in: bodies b1, b2 and component c1 give b1, b2, c1 and then 0.
int OCC_cycle_ents_in_part_occ(tag_t occurrence, tag_t* entity)
{
    auto* part = static_cast<OCC_part_occurrence*>(OM::TagToTypedPointer(occurrence, OCC_part_occurrenceClassId));
    if (part == nullptr || entity == nullptr)
        return OM::OM_INVALID_TAG;
    std::vector<tag_t> sequence;
    for (OCC_entity_occurrence* member : part->GetMembers())
        sequence.push_back(member->GetTag());
    OCC::GetChildrenOfPartOcc(part, OCC::OCC_traversal_immediate_children, sequence);
    if (*entity == 0) {
        *entity = sequence.empty() ? 0 : sequence.front();
        return 0;
    }
    // The list is built anew on each call, so a tag that has left it since the last step ends the
    // cycle with 0. Callers that delete while cycling should collect the tags first.
    auto at = std::find(sequence.begin(), sequence.end(), *entity);
    *entity = (at == sequence.end() || at + 1 == sequence.end()) ? 0 : *(at + 1);
    return 0;
}

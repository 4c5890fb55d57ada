// Assemblies and occurrences.
//
// A part becomes a component of another part through an instance (Velk::ASSY_instance, stored in the
// parent part): the child part, its placement in the parent, a component name. The parent part also
// holds one part occurrence (Velk::OCC_part_occurrence) for each path of instances below it, and one
// entity occurrence (Velk::OCC_entity_occurrence) for each body of each occurring part. Mounted geometry,
// geometry trees and collision elements refer to these occurrences by tag.
//
// Invariants.
//  1. The occurrences of a part mirror its instance structure: after every structural operation of this
//     file (adding or removing a component, creating a body, loading a part) each open part holds exactly
//     one part occurrence per instance path and one entity occurrence per (part occurrence, body of its
//     prototype part), and nothing else. Existing occurrences are kept, never remade, so their tags
//     stay the same for as long as the structure does.
//  2. Occurrences are persistent objects of the assembly part. They name their instance and their
//     prototype body by label (ASSY_instance::GetLabel, RM_entity::GetEntityLabel), which part files
//     keep; the direct links to them are transient and set again after a load. So an occurrence that
//     was saved is the same occurrence after the load, and what referred to it refers to it still.
//  3. An occurrence cannot outlive its instance or prototype: deleting either deletes the occurrence
//     and everything below it (the transient links answer the deletion with action 4).
//  4. An instance names its child part by file. Saving the parent records the child's file and refuses
//     a child that was never saved; loading the parent loads every child part that is not open yet.
//  5. No part is a component of itself, directly or through other parts.
//
// Placements: an instance's placement carries child-part coordinates into parent-part coordinates. The
// transform of an occurrence (OCC_ask_kq_transform_of_occ) is the product of the placements along its
// path, and carries prototype coordinates into the coordinates of the part that holds the occurrence.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_Entity.hpp"
#include "part/Velk_Part.hpp"

#include <functional>
#include <vector>

namespace Velk {

class OCC_part_occurrence;
class OCC_entity_occurrence;
struct AssemblyAccess;

// Message numbers of the assembly layer.
inline constexpr int ASSY_ERR_NOT_A_PART = 660001;
inline constexpr int ASSY_ERR_CYCLE = 660002;
inline constexpr int ASSY_ERR_NOT_AN_INSTANCE = 660003;
inline constexpr int ASSY_ERR_COMPONENT_NOT_SAVED = 660004;
inline constexpr int ASSY_ERR_BAD_PLACEMENT = 660005;
inline constexpr int ASSY_ERR_COMPONENT_NOT_FOUND = 660006;

VELK_OM_CLASS_ID(ASSY_instance);

/// A component of a part: the child part at a placement.
class ASSY_instance : public OM::VersionedObject {
    VELK_OM_CLASS(ASSY_instance, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_label);
    VELK_OM_ATTRIBUTE_ID(m_childFileName);
    VELK_OM_ATTRIBUTE_ID(m_componentName);
    VELK_OM_ATTRIBUTE_ID(m_referenceSetName);
    VELK_OM_ATTRIBUTE_ID(m_layer);
    VELK_OM_ATTRIBUTE_ID(m_placement);
    VELK_OM_ATTRIBUTE_ID(m_childPart);

    /// Unique among the instances of the parent part.
    int GetLabel() const { return m_label; }
    /// The child part while it is open, else null.
    PART_part* GetChildPart() const;
    /// The child's file as last recorded (when added, when the parent was saved); empty before.
    UString GetChildFileName() const { return m_childFileName.GetUString(); }
    UString GetComponentName() const { return m_componentName.GetUString(); }
    UString GetReferenceSetName() const { return m_referenceSetName.GetUString(); }
    int GetLayer() const { return m_layer; }
    /// Carries child-part coordinates into parent-part coordinates.
    Math::TransformMatrix GetPlacement() const;

private:
    friend struct AssemblyAccess;
    int m_label = 0;
    OM::Utf8String m_childFileName;
    OM::Utf8String m_componentName;
    OM::Utf8String m_referenceSetName;
    int m_layer = 0;
    OM::FixedArray<double, 16> m_placement{};
    OM::Object* m_childPart = nullptr;  // transient: set when added, and again after a load
};

VELK_OM_CLASS_ID(OCC_part_occurrence);

/// One path of instances below the part that holds the occurrence.
class OCC_part_occurrence : public OM::VersionedObject {
    VELK_OM_CLASS(OCC_part_occurrence, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_parentOccurrence);
    VELK_OM_ATTRIBUTE_ID(m_instanceLabel);
    VELK_OM_ATTRIBUTE_ID(m_childOccurrences);
    VELK_OM_ATTRIBUTE_ID(m_members);
    VELK_OM_ATTRIBUTE_ID(m_instance);

    /// The occurrence one level up, null for a component of the holding part itself.
    OCC_part_occurrence* GetParentOccurrence() const
    {
        return OM::Pattern::GetReference<OCC_part_occurrence>(m_parentOccurrence);
    }
    /// The instance of this level: in the holding part for a top occurrence, otherwise in the parent
    /// occurrence's prototype part. Null only while the prototype is not loaded.
    ASSY_instance* GetInstance() const { return OM::Pattern::GetReference<ASSY_instance>(m_instance); }
    int GetInstanceLabel() const { return m_instanceLabel; }
    /// The part this occurrence is an occurrence of (the instance's child part), or null.
    PART_part* GetPrototypePart() const;
    /// Carries prototype coordinates into the coordinates of the holding part.
    Math::TransformMatrix GetTransform() const;
    std::vector<OCC_part_occurrence*> GetChildOccurrences() const
    {
        return OM::Pattern::List<OCC_part_occurrence>(m_childOccurrences);
    }
    /// The occurrence's chain of member objects: the entity occurrences of the bodies of its prototype
    /// part, in the prototype's creation order.
    std::vector<OCC_entity_occurrence*> GetMembers() const
    {
        return OM::Pattern::List<OCC_entity_occurrence>(m_members);
    }

    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

private:
    friend struct AssemblyAccess;
    OM::Object* m_parentOccurrence = nullptr;
    int m_instanceLabel = 0;
    OM::LinkSet m_childOccurrences;
    OM::LinkSet m_members;
    OM::Object* m_instance = nullptr;  // transient
};

VELK_OM_CLASS_ID(OCC_entity_occurrence);

/// A body of a part occurrence's prototype part, seen in the holding part.
class OCC_entity_occurrence : public OM::VersionedObject {
    VELK_OM_CLASS(OCC_entity_occurrence, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_partOccurrence);
    VELK_OM_ATTRIBUTE_ID(m_entityLabel);
    VELK_OM_ATTRIBUTE_ID(m_prototype);

    OCC_part_occurrence* GetPartOccurrence() const
    {
        return OM::Pattern::GetReference<OCC_part_occurrence>(m_partOccurrence);
    }
    /// The body in the prototype part; null only while that part is not loaded.
    RM_entity* GetPrototype() const { return OM::Pattern::GetReference<RM_entity>(m_prototype); }
    int GetEntityLabel() const { return m_entityLabel; }
    /// The part occurrence's transform.
    Math::TransformMatrix GetTransform() const;

    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

private:
    friend struct AssemblyAccess;
    OM::Object* m_partOccurrence = nullptr;
    int m_entityLabel = 0;
    OM::Object* m_prototype = nullptr;  // transient
};

namespace OCC {

VELK_OM_CLASS_ID(InstanceCreationData);

/// What ASSY_add_part_to_assembly needs to add a component, and, afterwards, the instance it made. A
/// transient object: callers log it for deletion when they are done.
class InstanceCreationData : public OM::VersionedObject {
    VELK_OM_CLASS(InstanceCreationData, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_parentPart);
    VELK_OM_ATTRIBUTE_ID(m_childPart);
    VELK_OM_ATTRIBUTE_ID(m_placement);
    VELK_OM_ATTRIBUTE_ID(m_referenceSetName);
    VELK_OM_ATTRIBUTE_ID(m_componentName);
    VELK_OM_ATTRIBUTE_ID(m_layer);
    VELK_OM_ATTRIBUTE_ID(m_flag);
    VELK_OM_ATTRIBUTE_ID(m_createdInstance);

    void InitNewInstance(tag_t parentOccPart, tag_t childOccPart, Math::TransformMatrix const& placement,
                         const char* referenceSetName, const char* componentName, int layer, bool flag);

    tag_t GetParentPartTag() const { return m_parentPart; }
    tag_t GetChildPartTag() const { return m_childPart; }
    Math::TransformMatrix GetPlacement() const;
    UString GetReferenceSetName() const { return m_referenceSetName.GetUString(); }
    UString GetComponentName() const { return m_componentName.GetUString(); }
    int GetLayer() const { return m_layer; }
    bool GetFlag() const { return m_flag; }
    /// The instance that ASSY_add_part_to_assembly made with these data; 0 before.
    tag_t GetCreatedInstanceTag() const { return m_createdInstance; }
    ASSY_instance* GetCreatedInstance() const;

private:
    friend struct Velk::AssemblyAccess;
    tag_t m_parentPart = 0;
    tag_t m_childPart = 0;
    OM::FixedArray<double, 16> m_placement{};
    OM::Utf8String m_referenceSetName;
    OM::Utf8String m_componentName;
    int m_layer = 0;
    bool m_flag = false;
    tag_t m_createdInstance = 0;
};

class InstanceCreationDataFactory {
public:
    /// The data for adding childOccPart to parentOccPart (the tags PART_ask_occ_part_of_part answers)
    /// at placement. The layer -1 means the work layer; the flag is kept for the host's interface.
    VELK_OM_FACTORY_METHOD(InstanceCreationData, NewInstance, InitNewInstance)
};

/// How far GetChildrenOfPartOcc looks.
enum OCC_traversal_type_t : int {
    OCC_traversal_immediate_children = 1,
    OCC_traversal_all_descendants = 2,
};

/// The child part occurrences of occurrence (type 1), or all part occurrences below it in pre-order
/// (type 2), appended to children as tags. Nothing for a null occurrence.
void GetChildrenOfPartOcc(OCC_part_occurrence const* occurrence, OCC_traversal_type_t type,
                          std::vector<tag_t>& children);

/// Brings the occurrences of every open part in line with the instance structure (invariant 1). The
/// operations of the host run it themselves; call it after changing the structure by other means
/// (deleting a body with OM_delete_object needs no call: invariant 3).
void SynchronizeOccurrences();

/// The instances of a part, in creation order.
std::vector<ASSY_instance*> AskInstancesOfPart(tag_t part);

/// Where OCC_ask_kq_transform_of_occ reads the factor that takes part lengths to kernel lengths. The
/// solid kernel, which keeps the scale record and builds on the assemblies, registers its own at load
/// time; an empty source (the start, and after a call with none) means a factor of 1.
void SetPartToKernelFactorSource(std::function<double()> source);

}  // namespace OCC

}  // namespace Velk

using Velk::OCC::OCC_traversal_type_t;

/// Adds the component that data describe. 0 on success, with the created instance in data; otherwise
/// ASSY_ERR_NOT_A_PART (a part tag is not a part), ASSY_ERR_CYCLE (the child contains the parent or is
/// it) or ASSY_ERR_BAD_PLACEMENT (not a rigid placement), and nothing changed. update: kept for the
/// host's interface (the occurrences are always brought up to date).
int ASSY_add_part_to_assembly(Velk::OCC::InstanceCreationData* data, bool update);
/// Removes a component: deletes the instance, and so every occurrence of it and below it, in every
/// assembly. 0, or ASSY_ERR_NOT_AN_INSTANCE.
int ASSY_remove_component(Velk::tag_t instance);
/// The same as ASSY_remove_component.
int OCC_delete_component(Velk::tag_t instance);

/// The occurrence part of a part: the tag by which assembly operations name it (here the part's own).
Velk::tag_t PART_ask_occ_part_of_part(Velk::tag_t part);

bool OCC_is_occurrence(Velk::tag_t tag);
bool OCC_is_part_occurrence(Velk::tag_t tag);
bool OCC_is_entity_occurrence(Velk::tag_t tag);
/// The prototype of an occurrence: the part of a part occurrence, the body of an entity occurrence; 0
/// for anything else (and while the prototype part is not loaded).
Velk::tag_t OCC_ask_prototype_of_occ(Velk::tag_t occurrence);
/// The transform of a part or entity occurrence into the holding part, its translation in kernel units
/// (times the kernel scale record's part-to-kernel factor); 0, or 68 for another tag.
int OCC_ask_kq_transform_of_occ(Velk::tag_t occurrence, Velk::Math::TransformMatrix& transform);
/// The instance of a part occurrence; 0 for another tag.
Velk::tag_t OCC_ask_instance_of_part_occ(Velk::tag_t occurrence);
/// The occurrence of an instance in the instance's own parent part; 0 for another tag.
Velk::tag_t OCC_ask_part_occ_of_instance(Velk::tag_t instance);
Velk::OCC_part_occurrence* OCC_ask_part_occ_of_instance_p(Velk::ASSY_instance const* instance);
/// Cycles through the entities of a part occurrence: its entity occurrences, then its child part
/// occurrences (start with 0; 0 after the last). 0, or 68 for a tag that is no part occurrence.
int OCC_cycle_ents_in_part_occ(Velk::tag_t occurrence, Velk::tag_t* entity);

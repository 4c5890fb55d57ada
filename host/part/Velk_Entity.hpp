// Modelling entities: the host objects of a part that have an entity type and subtype (bodies, points,
// matrices, coordinate systems, the machine-kinematics main object, ...).
//
// Every entity class of this host derives from Velk::RM_entity and answers its type and subtype itself.
// Entity classes of other host folders that cannot derive from it (the machine-kinematics main object
// derives from the storable-entity base) are entered in a table by class name instead
// (RM_register_entity_class); "Velk::SIM_KIM_main" is entered from the start as type 106, subtype 13.
//
// Each RM_entity carries a label: a number unique among the entities of its part, kept in the part
// file. Entity occurrences of an assembly name their prototype by it, so that they find it again after
// the prototype part was saved and loaded (tags are renumbered by a load, labels are not).
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_Part.hpp"

namespace Velk {

// Entity types and subtypes this host knows.
inline constexpr int RM_point_type = 2;
inline constexpr int RM_coordinate_system_type = 45;
inline constexpr int RM_matrix_type = 55;
inline constexpr int RM_solid_body_type = 70;
inline constexpr int RM_solid_body_subtype = 0;
inline constexpr int RM_machine_kinematics_type = 106;
inline constexpr int RM_machine_kinematics_main_subtype = 13;
/// Light-weight bodies: triangle meshes without exact geometry. Subtype 0 is a closed (solid) mesh,
/// 1 a display-only mesh, 3 an open (sheet) mesh.
inline constexpr int RM_lightweight_body_type = 139;
inline constexpr int RM_lightweight_solid_subtype = 0;
inline constexpr int RM_lightweight_display_subtype = 1;
inline constexpr int RM_lightweight_sheet_subtype = 3;

VELK_OM_CLASS_ID(RM_entity);

class RM_entity : public OM::VersionedObject {
    VELK_OM_CLASS(RM_entity, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_entityLabel);
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_sleeping);

    virtual int AskEntityType() const { VELK_OM_ABSTRACT_METHOD(RM_entity, AskEntityType); }
    virtual int AskEntitySubtype() const { return 0; }
    /// Whether assemblies give the entity an occurrence in each occurrence of its part (bodies do).
    virtual bool HasOccurrences() const { return false; }

    /// Unique among the entities of the part; 0 before InitEntity.
    int GetEntityLabel() const { return m_entityLabel; }
    UString GetName() const { return m_name.GetUString(); }
    void SetName(UString const& name) { OM::Pattern::SetUtf8(this, m_nameAttId, name); }
    bool IsSleeping() const { return m_sleeping; }
    void SetSleeping(bool sleeping) { OM::Pattern::SetValue(this, m_sleepingAttId, m_sleeping, sleeping); }

protected:
    /// Binds a new entity to the part of owner and gives it the next label of that part.
    void InitEntity(OM::Object* owner);

private:
    int m_entityLabel = 0;
    OM::Utf8String m_name;
    bool m_sleeping = false;
};

namespace Part {

/// Binds a new object to the part of owner (or to owner itself when it is a part), as
/// VersionedObject::init_object does, for classes that derive from TaggedObject only.
void BindToPartOf(OM::Object* object, OM::Object const* owner);

}  // namespace Part

/// Enters a class that is not an RM_entity as an entity class with a fixed type and subtype.
void RM_register_entity_class(const char* className, int type, int subtype);

/// The entity of a label in a part, or null.
RM_entity* RM_find_entity_by_label(tag_t part, int label);

}  // namespace Velk

/// Whether the tag is a modelling entity (occurrences are not: see OCC_is_entity_occurrence).
bool RM_is_entity(Velk::tag_t tag);
/// The entity type of an entity, or of the prototype of an entity occurrence; 0 for anything else.
int RM_ask_entity_type(Velk::tag_t tag);
/// The subtype likewise; 0 for anything else.
int RM_ask_entity_subtype(Velk::tag_t tag);
/// The next entity of the type and subtype in the part after *entity (start with 0), in creation order;
/// *entity is 0 after the last. 0 on success, 68 for a tag that is no part.
int ES_cycle_entities_by_subtype(Velk::tag_t part, int type, int subtype, Velk::tag_t* entity);
/// Puts an entity to sleep (it stays, but is not shown or picked) or wakes it; 0 or 68.
int RM_set_sleep_state(Velk::tag_t entity, bool sleeping);

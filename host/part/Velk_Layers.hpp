// Layers and reference sets of a part.
//
// Every entity of a part lies on one layer, 1 when nothing else was said. The part has a work layer,
// where its new entities are meant to go (1 when nothing else was said). A layer is a number from 1 to
// LAYER_max_layer; layers above 256 hold what the user does not work with (construction bodies,
// references).
//
// A reference set is a named list of entities of a part. The reference set named "MODEL" (the model
// reference set) is the one other parts see when they use the part as a component. A part has no
// reference set until one is made.
//
// Both are objects of the object manager in the part: undo-logged, deleted with what they refer to
// (a layer assignment with its entity, a reference set member when it is deleted) and saved with the part.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"

#include <vector>

namespace Velk {

inline constexpr int LAYER_default_layer = 1;
inline constexpr int LAYER_max_layer = 1000;
/// Message number: a layer outside 1 to LAYER_max_layer.
inline constexpr int LAYER_ERR_INVALID_LAYER = 650101;
/// Message number: the tag is not an entity of a part (or not a part where a part is asked for).
inline constexpr int LAYER_ERR_NOT_AN_ENTITY = 650102;

inline constexpr const char* REFSET_model_reference_set_name = "MODEL";

VELK_OM_CLASS_ID(LAYER_assignment);

/// The layer of one entity (an entity without an assignment lies on the default layer).
class LAYER_assignment : public OM::VersionedObject {
    VELK_OM_CLASS(LAYER_assignment, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_entity);
    VELK_OM_ATTRIBUTE_ID(m_layer);

    /// The entity going away takes its assignment with it.
    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

    OM::Object* GetEntity() const { return m_entity; }
    int GetLayer() const { return m_layer; }

private:
    friend struct LayerAccess;
    OM::Object* m_entity = nullptr;
    int m_layer = LAYER_default_layer;
};

VELK_OM_CLASS_ID(LAYER_part_settings);

/// The layer settings of a part: its work layer.
class LAYER_part_settings : public OM::VersionedObject {
    VELK_OM_CLASS(LAYER_part_settings, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_workLayer);
    int GetWorkLayer() const { return m_workLayer; }

private:
    friend struct LayerAccess;
    int m_workLayer = LAYER_default_layer;
};

VELK_OM_CLASS_ID(REFSET_reference_set);

/// A named list of entities of the part, in the order they were added, each once.
class REFSET_reference_set : public OM::VersionedObject {
    VELK_OM_CLASS(REFSET_reference_set, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_members);

    UString GetName() const { return m_name.GetUString(); }
    std::vector<tag_t> GetMembers() const { return m_members.values(); }
    bool HasMember(tag_t member) const;

private:
    friend struct LayerAccess;
    OM::Utf8String m_name;
    OM::TagVla m_members;
};

}  // namespace Velk

/// The layer of an entity of a part (the default layer when none was set). 0, or LAYER_ERR_NOT_AN_ENTITY.
int OBJ_ask_layer(Velk::tag_t entity, int* layer);
/// Moves an entity of a part to a layer. 0, LAYER_ERR_INVALID_LAYER or LAYER_ERR_NOT_AN_ENTITY (nothing
/// changed then).
int OBJ_set_layer(Velk::tag_t entity, int layer);
/// The work layer of a part. 0, or LAYER_ERR_NOT_AN_ENTITY for a tag that is no part.
int LAYER_ask_work_layer(Velk::tag_t part, int* layer);
int LAYER_set_work_layer(Velk::tag_t part, int layer);

/// Makes a reference set of that name in the part (the one it has when one of that name exists). 0, or
/// LAYER_ERR_NOT_AN_ENTITY for a tag that is no part.
int REFSET_create(Velk::tag_t part, const char* name, Velk::tag_t* referenceSet);
/// The reference set of that name of the part, 0 when it has none.
Velk::tag_t REFSET_find(Velk::tag_t part, const char* name);
/// The part's model reference set ("MODEL"), 0 when it has none.
Velk::tag_t PART_ask_model_reference_set(Velk::tag_t part);
/// Adds entities of the reference set's part (a member it has already is not added again). 0, or
/// LAYER_ERR_NOT_AN_ENTITY when the set is no reference set or an entity lies in another part (nothing
/// added then).
int REFSET_add_members(Velk::tag_t referenceSet, int count, Velk::tag_t const* members);

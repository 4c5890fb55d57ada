/*
 * Keeps layer numbers and reference sets as objects of the object manager, inside the part they
 * describe, and serves them through the free functions at the end. Those functions check tags and
 * numbers first, then hand over to LayerAccess, which looks up or makes the object and writes it
 * through OM::Pattern. A missing object has a meaning: an entity without an assignment, or a part
 * without settings, reads as the default layer. Asking therefore changes nothing in the part.
 */
#include "part/Velk_Layers.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Entity.hpp"
#include "part/Velk_Part.hpp"

#include <cstring>

namespace Velk {

namespace {
constexpr int kDefaultLayer[] = {LAYER_default_layer};
}  // namespace

// A part file records the numbers, types and storage of a class's attributes beside its class and
// layout numbers, and a load refuses a file that differs from the registration. Changing these
// here shuts out parts already saved with the class.
VELK_OM_REGISTER(LAYER_assignment, "Velk::LAYER_assignment", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::LAYER_assignment", 1, VELK_OM_SIZE(LAYER_assignment), 3120261229u,
                 VELK_OM_ATT(LAYER_assignment, m_entity, 1001, 0x404000, 0x4, 0x10000, "Velk::OM::Object", nullptr),
                 VELK_OM_ATT(LAYER_assignment, m_layer, 1002, 0x0, 0x3, 0x1, nullptr, kDefaultLayer));

VELK_OM_REGISTER(LAYER_part_settings, "Velk::LAYER_part_settings", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::LAYER_part_settings", 1, VELK_OM_SIZE(LAYER_part_settings), 3120261230u,
                 VELK_OM_ATT(LAYER_part_settings, m_workLayer, 1001, 0x0, 0x3, 0x1, nullptr, kDefaultLayer));

VELK_OM_REGISTER(REFSET_reference_set, "Velk::REFSET_reference_set", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::REFSET_reference_set", 1, VELK_OM_SIZE(REFSET_reference_set), 3120261231u,
                 VELK_OM_ATT(REFSET_reference_set, m_name, 1001, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(REFSET_reference_set, m_members, 1002, 0x4200, 0xffff0009, 0x0, nullptr, nullptr));

// The base class runs first, so that the action set here for m_entity is the one that stands. The
// caller may pass no action, hence the null test.
void LAYER_assignment::on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                                            OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    OM::VersionedObject::on_reference_deleted(referencing, attribute, referenced, action);
    if (attribute == m_entityAttId && action != nullptr)
        *action = OM_deleted_ref_delete_referencer;
}

// A linear search, run by REFSET_add_members for each candidate: adding many members to a large
// set costs the product of both sizes.
bool REFSET_reference_set::HasMember(tag_t member) const
{
    for (tag_t const present : m_members.values())
        if (present == member)
            return true;
    return false;
}

// The three classes name this struct as a friend, which lets it pass their private members to the
// OM::Pattern calls. Arguments are taken as valid here; the public functions check them.
struct LayerAccess {
    static LAYER_assignment* AssignmentOf(OM::Object const& entity)
    {
        // There is no index from entity to assignment: each lookup walks the assignments of the
        // entity's part and compares addresses.
        for (OM::Object* object : OM::ObjectsOfClass(entity.GetOMPartTag(), LAYER_assignmentClassId)) {
            auto* assignment = static_cast<LAYER_assignment*>(object);
            if (assignment->m_entity == &entity)
                return assignment;
        }
        return nullptr;
    }
    static void SetLayer(OM::Object& entity, int layer)
    {
        LAYER_assignment* assignment = AssignmentOf(entity);
        if (assignment == nullptr) {
            // No assignment already means layer 1, so none is made for it. An entity moved from 1
            // to 5 and back to 1 does keep its assignment, which then holds 1.
            if (layer == LAYER_default_layer)
                return;
            assignment = OM::Pattern::CreateObjectOf<LAYER_assignment>();
            // AssignmentOf searches only the entity's part, so the new assignment must lie in that
            // part to be found again.
            assignment->init_object(&entity);
            OM::Pattern::SetReference(assignment, LAYER_assignment::m_entityAttId, &entity);
        }
        OM::Pattern::SetValue(assignment, LAYER_assignment::m_layerAttId, assignment->m_layer, layer);
    }
    // Returns null only when the part has no settings and create is false. Readers pass false and
    // fall back to the default layer.
    static LAYER_part_settings* SettingsOf(tag_t part, bool create)
    {
        std::vector<OM::Object*> const found = OM::ObjectsOfClass(part, LAYER_part_settingsClassId);
        if (!found.empty())
            return static_cast<LAYER_part_settings*>(found.front());
        if (!create)
            return nullptr;
        auto* settings = OM::Pattern::CreateObjectOf<LAYER_part_settings>();
        settings->init_object(OM::TagToPointer(part));
        return settings;
    }
    static void SetWorkLayer(LAYER_part_settings& settings, int layer)
    {
        OM::Pattern::SetValue(&settings, LAYER_part_settings::m_workLayerAttId, settings.m_workLayer, layer);
    }
    // Does not look for a set of the same name; REFSET_create does that before it calls here.
    static REFSET_reference_set* Create(tag_t part, const char* name)
    {
        auto* set = OM::Pattern::CreateObjectOf<REFSET_reference_set>();
        set->init_object(OM::TagToPointer(part));
        OM::Pattern::SetUtf8(set, REFSET_reference_set::m_nameAttId, UString(name));
        return set;
    }
    static void Add(REFSET_reference_set& set, tag_t member)
    {
        // Writing at the index equal to the length appends: with 3 members the new one goes to
        // index 3. This keeps the order of adding.
        OM::Pattern::SetElement(&set, REFSET_reference_set::m_membersAttId, set.m_members, set.m_members.GetLength(),
                                member);
    }
};

namespace {

/// An entity of a part (a modelling entity, not an occurrence), or null.
OM::Object* EntityOf(tag_t tag)
{
    if (!RM_is_entity(tag))
        return nullptr;
    return OM::TagToPointer(tag);
}

bool IsPart(tag_t tag) { return OM::TagToTypedPointer(tag, PART_partClassId) != nullptr; }

// Both ends count: 1 and 1000 pass, 0 and 1001 do not.
bool ValidLayer(int layer) { return layer >= 1 && layer <= LAYER_max_layer; }

REFSET_reference_set* ReferenceSetOf(tag_t tag)
{
    return static_cast<REFSET_reference_set*>(OM::TagToTypedPointer(tag, REFSET_reference_setClassId));
}

}  // namespace

}  // namespace Velk

using namespace Velk;

// The out value is written only on success, and the pointer must not be null.
int OBJ_ask_layer(tag_t entity, int* layer)
{
    OM::Object const* object = EntityOf(entity);
    if (object == nullptr)
        return LAYER_ERR_NOT_AN_ENTITY;
    LAYER_assignment const* assignment = LayerAccess::AssignmentOf(*object);
    *layer = assignment != nullptr ? assignment->GetLayer() : LAYER_default_layer;
    return 0;
}

int OBJ_set_layer(tag_t entity, int layer)
{
    // The entity is checked before the number, so a bad tag with a bad layer reports
    // LAYER_ERR_NOT_AN_ENTITY.
    OM::Object* object = EntityOf(entity);
    if (object == nullptr)
        return LAYER_ERR_NOT_AN_ENTITY;
    if (!ValidLayer(layer))
        return LAYER_ERR_INVALID_LAYER;
    LayerAccess::SetLayer(*object, layer);
    return 0;
}

int LAYER_ask_work_layer(tag_t part, int* layer)
{
    if (!IsPart(part))
        return LAYER_ERR_NOT_AN_ENTITY;
    LAYER_part_settings const* settings = LayerAccess::SettingsOf(part, false);
    *layer = settings != nullptr ? settings->GetWorkLayer() : LAYER_default_layer;
    return 0;
}

int LAYER_set_work_layer(tag_t part, int layer)
{
    if (!IsPart(part))
        return LAYER_ERR_NOT_AN_ENTITY;
    if (!ValidLayer(layer))
        return LAYER_ERR_INVALID_LAYER;
    // With create set, SettingsOf makes what it does not find, hence the dereference without a
    // test. Unlike OBJ_set_layer, setting layer 1 here makes the object too.
    LayerAccess::SetWorkLayer(*LayerAccess::SettingsOf(part, true), layer);
    return 0;
}

tag_t REFSET_find(tag_t part, const char* name)
{
    if (!IsPart(part) || name == nullptr)
        return 0;
    for (OM::Object* object : OM::ObjectsOfClass(part, REFSET_reference_setClassId)) {
        auto const* set = static_cast<REFSET_reference_set const*>(object);
        // Compares the text exactly, case included: "Model" does not find "MODEL".
        if (set->GetName().utf8() == name)
            return set->GetTag();
    }
    return 0;
}

// A null name gives the same error as a bad part. An existing set is handed back with its members
// untouched.
int REFSET_create(tag_t part, const char* name, tag_t* referenceSet)
{
    if (!IsPart(part) || name == nullptr)
        return LAYER_ERR_NOT_AN_ENTITY;
    tag_t found = REFSET_find(part, name);
    if (found == 0)
        found = LayerAccess::Create(part, name)->GetTag();
    *referenceSet = found;
    return 0;
}

tag_t PART_ask_model_reference_set(tag_t part) { return REFSET_find(part, REFSET_model_reference_set_name); }

int REFSET_add_members(tag_t referenceSet, int count, tag_t const* members)
{
    REFSET_reference_set* set = ReferenceSetOf(referenceSet);
    if (set == nullptr || count < 0 || (count > 0 && members == nullptr))
        return LAYER_ERR_NOT_AN_ENTITY;
    // Every member is checked before the first is added, so a failure leaves the set as it was. A
    // count of 0 passes, even with a null array.
    for (int i = 0; i < count; ++i) {
        OM::Object const* member = OM::TagToPointer(members[i]);
        if (member == nullptr || member->GetOMPartTag() != set->GetOMPartTag())
            return LAYER_ERR_NOT_AN_ENTITY;
    }
    // Membership is asked again after each addition, so a tag repeated within one call goes in
    // once: 7, 7, 9 adds 7 and 9.
    for (int i = 0; i < count; ++i)
        if (!set->HasMember(members[i]))
            LayerAccess::Add(*set, members[i]);
    return 0;
}

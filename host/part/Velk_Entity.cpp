#include "part/Velk_Entity.hpp"

#include "part/Velk_Assembly.hpp"
#include "om/Velk_KeyedObjects.hpp"
#include "om/Velk_OMInternal.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Velk {

VELK_OM_REGISTER(RM_entity, "Velk::RM_entity", 1000, 0x1, "Velk::OM::VersionedObject", "Velk::RM_entity", 1, nullptr,
                 1185029911u,
                 VELK_OM_ATT(RM_entity, m_entityLabel, 1001, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(RM_entity, m_name, 1002, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(RM_entity, m_sleeping, 1003, 0x0, 0x0, 0x0, nullptr, nullptr));

namespace {

struct EntityClass {
    std::string name;
    int type;
    int subtype;
};

std::vector<EntityClass>& EntityClasses()
{
    static std::vector<EntityClass> classes{{"Velk::SIM_KIM_main", RM_machine_kinematics_type,
                                             RM_machine_kinematics_main_subtype}};
    return classes;
}

/// Moves on with every change of the entity table.
std::uint64_t& EntityTableVersion()
{
    static std::uint64_t version = 0;
    return version;
}

/// The first entity of a type and subtype in a part, as last found. It stays the first while the session's
/// order stamp and the entity table are as they were then and the entity found is still there: an entity's
/// type and subtype are fixed when it is made, and an object made later comes after it.
struct FirstEntity {
    tag_t part;
    int type, subtype;
    std::uint64_t stamp, table;
    tag_t found;            // 0: none among the objects up to scanned
    std::uint64_t scanned;  // the creation serial of the last object looked at
};

std::vector<FirstEntity>& FirstEntities()
{
    static std::vector<FirstEntity> entries;
    return entries;
}

/// The table entry of an object that is not an RM_entity, or null.
EntityClass const* FindEntityClass(OM::Object const* object)
{
    for (EntityClass const& entry : EntityClasses()) {
        int const classId = OM::ClassIdOf(entry.name);
        if (classId != 0 && object->IsOfClass(classId))
            return &entry;
    }
    return nullptr;
}

RM_entity* AsEntity(OM::Object* object)
{
    return static_cast<RM_entity*>(object && object->IsOfClass(RM_entityClassId) ? object : nullptr);
}

/// The object whose type answers for the tag: the entity itself, or the prototype of an entity occurrence.
OM::Object* TypedObject(tag_t tag)
{
    OM::Object* object = OM::TagToPointer(tag);
    if (object && object->IsOfClass(OCC_entity_occurrenceClassId))
        return static_cast<OCC_entity_occurrence*>(object)->GetPrototype();
    return object;
}

/// The labels of the entities of one part (part 0: of every part, as the class query takes it), counted.
/// The table's nodes come from its own pool, not from the heap the session's objects come from: two
/// small nodes per entity, made and dropped as entities are made and labelled, would otherwise leave that
/// heap strewn with holes, the objects made after them would be scattered over three to four times as
/// many pages, and every later walk over those objects would miss the cache that much more often.
class PartLabels {
public:
    explicit PartLabels(tag_t part) : m_part(part)
    {
        for (OM::Object* object : OM::ObjectsOfClass(part, RM_entityClassId))
            Count(object);
    }

    bool IsFor(tag_t part) const { return m_part == part; }

    /// Counts the entity again as it is now (gone from the session, moved, labelled anew).
    void Refresh(tag_t tag)
    {
        if (auto const found = m_labelOf.find(tag); found != m_labelOf.end()) {
            auto const count = m_count.find(found->second);
            if (--count->second == 0)
                m_count.erase(count);
            m_labelOf.erase(found);
        }
        if (OM::Object* object = OM::TagToTypedPointer(tag, RM_entityClassId); object && (m_part == 0 || object->GetOMPartTag() == m_part))
            Count(object);
    }

    /// The highest label of an entity of the part (0 when none).
    int Highest() const { return m_count.empty() ? 0 : m_count.rbegin()->first; }

private:
    void Count(OM::Object* object)
    {
        int const label = static_cast<RM_entity*>(object)->GetEntityLabel();
        m_labelOf[object->GetOMTag()] = label;
        ++m_count[label];
    }

    tag_t m_part;
    std::pmr::unsynchronized_pool_resource m_memory;  // before the maps: they give their nodes back to it
    std::pmr::unordered_map<tag_t, int> m_labelOf{&m_memory};
    std::pmr::map<int, std::uint32_t> m_count{&m_memory};  // how many entities of the part carry a label
};

/// The highest label of the part's entities, from the labels of the parts asked for last, kept right by
/// a watch on the entities' existence, part and label, so that making many entities is not a pass over
/// all of them each.
int HighestLabel(tag_t part)
{
    static OM::KeptTables<PartLabels> labels(RM_entityClassId, {RM_entity::m_entityLabelAttId});
    return labels.Get(part).Highest();
}

}  // namespace

void RM_entity::InitEntity(OM::Object* owner)
{
    init_object(owner);
    // One more than the highest label of the part's entities (this one's is still 0).
    OM::Pattern::SetValue(this, m_entityLabelAttId, m_entityLabel, HighestLabel(GetOMPartTag()) + 1);
}

void Part::BindToPartOf(OM::Object* object, OM::Object const* owner)
{
    if (object == nullptr || owner == nullptr)
        return;
    tag_t const part = owner->GetOMPartTag() ? owner->GetOMPartTag() : owner->GetOMTag();
    OM::Pattern::LogUnlessFlagged(object);
    OM::Internal::Session::Get().MovePart(object, part);
}

void RM_register_entity_class(const char* className, int type, int subtype)
{
    ++EntityTableVersion();
    for (EntityClass& entry : EntityClasses())
        if (entry.name == className) {
            entry.type = type;
            entry.subtype = subtype;
            return;
        }
    EntityClasses().push_back({className, type, subtype});
}

RM_entity* RM_find_entity_by_label(tag_t part, int label)
{
    if (label == 0)
        return nullptr;
    // The session's entities of the label; of those in the part, the first made. Labels are unique in a
    // part unless entities moved in from another part: then the part's entities are looked at in order.
    static OM::KeyedObjects<int> byLabel(RM_entityClassId, {RM_entity::m_entityLabelAttId},
                                         [](OM::Object const* object) -> std::optional<int> {
                                             return static_cast<RM_entity const*>(object)->GetEntityLabel();
                                         });
    RM_entity* found = nullptr;
    for (tag_t tag : byLabel.Find(label)) {
        OM::Object* object = OM::TagToPointer(tag);
        if (part != 0 && object->GetOMPartTag() != part)
            continue;
        if (found != nullptr) {
            for (OM::Object* inPart : OM::ObjectsOfClass(part, RM_entityClassId))
                if (static_cast<RM_entity*>(inPart)->GetEntityLabel() == label)
                    return static_cast<RM_entity*>(inPart);
        }
        found = static_cast<RM_entity*>(object);
    }
    return found;
}

}  // namespace Velk

using namespace Velk;

bool RM_is_entity(tag_t tag)
{
    OM::Object* object = OM::TagToPointer(tag);
    return object && (AsEntity(object) || FindEntityClass(object));
}

int RM_ask_entity_type(tag_t tag)
{
    OM::Object* object = TypedObject(tag);
    if (RM_entity* entity = AsEntity(object))
        return entity->AskEntityType();
    EntityClass const* entry = object ? FindEntityClass(object) : nullptr;
    return entry ? entry->type : 0;
}

int RM_ask_entity_subtype(tag_t tag)
{
    OM::Object* object = TypedObject(tag);
    if (RM_entity* entity = AsEntity(object))
        return entity->AskEntitySubtype();
    EntityClass const* entry = object ? FindEntityClass(object) : nullptr;
    return entry ? entry->subtype : 0;
}

int ES_cycle_entities_by_subtype(tag_t part, int type, int subtype, tag_t* entity)
{
    if (entity == nullptr || OM::TagToTypedPointer(part, PART_partClassId) == nullptr)
        return OM::OM_INVALID_TAG;
    // What the objects of each class can be, worked out once per class met: an RM_entity answers for itself;
    // an object of a table class is an entity of its (first) entry's type and subtype; any other is none.
    enum Candidate : std::uint8_t { Unknown, Asked, Matching, Never };
    std::vector<std::uint8_t> candidates(OM::Internal::Registry::Get().Classes().size(), Unknown);
    auto candidate = [&](OM::Object const* object) {
        auto const classId = static_cast<std::size_t>(object->GetOMClassId());
        if (classId >= candidates.size())
            candidates.resize(classId + 1, Unknown);
        std::uint8_t& known = candidates[classId];
        if (known == Unknown) {
            if (object->IsOfClass(RM_entityClassId)) {
                known = Asked;
            } else {
                EntityClass const* entry = FindEntityClass(object);
                known = entry && entry->type == type && entry->subtype == subtype ? Matching : Never;
            }
        }
        return known;
    };
    auto matches = [&](OM::Object* object) {
        switch (candidate(object)) {
        case Asked: {
            auto const* found = static_cast<RM_entity const*>(object);
            return found->AskEntityType() == type && found->AskEntitySubtype() == subtype;
        }
        case Matching: return true;
        default: return false;
        }
    };
    OM::Internal::Session& session = OM::Internal::Session::Get();
    if (*entity != 0) {
        // From the object after the one given: a cycle through every entity costs one pass over the part.
        OM::Object* const next = session.FindInPart(part, *entity, matches);
        *entity = next ? next->GetOMTag() : 0;
        return 0;
    }
    // The first one: as found last time, or looked for among the objects that came since.
    std::vector<FirstEntity>& firsts = FirstEntities();
    auto known = std::find_if(firsts.begin(), firsts.end(), [&](FirstEntity const& f) {
        return f.part == part && f.type == type && f.subtype == subtype;
    });
    std::uint64_t from = 0;
    if (known != firsts.end() && known->stamp == session.OrderStamp() && known->table == EntityTableVersion()) {
        if (known->found == 0) {
            from = known->scanned;
        } else if (OM::Object* found = session.Find(known->found); found && found->GetOMPartTag() == part && matches(found)) {
            *entity = known->found;
            return 0;
        }
    }
    std::uint64_t scanned = 0;
    OM::Object* const first = session.FindInPartAfter(part, from, matches, &scanned);
    if (known == firsts.end()) {
        if (firsts.size() >= 64)
            firsts.clear();
        known = firsts.insert(firsts.end(), FirstEntity{part, type, subtype, 0, 0, 0, 0});
    }
    known->stamp = session.OrderStamp();
    known->table = EntityTableVersion();
    known->found = first ? first->GetOMTag() : 0;
    known->scanned = scanned;
    *entity = known->found;
    return 0;
}

int RM_set_sleep_state(tag_t entity, bool sleeping)
{
    RM_entity* found = AsEntity(OM::TagToPointer(entity));
    if (found == nullptr)
        return OM::OM_INVALID_TAG;
    found->SetSleeping(sleeping);
    return 0;
}

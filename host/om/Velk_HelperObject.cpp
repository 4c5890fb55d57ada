#include "om/Velk_HelperObject.hpp"

#include "om/Velk_OMInternal.hpp"
#include "om/Velk_ObjectMap.hpp"
#include "om/Velk_StringMap.hpp"
#include "om/Velk_TagSet.hpp"

#include <algorithm>
#include <unordered_set>

namespace Velk::OM {

// Host classes: numbers of their own, layout numbers that change when their stored attributes do.
VELK_OM_REGISTER(HelperObject, "Velk::OM::HelperObject", 100, 0x1, "Velk::OM::VersionedObject",
                 "Velk::OM::HelperObject", 1, nullptr, 1851876453u,
                 VELK_OM_ATT(HelperObject, m_owner, 101, 0x404000, 0x4, 0x10000, "Velk::OM::Object", nullptr));

VELK_OM_REGISTER(StringMap, "Velk::OM::StringMap", 100, 0x0, "Velk::OM::HelperObject", "Velk::OM::StringMap", 1,
                 VELK_OM_SIZE(StringMap), 3020727981u,
                 VELK_OM_ATT(StringMap, m_keys, 101, 0x10000200, 0xffff0010, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(StringMap, m_values, 102, 0x10000200, 0xffff0010, 0x0, nullptr, nullptr));

VELK_OM_REGISTER(TagSet, "Velk::OM::TagSet", 100, 0x0, "Velk::OM::HelperObject", "Velk::OM::TagSet", 1,
                 VELK_OM_SIZE(TagSet), 2811432070u,
                 VELK_OM_ATT(TagSet, m_tags, 101, 0x404200, 0xffff0009, 0x0, nullptr, nullptr));

void HelperObject::InitHelper(Object* owner)
{
    init_object(owner);
    // A part holds everything in it; referring to it would only add a reference to the part object.
    if (owner != nullptr && owner->GetOMPartTag() != 0)
        SetReferencedObject(this, m_ownerAttId, owner);
}

void HelperObject::on_reference_deleted(MethodicObject* referencing, AttributeId const& attribute,
                                        MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    VersionedObject::on_reference_deleted(referencing, attribute, referenced, action);
    if (attribute == m_ownerAttId)
        *action = OM_deleted_ref_delete_referencer;
}

bool HelperObject::IsSavedWithPart() const
{
    Internal::Registry& registry = Internal::Registry::Get();
    for (Internal::BackRef const& ref : Internal::Access::BackRefs(this))
        if (ref.attribute != m_ownerAttId && registry.Attribute(ref.attribute).persistent &&
            !Internal::ClassOf(ref.from).transient())
            return true;
    return false;
}

// ---- the string map ---------------------------------------------------------------------------------------

/// Writes a whole array attribute, logging the object first.
template <class T>
void Store(Object* self, AttributeId attribute, std::vector<T> values)
{
    Internal::Registry& registry = Internal::Registry::Get();
    registry.Resolve();
    Pattern::LogUnlessFlagged(self);
    Internal::Write(self, registry.Attribute(attribute), Internal::Value{std::move(values)});
}

StringMap* StringMapFactory::create(Object* owner)
{
    auto* map = Pattern::CreateObjectOf<StringMap>();
    map->InitHelper(owner);
    return map;
}

void StringMap::SetValue(UString const& key, UString const& value)
{
    std::vector<std::string> const& keys = m_keys.values();
    auto at = std::lower_bound(keys.begin(), keys.end(), key.utf8());
    auto const index = static_cast<std::size_t>(at - keys.begin());
    if (at != keys.end() && *at == key.utf8()) {
        if (m_values[index] == value.utf8())
            return;
        std::vector<std::string> values = m_values.values();
        values[index] = value.utf8();
        Store(this, m_valuesAttId, std::move(values));
        return;
    }
    std::vector<std::string> newKeys = keys;
    std::vector<std::string> values = m_values.values();
    newKeys.insert(newKeys.begin() + static_cast<std::ptrdiff_t>(index), key.utf8());
    values.insert(values.begin() + static_cast<std::ptrdiff_t>(index), value.utf8());
    Store(this, m_keysAttId, std::move(newKeys));
    Store(this, m_valuesAttId, std::move(values));
}

std::optional<UString> StringMap::FindValue(UString const& key) const
{
    std::vector<std::string> const& keys = m_keys.values();
    auto at = std::lower_bound(keys.begin(), keys.end(), key.utf8());
    if (at == keys.end() || *at != key.utf8())
        return std::nullopt;
    return UString(m_values[static_cast<std::size_t>(at - keys.begin())]);
}

bool StringMap::RemoveKey(UString const& key)
{
    std::vector<std::string> const& keys = m_keys.values();
    auto at = std::lower_bound(keys.begin(), keys.end(), key.utf8());
    if (at == keys.end() || *at != key.utf8())
        return false;
    auto const index = at - keys.begin();
    std::vector<std::string> newKeys = keys;
    std::vector<std::string> values = m_values.values();
    newKeys.erase(newKeys.begin() + index);
    values.erase(values.begin() + index);
    Store(this, m_keysAttId, std::move(newKeys));
    Store(this, m_valuesAttId, std::move(values));
    return true;
}

void StringMap::RemoveAll()
{
    if (m_keys.size() == 0)
        return;
    Store(this, m_keysAttId, std::vector<std::string>{});
    Store(this, m_valuesAttId, std::vector<std::string>{});
}

std::vector<UString> StringMap::GetKeys() const
{
    return {m_keys.begin(), m_keys.end()};
}

std::vector<std::pair<UString, UString>> StringMap::GetEntries() const
{
    std::vector<std::pair<UString, UString>> entries;
    entries.reserve(m_keys.size());
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        entries.emplace_back(UString(m_keys[i]), UString(m_values[i]));
    return entries;
}

// ---- the tag set -------------------------------------------------------------------------------------------

TagSet* TagSetFactory::object(Object* owner)
{
    auto* set = Pattern::CreateObjectOf<TagSet>();
    set->InitHelper(owner);
    return set;
}

bool TagSet::AddTag(tag_t tag)
{
    // Only a live object's tag: the set is linked, and the tag of a deleted object leaves it.
    if (TagToPointer(tag) == nullptr || HasTag(tag))
        return false;
    std::vector<tag_t> tags = m_tags.values();
    tags.push_back(tag);
    Store(this, m_tagsAttId, std::move(tags));
    return true;
}

bool TagSet::RemoveTag(tag_t tag)
{
    if (tag == 0 || !HasTag(tag))
        return false;
    std::vector<tag_t> tags = m_tags.values();
    std::erase(tags, tag);
    Store(this, m_tagsAttId, std::move(tags));
    return true;
}

bool TagSet::HasTag(tag_t tag) const
{
    return tag != 0 && std::find(m_tags.begin(), m_tags.end(), tag) != m_tags.end();
}

void TagSet::Clear()
{
    if (m_tags.size() != 0)
        Store(this, m_tagsAttId, std::vector<tag_t>{});
}

}  // namespace Velk::OM

// ---- the object maps -----------------------------------------------------------------------------------------

namespace Velk {

using OM::AttributeId;
using OM::Object;

VELK_OM_REGISTER(OM_object_map, "Velk::OM_object_map", 100, 0x0, "Velk::OM::HelperObject", "Velk::OM_object_map", 1,
                 VELK_OM_SIZE(OM_object_map), 2157608305u,
                 VELK_OM_ATT(OM_object_map, m_keys, 101, 0x404200, 0xffff0004, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(OM_object_map, m_values, 102, 0x404200, 0xffff0004, 0x0, nullptr, nullptr));

VELK_OM_REGISTER(OM_int_object_map, "Velk::OM_int_object_map", 100, 0x0, "Velk::OM::HelperObject",
                 "Velk::OM_int_object_map", 1, VELK_OM_SIZE(OM_int_object_map), 1688190734u,
                 VELK_OM_ATT(OM_int_object_map, m_keys, 101, 0x200, 0xffff0003, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(OM_int_object_map, m_values, 102, 0x404200, 0xffff0004, 0x0, nullptr, nullptr));

namespace {

/// Entry changes of both maps: keys and values are written whole, each logged once per undo step.
template <class Key>
struct Entries {
    std::vector<Key> keys;
    std::vector<Object*> values;
};

template <class Map, class Key>
void StoreEntries(Map* map, Entries<Key> entries)
{
    OM::Store(map, Map::m_keysAttId, std::move(entries.keys));
    OM::Store(map, Map::m_valuesAttId, std::move(entries.values));
}

/// Removes the entries whose key or value is target: true when there were any.
template <class Map, class Key>
bool DropEntriesOf(Map* map, std::vector<Key> const& keys, std::vector<Object*> const& values, Object const* target)
{
    Entries<Key> kept;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        bool hit = values[i] == target;
        if constexpr (std::is_same_v<Key, Object*>)
            hit = hit || keys[i] == target;
        if (!hit) {
            kept.keys.push_back(keys[i]);
            kept.values.push_back(values[i]);
        }
    }
    if (kept.keys.size() == keys.size())
        return false;
    StoreEntries(map, std::move(kept));
    return true;
}

}  // namespace

OM_object_map* OM_object_mapFactory::create(Object* owner)
{
    auto* map = OM::Pattern::CreateObjectOf<OM_object_map>();
    map->InitHelper(owner);
    return map;
}

int OM_object_map::IndexOf(Object const* key) const
{
    if (key == nullptr)
        return -1;
    if (auto cached = m_keyIndex.find(key); cached != m_keyIndex.end()) {
        int const index = cached->second;
        if (index < m_keys.GetLength() && m_keys[static_cast<std::size_t>(index)] == key)
            return index;
    }
    auto at = std::find(m_keys.begin(), m_keys.end(), key);
    if (at == m_keys.end())
        return -1;
    m_keyIndex.clear();
    for (int i = 0; i < m_keys.GetLength(); ++i)
        m_keyIndex.emplace(m_keys[static_cast<std::size_t>(i)], i);
    return static_cast<int>(at - m_keys.begin());
}

Object* OM_object_map::find_value(Object const* key) const
{
    int const index = IndexOf(key);
    return index < 0 ? nullptr : m_values[static_cast<std::size_t>(index)];
}

void OM_object_map::set_value(Object* key, Object* value)
{
    if (key == nullptr)
        return;
    if (value == nullptr) {
        remove_key(key);
        return;
    }
    int const index = IndexOf(key);
    if (index >= 0 && m_values[static_cast<std::size_t>(index)] == value)
        return;
    if (index >= 0) {
        std::vector<Object*> values = m_values.values();
        values[static_cast<std::size_t>(index)] = value;
        OM::Store(this, m_valuesAttId, std::move(values));
        return;
    }
    Entries<Object*> entries{m_keys.values(), m_values.values()};
    entries.keys.push_back(key);
    entries.values.push_back(value);
    StoreEntries(this, std::move(entries));
}

bool OM_object_map::insert(Object* key, Object* value)
{
    if (key == nullptr || value == nullptr || IndexOf(key) >= 0)
        return false;
    set_value(key, value);
    return true;
}

int OM_object_map::insert_all(std::vector<std::pair<Object*, Object*>> const& entries)
{
    Entries<Object*> all{m_keys.values(), m_values.values()};
    std::unordered_set<Object const*> present(all.keys.begin(), all.keys.end());
    int entered = 0;
    for (auto const& [key, value] : entries) {
        if (key == nullptr || value == nullptr || !present.insert(key).second)
            continue;
        all.keys.push_back(key);
        all.values.push_back(value);
        ++entered;
    }
    if (entered == 0)
        return 0;
    m_keyIndex.clear();
    for (std::size_t i = 0; i < all.keys.size(); ++i)
        m_keyIndex.emplace(all.keys[i], static_cast<int>(i));
    StoreEntries(this, std::move(all));
    return entered;
}

bool OM_object_map::remove_key(Object const* key)
{
    int const index = IndexOf(key);
    if (index < 0)
        return false;
    Entries<Object*> entries{m_keys.values(), m_values.values()};
    entries.keys.erase(entries.keys.begin() + index);
    entries.values.erase(entries.values.begin() + index);
    StoreEntries(this, std::move(entries));
    return true;
}

void OM_object_map::remove_all()
{
    if (m_keys.size() != 0)
        StoreEntries(this, Entries<Object*>{});
}

std::vector<std::pair<Object*, Object*>> OM_object_map::ask_entries() const
{
    std::vector<std::pair<Object*, Object*>> entries;
    entries.reserve(m_keys.size());
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        entries.emplace_back(m_keys[i], m_values[i]);
    return entries;
}

void OM_object_map::on_reference_deleted(OM::MethodicObject* referencing, AttributeId const& attribute,
                                         OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    HelperObject::on_reference_deleted(referencing, attribute, referenced, action);
    // The object manager would remove the element from one of the two arrays only: drop the whole entry
    // here, so that nothing of it is left to clear.
    if (attribute == m_keysAttId || attribute == m_valuesAttId)
        DropEntriesOf(this, m_keys.values(), m_values.values(), referenced);
}

OM_int_object_map* OM_int_object_mapFactory::create(Object* owner)
{
    auto* map = OM::Pattern::CreateObjectOf<OM_int_object_map>();
    map->InitHelper(owner);
    return map;
}

int OM_int_object_map::IndexOf(int key) const
{
    auto at = std::find(m_keys.begin(), m_keys.end(), key);
    return at == m_keys.end() ? -1 : static_cast<int>(at - m_keys.begin());
}

Object* OM_int_object_map::find_value(int key) const
{
    int const index = IndexOf(key);
    return index < 0 ? nullptr : m_values[static_cast<std::size_t>(index)];
}

void OM_int_object_map::set_value(int key, Object* value)
{
    if (value == nullptr) {
        remove_key(key);
        return;
    }
    int const index = IndexOf(key);
    if (index >= 0 && m_values[static_cast<std::size_t>(index)] == value)
        return;
    if (index >= 0) {
        std::vector<Object*> values = m_values.values();
        values[static_cast<std::size_t>(index)] = value;
        OM::Store(this, m_valuesAttId, std::move(values));
        return;
    }
    Entries<int> entries{m_keys.values(), m_values.values()};
    entries.keys.push_back(key);
    entries.values.push_back(value);
    StoreEntries(this, std::move(entries));
}

bool OM_int_object_map::insert(int key, Object* value)
{
    if (value == nullptr || IndexOf(key) >= 0)
        return false;
    set_value(key, value);
    return true;
}

bool OM_int_object_map::remove_key(int key)
{
    int const index = IndexOf(key);
    if (index < 0)
        return false;
    Entries<int> entries{m_keys.values(), m_values.values()};
    entries.keys.erase(entries.keys.begin() + index);
    entries.values.erase(entries.values.begin() + index);
    StoreEntries(this, std::move(entries));
    return true;
}

void OM_int_object_map::remove_all()
{
    if (m_keys.size() != 0)
        StoreEntries(this, Entries<int>{});
}

std::vector<std::pair<int, Object*>> OM_int_object_map::ask_entries() const
{
    std::vector<std::pair<int, Object*>> entries;
    entries.reserve(m_keys.size());
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        entries.emplace_back(m_keys[i], m_values[i]);
    return entries;
}

void OM_int_object_map::on_reference_deleted(OM::MethodicObject* referencing, AttributeId const& attribute,
                                             OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    HelperObject::on_reference_deleted(referencing, attribute, referenced, action);
    if (attribute == m_valuesAttId)
        DropEntriesOf(this, m_keys.values(), m_values.values(), referenced);
}

}  // namespace Velk

#include "om/Velk_HelperObject.hpp"

#include "om/Velk_OMInternal.hpp"
#include "om/Velk_ObjectMap.hpp"
#include "om/Velk_StringMap.hpp"
#include "om/Velk_TagSet.hpp"
#include "undo/Velk_UndoJournal.hpp"

#include <algorithm>
#include <type_traits>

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

/// The changes of a string map's entries, made where they lie (the later entries move up or down, no
/// array is copied). Each journals what undoes it while an undo mark is open, before it is made.
struct StringMapEdit {
    static std::vector<std::string>& Keys(StringMap* map) { return Internal::Access::Values(map->m_keys); }
    static std::vector<std::string>& Values(StringMap* map) { return Internal::Access::Values(map->m_values); }

    static void Put(StringMap* map, std::size_t at, std::string value)
    {
        Internal::NoteChangeOf(map);
        std::string& slot = Values(map)[at];
        if (Undo::Internal::Active())
            Undo::Internal::LogAction([map, at, old = slot] { Values(map)[at] = old; });
        slot = std::move(value);
    }

    static void Insert(StringMap* map, std::size_t at, std::string key, std::string value)
    {
        Internal::NoteChangeOf(map);
        if (Undo::Internal::Active())
            Undo::Internal::LogAction([map, at] { Remove(map, at); });
        Place(map, at, std::move(key), std::move(value));
    }

    static void Erase(StringMap* map, std::size_t at)
    {
        Internal::NoteChangeOf(map);
        if (Undo::Internal::Active())
            Undo::Internal::LogAction(
                [map, at, key = Keys(map)[at], value = Values(map)[at]] { Place(map, at, key, value); });
        Remove(map, at);
    }

    // The entry itself, neither noted nor journalled (an undo's own step).
    static void Place(StringMap* map, std::size_t at, std::string key, std::string value)
    {
        Keys(map).insert(Keys(map).begin() + static_cast<std::ptrdiff_t>(at), std::move(key));
        Values(map).insert(Values(map).begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
    }

    static void Remove(StringMap* map, std::size_t at)
    {
        Keys(map).erase(Keys(map).begin() + static_cast<std::ptrdiff_t>(at));
        Values(map).erase(Values(map).begin() + static_cast<std::ptrdiff_t>(at));
    }

    static void Clear(StringMap* map)
    {
        Internal::NoteChangeOf(map);
        if (Undo::Internal::Active())
            Undo::Internal::LogAction([map, keys = Keys(map), values = Values(map)] {
                Keys(map) = keys;
                Values(map) = values;
            });
        Keys(map).clear();
        Values(map).clear();
    }
};

void StringMap::SetValue(UString const& key, UString const& value)
{
    std::vector<std::string> const& keys = m_keys.values();
    auto at = std::lower_bound(keys.begin(), keys.end(), key.utf8());
    auto const index = static_cast<std::size_t>(at - keys.begin());
    if (at != keys.end() && *at == key.utf8()) {
        if (m_values[index] != value.utf8())
            StringMapEdit::Put(this, index, value.utf8());
        return;
    }
    StringMapEdit::Insert(this, index, key.utf8(), value.utf8());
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
    StringMapEdit::Erase(this, static_cast<std::size_t>(at - keys.begin()));
    return true;
}

void StringMap::RemoveAll()
{
    if (m_keys.size() == 0)
        return;
    StringMapEdit::Clear(this);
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
    SetArrayElement(this, m_tagsAttId, m_tags.GetLength(), tag);
    return true;
}

bool TagSet::RemoveTag(tag_t tag)
{
    if (tag == 0 || !HasTag(tag))
        return false;
    for (auto at = std::find(m_tags.begin(), m_tags.end(), tag); at != m_tags.end();
         at = std::find(m_tags.begin(), m_tags.end(), tag))
        RemoveArrayElement(this, m_tagsAttId, static_cast<int>(at - m_tags.begin()));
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

// ---- the maps' key index and entry changes ------------------------------------------------------------------

namespace Velk::OM::Internal {

namespace {
/// How far a lookup may search down from a key's kept position before the index is built again.
constexpr int kLongSearch = 8;
}  // namespace

template <class Key>
void MapKeyIndex<Key>::Rebuild(std::vector<Key> const& keys)
{
    m_at.clear();
    m_at.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        m_at.emplace(keys[i], static_cast<int>(i));  // a repeated key: its first position, as a scan finds
    m_length = keys.size();
    // Repeated keys (only a damaged file can hold them) leave nothing to keep up to date: every lookup
    // rebuilds.
    m_built = m_at.size() == keys.size();
}

template <class Key>
int MapKeyIndex<Key>::Find(std::vector<Key> const& keys, Key key)
{
    if (!m_built || m_length != keys.size())
        Rebuild(keys);
    auto const found = m_at.find(key);
    if (found == m_at.end())
        return -1;
    int const kept = found->second;
    int at = std::min(kept, static_cast<int>(keys.size()) - 1);
    while (at >= 0 && keys[static_cast<std::size_t>(at)] != key)
        --at;
    if (at < 0 || kept - at > kLongSearch) {
        Rebuild(keys);
        auto const again = m_at.find(key);
        return again == m_at.end() ? -1 : again->second;
    }
    found->second = at;
    return at;
}

template <class Key>
void MapKeyIndex<Key>::Added(Key key, int position)
{
    if (!m_built)
        return;
    m_built = m_at.emplace(key, position).second;
    ++m_length;
}

template <class Key>
void MapKeyIndex<Key>::Removed(Key key)
{
    if (!m_built)
        return;
    m_at.erase(key);
    --m_length;
}

template <class Key>
void MapKeyIndex<Key>::Invalidate()
{
    m_built = false;
    m_at.clear();
}

std::uint64_t g_lastMapStamp = 0;

template class MapKeyIndex<Object*>;
template class MapKeyIndex<int>;

/// The changes of a map's entries, made where they lie. Each public change journals what undoes it (while
/// an undo mark is open) before it is made; the undo keeps the back references and the key index.
template <class Map, class Key>
struct MapEdit {
    static constexpr bool KeysRefer = std::is_same_v<Key, Object*>;

    static std::vector<Key>& Keys(Map* map) { return Access::Values(map->m_keys); }
    static std::vector<Object*>& Values(Map* map) { return Access::Values(map->m_values); }

    /// Adds (AddBackRef) or removes (RemoveOneBackRef) the back references of one entry.
    static void Mirror(Map* map, Key key, Object* value, void (*change)(Object*, Object*, AttributeId))
    {
        if constexpr (KeysRefer) {
            if (key != nullptr)
                change(key, map, Map::m_keysAttId);
        }
        if (value != nullptr)
            change(value, map, Map::m_valuesAttId);
    }
    static void Link(Map* map, Key key, Object* value) { Mirror(map, key, value, AddBackRef); }
    static void Unlink(Map* map, Key key, Object* value) { Mirror(map, key, value, RemoveOneBackRef); }

    /// Journals that the entries appended from now on go again when undone.
    static void JournalAppends(Map* map)
    {
        if (Undo::Internal::Active())
            Undo::Internal::LogAction([map, length = Keys(map).size()] { Truncate(map, length); });
    }

    static void Append(Map* map, Key key, Object* value)
    {
        map->m_changeStamp.Renew();
        std::vector<Key>& keys = Keys(map);
        keys.push_back(key);
        Values(map).push_back(value);
        Link(map, key, value);
        map->m_keyIndex.Added(key, static_cast<int>(keys.size()) - 1);
    }

    static void Truncate(Map* map, std::size_t length)
    {
        map->m_changeStamp.Renew();
        std::vector<Key>& keys = Keys(map);
        std::vector<Object*>& values = Values(map);
        while (keys.size() > length) {
            Unlink(map, keys.back(), values.back());
            map->m_keyIndex.Removed(keys.back());
            keys.pop_back();
            values.pop_back();
        }
    }

    static void Replace(Map* map, int at, Object* value)
    {
        Object*& slot = Values(map)[static_cast<std::size_t>(at)];
        if (Undo::Internal::Active())
            Undo::Internal::LogAction([map, at, old = slot] { Put(map, at, old); });
        Put(map, at, value);
    }

    static void Put(Map* map, int at, Object* value)
    {
        map->m_changeStamp.Renew();
        Object*& slot = Values(map)[static_cast<std::size_t>(at)];
        if (slot != nullptr)
            RemoveOneBackRef(slot, map, Map::m_valuesAttId);
        slot = value;
        if (value != nullptr)
            AddBackRef(value, map, Map::m_valuesAttId);
    }

    static void Erase(Map* map, int at)
    {
        std::vector<Key>& keys = Keys(map);
        std::vector<Object*>& values = Values(map);
        auto const i = static_cast<std::size_t>(at);
        Key const key = keys[i];
        Object* const value = values[i];
        if (Undo::Internal::Active())
            Undo::Internal::LogAction([map, at, key, value] { Reinsert(map, at, key, value); });
        map->m_changeStamp.Renew();
        Unlink(map, key, value);
        keys.erase(keys.begin() + at);
        values.erase(values.begin() + at);
        map->m_keyIndex.Removed(key);
    }

    static void Reinsert(Map* map, int at, Key key, Object* value)
    {
        map->m_changeStamp.Renew();
        Keys(map).insert(Keys(map).begin() + at, key);
        Values(map).insert(Values(map).begin() + at, value);
        Link(map, key, value);
        map->m_keyIndex.Invalidate();  // every later key moved up
    }

    static void Clear(Map* map)
    {
        std::vector<Key>& keys = Keys(map);
        std::vector<Object*>& values = Values(map);
        if (keys.empty() && values.empty())
            return;
        if (Undo::Internal::Active())
            Undo::Internal::LogAction([map, keys, values] { Restore(map, keys, values); });
        map->m_changeStamp.Renew();
        for (std::size_t i = 0; i < keys.size(); ++i)
            Unlink(map, keys[i], i < values.size() ? values[i] : nullptr);
        keys.clear();
        values.clear();
        map->m_keyIndex.Invalidate();
    }

    static void Restore(Map* map, std::vector<Key> const& keys, std::vector<Object*> const& values)
    {
        map->m_changeStamp.Renew();
        Keys(map) = keys;
        Values(map) = values;
        for (std::size_t i = 0; i < keys.size(); ++i)
            Link(map, keys[i], i < values.size() ? values[i] : nullptr);
        map->m_keyIndex.Invalidate();
    }

    /// Removes every entry whose value is target, the last first.
    static void EraseValue(Map* map, Object const* target)
    {
        std::vector<Object*> const& values = Values(map);
        for (std::size_t i = values.size(); i-- > 0;)
            if (values[i] == target)
                Erase(map, static_cast<int>(i));
    }
};

}  // namespace Velk::OM::Internal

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

using OM::Internal::MapEdit;

namespace {
bool const g_mapsKeepOwnStamps = [] {
    for (const char* name : {"Velk::OM_object_map", "Velk::OM_int_object_map"})
        OM::Internal::Registry::Get().KeepOwnStamps(name);
    return true;
}();
}  // namespace

void OM::Internal::RenewOwnStamp(Object const* object) noexcept
{
    if (auto const* map = dynamic_cast<OM_object_map const*>(object))
        map->m_changeStamp.Renew();
    else if (auto const* numbers = dynamic_cast<OM_int_object_map const*>(object))
        numbers->m_changeStamp.Renew();
}

OM_object_map* OM_object_mapFactory::create(Object* owner)
{
    auto* map = OM::Pattern::CreateObjectOf<OM_object_map>();
    map->InitHelper(owner);
    return map;
}

namespace {
using ObjectMapEdit = MapEdit<OM_object_map, Object*>;
using IntMapEdit = MapEdit<OM_int_object_map, int>;

template <class Keys, class Values, class Entries>
bool AreEntries(Keys const& keys, Values const& values, Entries const& entries)
{
    if (keys.size() != entries.size())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (keys[i] != entries[i].first || values[i] != entries[i].second)
            return false;
    return true;
}
}  // namespace

int OM_object_map::IndexOf(Object const* key) const
{
    if (key == nullptr)
        return -1;
    return m_keyIndex.Find(m_keys.values(), const_cast<Object*>(key));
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
    if (index >= 0) {
        if (m_values[static_cast<std::size_t>(index)] != value)
            ObjectMapEdit::Replace(this, index, value);
        return;
    }
    ObjectMapEdit::JournalAppends(this);
    ObjectMapEdit::Append(this, key, value);
}

bool OM_object_map::insert(Object* key, Object* value)
{
    if (key == nullptr || value == nullptr || IndexOf(key) >= 0)
        return false;
    ObjectMapEdit::JournalAppends(this);
    ObjectMapEdit::Append(this, key, value);
    return true;
}

int OM_object_map::insert_all(std::vector<std::pair<Object*, Object*>> const& entries)
{
    int entered = 0;
    for (auto const& [key, value] : entries) {
        if (key == nullptr || value == nullptr || IndexOf(key) >= 0)
            continue;
        if (entered++ == 0)
            ObjectMapEdit::JournalAppends(this);
        ObjectMapEdit::Append(this, key, value);
    }
    return entered;
}

bool OM_object_map::remove_key(Object const* key)
{
    int const index = IndexOf(key);
    if (index < 0)
        return false;
    ObjectMapEdit::Erase(this, index);
    return true;
}

void OM_object_map::remove_all()
{
    ObjectMapEdit::Clear(this);
}

std::vector<std::pair<Object*, Object*>> OM_object_map::ask_entries() const
{
    std::vector<std::pair<Object*, Object*>> entries;
    entries.reserve(m_keys.size());
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        entries.emplace_back(m_keys[i], m_values[i]);
    return entries;
}

bool OM_object_map::has_entries(std::vector<std::pair<Object*, Object*>> const& entries) const
{
    return AreEntries(m_keys, m_values, entries);
}

void OM_object_map::on_reference_deleted(OM::MethodicObject* referencing, AttributeId const& attribute,
                                         OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    HelperObject::on_reference_deleted(referencing, attribute, referenced, action);
    // The object manager would remove the element from one of the two arrays only: drop the whole entry
    // here, so that nothing of it is left to clear.
    if (attribute == m_keysAttId)
        remove_key(referenced);
    else if (attribute == m_valuesAttId)
        ObjectMapEdit::EraseValue(this, referenced);
}

OM_int_object_map* OM_int_object_mapFactory::create(Object* owner)
{
    auto* map = OM::Pattern::CreateObjectOf<OM_int_object_map>();
    map->InitHelper(owner);
    return map;
}

int OM_int_object_map::IndexOf(int key) const
{
    return m_keyIndex.Find(m_keys.values(), key);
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
    if (index >= 0) {
        if (m_values[static_cast<std::size_t>(index)] != value)
            IntMapEdit::Replace(this, index, value);
        return;
    }
    IntMapEdit::JournalAppends(this);
    IntMapEdit::Append(this, key, value);
}

bool OM_int_object_map::insert(int key, Object* value)
{
    if (value == nullptr || IndexOf(key) >= 0)
        return false;
    IntMapEdit::JournalAppends(this);
    IntMapEdit::Append(this, key, value);
    return true;
}

bool OM_int_object_map::remove_key(int key)
{
    int const index = IndexOf(key);
    if (index < 0)
        return false;
    IntMapEdit::Erase(this, index);
    return true;
}

void OM_int_object_map::remove_all()
{
    IntMapEdit::Clear(this);
}

std::vector<std::pair<int, Object*>> OM_int_object_map::ask_entries() const
{
    std::vector<std::pair<int, Object*>> entries;
    entries.reserve(m_keys.size());
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        entries.emplace_back(m_keys[i], m_values[i]);
    return entries;
}

bool OM_int_object_map::has_entries(std::vector<std::pair<int, Object*>> const& entries) const
{
    return AreEntries(m_keys, m_values, entries);
}

void OM_int_object_map::on_reference_deleted(OM::MethodicObject* referencing, AttributeId const& attribute,
                                             OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    HelperObject::on_reference_deleted(referencing, attribute, referenced, action);
    if (attribute == m_valuesAttId)
        IntMapEdit::EraseValue(this, referenced);
}

}  // namespace Velk

// Caches kept beside the object manager from the objects of one class, for questions that would
// otherwise look at every object of the class: the live objects grouped by a key read from them (a name,
// an index), and tables made for the few keys asked last (taken numbers, highest labels). Both follow
// creation, loading, deletion, undo and new sessions through a ChangeWatch on the attributes they read;
// each question first brings the changed objects up to date.
#pragma once

#include "om/Velk_ObjectManager.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velk::OM {

template <class Key, class Hash = std::hash<Key>>
class KeyedObjects {
public:
    /// The key of a live object of the class; nullopt leaves it out of every group.
    using KeyOf = std::function<std::optional<Key>(Object const*)>;

    /// keyOf may read only the watched attributes of the object (and what never changes once made).
    KeyedObjects(int classId, std::vector<AttributeId> attributes, KeyOf keyOf)
        : m_classId(classId), m_watch(classId, std::move(attributes)), m_keyOf(std::move(keyOf))
    {
    }

    /// The tags of the live objects of the class (and of its subclasses) whose key is key, in no
    /// particular order. Valid until the next call or the next change of the session.
    std::vector<tag_t> const& Find(Key const& key)
    {
        Refresh();
        auto const found = m_groups.find(key);
        return found == m_groups.end() ? m_none : found->second;
    }

private:
    void Refresh()
    {
        if (!m_watch.Take(m_changed)) {
            m_groups.clear();
            m_keys.clear();
            for (Object* object : ObjectsOfClass(0, m_classId))
                Enter(object->GetOMTag(), object);
            return;
        }
        for (tag_t tag : m_changed) {
            Leave(tag);
            if (Object* object = TagToTypedPointer(tag, m_classId))
                Enter(tag, object);
        }
        m_changed.clear();
    }

    void Enter(tag_t tag, Object const* object)
    {
        std::optional<Key> key = m_keyOf(object);
        if (!key)
            return;
        m_groups[*key].push_back(tag);
        m_keys.emplace(tag, std::move(*key));
    }

    void Leave(tag_t tag)
    {
        auto const known = m_keys.find(tag);
        if (known == m_keys.end())
            return;
        auto const group = m_groups.find(known->second);
        std::vector<tag_t>& tags = group->second;
        auto const at = std::find(tags.begin(), tags.end(), tag);
        *at = tags.back();
        tags.pop_back();
        if (tags.empty())
            m_groups.erase(group);
        m_keys.erase(known);
    }

    int m_classId;
    ChangeWatch m_watch;
    KeyOf m_keyOf;
    std::unordered_map<Key, std::vector<tag_t>, Hash> m_groups;
    std::unordered_map<tag_t, Key> m_keys;  // the key each grouped object was entered under
    std::vector<tag_t> m_changed;
    std::vector<tag_t> const m_none;
};

/// Tables made from the objects of one or more classes for the Kept keys asked last. A Table is made from
/// the key's arguments (Table(args...)), says whether it is for them (IsFor(args...)), and counts one
/// object again as it is now (Refresh(tag), for an object of a watched class changed, gone or of another
/// part). When a watch lost track every table is made again.
template <class Table, std::size_t Kept = 8>
class KeptTables {
public:
    KeptTables(int classId, std::vector<AttributeId> attributes) { Watch(classId, std::move(attributes)); }
    /// Each pair: a class and the attributes of it the tables read.
    explicit KeptTables(std::vector<std::pair<int, std::vector<AttributeId>>> classes)
    {
        for (auto& [classId, attributes] : classes)
            Watch(classId, std::move(attributes));
    }

    /// The table for args, up to date.
    template <class... Args>
    Table& Get(Args const&... args)
    {
        bool kept = true;
        for (std::unique_ptr<ChangeWatch>& watch : m_watches) {
            kept = watch->Take(m_taken) && kept;
            m_changed.insert(m_changed.end(), m_taken.begin(), m_taken.end());
        }
        if (!kept)
            m_tables.clear();
        for (Table& table : m_tables)
            for (tag_t tag : m_changed)
                table.Refresh(tag);
        m_changed.clear();
        auto found = std::find_if(m_tables.begin(), m_tables.end(), [&](Table const& table) { return table.IsFor(args...); });
        if (found == m_tables.end()) {
            if (m_tables.size() == Kept)
                m_tables.pop_back();
            m_tables.emplace_front(args...);
        } else if (found != m_tables.begin()) {
            m_tables.splice(m_tables.begin(), m_tables, found);
        }
        return m_tables.front();
    }

private:
    void Watch(int classId, std::vector<AttributeId> attributes)
    {
        m_watches.push_back(std::make_unique<ChangeWatch>(classId, std::move(attributes)));
    }

    std::vector<std::unique_ptr<ChangeWatch>> m_watches;
    std::list<Table> m_tables;  // most recently asked first
    std::vector<tag_t> m_changed, m_taken;
};

}  // namespace Velk::OM

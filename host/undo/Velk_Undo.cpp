#include "undo/Velk_Undo.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_OMInternal.hpp"
#include "system/Velk_Error.hpp"
#include "undo/Velk_UndoJournal.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::OM;
using namespace Velk::OM::Internal;

namespace {

struct Entry {
    enum Kind { PreImage, Created, Deleted, Action } kind;
    Object* object;
    tag_t part = 0;
    std::vector<Value> values;  // ClassDef::undoable order
    std::function<void()> undo;  // Action
};

struct Mark {
    UNDO_HM_mark_t id;
    std::string name;
    std::size_t position;
};

void FreeKept(std::deque<struct Entry>& entries);

struct Journal {
    ~Journal() { FreeKept(entries); }
    std::deque<Entry> entries;  // the oldest are dropped as the history moves on (invariant 5)
    std::vector<Mark> marks;
    UNDO_HM_mark_t nextId = 1;
    std::size_t markLimit = Velk::Undo::DefaultMarkLimit;
};

Journal& TheJournal()
{
    static Journal journal;
    return journal;
}

/// Starts a new undo step: clears header flag 4 wherever this step set it (invariant 2).
void NewStep()
{
    Session& session = Session::Get();
    for (tag_t tag : session.flagged)
        if (Object* object = session.Find(tag))
            Access::Flags(object) &= ~Object::HeaderLogged;
    session.flagged.clear();
}

void FreeKept(std::deque<Entry>& entries)
{
    for (Entry& entry : entries)
        if (entry.kind == Entry::Deleted)
            Destruct(entry.object);
    entries.clear();
}

/// Drops the entries before the oldest open mark: no undo can reach them any more. Deletions among them
/// become final, so the memory they kept is freed. An object deleted before the oldest mark cannot be named
/// by what is kept after it, because its deletion cleared every reference to it.
void DropUnreachableEntries(Journal& journal)
{
    if (journal.marks.empty())
        return;
    std::size_t const cut = journal.marks.front().position;
    if (cut == 0)
        return;
    for (std::size_t i = 0; i < cut; ++i)
        if (journal.entries[i].kind == Entry::Deleted)
            Destruct(journal.entries[i].object);
    journal.entries.erase(journal.entries.begin(), journal.entries.begin() + static_cast<std::ptrdiff_t>(cut));
    for (Mark& mark : journal.marks)
        mark.position -= cut;
}

/// Keeps the newest marks up to the limit (invariant 5).
void DropOldestMarks(Journal& journal)
{
    if (journal.marks.size() <= journal.markLimit)
        return;
    std::size_t const excess = journal.marks.size() - journal.markLimit;
    journal.marks.erase(journal.marks.begin(), journal.marks.begin() + static_cast<std::ptrdiff_t>(excess));
    DropUnreachableEntries(journal);
}

/// Replays one entry. An undone creation leaves the session at once but is freed only after the whole
/// replay (in undone), because older pre-images of its referencers still name it until they are replayed.
void Replay(Entry& entry, std::vector<Object*>& undone)
{
    Session& session = Session::Get();
    Registry& registry = Registry::Get();
    Object* object = entry.object;
    switch (entry.kind) {
    case Entry::PreImage: {
        ClassDef const& cls = ClassOf(object);
        for (std::size_t i = 0; i < cls.undoable.size(); ++i)
            Write(object, registry.Attribute(cls.undoable[i]), entry.values[i]);
        session.MovePart(object, entry.part);
        break;
    }
    case Entry::Created:
        UnlinkBackRefs(object);
        session.Remove(object);
        if (Access::Flags(object) & HeldOutsideFlag)
            DropReferences(object);  // its outside owner frees it (ReleaseHeldOutside)
        else
            undone.push_back(object);
        break;
    case Entry::Deleted:
        Access::Flags(object) &= ~Object::HeaderLogged;
        session.Insert(object);
        LinkBackRefs(object);
        break;
    case Entry::Action:
        entry.undo();
        break;
    }
}

}  // namespace

namespace Velk::Undo::Internal {

bool Active()
{
    return !TheJournal().marks.empty();
}

void LogCreated(Object* object)
{
    if (Active())
        TheJournal().entries.push_back({Entry::Created, object, 0, {}, {}});
}

bool KeepDeleted(Object* object)
{
    if (!Active())
        return false;
    TheJournal().entries.push_back({Entry::Deleted, object, 0, {}, {}});
    return true;
}

void LogAction(std::function<void()> undo)
{
    if (Active())
        TheJournal().entries.push_back({Entry::Action, nullptr, 0, {}, std::move(undo)});
}

void Clear()
{
    Journal& journal = TheJournal();
    FreeKept(journal.entries);
    journal.marks.clear();
}

}  // namespace Velk::Undo::Internal

void Velk::OM::OM__log(Object* object)
{
    if (object == nullptr || !Undo::Internal::Active() || (object->GetHeaderFlags() & Object::HeaderLogged))
        return;
    ClassDef const& cls = ClassOf(object);
    Registry& registry = Registry::Get();
    Entry entry{Entry::PreImage, object, object->GetOMPartTag(), {}, {}};
    entry.values.reserve(cls.undoable.size());
    for (AttributeId a : cls.undoable)
        entry.values.push_back(Read(object, registry.Attribute(a)));
    TheJournal().entries.push_back(std::move(entry));
    Access::Flags(object) |= Object::HeaderLogged;
    Session::Get().flagged.push_back(object->GetOMTag());
}

UNDO_HM_mark_t UNDO_HM_set_mark(int, const char* name, int* error)
{
    Journal& journal = TheJournal();
    NewStep();
    UNDO_HM_mark_t const id = journal.nextId++;
    journal.marks.push_back({id, name ? name : "", journal.entries.size()});
    DropOldestMarks(journal);
    if (error)
        *error = 0;
    return id;
}

UNDO_HM_mark_t UNDO_HM_set_mark(const char* name)
{
    int error = 0;
    return UNDO_HM_set_mark(1, name, &error);
}

int UNDO_HM_undo_to_mark(UNDO_HM_mark_t mark, const char*)
{
    Journal& journal = TheJournal();
    std::size_t k = 0;
    while (k < journal.marks.size() && journal.marks[k].id != mark)
        ++k;
    if (k == journal.marks.size())
        return 1;
    std::size_t const position = journal.marks[k].position;
    std::vector<Object*> undone;
    while (journal.entries.size() > position) {
        Entry entry = std::move(journal.entries.back());
        journal.entries.pop_back();
        Replay(entry, undone);
    }
    for (Object* object : undone)
        Destruct(object);
    journal.marks.resize(k + 1);
    NewStep();
    return 0;
}

int UNDO_HM_delete_mark(UNDO_HM_mark_t mark, const char*)
{
    Journal& journal = TheJournal();
    for (auto it = journal.marks.begin(); it != journal.marks.end(); ++it) {
        if (it->id != mark)
            continue;
        journal.marks.erase(it);
        if (journal.marks.empty()) {
            FreeKept(journal.entries);
            NewStep();
        } else {
            DropUnreachableEntries(journal);
        }
        return 0;
    }
    return 1;
}

int Velk::Undo::OpenMarkCount()
{
    return static_cast<int>(TheJournal().marks.size());
}

void Velk::Undo::SetMarkLimit(std::size_t limit)
{
    if (limit < 1)
        ERROR_raise(__FILE__, __LINE__, UNDO_INVALID_MARK_LIMIT, "The undo history must keep at least one mark (limit %zu).",
                    limit);
    Journal& journal = TheJournal();
    journal.markLimit = limit;
    DropOldestMarks(journal);
}

std::size_t Velk::Undo::MarkLimit()
{
    return TheJournal().markLimit;
}

std::size_t Velk::Undo::JournalSize()
{
    return TheJournal().entries.size();
}

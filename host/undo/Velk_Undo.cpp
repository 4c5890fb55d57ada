#include "undo/Velk_Undo.hpp"

#include "system/Velk_Error.hpp"
#include "undo/Velk_UndoJournal.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using Velk::Undo::Internal::Entry;

namespace {

struct Mark {
    UNDO_HM_mark_t id;
    std::string name;
    std::size_t position;
};

void ReleaseAll(std::deque<Entry>& entries);

struct Journal {
    ~Journal()
    {
        ReleaseAll(entries);
        Velk::Undo::Internal::g_markOpen = false;
    }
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

/// Keeps the flag Active reads in step with the marks: called after every change of the marks.
void MarksChanged(Journal const& journal)
{
    Velk::Undo::Internal::g_markOpen = !journal.marks.empty();
}

std::vector<std::function<void()>>& StepStartHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

/// Starts a new undo step (invariant 2: what was logged once in the last step may be logged again).
void NewStep()
{
    for (auto const& hook : StepStartHooks())
        hook();
}

void Release(Entry& entry)
{
    if (entry.release)
        entry.release();
}

void ReleaseAll(std::deque<Entry>& entries)
{
    for (Entry& entry : entries)
        Release(entry);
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
        Release(journal.entries[i]);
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
    MarksChanged(journal);
    DropUnreachableEntries(journal);
}

}  // namespace

namespace Velk::Undo::Internal {

bool g_markOpen = false;

bool Log(Entry entry)
{
    if (!Active())
        return false;
    TheJournal().entries.push_back(std::move(entry));
    return true;
}

void LogAction(std::function<void()> undo)
{
    Log({std::move(undo), {}, {}});
}

void Clear()
{
    Journal& journal = TheJournal();
    ReleaseAll(journal.entries);
    journal.marks.clear();
    MarksChanged(journal);
}

StepStartHook::StepStartHook(std::function<void()> hook)
{
    StepStartHooks().push_back(std::move(hook));
}

}  // namespace Velk::Undo::Internal

UNDO_HM_mark_t UNDO_HM_set_mark(int, const char* name, int* error)
{
    Journal& journal = TheJournal();
    NewStep();
    UNDO_HM_mark_t const id = journal.nextId++;
    journal.marks.push_back({id, name ? name : "", journal.entries.size()});
    MarksChanged(journal);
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
    std::vector<std::function<void()>> afterReplay;
    while (journal.entries.size() > position) {
        Entry entry = std::move(journal.entries.back());
        journal.entries.pop_back();
        if (entry.undo)
            entry.undo();
        if (entry.afterReplay)
            afterReplay.push_back(std::move(entry.afterReplay));
    }
    for (auto const& finish : afterReplay)
        finish();
    journal.marks.resize(k + 1);
    MarksChanged(journal);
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
        MarksChanged(journal);
        if (journal.marks.empty()) {
            ReleaseAll(journal.entries);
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

// The undo journal: the entries that undo marks (Velk_Undo.hpp) replay, for the host folders that log
// their changes there (host/om, host/update). The journal knows nothing of what an entry restores: each
// entry carries its own functions.
#pragma once

#include <functional>

namespace Velk::Undo::Internal {

/// One entry of the journal.
struct Entry {
    /// Run when an undo to an earlier mark replays the entry; entries are replayed newest first.
    std::function<void()> undo;
    /// Run once the whole replay is done, for every entry it replayed, in replay order: an undone
    /// creation frees its object there, because older entries still name it until they are replayed.
    std::function<void()> afterReplay;
    /// Run when the entry becomes final without a replay (dropped with the oldest marks, the last mark
    /// deleted, the journal cleared): a deletion frees the memory it kept.
    std::function<void()> release;
};

/// True while an undo mark is open. Defined in the library, which sets it whenever its marks change;
/// read through Active.
extern bool g_markOpen;

/// Whether an undo mark is open; while none is, nothing is journaled.
inline bool Active()
{
    return g_markOpen;
}
/// Appends the entry to the current undo step and returns true. False while no mark is open: nothing is
/// kept, and what the entry would have released stays the caller's.
bool Log(Entry entry);
/// A change with nothing to free: Log with undo alone.
void LogAction(std::function<void()> undo);
/// Drops every mark and releases every entry (a fresh session).
void Clear();

/// Registers what runs whenever a new undo step begins: a mark is set, an undo to a mark ends, or the last
/// mark is deleted. The object manager clears its once-per-step log flags this way.
struct StepStartHook {
    explicit StepStartHook(std::function<void()> hook);
};

}  // namespace Velk::Undo::Internal

// Undo marks over the undo journal (Velk_UndoJournal.hpp).
//
// Definitions. The journal is a list of entries, oldest first, each carrying how to undo itself. The
// object manager logs three kinds (om/Velk_UndoLog.cpp): a pre-image (every undoable attribute of one
// object, by value: strings, link sets and arrays copied, opaque pointers as they are), a creation, or a
// deletion (which keeps the deleted object's memory). A mark is a position in the journal. An undo step
// is the time between two consecutive mark operations (set, undo-to).
//
// Invariants.
//  1. While no mark is open nothing is journaled: OM__log returns at once, creations and deletions leave
//     no entry, and a deleted object is freed at once.
//  2. Within one undo step an object is logged at most once: OM__log and creation set header flag 4,
//     and every flag set in a step is cleared when the next step begins.
//  3. Every change since a mark is preceded by an entry after that mark, so replaying the entries after
//     the mark, newest first, restores every object exactly: values, strings, references, link sets and
//     their order, arrays, creations (undone by freeing) and deletions (undone by putting the object back
//     with its tag, its creation order and every reference to it).
//  4. Marks nest: undoing to a mark drops the marks set after it; the mark itself stays until deleted.
//     Deleting the last open mark ends journaling and frees the deleted objects the journal kept.
//  5. The history is bounded: at most MarkLimit() marks are open. Setting a mark beyond the limit drops
//     the oldest marks, and with them the entries before the oldest mark kept (deletions among them become
//     final and their memory is freed). Undo to a dropped mark, or deleting it, reports an unknown mark;
//     undo to any kept mark restores exactly as before. Deleting the oldest mark drops the entries that
//     only it could reach in the same way.
//
// The update queue journals its entries too (an action entry): undoing to a mark drops what was logged
// for update or deletion since the mark and puts back what an update since the mark took, so the queue
// is as it was when the mark was set.
//
// Not journaled: what cascade_destroy released outside the object manager (undoing a deletion restores
// the object's attributes, not the outside resources).
#pragma once

#include <cstddef>

using UNDO_HM_mark_t = int;

/// Sets a mark and starts a new undo step; *error is 0 on success. The visibility argument is kept for
/// the host's interface and has no effect.
UNDO_HM_mark_t UNDO_HM_set_mark(int visibility, const char* name, int* error);
/// The same with visibility 1; raises nothing, returns the mark.
UNDO_HM_mark_t UNDO_HM_set_mark(const char* name);
/// Restores every object to the state it had when the mark was set. 0 on success, 1 for an unknown mark.
int UNDO_HM_undo_to_mark(UNDO_HM_mark_t mark, const char* name);
/// Drops the mark. 0 on success, 1 for an unknown mark.
int UNDO_HM_delete_mark(UNDO_HM_mark_t mark, const char* name);

/// Raised by Velk::Undo::SetMarkLimit for a limit below 1.
inline constexpr int UNDO_INVALID_MARK_LIMIT = 640201;

namespace Velk::Undo {

/// How many marks the history keeps unless the host sets otherwise.
inline constexpr std::size_t DefaultMarkLimit = 1000;

/// Bounds the history to the newest limit marks (invariant 5); marks already beyond it are dropped at once.
/// The limit belongs to the host, not to a session: a fresh session keeps it.
/// @throws UNDO_INVALID_MARK_LIMIT for a limit of 0.
void SetMarkLimit(std::size_t limit);
/// The number of marks the history keeps.
std::size_t MarkLimit();

/// The number of open marks.
int OpenMarkCount();
/// The number of journal entries (0 while no mark is open).
std::size_t JournalSize();

}  // namespace Velk::Undo

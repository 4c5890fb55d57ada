// Unloading one part from the session: what closing a part asks of the object manager.
//
// Invariants (UnloadPart keeps them):
//  1. Afterwards no object of the part is in the session: its tags find nothing (TagToPointer answers
//     null, TagCast raises OM_INVALID_TAG), the part's object list and class lists no longer hold them,
//     and the memory of each is freed the way a fresh session frees it (the object's destructor, no
//     cascade_destroy), so the classes' own session-reset clean-up runs for them.
//  2. No object that stays holds a pointer to an unloaded one: back references on the objects that stay
//     are dropped, and a reference into the part from an object that stays is cleared (callers that must
//     not lose such references refuse the unload first: ReferencersOfPart).
//  3. The undo history is dropped as a whole before anything is unloaded. Marks may hold pre-images,
//     creations and deletions of the part's objects mixed with those of other parts in one step, and a
//     step cannot be undone in part; so, as closing a part does in many CAD hosts, the history ends there.
//     Every mark set before answers "unknown mark" to an undo or a delete; deleted objects the history
//     kept are freed.
//  4. The part-unload hooks (PartUnloadHook, Velk_SessionHooks.hpp) run before any object goes, so that
//     host folders and module sources can still see which of their cached tags belong to the part.
//  5. An object held by an owner outside the object manager (HoldOutside) leaves the session with the
//     rest and loses its references, but its memory stays for that owner, as when undo takes it out.
#pragma once

#include "om/Velk_Object.hpp"

#include <vector>

namespace Velk::OM {

/// The live objects outside the part (of other parts, or of no part) that refer to an object of the
/// part by reference, link, reference array or linked tag, each once, in order of creation.
std::vector<Object*> ReferencersOfPart(tag_t part);

/// Unloads every object of the part, the part object itself included (invariants above). Nothing for a
/// tag that is no live object.
void UnloadPart(tag_t part);

}  // namespace Velk::OM

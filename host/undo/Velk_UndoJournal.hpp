// What the object manager and the update queue tell the undo journal (host/om, host/part, host/update
// and host/undo only).
#pragma once

#include "om/Velk_Object.hpp"

#include <functional>

namespace Velk::Undo::Internal {

/// Whether an undo mark is open; while none is, nothing is journaled.
bool Active();
/// A new object of the current step (its creation is undone by destroying it).
void LogCreated(Velk::OM::Object* object);
/// An object that left the session; the journal keeps its memory while a mark is open and returns true.
/// False: no mark is open and the caller frees the object.
bool KeepDeleted(Velk::OM::Object* object);
/// A change outside the objects (the update queue's entries): undo runs undo at its place in the
/// journal. Nothing is kept while no mark is open.
void LogAction(std::function<void()> undo);
/// Drops every mark and frees what the journal keeps (a fresh session).
void Clear();

}  // namespace Velk::Undo::Internal

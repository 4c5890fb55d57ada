// What the object manager tells the undo journal (host/om, host/part and host/undo only).
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Undo::Internal {

/// Whether an undo mark is open; while none is, nothing is journaled.
bool Active();
/// A new object of the current step (its creation is undone by destroying it).
void LogCreated(Velk::OM::Object* object);
/// An object that left the session; the journal keeps its memory while a mark is open and returns true.
/// False: no mark is open and the caller frees the object.
bool KeepDeleted(Velk::OM::Object* object);
/// Drops every mark and frees what the journal keeps (a fresh session).
void Clear();

}  // namespace Velk::Undo::Internal

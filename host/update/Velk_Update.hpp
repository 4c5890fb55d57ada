// The update queue: objects logged for update have their update() run, and objects logged for deletion
// are deleted, at the next UPDATE_do_update.
//
// Invariants.
//  1. Each queue is first in, first out and holds an object at most once while it is pending.
//  2. UPDATE_do_update runs pending updates until none is left (an update() may log more, which run in
//     the same call), then the pending deletions, and starts again while either queue is non-empty.
//     Deletions therefore always run after the updates logged before them.
//  3. An object deleted meanwhile is skipped (queues hold tags, not pointers).
//  4. Re-entrant: UPDATE_do_update called while one is running returns at once; what it would have run
//     is drained by the running call.
//  5. When an update() raises, the error passes on; the entries not yet run stay pending.
#pragma once

#include "om/Velk_Object.hpp"

#include <cstddef>

void UPDATE_log_object_to_update(Velk::OM::Object* object);
void UPDATE_log_object_to_delete(Velk::OM::Object* object);
/// Runs everything logged; returns 0.
int UPDATE_do_update();
/// A new object: logged for update, so that its update() runs at the next update.
void UPDATE_log_object_created(Velk::OM::Object* object);
/// Deletes the objects now (OM_delete_object), whatever is pending for them.
void UPDATE_delete_objects_immediately(int count, Velk::OM::Object* const* objects);
/// The tag forms; a tag that resolves to no object is ignored.
void UPDATE_log_entity_to_update(Velk::tag_t entity);
void UPDATE_log_entity_to_delete(Velk::tag_t entity);
/// A host entity whose data changed: logged for update.
void UPDATE_log_entity_changed(Velk::tag_t entity);

namespace Velk::Update {

bool IsRunning();
std::size_t PendingUpdateCount();
std::size_t PendingDeleteCount();

}  // namespace Velk::Update

#include "update/Velk_Update.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "undo/Velk_UndoJournal.hpp"

#include <algorithm>

#include <deque>
#include <unordered_set>

using Velk::tag_t;
using Velk::OM::Object;

namespace {

/// One queue. Entries made and taken inside an undo mark are journaled, so that undoing to the mark
/// leaves the queue as it was when the mark was set: an entry logged since is dropped, an entry taken
/// since (by an update) is put back in its place.
struct Queue {
    std::deque<tag_t> order;
    std::unordered_set<tag_t> pending;

    void Log(tag_t tag)
    {
        if (tag == 0 || !pending.insert(tag).second)
            return;
        order.push_back(tag);
        Velk::Undo::Internal::LogAction([this, tag] {
            if (pending.erase(tag))
                order.erase(std::find(order.begin(), order.end(), tag));
        });
    }
    tag_t Pop()
    {
        tag_t const tag = order.front();
        order.pop_front();
        pending.erase(tag);
        // Undone newest first: the entries taken come back at the front in their old order.
        Velk::Undo::Internal::LogAction([this, tag] {
            if (pending.insert(tag).second)
                order.push_front(tag);
        });
        return tag;
    }
    void Clear()
    {
        order.clear();
        pending.clear();
    }
    /// Drops the entries of the part's objects (the part is being unloaded; undo is gone by then).
    void Forget(tag_t part)
    {
        std::erase_if(order, [part](tag_t tag) {
            Object const* object = Velk::OM::TagToPointer(tag);
            return object != nullptr && object->GetOMPartTag() == part;
        });
        std::erase_if(pending, [this](tag_t tag) { return std::find(order.begin(), order.end(), tag) == order.end(); });
    }
};

struct UpdateState {
    Queue updates;
    Queue deletions;
    bool running = false;
};

// Inlined: UPDATE_do_update with nothing to do asks for the state once a step.
[[gnu::always_inline]] inline UpdateState& State()
{
    static UpdateState state;
    return state;
}

const Velk::OM::Internal::SessionResetHook s_resetHook([] {
    State().updates.Clear();
    State().deletions.Clear();
    State().running = false;
});

const Velk::OM::Internal::PartUnloadHook s_unloadHook([](tag_t part) {
    State().updates.Forget(part);
    State().deletions.Forget(part);
});

}  // namespace

void UPDATE_log_object_to_update(Object* object)
{
    if (object)
        State().updates.Log(object->GetOMTag());
}

void UPDATE_log_object_to_delete(Object* object)
{
    if (object)
        State().deletions.Log(object->GetOMTag());
}

namespace {

// Out of line: UPDATE_do_update with nothing to do is then a test and a return.
[[gnu::noinline]] void RunUpdates(UpdateState& state)
{
    state.running = true;
    struct Reset {
        ~Reset() { State().running = false; }
    } reset;
    while (!state.updates.order.empty() || !state.deletions.order.empty()) {
        while (!state.updates.order.empty())
            if (Object* object = TAG_ask_pointer_of_tag(state.updates.Pop()))
                object->update();
        while (!state.deletions.order.empty() && state.updates.order.empty())
            OM_delete_object(TAG_ask_pointer_of_tag(state.deletions.Pop()));
    }
}

}  // namespace

int UPDATE_do_update()
{
    UpdateState& state = State();
    if (!state.running && (!state.updates.order.empty() || !state.deletions.order.empty()))
        RunUpdates(state);
    return 0;
}

void UPDATE_log_object_created(Object* object)
{
    UPDATE_log_object_to_update(object);
}

void UPDATE_delete_objects_immediately(int count, Object* const* objects)
{
    std::vector<tag_t> tags;
    for (int i = 0; i < count && objects; ++i)
        if (objects[i])
            tags.push_back(objects[i]->GetOMTag());
    for (tag_t tag : tags)
        OM_delete_object(TAG_ask_pointer_of_tag(tag));
}

void UPDATE_log_entity_to_update(tag_t entity)
{
    UPDATE_log_object_to_update(TAG_ask_pointer_of_tag(entity));
}

void UPDATE_log_entity_to_delete(tag_t entity)
{
    UPDATE_log_object_to_delete(TAG_ask_pointer_of_tag(entity));
}

void UPDATE_log_entity_changed(tag_t entity)
{
    UPDATE_log_entity_to_update(entity);
}

bool Velk::Update::IsRunning()
{
    return State().running;
}

std::size_t Velk::Update::PendingUpdateCount()
{
    return State().updates.order.size();
}

std::size_t Velk::Update::PendingDeleteCount()
{
    return State().deletions.order.size();
}

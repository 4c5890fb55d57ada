// What the object manager logs in the undo journal: the pre-image of an object on its first change in an
// undo step (OM__log), its creation, and its deletion. Each entry restores the object itself when an undo
// replays it; the invariants are those of undo/Velk_Undo.hpp.
#include "om/Velk_OMInternal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "undo/Velk_UndoJournal.hpp"

#include <utility>
#include <vector>

namespace Velk::OM {

namespace {

using Internal::Access;
using Internal::Session;

/// Sets header flag 4, so that the object is logged at most once in this undo step.
void FlagLogged(Object* object)
{
    Access::Flags(object) |= Object::HeaderLogged;
    Session::Get().flagged.push_back(Access::Tag(object));
}

// A new undo step clears header flag 4 wherever the last step set it.
Undo::Internal::StepStartHook const clearLoggedFlags([] {
    Session& session = Session::Get();
    for (tag_t tag : session.flagged)
        if (Object* object = session.Find(tag))
            Access::Flags(object) &= ~Object::HeaderLogged;
    session.flagged.clear();
});

}  // namespace

void OM__log(Object* object)
{
    if (object == nullptr || !Undo::Internal::Active() || (object->GetHeaderFlags() & Object::HeaderLogged))
        return;
    Internal::ClassDef const& cls = Internal::ClassOf(object);
    Internal::Registry& registry = Internal::Registry::Get();
    std::vector<Internal::Value> values;
    values.reserve(cls.undoable.size());
    for (AttributeId a : cls.undoable)
        values.push_back(Internal::Read(object, registry.Attribute(a)));
    // Every undoable attribute by value (strings, link sets and arrays copied), and the part it was in.
    auto restore = [object, part = object->GetOMPartTag(), values = std::move(values)] {
        Internal::ClassDef const& cls = Internal::ClassOf(object);
        Internal::Registry& registry = Internal::Registry::Get();
        for (std::size_t i = 0; i < cls.undoable.size(); ++i)
            Internal::Write(object, registry.Attribute(cls.undoable[i]), values[i]);
        Session::Get().MovePart(object, part);
        Internal::NoteChangeOf(object);
    };
    Undo::Internal::Log({std::move(restore), {}, {}});
    FlagLogged(object);
}

namespace Internal {

void LogCreated(Object* object)
{
    if (!Undo::Internal::Active())
        return;
    FlagLogged(object);
    // Undone, the object leaves the session at once and is freed after the replay, unless an owner
    // outside the object manager holds it: that owner frees it (ReleaseHeldOutside).
    auto heldOutside = [object] { return (Access::Flags(object) & HeldOutsideFlag) != 0; };
    Undo::Internal::Log({[object, heldOutside] {
                             NoteChangeOf(object);
                             UnlinkBackRefs(object);
                             Session::Get().Remove(object);
                             if (heldOutside())
                                 DropReferences(object);
                         },
                         [object, heldOutside] {
                             if (!heldOutside())
                                 Destruct(object);
                         },
                         {}});
}

bool KeepDeleted(Object* object)
{
    if (!Undo::Internal::Active())
        return false;  // nothing is journaled: the caller frees the object
    // Undone, the object comes back with its tag, its creation order and every reference to it.
    return Undo::Internal::Log({[object] {
                                    Access::Flags(object) &= ~Object::HeaderLogged;
                                    NoteChangeOf(object);
                                    Session::Get().Insert(object);
                                    LinkBackRefs(object);
                                },
                                {}, [object] { Destruct(object); }});
}

}  // namespace Internal

}  // namespace Velk::OM

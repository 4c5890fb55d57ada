#include "om/Velk_PartUnload.hpp"

#include "om/Velk_OMInternal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "undo/Velk_UndoJournal.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace Velk::OM {

namespace {

using namespace Internal;

bool InPart(Object const* object, tag_t part)
{
    return object != nullptr && Access::State(object) == Live && object->GetOMPartTag() == part;
}

bool TagInPart(tag_t tag, tag_t part)
{
    return InPart(Session::Get().Find(tag), part);
}

/// A reference from outside the part to one of its objects: (referencer, attribute, target).
using OutsideReference = std::tuple<Object*, AttributeId, Object*>;

std::vector<OutsideReference> OutsideReferences(tag_t part)
{
    std::vector<OutsideReference> references;
    for (Object* object : Session::Get().ObjectsInPart(part))
        for (BackRef const& ref : Access::BackRefs(object))
            if (Access::State(ref.from) == Live && !InPart(ref.from, part))
                references.emplace_back(ref.from, ref.attribute, object);
    return references;
}

/// Removes from the referencer's attribute every reference to an object of the part, as a deletion of
/// those objects would (without undo: the history is gone by now).
void DropReferencesInto(Object* referencer, AttributeDef const& def, tag_t part)
{
    Value value = Read(referencer, def);
    bool changed = false;
    if (auto* p = std::get_if<Object*>(&value)) {
        if (InPart(*p, part)) {
            value = def.optional ? Value{} : Value{static_cast<Object*>(nullptr)};
            changed = true;
        }
    } else if (auto* v = std::get_if<std::vector<Object*>>(&value)) {
        changed = std::erase_if(*v, [part](Object* target) { return InPart(target, part); }) > 0;
    } else if (auto* t = std::get_if<tag_t>(&value)) {
        if (TagInPart(*t, part)) {
            *t = 0;
            changed = true;
        }
    } else if (auto* tags = std::get_if<std::vector<tag_t>>(&value)) {
        if (def.kind == Kind::FixedTag) {
            for (tag_t& tag : *tags)
                if (TagInPart(tag, part)) {
                    tag = 0;
                    changed = true;
                }
        } else {
            changed = std::erase_if(*tags, [part](tag_t tag) { return TagInPart(tag, part); }) > 0;
        }
    }
    if (changed)
        Write(referencer, def, value);
}

/// Every object that stays loses its references into the part. Each referencer is told first, as by a
/// deletion (on_reference_deleted); one that answers that it goes with its target is deleted.
void CutReferencesFromOutside(tag_t part)
{
    Registry& registry = Registry::Get();
    Session const& session = Session::Get();
    // A deletion asked for here may reach further referencers: go on while a pass gets anywhere.
    std::size_t left = static_cast<std::size_t>(-1);
    for (std::vector<OutsideReference> references = OutsideReferences(part);
         !references.empty() && references.size() < left; references = OutsideReferences(part)) {
        left = references.size();
        std::vector<tag_t> leaving;  // by tag: one deletion may take others with it
        for (auto const& [referencer, attribute, target] : references) {
            if (Access::State(referencer) != Live || Access::State(target) != Live)
                continue;
            OM_deleted_ref_action_t action = OM_deleted_ref_clear;
            referencer->on_reference_deleted(static_cast<MethodicObject*>(referencer), attribute,
                                             static_cast<MethodicObject*>(target), &action);
            if (action == OM_deleted_ref_delete_referencer)
                leaving.push_back(referencer->GetOMTag());
            else
                DropReferencesInto(referencer, registry.Attribute(attribute), part);
        }
        for (tag_t tag : leaving)
            OM_delete_object(session.Find(tag));
    }
}

}  // namespace

std::vector<Object*> ReferencersOfPart(tag_t part)
{
    std::vector<Object*> referencers;
    std::unordered_set<Object*> seen;
    for (auto const& [referencer, attribute, target] : OutsideReferences(part))
        if (seen.insert(referencer).second)
            referencers.push_back(referencer);
    std::sort(referencers.begin(), referencers.end(),
              [](Object* x, Object* y) { return Access::Serial(x) < Access::Serial(y); });
    return referencers;
}

void UnloadPart(tag_t part)
{
    Session& session = Session::Get();
    if (!InPart(session.Find(part), part))
        return;
    Undo::Internal::Clear();
    for (auto const& hook : PartUnloadHooks())
        hook.run(part);
    CutReferencesFromOutside(part);

    std::vector<Object*> const objects = session.ObjectsInPart(part);
    Registry& registry = Registry::Get();
    std::vector<Object*> targets;
    for (Object* object : objects) {
        // Back references on objects that stay; those on the part's own objects go with them.
        for (AttributeId a : ClassOf(object).referenceLike) {
            AttributeDef const& def = registry.Attribute(a);
            targets.clear();
            ForEachTarget(def, Read(object, def), targets);
            for (Object* target : targets)
                if (!InPart(target, part))
                    RemoveOneBackRef(target, object, a);
        }
    }
    for (Object* object : objects) {
        NoteChangeOf(object);
        session.Remove(object);
    }
    if (session.workPart == part)
        session.workPart = 0;
    // An object held outside stays for its owner (which frees it with ReleaseHeldOutside, maybe from the
    // destructor of another object of the part): it is emptied before any destructor runs.
    std::vector<Object*> freed;
    freed.reserve(objects.size());
    for (Object* object : objects) {
        if (Access::Flags(object) & HeldOutsideFlag)
            DropReferences(object);
        else
            freed.push_back(object);
    }
    for (Object* object : freed)
        Destruct(object);
}

}  // namespace Velk::OM

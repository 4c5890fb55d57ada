// Small helpers over the object manager shared by the signal and controller classes: creating an
// object in its owner's part, observer link sets, and the deterministic order of object sets.
#pragma once

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_Error.hpp"

#include <vector>

namespace Velk::Tarvic::Detail {

/// Orders objects by tag: the order of creation in a session, the same on every run and after a
/// reload, unlike the order of addresses.
struct ByTag {
    bool operator()(OM::Object const* a, OM::Object const* b) const noexcept
    {
        return a->GetOMTag() < b->GetOMTag();
    }
};

/// A new object of class T in the part of owner (the work part when owner is null), after which
/// init(object) runs; when init raises, the object is deleted again and the error passes on.
template <class T, class Init>
T* CreateInOwnerPart(OM::Object const* owner, Init&& init)
{
    T* object = OM::Pattern::CreateObjectOf<T>();
    try {
        object->init_object(const_cast<OM::Object*>(owner));
        init(*object);
    } catch (...) {
        OM_delete_object(object);
        throw;
    }
    return object;
}

/// An object taken from a link set of class T together with its tag, looked at again after code that may
/// have deleted it ran: the same object while the tag still names it, else what the tag names now when
/// that is of the class (an undo brings a deleted object back under its tag), else null.
template <class T>
T* StillNamedBy(tag_t tag, T* taken, int classId)
{
    if (OM::TagToPointer(tag) == static_cast<OM::Object*>(taken))
        return taken;
    return static_cast<T*>(OM::TagToTypedPointer(tag, classId));
}

/// Adds the object that implements observer to the link set. A null observer is ignored; an observer
/// that is no object-manager object is refused with an assertion.
template <class I>
void AddObserverLink(OM::Object* self, OM::AttributeId attribute, I const* observer)
{
    if (observer == nullptr)
        return;
    OM::Object const* allowedObserver = observer->GetBaseOMObject();
    if (ERROR_NEVER(allowedObserver == nullptr))
        return;
    OM_add_link(self, attribute, const_cast<OM::Object*>(allowedObserver));
}

template <class I>
void RemoveObserverLink(OM::Object* self, OM::AttributeId attribute, I const* observer)
{
    if (observer == nullptr)
        return;
    if (OM::Object const* object = observer->GetBaseOMObject())
        OM_remove_link(self, attribute, const_cast<OM::Object*>(object));
}

/// Calls call(face) for every member of the set, in link order, that answers interface I; the others
/// are skipped. The members are taken by tag first, so an observer that changes the set or deletes an
/// observer while it is told cannot leave the walk on a stale member.
template <class I, class Call>
void ForEachObserver(OM::LinkSet const& set, Call&& call)
{
    std::vector<tag_t> tags;
    tags.reserve(set.size());
    for (OM::Object* object : set)
        tags.push_back(object->GetOMTag());
    for (tag_t tag : tags) {
        if (I* face = OM::Pattern::GetInterface<I>(OM::TagToPointer(tag)))
            call(*face);
    }
}

}  // namespace Velk::Tarvic::Detail

// Internal to the press model containers: their children as the child class.
//
// MountPoint, MachineAdjustment and CushionControl are defined by the line-component code, which builds
// on the containers, so the containers see them only as declarations. Every press-line class has the
// object manager's Object at its start (each class's first base is the press-line base chain, single
// and non-virtual), so a child's Object address is its own address and the conversion needs no offset.
#pragma once

#include "om/Velk_Object.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_TVCData.hpp"

#include <type_traits>
#include <vector>

namespace Velk::Tarvic::Internal {

template <class T>
T* ChildCast(OM::Object* object)
{
    return reinterpret_cast<T*>(static_cast<TVCData*>(object));
}

template <class T>
OM::Object* ChildObject(T const* child)
{
    return const_cast<OM::Object*>(reinterpret_cast<OM::Object const*>(child));
}

template <class T>
std::vector<T*> ChildList(OM::LinkSet const& set)
{
    std::vector<T*> children;
    children.reserve(set.size());
    for (OM::Object* object : set)
        children.push_back(ChildCast<T>(object));
    return children;
}

inline void AppendChildren(std::vector<TVCData*>& children, OM::LinkSet const& set)
{
    for (OM::Object* object : set)
        children.push_back(static_cast<TVCData*>(object));
}

}  // namespace Velk::Tarvic::Internal

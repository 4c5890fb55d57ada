/*
 * Keeps the list of parents that share one slide or bolster. Parents arrive as interface pointers,
 * but the link set holds objects, so adding and removing first ask the parent for its object.
 * Reading gives back those objects, not the interface.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"

#include "system/Velk_Error.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(PressGeometry, "Velk::Tarvic::PressGeometry", 4000, 0x0, "Velk::Tarvic::ContainerObject",
                 "Velk::Tarvic::ContainerObject", 2, VELK_OM_SIZE(PressGeometry), 321580275u,
                 VELK_OM_ATT(PressGeometry, m_componentType, 4001, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(PressGeometry, m_parents, 4002, 0x404000, 0x12, 0x10000, "Velk::OM::MethodicObject",
                             nullptr));

PressGeometry* PressGeometry::create_object() const
{
    return PressGeometryFactory::Create(tag_t{0});
}

// Replaces the default classification of the base class; the two bits combine to 0x801.
std::uint64_t PressGeometry::GetDefaultClassifications() const
{
    return Classification::SYS | Classification::COMP;
}

void PressGeometry::AddParent(IPressGeometryParent const* parent)
{
    if (parent == nullptr)
        return;
    OM::Object const* realParent = parent->GetBaseOMObject();
    // The macro's condition states what must hold, and the branch is taken when it fails, so no
    // link to a null object is attempted.
    if (ERROR_ALWAYS(realParent != nullptr))
        return;
    OM::Pattern::AddLink(this, m_parentsAttId, realParent);
}

void PressGeometry::RemoveParent(IPressGeometryParent const* parent)
{
    if (parent == nullptr)
        return;
    // Unlike AddParent, a parent without an object is passed over without an assertion.
    if (OM::Object const* realParent = parent->GetBaseOMObject())
        OM::Pattern::RemoveLink(this, m_parentsAttId, realParent);
}

std::vector<OM::MethodicObject*> PressGeometry::GetParents() const
{
    // A caller that needs the parent interface must query it on each returned object.
    return OM::Pattern::List<OM::MethodicObject>(m_parents);
}

OM::LinkSetIterator<OM::MethodicObject> PressGeometry::GetParentsRange() const
{
    return OM::Pattern::Range<OM::MethodicObject>(m_parents);
}

}  // namespace Velk::Tarvic

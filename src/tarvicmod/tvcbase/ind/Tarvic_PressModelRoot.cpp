/*
 * Holds the top of the press model: links to the stations of the line and to the adjustments that
 * belong to the line as a whole. A walk over the model starts with GetChildren here and goes on
 * with GetChildren of each operation. Links are read and changed through the object manager's
 * pattern helpers, in the same way as in Operation.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"

#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"

namespace Velk::Tarvic {

// The attribute numbers 2001 to 2003 belong to the members named beside them, and the class names
// state what each link set points to.
VELK_OM_REGISTER(PressModelRoot, "Velk::Tarvic::PressModelRoot", 2000, 0x0, "Velk::Tarvic::ContainerObject",
                 "Velk::Tarvic::ContainerObject", 2, VELK_OM_SIZE(PressModelRoot), 1485688738u,
                 VELK_OM_ATT(PressModelRoot, m_description, 2001, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(PressModelRoot, m_lineComponents, 2002, 0xc04000, 0x12, 0x10000,
                             "Velk::Tarvic::Operation", nullptr),
                 VELK_OM_ATT(PressModelRoot, m_machineAdjustments, 2003, 0xc04000, 0x12, 0x10000,
                             "Velk::Tarvic::MachineAdjustment", nullptr));

PressModelRoot* PressModelRoot::create_object() const
{
    return PressModelRootFactory::Create(tag_t{0});
}

// Only the direct children are returned; the parts of a station come from that operation's own
// GetChildren. Three operations and one adjustment give four entries, with the adjustment last.
std::vector<TVCData*> PressModelRoot::GetChildren() const
{
    std::vector<TVCData*> children;
    for (Operation* operation : GetLineComponentsRange())
        children.push_back(operation);
    for (MachineAdjustment* adjustment : GetMachineAdjustmentsRange())
        children.push_back(adjustment);
    return children;
}

std::vector<Operation*> PressModelRoot::GetLineComponents() const
{
    // Returns a separate vector, so a caller can add or remove line components while looping over
    // it.
    return OM::Pattern::List<Operation>(m_lineComponents);
}

OM::LinkSetIterator<Operation> PressModelRoot::GetLineComponentsRange() const
{
    return OM::Pattern::Range<Operation>(m_lineComponents);
}

bool PressModelRoot::AddLineComponent(Operation const* operation)
{
    // Only the root's link set is named here; the operation's reference back to its container is
    // set with Operation::SetParent.
    return OM::Pattern::AddLink(this, m_lineComponentsAttId, operation);
}

bool PressModelRoot::RemoveLineComponent(Operation const* operation)
{
    return OM::Pattern::RemoveLink(this, m_lineComponentsAttId, operation);
}

std::vector<MachineAdjustment*> PressModelRoot::GetMachineAdjustments() const
{
    return OM::Pattern::List<MachineAdjustment>(m_machineAdjustments);
}

OM::LinkSetIterator<MachineAdjustment> PressModelRoot::GetMachineAdjustmentsRange() const
{
    return OM::Pattern::Range<MachineAdjustment>(m_machineAdjustments);
}

bool PressModelRoot::AddMachineAdjustment(MachineAdjustment const* adjustment)
{
    // These are the root's own adjustments, kept apart from those linked to a single operation
    // through Operation::AddMachineAdjustment.
    return OM::Pattern::AddLink(this, m_machineAdjustmentsAttId, adjustment);
}

bool PressModelRoot::RemoveMachineAdjustment(MachineAdjustment const* adjustment)
{
    return OM::Pattern::RemoveLink(this, m_machineAdjustmentsAttId, adjustment);
}

}  // namespace Velk::Tarvic

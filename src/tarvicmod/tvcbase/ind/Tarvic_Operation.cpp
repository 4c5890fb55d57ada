/*
 * Keeps the links between one station of the line, the four kinds of parts it groups and the
 * container it belongs to. Each kind has its own link set with the same four accessors, and all
 * reads and changes go through the object manager's pattern helpers. Changes name the attribute by
 * its id instead of writing to the member, so a new kind of part needs a link set, a registered
 * attribute, its accessors and a loop in GetChildren.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"

#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"

namespace Velk::Tarvic {

namespace {
// Registered default of m_lineComponentType; it agrees with the member's initializer in the class,
// and the two must stay equal.
constexpr int kLineComponentTypeDefault[] = {0};
}  // namespace

// Ties each persistent member to a number within the class, 3001 to 3007, and names the class its
// links point to. The parent is registered with a general object class because it is held through
// an interface, not as one fixed class.
VELK_OM_REGISTER(Operation, "Velk::Tarvic::Operation", 3000, 0x0, "Velk::Tarvic::ContainerObject",
                 "Velk::Tarvic::ContainerObject", 2, VELK_OM_SIZE(Operation), 1414878850u,
                 VELK_OM_ATT(Operation, m_operationIndex, 3001, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Operation, m_lineComponentType, 3002, 0x0, 0x3, 0x1, nullptr, kLineComponentTypeDefault),
                 VELK_OM_ATT(Operation, m_parent, 3003, 0x404000, 0x4, 0x10000, "Velk::OM::MethodicObject", nullptr),
                 VELK_OM_ATT(Operation, m_mountPoints, 3004, 0xc04000, 0x12, 0x10000, "Velk::Tarvic::MountPoint",
                             nullptr),
                 VELK_OM_ATT(Operation, m_pressGeometries, 3005, 0xc04000, 0x12, 0x10000,
                             "Velk::Tarvic::PressGeometry", nullptr),
                 VELK_OM_ATT(Operation, m_cushionControls, 3006, 0xc04000, 0x12, 0x10000,
                             "Velk::Tarvic::CushionControl", nullptr),
                 VELK_OM_ATT(Operation, m_machineAdjustments, 3007, 0xc04000, 0x12, 0x10000,
                             "Velk::Tarvic::MachineAdjustment", nullptr));

Operation* Operation::create_object() const
{
    return OperationFactory::Create(tag_t{0});
}

// Collects the four link sets into one list of the common base type. With two mount points and one
// machine adjustment the result has three entries: the mount points at 0 and 1, the adjustment at
// 2. An operation without links gives an empty vector.
std::vector<TVCData*> Operation::GetChildren() const
{
    std::vector<TVCData*> children;
    for (MountPoint* mountPoint : GetMountPointsRange())
        children.push_back(mountPoint);
    for (PressGeometry* pressGeometry : GetPressGeometriesRange())
        children.push_back(pressGeometry);
    for (CushionControl* cushionControl : GetCushionControlsRange())
        children.push_back(cushionControl);
    for (MachineAdjustment* adjustment : GetMachineAdjustmentsRange())
        children.push_back(adjustment);
    return children;
}

std::vector<MountPoint*> Operation::GetMountPoints() const
{
    // The vector is built at the time of the call, so links added or removed later do not show in
    // it; GetMountPointsRange iterates without building one.
    return OM::Pattern::List<MountPoint>(m_mountPoints);
}

OM::LinkSetIterator<MountPoint> Operation::GetMountPointsRange() const
{
    return OM::Pattern::Range<MountPoint>(m_mountPoints);
}

bool Operation::AddMountPoint(MountPoint const* mountPoint)
{
    // The result of the link helper is passed on unchanged, here and in the other Add and Remove
    // methods.
    return OM::Pattern::AddLink(this, m_mountPointsAttId, mountPoint);
}

bool Operation::RemoveMountPoint(MountPoint const* mountPoint)
{
    return OM::Pattern::RemoveLink(this, m_mountPointsAttId, mountPoint);
}

std::vector<PressGeometry*> Operation::GetPressGeometries() const
{
    return OM::Pattern::List<PressGeometry>(m_pressGeometries);
}

OM::LinkSetIterator<PressGeometry> Operation::GetPressGeometriesRange() const
{
    return OM::Pattern::Range<PressGeometry>(m_pressGeometries);
}

bool Operation::AddPressGeometry(PressGeometry const* pressGeometry)
{
    // Names only the operation's own link set. The opposite link, from the press geometry to this
    // operation, is made by PressGeometry::AddParent, and code that shares a press geometry needs
    // both.
    return OM::Pattern::AddLink(this, m_pressGeometriesAttId, pressGeometry);
}

bool Operation::RemovePressGeometry(PressGeometry const* pressGeometry)
{
    // As with adding, the link from the press geometry back to this operation is handled
    // separately, by PressGeometry::RemoveParent.
    return OM::Pattern::RemoveLink(this, m_pressGeometriesAttId, pressGeometry);
}

std::vector<CushionControl*> Operation::GetCushionControls() const
{
    return OM::Pattern::List<CushionControl>(m_cushionControls);
}

OM::LinkSetIterator<CushionControl> Operation::GetCushionControlsRange() const
{
    return OM::Pattern::Range<CushionControl>(m_cushionControls);
}

bool Operation::AddCushionControl(CushionControl const* cushionControl)
{
    return OM::Pattern::AddLink(this, m_cushionControlsAttId, cushionControl);
}

bool Operation::RemoveCushionControl(CushionControl const* cushionControl)
{
    return OM::Pattern::RemoveLink(this, m_cushionControlsAttId, cushionControl);
}

std::vector<MachineAdjustment*> Operation::GetMachineAdjustments() const
{
    return OM::Pattern::List<MachineAdjustment>(m_machineAdjustments);
}

OM::LinkSetIterator<MachineAdjustment> Operation::GetMachineAdjustmentsRange() const
{
    return OM::Pattern::Range<MachineAdjustment>(m_machineAdjustments);
}

bool Operation::AddMachineAdjustment(MachineAdjustment const* adjustment)
{
    return OM::Pattern::AddLink(this, m_machineAdjustmentsAttId, adjustment);
}

bool Operation::RemoveMachineAdjustment(MachineAdjustment const* adjustment)
{
    return OM::Pattern::RemoveLink(this, m_machineAdjustmentsAttId, adjustment);
}

ILineComponentParent* Operation::GetParent() const
{
    // The member holds a plain object, so the interface is looked up on each call; a stored parent
    // that lacks it reads as null.
    return OM::Pattern::GetInterface<ILineComponentParent>(m_parent);
}

void Operation::SetParent(ILineComponentParent* parent)
{
    // The reference goes through the attribute id, and the helper turns the interface pointer into
    // the object that is stored.
    OM::Pattern::SetReference(this, m_parentAttId, parent);
}

}  // namespace Velk::Tarvic

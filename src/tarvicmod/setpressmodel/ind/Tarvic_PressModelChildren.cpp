#include "tarvicmod/setpressmodel/ind/Tarvic_PressModelChildren.hpp"

#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_NotAvailable.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"

#include "system/Velk_Error.hpp"

namespace Velk::Tarvic::PressModelChildren {

namespace {

[[noreturn]] void NotAvailable(const char* what)
{
    VELK_RAISE(TVC_NOT_AVAILABLE, "%s are not available in this build; the press model cannot hold them yet.",
               what);
}

}  // namespace

// The readers hand the objects back as TVCData, which is what they name and bind; the objects passed in
// here are the ones the Create functions made.
static MountPoint& AsMountPoint(TVCData& object) { return static_cast<MountPoint&>(object); }
static MachineAdjustment& AsMachineAdjustment(TVCData& object) { return static_cast<MachineAdjustment&>(object); }

TVCData* CreateMountPoint(tag_t tag) { return MountPointFactory::Create(tag); }

void SetMountType(TVCData& mountPoint, int mountType)
{
    AsMountPoint(mountPoint).SetMountType(static_cast<TVC_MountLocationTypes_t>(mountType));
}

void LinkMountPoint(Operation& operation, TVCData& mountPoint)
{
    operation.AddMountPoint(&AsMountPoint(mountPoint));
    AsMountPoint(mountPoint).SetParent(&operation);
}

TVCData* CreateMachineAdjustment(tag_t tag) { return MachineAdjustmentFactory::Create(tag); }

void SetMachineAdjustmentValues(TVCData& adjustment, double currentHeightOffset, double maxOffset, double minOffset,
                                double defaultHeight)
{
    MachineAdjustment& machineAdjustment = AsMachineAdjustment(adjustment);
    machineAdjustment.SetCurrentHeightOffset(currentHeightOffset);
    machineAdjustment.SetMaxOffset(maxOffset);
    machineAdjustment.SetMinOffset(minOffset);
    machineAdjustment.SetDefaultHeight(defaultHeight);
}

void LinkMachineAdjustment(PressModelRoot& root, TVCData& adjustment)
{
    root.AddMachineAdjustment(&AsMachineAdjustment(adjustment));
    AsMachineAdjustment(adjustment).AddParent(&root);
}

void LinkMachineAdjustment(Operation& operation, TVCData& adjustment)
{
    operation.AddMachineAdjustment(&AsMachineAdjustment(adjustment));
    AsMachineAdjustment(adjustment).AddParent(&operation);
}

// Cushion controls: without the class no object of it exists, so only CreateCushionControl can be
// reached; the others raise as well, so that no call can pass for done.

TVCData* CreateCushionControl(tag_t) { NotAvailable("Cushion controls"); }
void SetCushionMount(TVCData&, TVCData&) { NotAvailable("Cushion controls"); }
void SetDrive(TVCData&, TVCData&) { NotAvailable("Cushion controls"); }
void SetControlColumnName(TVCData&, UString const&) { NotAvailable("Cushion controls"); }
void SetCushionControlType(TVCData&, int) { NotAvailable("Cushion controls"); }
void SetCamCollisionFacetingTolerance(TVCData&, double) { NotAvailable("Cushion controls"); }
void LinkCushionControl(Operation&, TVCData&) { NotAvailable("Cushion controls"); }

}  // namespace Velk::Tarvic::PressModelChildren

#include "tarvicmod/setpressmodel/ind/Tarvic_PressModelChildren.hpp"

#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"

#include "system/Velk_Error.hpp"

namespace Velk::Tarvic::PressModelChildren {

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

static CushionControl& AsCushionControl(TVCData& object) { return static_cast<CushionControl&>(object); }

TVCData* CreateCushionControl(tag_t tag) { return CushionControlFactory::Create(tag); }

void SetCushionMount(TVCData& cushionControl, TVCData& mountPoint)
{
    AsCushionControl(cushionControl).SetCushionMount(&AsMountPoint(mountPoint));
}

void SetDrive(TVCData& cushionControl, TVCData& mountPoint) { AsCushionControl(cushionControl).SetDrive(&mountPoint); }

void SetControlColumnName(TVCData& cushionControl, UString const& name)
{
    AsCushionControl(cushionControl).SetControlColumnName(name);
}

void SetCushionControlType(TVCData& cushionControl, int type)
{
    AsCushionControl(cushionControl).SetCushionControlType(static_cast<CushionControlType>(type));
}

void SetCamCollisionFacetingTolerance(TVCData& cushionControl, double tolerance)
{
    AsCushionControl(cushionControl).SetCamCollisionFacetingTolerance(tolerance);
}

void LinkCushionControl(Operation& operation, TVCData& cushionControl)
{
    operation.AddCushionControl(&AsCushionControl(cushionControl));
    AsCushionControl(cushionControl).SetParent(&operation);
}

}  // namespace Velk::Tarvic::PressModelChildren

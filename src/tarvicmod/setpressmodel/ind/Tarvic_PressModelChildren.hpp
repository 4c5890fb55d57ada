// The press model readers' access to the interface objects of an operation: mount points, machine
// adjustments and cushion controls.
//
// Each function is the one call its name says. Cushion controls are not in this build yet: their
// functions raise TVC_NOT_AVAILABLE (80000290). The readers create objects only after they have read and
// checked all their input, under an undo mark, so that error leaves the part as it was.
#pragma once

#include "om/Velk_Object.hpp"
#include "system/Velk_UString.hpp"

namespace Velk::Tarvic {

class Operation;
class PressModelRoot;
class TVCData;

namespace PressModelChildren {

/// A new mount point in the part of tag's object.
TVCData* CreateMountPoint(tag_t tag);
/// The mount type (a TVC_MountLocationTypes_t value), which also sets the mount point's classification.
void SetMountType(TVCData& mountPoint, int mountType);
/// Operation::AddMountPoint, then MountPoint::SetParent with the operation.
void LinkMountPoint(Operation& operation, TVCData& mountPoint);

/// A new machine adjustment in the part of tag's object.
TVCData* CreateMachineAdjustment(tag_t tag);
/// m_currentHeightOffset, m_maxOffset, m_minOffset and m_defaultHeight, in that order.
void SetMachineAdjustmentValues(TVCData& adjustment, double currentHeightOffset, double maxOffset,
                                double minOffset, double defaultHeight);
/// The parent's AddMachineAdjustment, then MachineAdjustment::AddParent with the parent.
void LinkMachineAdjustment(PressModelRoot& root, TVCData& adjustment);
void LinkMachineAdjustment(Operation& operation, TVCData& adjustment);

/// A new cushion control in the part of tag's object.
/// @throws 80000290 while cushion controls are not available.
TVCData* CreateCushionControl(tag_t tag);
void SetCushionMount(TVCData& cushionControl, TVCData& mountPoint);
/// DrivenCam::SetDrive with the mount point that drives the cushion.
void SetDrive(TVCData& cushionControl, TVCData& mountPoint);
void SetControlColumnName(TVCData& cushionControl, UString const& name);
/// m_cushionControlType (a CushionControlType value).
void SetCushionControlType(TVCData& cushionControl, int type);
/// m_camCollisionFacetingTolerance; the attribute's limit applies.
void SetCamCollisionFacetingTolerance(TVCData& cushionControl, double tolerance);
/// Operation::AddCushionControl, then CushionControl::SetParent with the operation.
void LinkCushionControl(Operation& operation, TVCData& cushionControl);

}  // namespace PressModelChildren
}  // namespace Velk::Tarvic

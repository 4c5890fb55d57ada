#include "tarvicmod/setpressmodel/ind/Tarvic_PressModelChildren.hpp"

#include "tarvicmod/tvcbase/ind/Tarvic_NotAvailable.hpp"

#include "system/Velk_Error.hpp"

namespace Velk::Tarvic::PressModelChildren {

namespace {

[[noreturn]] void NotAvailable(const char* what)
{
    VELK_RAISE(TVC_NOT_AVAILABLE, "%s are not available in this build; the press model cannot hold them yet.",
               what);
}

}  // namespace

// Without the classes no object of them exists, so only the Create functions can be reached; the others
// raise as well, so that no call can pass for done.

TVCData* CreateMountPoint(tag_t) { NotAvailable("Mount points"); }
void SetMountType(TVCData&, int) { NotAvailable("Mount points"); }
void LinkMountPoint(Operation&, TVCData&) { NotAvailable("Mount points"); }

TVCData* CreateMachineAdjustment(tag_t) { NotAvailable("Machine adjustments"); }
void SetMachineAdjustmentValues(TVCData&, double, double, double, double) { NotAvailable("Machine adjustments"); }
void LinkMachineAdjustment(PressModelRoot&, TVCData&) { NotAvailable("Machine adjustments"); }
void LinkMachineAdjustment(Operation&, TVCData&) { NotAvailable("Machine adjustments"); }

TVCData* CreateCushionControl(tag_t) { NotAvailable("Cushion controls"); }
void SetCushionMount(TVCData&, TVCData&) { NotAvailable("Cushion controls"); }
void SetDrive(TVCData&, TVCData&) { NotAvailable("Cushion controls"); }
void SetControlColumnName(TVCData&, UString const&) { NotAvailable("Cushion controls"); }
void SetCushionControlType(TVCData&, int) { NotAvailable("Cushion controls"); }
void SetCamCollisionFacetingTolerance(TVCData&, double) { NotAvailable("Cushion controls"); }
void LinkCushionControl(Operation&, TVCData&) { NotAvailable("Cushion controls"); }

}  // namespace Velk::Tarvic::PressModelChildren

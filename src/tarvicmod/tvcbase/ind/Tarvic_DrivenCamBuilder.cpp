/*
 * Carries the collision faceting tolerance between a driven cam and the builder that edits it.
 * Each cascade method runs the MotionBuilder step first and then its own: initializing loads the
 * tolerance from the cam or the customer default, configuring writes it back to the cam. Both
 * reach the cam through AsDrivenCam.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCamBuilder.hpp"

#include "system/Velk_Error.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCam.hpp"

namespace Velk::Tarvic {

namespace {
// The first value is the attribute's default, the second its lower limit.
constexpr double kToleranceDefaultAndLimit[] = {0.5, 0.0};

DrivenCam* AsDrivenCam(Motion* motion)
{
    // The class check makes the downcast valid; a missing motion or one of another class gives
    // null.
    return motion != nullptr && motion->IsOfClass(DrivenCamClassId) ? static_cast<DrivenCam*>(motion) : nullptr;
}
}  // namespace

VELK_OM_REGISTER(DrivenCamBuilder, "Velk::Tarvic::DrivenCamBuilder", 0x80000001, 0x1001, "Velk::Tarvic::MotionBuilder",
                 "Velk::Tarvic::DrivenCamBuilder", 0, nullptr, 0,
                 VELK_OM_ATT(DrivenCamBuilder, m_camCollisionFacetingTolerance, 0x80000000, 0x1, 0x6, 0x3, nullptr,
                             kToleranceDefaultAndLimit));

void DrivenCamBuilder::CascadeInitializeFromObject()
{
    MotionBuilder::CascadeInitializeFromObject();
    ImplementInitializeFromObject();
}

void DrivenCamBuilder::CascadeConfigureObjectDetails()
{
    MotionBuilder::CascadeConfigureObjectDetails();
    ImplementConfigureObjectDetails();
}

void DrivenCamBuilder::ImplementInitializeFromObject()
{
    DrivenCam const* const cam = AsDrivenCam(GetObject());
    PART_part const* const part = ask_owning_part();
    double const tolerance = cam != nullptr ? cam->GetCamCollisionFacetingTolerance()
                                            : CustomerDefaults::GetCamCollisionFacetingTolerance(part ? part->GetOMTag() : 0);
    SetCamCollisionFacetingTolerance(tolerance);
}

void DrivenCamBuilder::ImplementConfigureObjectDetails()
{
    DrivenCam* const obj = AsDrivenCam(GetObject());
    if (ERROR_NEVER(obj == nullptr))
        return;
    obj->SetCamCollisionFacetingTolerance(GetCamCollisionFacetingTolerance());
}

bool DrivenCamBuilder::HasSameValues(MotionBuilder const& other) const
{
    // The cast is unchecked, so other must be a DrivenCamBuilder. Tolerances compare exactly: 0.5
    // and 0.5001 differ.
    return MotionBuilder::HasSameValues(other) &&
           m_camCollisionFacetingTolerance ==
               static_cast<DrivenCamBuilder const&>(other).m_camCollisionFacetingTolerance;
}

}  // namespace Velk::Tarvic

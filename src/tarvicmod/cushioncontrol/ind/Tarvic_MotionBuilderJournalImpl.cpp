// The automation members of "VornOpen.Tarvic.MotionBuilder" and "VornOpen.Tarvic.DrivenCamBuilder".
// The cushion control builder is offered them too (its automation class derives from the driven cam
// builder's), while its object is no motion builder: these members act on the fields of whichever of the
// two the builder is, and answer 68 for any other object. They live here, with the cushion control
// builder, because the motion builders' folder knows nothing of it.
#include "tarvicmod/tvcbase/ind/kr_tarvic_driven_cam_builder_korr.hpp"
#include "tarvicmod/tvcbase/ind/kr_tarvic_motion_builder_korr.hpp"

#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControlBuilder.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCamBuilder.hpp"
#include "tarvicmod/utilities/ind/Tarvic_AutomationResults.hpp"

namespace Velk::Tarvic {

namespace {

/// Calls onMotion with the builder as a T (a motion builder class) or onCushion with it as a cushion
/// control builder; 68 for a null builder or one of another class.
template <class T, class OnMotion, class OnCushion>
int Dispatch(KRX_BUILDER* builder, OnMotion&& onMotion, OnCushion&& onCushion)
{
    if (builder != nullptr && builder->IsOfClass(T::ThisClassId)) {
        onMotion(static_cast<T&>(*builder));
        return 0;
    }
    if (builder != nullptr && builder->IsOfClass(CushionControlBuilderClassId)) {
        onCushion(static_cast<CushionControlBuilder&>(*builder));
        return 0;
    }
    return Automation::TVC_AUTOMATION_NULL_ARGUMENT;
}

}  // namespace

int MotionBuilderJournalImpl::GetCamDisplayName(KRX_BUILDER* builder, char** name)
{
    return Dispatch<MotionBuilder>(
        builder, [&](MotionBuilder& motion) { *name = motion.GetCamDisplayName().copy(); },
        [&](CushionControlBuilder& cushion) { *name = cushion.GetCamDisplayName().copy(); });
}

int MotionBuilderJournalImpl::SetCamDisplayName(KRX_BUILDER* builder, const char* name)
{
    UString const text(name);
    return Dispatch<MotionBuilder>(
        builder, [&](MotionBuilder& motion) { motion.SetCamDisplayName(text); },
        [&](CushionControlBuilder& cushion) { cushion.SetCamDisplayName(text); });
}

int DrivenCamBuilderJournalImpl::GetCamCollisionFacetingTolerance(KRX_BUILDER* builder, double* tolerance)
{
    return Dispatch<DrivenCamBuilder>(
        builder, [&](DrivenCamBuilder& cam) { *tolerance = cam.GetCamCollisionFacetingTolerance(); },
        [&](CushionControlBuilder& cushion) { *tolerance = cushion.GetCamCollisionFacetingTolerance(); });
}

int DrivenCamBuilderJournalImpl::SetCamCollisionFacetingTolerance(KRX_BUILDER* builder, double tolerance)
{
    return Dispatch<DrivenCamBuilder>(
        builder, [&](DrivenCamBuilder& cam) { cam.SetCamCollisionFacetingTolerance(tolerance); },
        [&](CushionControlBuilder& cushion) { cushion.SetCamCollisionFacetingTolerance(tolerance); });
}

}  // namespace Velk::Tarvic

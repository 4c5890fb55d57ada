// The automation members of "VornOpen.Tarvic.MotionBuilder" and "VornOpen.Tarvic.DrivenCamBuilder".
// The cushion control builder is offered them too (its automation class derives from the driven cam
// builder's), while its object is no motion builder: these members act on the fields of whichever of the
// two the builder is, and answer 68 for any other object. They live here, with the cushion control
// builder, because the motion builders' folder knows nothing of it.
#pragma once

namespace Velk {
class KRX_BUILDER;
}

namespace Velk::Tarvic::MotionBuilderJournalImpl {

/// The caller's copy of the cam display name.
int GetCamDisplayName(KRX_BUILDER* builder, char** name);
/// The cam display name, undo-logged first.
int SetCamDisplayName(KRX_BUILDER* builder, const char* name);

}  // namespace Velk::Tarvic::MotionBuilderJournalImpl

namespace Velk::Tarvic::DrivenCamBuilderJournalImpl {

int GetCamCollisionFacetingTolerance(KRX_BUILDER* builder, double* tolerance);
/// @throws the attribute-out-of-range error below 0.0 or for NaN; nothing is stored then.
int SetCamCollisionFacetingTolerance(KRX_BUILDER* builder, double tolerance);

}  // namespace Velk::Tarvic::DrivenCamBuilderJournalImpl

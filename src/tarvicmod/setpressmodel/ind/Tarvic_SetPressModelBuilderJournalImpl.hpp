// The hand-written automation member of "VornOpen.Tarvic.SetPressModelBuilder".
#pragma once

namespace Velk::Tarvic {
class SetPressModelBuilder;
}

namespace Velk::Tarvic::SetPressModelBuilderJournalImpl {

/// Whether the owning part already holds a press line (no setup is created by asking).
int IsPressModelAlreadyLoaded(SetPressModelBuilder* builder, bool* loaded);

}  // namespace Velk::Tarvic::SetPressModelBuilderJournalImpl

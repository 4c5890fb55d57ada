// The hand-written automation members of "VornOpen.Tarvic.MachineAdjustmentBuilder".
#pragma once

namespace Velk::Tarvic {
class MachineAdjustmentBuilder;
}

namespace Velk::Tarvic::MachineAdjustmentBuilderJournalImpl {

/// The caller's copy of the adjustment's axis name.
int GetAdjustmentName(MachineAdjustmentBuilder* builder, char** name);
/// The value goes back to the adjustment's default height.
int Reset(MachineAdjustmentBuilder* builder);

}  // namespace Velk::Tarvic::MachineAdjustmentBuilderJournalImpl

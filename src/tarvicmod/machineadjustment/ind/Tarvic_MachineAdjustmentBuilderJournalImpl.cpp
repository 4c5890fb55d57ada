// The hand-written automation members of "VornOpen.Tarvic.MachineAdjustmentBuilder".
#include "tarvicmod/machineadjustment/ind/kr_tarvic_machine_adjustment_builder_korr.hpp"

#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilder.hpp"

namespace Velk::Tarvic {

// Both calls pass straight through to the builder and report 0 as their status; the name is handed
// out as a copy, separate from the builder's own string.
int MachineAdjustmentBuilderJournalImpl::GetAdjustmentName(MachineAdjustmentBuilder* builder, char** name)
{
    *name = builder->GetAdjustmentName().copy();
    return 0;
}

int MachineAdjustmentBuilderJournalImpl::Reset(MachineAdjustmentBuilder* builder)
{
    builder->Reset();
    return 0;
}

}  // namespace Velk::Tarvic

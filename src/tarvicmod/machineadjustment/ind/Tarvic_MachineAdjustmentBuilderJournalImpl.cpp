#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilderJournalImpl.hpp"

#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilder.hpp"

namespace Velk::Tarvic {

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

#include "tarvicmod/signal/ind/Tarvic_SignalRecordJournalImpl.hpp"

#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"

namespace Velk::Tarvic {

int SignalRecordJournalImpl::GetDisplayName(SignalRecordImpl* record, char** name)
{
    *name = record->GetDisplayName().copy();
    return 0;
}

}  // namespace Velk::Tarvic

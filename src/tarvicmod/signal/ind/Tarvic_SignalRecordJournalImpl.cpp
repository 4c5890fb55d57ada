#include "tarvicmod/signal/ind/Tarvic_SignalRecordJournalImpl.hpp"

#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"

namespace Velk::Tarvic {

int SignalRecordJournalImpl::GetOnAngle(SignalRecordImpl* record, double* angle)
{
    *angle = record->GetOnAngle().GetValue();
    return 0;
}

int SignalRecordJournalImpl::SetOnAngle(SignalRecordImpl* record, double angle)
{
    record->SetOnAngle(angle);
    return 0;
}

int SignalRecordJournalImpl::GetOffAngle(SignalRecordImpl* record, double* angle)
{
    *angle = record->GetOffAngle().GetValue();
    return 0;
}

int SignalRecordJournalImpl::SetOffAngle(SignalRecordImpl* record, double angle)
{
    record->SetOffAngle(angle);
    return 0;
}

}  // namespace Velk::Tarvic

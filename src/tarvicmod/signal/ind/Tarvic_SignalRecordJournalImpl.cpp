// The hand-written automation members of "VornOpen.Tarvic.SignalRecord". The angle setters store the
// number as it comes: no wrapping into the cycle, no undo mark, and neither the synchronised setters nor
// the change observers run.
#include "tarvicmod/signal/ind/kr_tarvic_signal_record_korr.hpp"

#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"

namespace Velk::Tarvic {

int SignalRecordJournalImpl::GetDisplayName(SignalRecordImpl* record, char** name)
{
    *name = record->GetDisplayName().copy();
    return 0;
}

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

// The hand-written automation members of "VornOpen.Tarvic.SignalRecord". The angle setters store the
// number as it comes: no wrapping into the cycle, no undo mark, and neither the synchronised setters nor
// the change observers run.
#pragma once

namespace Velk::Tarvic {
class SignalRecordImpl;
}

namespace Velk::Tarvic::SignalRecordJournalImpl {

int GetOnAngle(SignalRecordImpl* record, double* angle);
int SetOnAngle(SignalRecordImpl* record, double angle);
int GetOffAngle(SignalRecordImpl* record, double* angle);
int SetOffAngle(SignalRecordImpl* record, double angle);

}  // namespace Velk::Tarvic::SignalRecordJournalImpl

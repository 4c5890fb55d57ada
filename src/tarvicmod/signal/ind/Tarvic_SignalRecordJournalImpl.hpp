// The hand-written automation member of "VornOpen.Tarvic.SignalRecord".
#pragma once

namespace Velk::Tarvic {
class SignalRecordImpl;
}

namespace Velk::Tarvic::SignalRecordJournalImpl {

/// The caller's copy of the record's display name.
int GetDisplayName(SignalRecordImpl* record, char** name);

}  // namespace Velk::Tarvic::SignalRecordJournalImpl

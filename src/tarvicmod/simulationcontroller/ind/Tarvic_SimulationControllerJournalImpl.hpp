// The hand-written automation members of "VornOpen.Tarvic.AxisControlColumn" and
// "VornOpen.Tarvic.ControlItemManager".
#pragma once

namespace Velk::Tarvic {
class AxisControlColumn;
class ControlItemManager;
class SignalRecordImpl;
}  // namespace Velk::Tarvic

namespace Velk::Tarvic::AxisControlColumnJournalImpl {

/// The table's period in degrees.
int GetMaxAngle(AxisControlColumn* column, double* angle);
/// @throws the attribute-out-of-range error below 0.0 or for NaN; nothing is stored then.
int SetMaxAngle(AxisControlColumn* column, double angle);

/// The value table in order, as an SM_alloc array; nothing for an empty table (count 0, null array);
/// 80000151 with count 0 and a null array when it cannot be allocated.
int GetValues(AxisControlColumn* column, int* count, double** values);
/// The table becomes exactly the count values (an empty table for 0), undo-logged first. 68 for a
/// negative count, or a null array with a positive count; the table is unchanged then.
int SetValues(AxisControlColumn* column, int count, const double* values);

}  // namespace Velk::Tarvic::AxisControlColumnJournalImpl

namespace Velk::Tarvic::ControlItemManagerJournalImpl {

/// The first registered signal whose display name is the name, byte for byte; null when none. A null
/// name answers 0 and leaves the result as it was.
int FindSignalRecordByDisplayName(ControlItemManager* manager, const char* name, SignalRecordImpl** record);
/// The same for the axis control columns.
int FindAxisControlColumnByDisplayName(ControlItemManager* manager, const char* name, AxisControlColumn** axis);
/// The registered signals of the scope (1 internal, 2 external, any other value all) in registry order,
/// as an SM_calloc array; nothing when there are none; 80000151 with count 0 and a null array when it
/// cannot be allocated.
int GetSignals(ControlItemManager* manager, int scope, int* count, SignalRecordImpl*** signals);
/// The same for the axis control columns.
int GetAxisControlColumns(ControlItemManager* manager, int scope, int* count, AxisControlColumn*** axes);

}  // namespace Velk::Tarvic::ControlItemManagerJournalImpl

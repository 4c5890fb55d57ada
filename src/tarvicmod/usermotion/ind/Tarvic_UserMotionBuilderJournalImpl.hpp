// The hand-written automation members of "VornOpen.Tarvic.UserMotionBuilder".
#pragma once

namespace Velk::Tarvic {
class UserMotionBuilder;
}

namespace Velk::Tarvic::UserMotionBuilderJournalImpl {

/// The 360 stored table values in order (count 360, an SM_calloc array); 80000151 with count 0 and a
/// null array when the array cannot be allocated.
int GetMotionCurve(UserMotionBuilder* builder, int* count, double** values);
/// Stores values[i] as table value i for i below min(count, 360), the builder logged for undo first;
/// the later table values keep theirs and values beyond the 360th are ignored. Nothing for a count
/// below 1; 68 for a null array with a positive count.
int SetMotionCurve(UserMotionBuilder* builder, int count, const double* values);

}  // namespace Velk::Tarvic::UserMotionBuilderJournalImpl

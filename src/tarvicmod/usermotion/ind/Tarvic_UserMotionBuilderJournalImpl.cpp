// The hand-written automation members of "VornOpen.Tarvic.UserMotionBuilder".
#include "tarvicmod/usermotion/ind/kr_tarvic_user_motion_builder_korr.hpp"

#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "tarvicmod/utilities/ind/Tarvic_AutomationResults.hpp"

#include <algorithm>
#include <vector>

namespace Velk::Tarvic {

// The entries are gathered in a temporary vector and HandOutArray copies them, so the caller's
// array shares no memory with the builder.
int UserMotionBuilderJournalImpl::GetMotionCurve(UserMotionBuilder* builder, int* count, double** values)
{
    std::vector<double> table(UserMotionTableSize);
    for (int i = 0; i < UserMotionTableSize; ++i)
        table[static_cast<std::size_t>(i)] = builder->GetMotionCurve(i);
    return Automation::HandOutArray(table, Automation::Allocation::Calloc, count, values);
}

int UserMotionBuilderJournalImpl::SetMotionCurve(UserMotionBuilder* builder, int count, const double* values)
{
    // Testing the count before the pointer lets a null array with count 0 succeed, while with
    // count 5 it is refused before any entry changes.
    if (count < 1)
        return 0;
    if (values == nullptr)
        return Automation::TVC_AUTOMATION_NULL_ARGUMENT;
    // Bounds the table index and the reads alike: count 400 stores 360 values, count 10 reads
    // values[0] to values[9].
    int const stored = std::min(count, UserMotionTableSize);
    for (int i = 0; i < stored; ++i)
        builder->SetMotionCurve(i, values[i]);
    return 0;
}

}  // namespace Velk::Tarvic

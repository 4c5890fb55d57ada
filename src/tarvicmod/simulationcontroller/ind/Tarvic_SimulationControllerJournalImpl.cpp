// The hand-written automation members of "VornOpen.Tarvic.AxisControlData",
// "VornOpen.Tarvic.AxisControlColumn" and "VornOpen.Tarvic.ControlItemManager".
#include "tarvicmod/simulationcontroller/ind/kr_tarvic_axis_control_column_korr.hpp"
#include "tarvicmod/simulationcontroller/ind/kr_tarvic_axis_control_data_korr.hpp"
#include "tarvicmod/simulationcontroller/ind/kr_tarvic_control_item_manager_korr.hpp"

#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/utilities/ind/Tarvic_AutomationResults.hpp"

#include <vector>

namespace Velk::Tarvic {

int AxisControlDataJournalImpl::GetDisplayName(AxisControlData* axis, char** name)
{
    *name = axis->GetDisplayName().copy();
    return 0;
}

int AxisControlColumnJournalImpl::GetMaxAngle(AxisControlColumn* column, double* angle)
{
    *angle = column->GetMaxAngle().GetValue();
    return 0;
}

int AxisControlColumnJournalImpl::SetMaxAngle(AxisControlColumn* column, double angle)
{
    // An angle the column rejects leaves by exception, not as a return value, so 0 means it was
    // stored.
    column->SetMaxAngle(angle);
    return 0;
}

int AxisControlColumnJournalImpl::GetValues(AxisControlColumn* column, int* count, double** values)
{
    // The values are gathered in a local array first, so what is handed out is a copy and the
    // caller's changes to it do not reach the column.
    std::vector<double> table;
    table.reserve(static_cast<std::size_t>(column->GetValuesLength()));
    for (double value : column->GetValuesRange())
        table.push_back(value);
    return Automation::HandOutArray(table, Automation::Allocation::Alloc, count, values);
}

int AxisControlColumnJournalImpl::SetValues(AxisControlColumn* column, int count, const double* values)
{
    // Checked before the length changes, so a refused call leaves the table intact. A null array
    // with count 0 passes and empties the table.
    if (count < 0 || (count > 0 && values == nullptr))
        return Automation::TVC_AUTOMATION_NULL_ARGUMENT;
    // The length is set first so that each index written below exists. With 3 values for a table
    // of 5, the last two entries go.
    column->SetValuesLength(count);
    for (int i = 0; i < count; ++i)
        column->SetValue(i, values[i]);
    return 0;
}

int ControlItemManagerJournalImpl::FindSignalRecordByDisplayName(ControlItemManager* manager, const char* name,
                                                                 SignalRecordImpl** record)
{
    // Returns before the result is written, so a caller that may pass a null name should
    // initialise its pointer; a search without a match does write null.
    if (name == nullptr)
        return 0;
    // Converted once, ahead of the search, rather than for each signal compared.
    UString const wanted(name);
    *record = manager->FindFirstSignal([&](SignalRecordImpl const* signal) { return signal->GetDisplayName() == wanted; });
    return 0;
}

int ControlItemManagerJournalImpl::FindAxisControlColumnByDisplayName(ControlItemManager* manager, const char* name,
                                                                      AxisControlColumn** axis)
{
    if (name == nullptr)
        return 0;
    // Display names need not be unique for this search: it answers the first match, and a later
    // column of the same name can be found through GetAxisControlColumns.
    UString const wanted(name);
    *axis = manager->FindFirstAxis([&](AxisControlColumn const* column) { return column->GetDisplayName() == wanted; });
    return 0;
}

int ControlItemManagerJournalImpl::GetSignals(ControlItemManager* manager, int scope, int* count,
                                              SignalRecordImpl*** signals)
{
    // The array is new but its entries point to the registered signals themselves, so a caller
    // frees the array and not what the entries point to.
    return Automation::HandOutArray(manager->GetSignalsFiltered(scope), Automation::Allocation::Calloc, count, signals);
}

int ControlItemManagerJournalImpl::GetAxisControlColumns(ControlItemManager* manager, int scope, int* count,
                                                         AxisControlColumn*** axes)
{
    // As with GetSignals, the entries are the registered columns and not copies: a change made
    // through one of them changes the controller's own column.
    return Automation::HandOutArray(manager->GetAxisControlColumnsFiltered(scope), Automation::Allocation::Calloc,
                                    count, axes);
}

}  // namespace Velk::Tarvic

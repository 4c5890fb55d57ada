/*
 * Stores, resamples and reads back the 360 per-degree values of one axis, along with its signal
 * words. The SetDataInCycle overloads all end in SetValue: raw samples are copied into a vector,
 * interpolated to whole degrees and written in ascending order. GetAxisValueAtAngle does no
 * interpolation of its own; it picks the entry of the nearest degree. The column holds a single
 * cycle, so the cycle arguments never select different data.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlColumn.hpp"

#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControlData.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(ControlColumn, "Velk::Tarvic::ControlColumn", 2000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::SimulationControlData", 2, VELK_OM_SIZE(ControlColumn), 3709738032u,
                 VELK_OM_ATT(ControlColumn, m_axisName, 2001, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ControlColumn, m_values, 2002, 0x200, 0xffff0006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ControlColumn, m_signals, 2003, 0x200, 0xffff0016, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ControlColumn, m_disabled, 2004, 0x0, 0x0, 0x0, nullptr, nullptr));

void ControlColumn::SetValuesLength(int length)
{
    // Refused before SetLength is reached, so a negative length leaves the array as it was.
    if (length < 0)
        OM::ThrowIndexOutOfRange(length, 0, m_values.GetLength() + 1);
    OM::Pattern::SetLength(this, m_valuesAttId, length);
}

void ControlColumn::SetSignalsLength(int length)
{
    if (length < 0)
        OM::ThrowIndexOutOfRange(length, 0, m_signals.GetLength() + 1);
    OM::Pattern::SetLength(this, m_signalsAttId, length);
}

void ControlColumn::SetValues(std::span<double const, ColumnLength> values)
{
    // The ascending order matters: an index equal to the length appends, so a shorter array, even
    // an empty one, grows entry by entry to 360. Counting down would fail at the first missing
    // index.
    for (int i = 0; i < ColumnLength; ++i)
        SetValue(i, values[static_cast<std::size_t>(i)]);
}

void ControlColumn::SetSignals(std::span<std::uint64_t const, ColumnLength> signals)
{
    for (int i = 0; i < ColumnLength; ++i)
        SetSignal(i, signals[static_cast<std::size_t>(i)]);
}

void ControlColumn::GetValues(std::span<double, ColumnLength> values) const
{
    for (int i = 0; i < ColumnLength; ++i)
        values[static_cast<std::size_t>(i)] = GetValue(i);
}

void ControlColumn::GetSignals(std::span<std::uint64_t, ColumnLength> signals) const
{
    for (int i = 0; i < ColumnLength; ++i)
        signals[static_cast<std::size_t>(i)] = GetSignal(i);
}

void ControlColumn::SetEnable(bool enabled)
{
    OM::Pattern::SetValue(this, m_disabledAttId, m_disabled, !enabled);
}

void ControlColumn::ResetDataInCycle(std::uint64_t cycle)
{
    SetDataInCycle(cycle, 0.0);
}

// Overwrites the first 360 entries without setting the length first, unlike the vector overload;
// entries beyond them in a longer array stay.
void ControlColumn::SetDataInCycle(std::uint64_t, double value)
{
    for (int i = 0; i < ColumnLength; ++i)
        SetValue(i, value);
}

void ControlColumn::SetDataInCycle(std::uint64_t cycle, std::size_t count, double const* samples)
{
    std::vector<double> copied;
    // A null pointer leaves the vector empty whatever count says, and the vector overload then
    // sets every value to 0.0.
    if (samples != nullptr)
        copied.assign(samples, samples + count);
    SetDataInCycle(cycle, copied);
}

void ControlColumn::SetDataInCycle(std::uint64_t cycle, std::vector<double> const& samples)
{
    SetValuesLength(ColumnLength);
    std::size_t const n = samples.size();
    if (n == 0) {
        ResetDataInCycle(cycle);
        return;
    }
    // Safe from division by zero because the empty case has returned. With 4 samples the spacing
    // is 90 degrees; with 1 sample it is 360, and both ends of the segment are that sample.
    double const spacing = 360.0 / static_cast<double>(n);
    std::size_t k = 0;
    // Degrees only rise, so k never has to move back. With 4 samples, degree 90 still has k = 0
    // because the comparison is strict, and takes sample 1 with full weight. With 720 samples k
    // advances several steps per degree, and the samples in between are skipped, not averaged.
    for (int i = 0; i < ColumnLength; ++i) {
        double const degree = i;
        // Sample n is sample 0 again, so k never needs to pass n - 1: the bound only guards against a
        // product (k + 1) * spacing that rounds below the last degree.
        while (k + 1 < n && degree > static_cast<double>(k + 1) * spacing)
            ++k;
        double const a0 = static_cast<double>(k) * spacing;
        double const a1 = static_cast<double>(k + 1) * spacing;
        // The modulo closes the curve: with 4 samples, degree 300 has k = 3 and next = sample 0,
        // giving 1/3 of sample 0 plus 2/3 of sample 3.
        double const next = samples[(k + 1) % n];
        SetValue(i, (degree - a0) * next / (a1 - a0) + (a1 - degree) * samples[k] / (a1 - a0));
    }
}

std::vector<double> ControlColumn::GetDataOfCycle(std::uint64_t) const
{
    // Sized up front because GetValues writes through a span of fixed extent and cannot grow the
    // vector.
    std::vector<double> values(ColumnLength);
    GetValues(std::span<double, ColumnLength>(values.data(), ColumnLength));
    return values;
}

double ControlColumn::GetAxisValueAtAngle(double angle) const
{
    // The angle is wrapped into the cycle before it is rounded to a degree. Rounding first and taking
    // the result modulo 360 as an unsigned number reads the wrong degree for every negative angle (-10
    // would read degree 247), and turning angles beyond the 32-bit range into an integer is undefined.
    double const wrapped = WrapCycleAngle(BaseCycleAngle<360>(angle), BaseCycleDomain<360>()).GetValue();
    // The wrapped angle is not negative, so adding 0.5 and truncating rounds to nearest, halves
    // upward: 12.5 gives 13. From 359.5 on the sum reaches 360, which the modulo turns into degree
    // 0 instead of an index past the table.
    int const degree = static_cast<int>(wrapped + 0.5) % ColumnLength;
    return GetValue(degree);
}

ControlColumn* ControlColumnFactory::Create(SimulationControlData const* controlData, UString const& name,
                                            std::span<double const, ControlColumn::ColumnLength> values,
                                            std::span<std::uint64_t const, ControlColumn::ColumnLength> signals)
{
    return Detail::CreateInOwnerPart<ControlColumn>(controlData, [&](ControlColumn& column) {
        // Both arrays get their full length first, so the copies below overwrite existing entries
        // instead of appending one at a time.
        column.SetValuesLength(ControlColumn::ColumnLength);
        column.SetSignalsLength(ControlColumn::ColumnLength);
        column.SetAxisName(name);
        column.SetValues(values);
        column.SetSignals(signals);
    });
}

}  // namespace Velk::Tarvic

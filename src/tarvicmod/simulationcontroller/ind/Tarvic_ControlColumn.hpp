// One axis of the older control data: a named kinematic axis with one value and one signal word per
// whole degree of a single 360-degree press cycle.
//
// A column made by the module has exactly ColumnLength values and signal words. Columns of stored parts
// may hold fewer; reading a degree they lack raises the index-out-of-range error.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_IAxisControlData.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace Velk::Tarvic {

class SimulationControlData;

VELK_OM_CLASS_ID(ControlColumn);

class ControlColumn : public OM::VersionedObject, public IAxisControlData {
    VELK_OM_CLASS(ControlColumn, OM::VersionedObject)
public:
    /// One entry per whole degree of the cycle.
    static constexpr int ColumnLength = 360;

    VELK_OM_ATTRIBUTE_ID(m_axisName);
    VELK_OM_ATTRIBUTE_ID(m_values);
    VELK_OM_ATTRIBUTE_ID(m_signals);
    VELK_OM_ATTRIBUTE_ID(m_disabled);

    VELK_OM_INTERFACES(OM::VersionedObject, IAxisControlData)

    /// The kinematic axis name.
    UString GetAxisName() const { return m_axisName.GetUString(); }
    void SetAxisName(UString const& name) { OM::Pattern::SetUtf8(this, m_axisNameAttId, name); }

    int GetValuesLength() const { return m_values.GetLength(); }
    /// New entries are 0.0. @throws the index-out-of-range error for a negative length.
    void SetValuesLength(int length);
    /// @throws the index-out-of-range error for an index outside the array.
    double GetValue(int index) const { return OM::Pattern::GetElement(m_values, index); }
    /// index == length appends one entry; beyond it raises the index-out-of-range error.
    void SetValue(int index, double value) { OM::Pattern::SetElement(this, m_valuesAttId, m_values, index, value); }

    /// The signal words are stored and copied, never interpreted.
    int GetSignalsLength() const { return m_signals.GetLength(); }
    /// New entries are 0. @throws the index-out-of-range error for a negative length.
    void SetSignalsLength(int length);
    std::uint64_t GetSignal(int index) const { return OM::Pattern::GetElement(m_signals, index); }
    void SetSignal(int index, std::uint64_t signal) { OM::Pattern::SetElement(this, m_signalsAttId, m_signals, index, signal); }
    /// Valid until the signal array changes.
    OM::VlaIterator<std::uint64_t> GetSignalsRange() const { return OM::Pattern::Range(m_signals); }

    bool IsDisabled() const { return m_disabled; }

    /// Writes the 360 entries in order, each like SetValue (an array one short grows by one).
    /// @throws the index-out-of-range error when the array is shorter than an entry's index.
    void SetValues(std::span<double const, ColumnLength> values);
    void SetSignals(std::span<std::uint64_t const, ColumnLength> signals);
    /// Copies the 360 entries out. @throws the index-out-of-range error for a column with fewer.
    void GetValues(std::span<double, ColumnLength> values) const;
    void GetSignals(std::span<std::uint64_t, ColumnLength> signals) const;

    /// Enabled is the negation of the stored disabled flag.
    void SetEnable(bool enabled) override;
    bool IsEnabled() const override { return !m_disabled; }
    void ResetDataInCycle(std::uint64_t cycle) override;
    void SetDataInCycle(std::uint64_t cycle, double value) override;
    void SetDataInCycle(std::uint64_t cycle, std::size_t count, double const* samples) override;
    /// Sample k sits at k * 360 / n degrees; degree i takes the straight line between the samples on
    /// either side of it, the last sample leading back to the first. Without samples every value is 0.0.
    /// The array is set to 360 entries first.
    void SetDataInCycle(std::uint64_t cycle, std::vector<double> const& samples) override;
    /// The 360 values. @throws the index-out-of-range error for a column with fewer.
    std::vector<double> GetDataOfCycle(std::uint64_t cycle) const override;
    /// The value of the whole degree nearest to the angle taken into [0, 360): 359.6 reads degree 0,
    /// -10 reads degree 350.
    /// @throws Velk::Error::Exception 80000180 for an angle that is not finite; the index-out-of-range
    ///         error when the column lacks that degree.
    double GetAxisValueAtAngle(double angle) const override;

private:
    OM::Utf8String m_axisName;
    OM::Vla<double> m_values;
    OM::Vla<std::uint64_t> m_signals;
    bool m_disabled = false;
};

class ControlColumnFactory {
public:
    /// A new column in the part of controlData, named name, with the 360 values and signal words. It is
    /// not added to controlData's list (SimulationControlData::AddControlColumn does that).
    static ControlColumn* Create(SimulationControlData const* controlData, UString const& name,
                                 std::span<double const, ControlColumn::ColumnLength> values,
                                 std::span<std::uint64_t const, ControlColumn::ColumnLength> signals);
};

}  // namespace Velk::Tarvic

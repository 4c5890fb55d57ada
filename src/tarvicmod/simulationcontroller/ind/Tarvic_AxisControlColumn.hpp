// A periodic value table over [0, maximum angle), linearly interpolated: entry k belongs to angle
// k * maximum / N, and the segment after the last entry runs back to the first, so the table is one
// period of a closed curve.
#pragma once

#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"

#include "geometry/Velk_Tolerance.hpp"

#include <algorithm>
#include <vector>

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(AxisControlColumn);

class AxisControlColumn : public AxisControlData {
    VELK_OM_CLASS(AxisControlColumn, AxisControlData)
public:
    VELK_OM_ATTRIBUTE_ID(m_values);
    VELK_OM_ATTRIBUTE_ID(m_precision);
    VELK_OM_ATTRIBUTE_ID(m_maxAngle);

    /// The period of the table, in degrees.
    BaseCycleAngle<360> GetMaxAngle() const { return m_maxAngle; }
    /// @throws the attribute-out-of-range error for an angle below 0.0 or NaN; nothing is stored.
    void SetMaxAngle(BaseCycleAngle<360> angle) { OM::Pattern::SetValue(this, m_maxAngleAttId, m_maxAngle, angle.GetValue()); }

    int GetValuesLength() const { return m_values.GetLength(); }
    /// New entries are 0.0. @throws the index-out-of-range error for a negative length.
    void SetValuesLength(int length);
    /// @throws the index-out-of-range error for an index outside the table.
    double GetValue(int index) const { return OM::Pattern::GetElement(m_values, index); }
    /// index == length appends one entry; beyond it raises the index-out-of-range error.
    void SetValue(int index, double value) { OM::Pattern::SetElement(this, m_valuesAttId, m_values, index, value); }
    OM::VlaIterator<double> GetValuesRange() const { return OM::Pattern::Range(m_values); }

    /// Replaces the table and its period: the length first, then the period (whose refusal leaves the
    /// new length), then the entries in order.
    void ResetFromVector(std::vector<double> const& values, BaseCycleAngle<360> maxAngle);

    /// The holder of the optional attributes kept for stored parts, or null when the column has none.
    void const* GetOptionalAttributes() const;

    /// Linear interpolation over the periodic table; 0.0 without entries, the only entry for one, the
    /// first entry for a negative angle and for an angle at or beyond the period (within the cycle-angle
    /// tolerance), so a period of 0 never divides.
    double GetValueAt(BaseCycleAngle<360> angle) const override;
    /// GetValueAt over n entries with the given period, entry k read as entry(k): the one evaluation of
    /// a column, for the controller's step that keeps a column's entries and period at hand.
    template <class Entry>
    static double ValueAt(Entry&& entry, int n, double period, double angle);
    /// The entries in order (valid until the table changes).
    double const* GetValuesData() const { return m_values.values().data(); }

    char* ask_journal_class_name() const override;

private:
    // Read by nothing: the precision of older parts is only carried through saving and loading.
    double GetPrecision() const;

    OM::Vla<double> m_values;
    double m_maxAngle = 0.0;
};

class AxisControlColumnFactory {
public:
    /// A new empty column in the part of owner (period 0, evaluates to 0.0).
    static AxisControlColumn* Create(OM::Object const* owner);
};

template <class Entry>
double AxisControlColumn::ValueAt(Entry&& entry, int n, double period, double a)
{
    if (n < 1)
        return 0.0;
    if (n == 1)
        return entry(0);
    if (a < 0.0)
        return entry(0);
    // At or beyond the period (within its tolerance) the curve is back at its start; this also keeps a
    // period of 0 from dividing.
    if (!(period - Math::GetULPTolerance(a, period) > a))
        return entry(0);
    double const t = a / period;
    double const s = 1.0 / n;
    // The segment is the least k with t <= k * s + s (products as written), or n. Those bounds grow with k
    // (rounding is monotone), so the search may start at the segment t * n points at and step from there
    // to the same k that counting up from 0 reaches, without walking the whole table.
    auto beyond = [&](int segment) { return t > segment * s + s; };
    int k = std::clamp(static_cast<int>(t * n), 0, n);
    while (k > 0 && !beyond(k - 1))
        --k;
    while (k < n && beyond(k))
        ++k;
    // t < 1 here, so k ends below n; the bound only guards the table against a rounding surprise.
    if (k > n - 1)
        k = n - 1;
    // The segment after the last entry runs back to the first.
    int const j = k + 1 < n ? k + 1 : 0;
    double const vk = entry(k);
    return vk + (entry(j) - vk) * n * (t - k * s);
}

}  // namespace Velk::Tarvic

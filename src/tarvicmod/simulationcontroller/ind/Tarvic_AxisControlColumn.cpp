/*
 * Holds the values of an axis as an array of doubles together with a maximum angle, and answers
 * the value at an angle by handing both to ValueAt. A new column is created without values;
 * ResetFromVector then replaces length, maximum angle and values in one go. The precision is an
 * optional attribute and is read through the object manager.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"

#include "system/Velk_Memory.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"


namespace Velk::Tarvic {

namespace {
constexpr double kPrecisionLimit[] = {0.0};
constexpr double kMaxAngleDefaultAndLimit[] = {0.0, 0.0};
}  // namespace

VELK_OM_REGISTER(AxisControlColumn, "Velk::Tarvic::AxisControlColumn", 100, 0x0, "Velk::Tarvic::AxisControlData",
                 "Velk::Tarvic::AxisControlColumn", 2, VELK_OM_SIZE(AxisControlColumn), 3058292227u,
                 VELK_OM_ATT(AxisControlColumn, m_values, 101, 0x200, 0xffff0006, 0x0, nullptr, nullptr),
                 VELK_OM_OPTIONAL_ATT(AxisControlColumn, m_precision, 102, 0x4008000, 0x6, 0x2, nullptr, kPrecisionLimit),
                 VELK_OM_ATT(AxisControlColumn, m_maxAngle, 103, 0x0, 0x6, 0x3, nullptr, kMaxAngleDefaultAndLimit),
                 VELK_OM_SYSTEM_ATT(AxisControlColumn, "om_opt_att_values", 0xC0000064, 0x10000, 0x4, 0x10000,
                                    "Velk::OM::OptAttValue"));

void AxisControlColumn::SetValuesLength(int length)
{
    // A negative length is refused before the array is touched; 0 is allowed and empties it.
    if (length < 0)
        OM::ThrowIndexOutOfRange(length, 0, m_values.GetLength() + 1);
    OM::Pattern::SetLength(this, m_valuesAttId, length);
}

void AxisControlColumn::ResetFromVector(std::vector<double> const& values, BaseCycleAngle<360> maxAngle)
{
    // The length comes first so that each index written below exists: three values give length 3
    // and indices 0 to 2. An empty vector leaves no values but still sets the maximum angle.
    SetValuesLength(static_cast<int>(values.size()));
    SetMaxAngle(maxAngle);
    for (std::size_t k = 0; k < values.size(); ++k)
        SetValue(static_cast<int>(k), values[k]);
}

void const* AxisControlColumn::GetOptionalAttributes() const
{
    return OM__ask_opt_att_value(this, m_precisionAttId);
}

double AxisControlColumn::GetPrecision() const
{
    return OM::AskOptionalDouble(this, m_precisionAttId);
}

double AxisControlColumn::GetValueAt(BaseCycleAngle<360> angle) const
{
    double const* v = GetValuesData();
    return ValueAt([v](int k) { return v[k]; }, GetValuesLength(), m_maxAngle, angle.GetValue());
}

char* AxisControlColumn::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.AxisControlColumn");
}

AxisControlColumn* AxisControlColumnFactory::Create(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<AxisControlColumn>(owner, [](AxisControlColumn&) {});
}

}  // namespace Velk::Tarvic

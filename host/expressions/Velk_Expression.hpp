// Host expressions: a named value of a part with its formula and unit, as builders hold their lengths
// and angles ("system" expressions: made by the program, not listed to the user).
//
// The stand-in keeps what the module relies on: a formula that is a plain number (with an optional sign
// and exponent; no references to other expressions), its value, and the name of its unit. Units are names
// ("mm", "deg"), not unit objects; no conversion between units is made.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_Part.hpp"

namespace Velk {

/// Measure types of the default units.
inline constexpr int UNIT_measure_length = 0;
inline constexpr int UNIT_measure_angle = 7;

/// The code returned for a formula that is no number.
inline constexpr int EXP_invalid_formula = 1050008;

VELK_OM_CLASS_ID(EXP_expression);

class EXP_expression : public OM::VersionedObject {
    VELK_OM_CLASS(EXP_expression, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_formula);
    VELK_OM_ATTRIBUTE_ID(m_value);
    VELK_OM_ATTRIBUTE_ID(m_unit);

    UString GetFormula() const { return m_formula.GetUString(); }
    double GetValue() const { return m_value; }
    UString GetUnit() const { return m_unit.GetUString(); }

private:
    friend struct ExpressionAccess;
    OM::Utf8String m_formula;
    double m_value = 0.0;
    OM::Utf8String m_unit;
};

}  // namespace Velk

/// The name of the part's default unit of the measure type: "mm" for length (0), "deg" for angle (7),
/// "" for any other.
Velk::UString UNIT_ask_default_unit_for_measure(Velk::tag_t part, int measureType);

/// Makes a system expression in the part with the formula and unit; 0, EXP_invalid_formula for a
/// formula that is no finite number, 68 for a tag that is no part (nothing is made then).
int EXP_create_system_exp(Velk::tag_t part, Velk::UString const& formula, Velk::UString const& unit,
                          Velk::EXP_expression** expression);
/// Gives the expression a new formula (undo-logged); 0, EXP_invalid_formula (nothing changes), 68 for null.
int EXP_edit_exp(Velk::EXP_expression* expression, Velk::UString const& formula);
/// The value as a formula that reads back to the same double (shortest round-trip form).
Velk::UString EXP_format_value(double value);

/*
 * Creates and edits expressions whose formula is a single number. Both paths parse the formula
 * first and touch an object only when that succeeds, then store text and value together through
 * ExpressionAccess. The unit is plain text that is stored beside them and takes no part in the
 * parsing.
 */
#include "expressions/Velk_Expression.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Numeric.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace Velk {

VELK_OM_REGISTER(EXP_expression, "Velk::EXP_expression", 1000, 0x0, "Velk::OM::VersionedObject", "Velk::EXP_expression",
                 1, VELK_OM_SIZE(EXP_expression), 3126006511u,
                 VELK_OM_ATT(EXP_expression, m_formula, 1001, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(EXP_expression, m_value, 1002, 0x0, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(EXP_expression, m_unit, 1003, 0x10000200, 0x10, 0x0, nullptr, nullptr));

// EXP_expression names this struct as its friend, which lets the free functions below reach
// members such as m_value.
struct ExpressionAccess {
    static void Init(EXP_expression* expression, PART_part* owner) { expression->init_object(owner); }
    // Creation and editing both write through here, so the text and the number stay in step. The
    // text is kept as typed: "2.50" remains "2.50" while the value is 2.5.
    static void Store(EXP_expression* expression, UString const& formula, double value)
    {
        OM::Pattern::SetUtf8(expression, EXP_expression::m_formulaAttId, formula);
        OM::Pattern::SetValue(expression, EXP_expression::m_valueAttId, expression->m_value, value);
    }
    static void SetUnit(EXP_expression* expression, UString const& unit)
    {
        OM::Pattern::SetUtf8(expression, EXP_expression::m_unitAttId, unit);
    }
};

namespace {

/// The number the whole formula spells (surrounding blanks allowed), read by the host's number rule;
/// nothing when it is no finite number.
std::optional<double> ParseFormula(std::string const& formula)
{
    return System::ParseDouble(formula);
}

}  // namespace

}  // namespace Velk

using namespace Velk;

UString UNIT_ask_default_unit_for_measure(tag_t, int measureType)
{
    switch (measureType) {
    case UNIT_measure_length:
        return UString("mm");
    case UNIT_measure_angle:
        return UString("deg");
    default:
        return UString();
    }
}

// The part and the formula are checked before CreateObjectOf, so a refused call leaves no object
// behind and *expression untouched. A null expression pointer is allowed; the object is made all
// the same.
int EXP_create_system_exp(tag_t part, UString const& formula, UString const& unit, EXP_expression** expression)
{
    auto* owner = static_cast<PART_part*>(OM::TagToTypedPointer(part, PART_partClassId));
    if (owner == nullptr)
        return OM::OM_INVALID_TAG;
    std::optional<double> const value = ParseFormula(formula.utf8());
    if (!value)
        return EXP_invalid_formula;
    auto* made = OM::Pattern::CreateObjectOf<EXP_expression>();
    ExpressionAccess::Init(made, owner);
    ExpressionAccess::Store(made, formula, *value);
    ExpressionAccess::SetUnit(made, unit);
    if (expression)
        *expression = made;
    return 0;
}

// Only formula and value change; the unit given at creation stays.
int EXP_edit_exp(EXP_expression* expression, UString const& formula)
{
    if (expression == nullptr)
        return OM::OM_INVALID_TAG;
    std::optional<double> const value = ParseFormula(formula.utf8());
    if (!value)
        return EXP_invalid_formula;
    ExpressionAccess::Store(expression, formula, *value);
    return 0;
}

UString EXP_format_value(double value)
{
    char text[64];
    // The shortest form of a double fits easily in 64 characters. to_chars writes no terminating
    // zero, so the string is built up to result.ptr. For 0.1 the text is "0.1"; an infinity or NaN
    // gives text that ParseFormula refuses.
    auto const result = std::to_chars(text, text + sizeof text, value);
    return UString(std::string(text, result.ptr));
}

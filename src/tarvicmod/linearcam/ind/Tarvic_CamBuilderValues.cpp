#include "tarvicmod/linearcam/ind/Tarvic_CamBuilderValues.hpp"

#include "expressions/Velk_Expression.hpp"
#include "system/Velk_Error.hpp"

namespace Velk::Tarvic {

namespace {
const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_CAM_BUILDER_NO_BACKSTOP, "The value must be greater than 0.");
    ERROR_register_message(TVC_CAM_BUILDER_NO_DIRECTION, "No direction or axis of the motion is given.");
    return true;
}();
}  // namespace

double ExpressionValue(EXP_expression const* expression)
{
    return expression != nullptr ? expression->GetValue() : 0.0;
}

EXP_expression* NewSystemExpression(PART_part& part, UString const& formula, int measureType)
{
    EXP_expression* made = nullptr;
    UString const unit = UNIT_ask_default_unit_for_measure(part.GetTag(), measureType);
    if (int const failure = EXP_create_system_exp(part.GetTag(), formula, unit, &made))
        VELK_RAISE(failure, "Expression \"%s\" refused.", formula.utf8().c_str());
    return made;
}

EXP_expression* ExpressionWithValue(PART_part& part, EXP_expression* existing, double value, int measureType)
{
    UString const formula = EXP_format_value(value);
    if (existing == nullptr)
        return NewSystemExpression(part, formula, measureType);
    if (int const failure = EXP_edit_exp(existing, formula))
        VELK_RAISE(failure, "Expression \"%s\" refused.", formula.utf8().c_str());
    return existing;
}

}  // namespace Velk::Tarvic

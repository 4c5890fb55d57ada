// What the cam builders share beyond their bases: the backstop offset as a host expression of the
// builder's part, and the validation rules of a probed cam.
#pragma once

#include "system/Velk_UString.hpp"
#include "om/Velk_Object.hpp"

namespace Velk {
class EXP_expression;
class PART_part;
}  // namespace Velk

namespace Velk::Tarvic {

// Message numbers of the cam builders.
inline constexpr int TVC_CAM_BUILDER_NO_BACKSTOP = 690008;
inline constexpr int TVC_CAM_BUILDER_NO_DIRECTION = 80000123;

/// Whether a backstop offset or ratio counts as set: 1e-10 and above. NaN does not.
inline bool IsPositiveValue(double value)
{
    return value >= 1e-10;
}

/// The value of expression; 0.0 for none.
double ExpressionValue(EXP_expression const* expression);

/// A new system expression in part with the formula and the part's default unit of measureType.
/// @throws the host's code when the part refuses it
EXP_expression* NewSystemExpression(PART_part& part, UString const& formula, int measureType);

/// The expression holding value: existing edited, or a new one in part (with the default unit of
/// measureType) when there is none.
EXP_expression* ExpressionWithValue(PART_part& part, EXP_expression* existing, double value, int measureType);

}  // namespace Velk::Tarvic

#include "Velk_Tolerance.hpp"

#include "system/Velk_Error.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

double g_lengthTolerance = 0.01;

// The distance from a non-negative finite value to the next double above it (below it for the
// largest double, which has nothing finite above).
double UnitInLastPlace(double magnitude)
{
    if (magnitude >= DBL_MAX)
        return magnitude - std::nextafter(magnitude, 0.0);
    return std::nextafter(magnitude, HUGE_VAL) - magnitude;
}

}  // namespace

namespace Velk::Math::Detail {

double GetULPToleranceOfLarge(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0;
    double const magnitude = std::max(std::fabs(x), std::fabs(y));
    return std::fmax(kULPToleranceCount * UnitInLastPlace(magnitude), kULPToleranceFloor);
}

}  // namespace Velk::Math::Detail

double EQ_ask_length_tolerance() { return g_lengthTolerance; }

void EQ_set_length_tolerance(double tolerance)
{
    if (!std::isfinite(tolerance) || !(tolerance > 0.0))
        VELK_RAISE(671010, "The length tolerance must be positive and finite, not %.17g.", tolerance);
    g_lengthTolerance = tolerance;
}

// The tolerance with which cycle angles are compared.
//
// The host's mathematics library offers Velk::Math::GetULPTolerance for this; our host stand-in does
// not have it yet, so the module keeps its own with the same contract until it does. Callers rely on
// this much only: two values that differ by no more than the tolerance count as equal, and a value
// must exceed another by more than it to count as greater.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velk::Tarvic {

/// Four units in the last place of the larger magnitude of x and y; never negative. NaN in, NaN out,
/// so that no comparison with a NaN holds.
inline double GetULPTolerance(double x, double y) noexcept
{
    double const larger = std::max(std::fabs(x), std::fabs(y));
    if (std::isnan(larger))
        return larger;
    if (std::isinf(larger))
        return 0.0;
    double const ulp = std::nextafter(larger, std::numeric_limits<double>::infinity()) - larger;
    return 4.0 * ulp;
}

/// x exceeds y by more than the tolerance of the two values.
inline bool IsGreaterBeyondTolerance(double x, double y) noexcept
{
    return x - GetULPTolerance(y, x) > y;
}

}  // namespace Velk::Tarvic

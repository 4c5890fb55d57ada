// Host tolerances: the unit-in-the-last-place tolerance that compares two doubles, and the modelling
// length tolerance.
#pragma once

#include <cmath>

namespace Velk::Math {

/// How many units in the last place of the larger operand two values may differ by and still count
/// as equal.
inline constexpr double kULPToleranceCount = 16.0;
/// The least tolerance, whatever the operands: values computed along different routes (an angle
/// carried through unit offsets of a few hundred degrees and back) differ by some units in the last
/// place of the intermediate results, which near zero are many units of the operands themselves.
inline constexpr double kULPToleranceFloor = 1e-12;

/// A small non-negative tolerance for comparing x and y: kULPToleranceCount units in the last place of
/// the larger magnitude, and at least kULPToleranceFloor. Two values that differ by no more than it
/// count as equal; one must exceed the other by more than it to count as greater. Symmetric in x and
/// y. When either value is not finite the tolerance is 0, so such values never compare as equal to a
/// finite one by the tolerance alone (and NaN compares equal to nothing).
inline double GetULPTolerance(double x, double y);

namespace Detail {
/// GetULPTolerance of operands not both below 2^9 in magnitude (or not finite).
double GetULPToleranceOfLarge(double x, double y);
}  // namespace Detail

inline double GetULPTolerance(double x, double y)
{
    // Below 2^9 a unit in the last place is at most 2^-44, and that many of them stay under the floor.
    // NaN and infinities fail both comparisons.
    static_assert(kULPToleranceCount * 0x1p-44 < kULPToleranceFloor);
    if (std::fabs(x) < 0x1p9 && std::fabs(y) < 0x1p9)
        return kULPToleranceFloor;
    return Detail::GetULPToleranceOfLarge(x, y);
}

}  // namespace Velk::Math

/// The modelling length tolerance in part units: points closer than it are the same point. 0.01 unless
/// set otherwise.
double EQ_ask_length_tolerance();

/// Sets the modelling length tolerance (tests and host settings).
/// @throws Velk::Error::Exception 671010 when tolerance is not positive and finite; nothing is changed.
void EQ_set_length_tolerance(double tolerance);

#include "geometry/Velk_Tolerance.hpp"

#include "system/Velk_Error.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using Velk::Math::GetULPTolerance;

namespace {

// The comparisons the cycle-angle code builds on the tolerance.
bool Equal(double a, double b) { return std::fabs(a - b) <= GetULPTolerance(a, b); }
bool Greater(double a, double b) { return a - GetULPTolerance(a, b) > b; }

}  // namespace

TEST(GetULPTolerance, IsSmallNonNegativeAndSymmetric)
{
    for (auto [x, y] : {std::pair{0.0, 0.0}, {360.0, 359.9}, {-5.0, 1e-300}, {1e6, 3.0}, {0.1, 0.2}}) {
        double const tolerance = GetULPTolerance(x, y);
        EXPECT_GE(tolerance, 0.0);
        EXPECT_EQ(tolerance, GetULPTolerance(y, x));
        EXPECT_EQ(tolerance, GetULPTolerance(-x, -y));
        EXPECT_LE(tolerance, std::fmax(1e-12, 1e-14 * std::fmax(std::fabs(x), std::fabs(y))));
    }
    // It grows with the magnitude: some units in the last place of the larger value.
    EXPECT_EQ(GetULPTolerance(1e6, 1.0), 16.0 * (std::nextafter(1e6, 2e6) - 1e6));
}

// Sixteen units in the last place of the larger magnitude, or the floor where that is less: on both
// sides of the magnitudes where the floor gives way, and across the range of cycle angles.
TEST(GetULPTolerance, IsSixteenUnitsInTheLastPlaceOrTheFloor)
{
    for (double m : {0.0, 1e-300, 0.25, 1.0, 255.99, 256.0, 359.99, 360.0, std::nextafter(512.0, 0.0), 512.0,
                     std::nextafter(512.0, 1e3), 720.0, 1023.9, 1024.0, 1e6, 3.6e9}) {
        double const expected = std::fmax(16.0 * (std::nextafter(m, HUGE_VAL) - m), 1e-12);
        EXPECT_EQ(GetULPTolerance(m, 0.5 * m), expected) << m;
        EXPECT_EQ(GetULPTolerance(-0.5 * m, -m), expected) << m;
    }
}

TEST(GetULPTolerance, ValuesAUnitInTheLastPlaceApartAreEqualAndTenthsApartAreNot)
{
    EXPECT_TRUE(Equal(360.0, std::nextafter(360.0, 0.0)));
    EXPECT_TRUE(Equal(360.0, 360.0 - 4.0 * (360.0 - std::nextafter(360.0, 0.0))));
    EXPECT_FALSE(Equal(360.0, 359.9999999));
    EXPECT_TRUE(Greater(360.0, 359.9999999));
    EXPECT_FALSE(Greater(360.0, std::nextafter(360.0, 0.0)));
    EXPECT_FALSE(Greater(std::nextafter(360.0, 0.0), 360.0));
}

// An angle carried through unit offsets and back comes home some units in the last place of the
// offsets away; it must still count as the same angle.
TEST(GetULPTolerance, AnAngleCarriedThroughOffsetsAndBackIsEqual)
{
    double const angle = 0.1;
    double const carried = (angle + 90.3) - 90.3;
    ASSERT_NE(carried, angle);
    EXPECT_TRUE(Equal(carried, angle));
    EXPECT_TRUE(Equal(0.0, 1e-300));
}

TEST(GetULPTolerance, IsZeroForValuesThatAreNotFinite)
{
    EXPECT_EQ(GetULPTolerance(std::nan(""), 1.0), 0.0);
    EXPECT_EQ(GetULPTolerance(1.0, HUGE_VAL), 0.0);
    EXPECT_FALSE(Equal(std::nan(""), std::nan("")));
    EXPECT_FALSE(Equal(HUGE_VAL, HUGE_VAL));
    EXPECT_GT(GetULPTolerance(DBL_MAX, DBL_MAX), 0.0);
}

TEST(LengthTolerance, CanBeSetToPositiveFiniteValuesOnly)
{
    double const original = EQ_ask_length_tolerance();
    EXPECT_GT(original, 0.0);
    EQ_set_length_tolerance(0.001);
    EXPECT_EQ(EQ_ask_length_tolerance(), 0.001);
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(EQ_set_length_tolerance(bad), Velk::Error::Exception);
        EXPECT_EQ(EQ_ask_length_tolerance(), 0.001);
    }
    EQ_set_length_tolerance(original);
}

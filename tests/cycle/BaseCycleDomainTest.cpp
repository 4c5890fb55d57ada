/*
 * Checks the arithmetic of cycle angles: wrapping an angle into a domain of whole 360-degree
 * cycles, sampling such a domain in equal steps, and converting between angle and time at a given
 * stroke rate. Invalid domains and values that are not finite raise host errors, which a small
 * helper turns into a number and text that a test can compare. Floating-point results are compared
 * exactly, without a tolerance, so a change in rounding or in the order of the operations shows up
 * as a failure.
 */
#include "system/Velk_Error.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilTime.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

using Velk::Tarvic::BaseCycleAngle;
using Velk::Tarvic::BaseCycleDomain;
using Velk::Tarvic::CreateCycleAngleSamples;
using Velk::Tarvic::WrapCycleAngle;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Runs call and returns the message number and text of the host error it raises (0 when none).
template <class Call>
std::pair<int, std::string> RaisedBy(Call&& call)
{
    // Only host errors are caught; any other exception passes through and fails the test that made
    // the call.
    try {
        call();
    } catch (Velk::Error::Exception const& error) {
        return {error.askCode(), error.askText()};
    }
    return {0, ""};
}

double Wrap(double angle, int cycles)
{
    return WrapCycleAngle(BaseCycleAngle<360>(angle), BaseCycleDomain<360>(cycles));
}

}  // namespace

TEST(BaseCycleDomain, RefusesFewerThanOneCycle)
{
    // INT_MIN has no positive counterpart in an int, so it also covers a check that would negate
    // the count first.
    for (int cycles : {0, -3, INT_MIN}) {
        auto [code, text] = RaisedBy([&] { BaseCycleDomain<360> domain(cycles); });
        EXPECT_EQ(code, 80000135) << cycles;
        EXPECT_EQ(text, "Attempt to use an invalid cycle angle domain.") << cycles;
    }
}

TEST(BaseCycleDomain, LargestAngleIsCyclesTimes360)
{
    EXPECT_EQ(BaseCycleDomain<360>(1).GetMaxDomainAngle(), 360.0);
    EXPECT_EQ(BaseCycleDomain<360>(3).GetMaxDomainAngle(), 1080.0);
    EXPECT_EQ(int(BaseCycleDomain<360>(3)), 3);
    // Beyond about six million cycles a 32-bit product would overflow.
    EXPECT_EQ(BaseCycleDomain<360>(INT_MAX).GetMaxDomainAngle(), 360.0 * INT_MAX);
    BaseCycleDomain<360> copy;
    copy = BaseCycleDomain<360>(7);
    EXPECT_EQ(int(copy), 7);
}

struct WrapCase {
    double angle;
    int cycles;
    double wrapped;
};

// GoogleTest finds this through the namespace of WrapCase, so the two must stay in the same one.
// It gives failing cases a readable name.
void PrintTo(WrapCase const& c, std::ostream* out)
{
    *out << c.angle << " in " << c.cycles << " cycles";
}

class CycleWrap : public testing::TestWithParam<WrapCase> {};

// The wrap lies in [0, P): never P itself, never -0.0.
TEST_P(CycleWrap, LiesInTheDomain)
{
    WrapCase const& c = GetParam();
    double wrapped = Wrap(c.angle, c.cycles);
    EXPECT_EQ(wrapped, c.wrapped) << c.angle;
    // -0.0 compares equal to 0.0, so the equality above cannot tell them apart and the sign bit is
    // tested separately.
    EXPECT_FALSE(std::signbit(wrapped)) << c.angle;
    EXPECT_LT(wrapped, 360.0 * c.cycles) << c.angle;
}

// The tiny negative angles are the hard ones: -1e-14 + 360 rounds to exactly 360, which lies
// outside the domain and has to become 0. The last case is the largest double below 360 and must
// come back unchanged. For -1e15 the remainder is -280, which gives 80.
INSTANTIATE_TEST_SUITE_P(Angles, CycleWrap,
                         testing::Values(WrapCase{0.0, 1, 0.0}, WrapCase{-0.0, 1, 0.0}, WrapCase{370.0, 1, 10.0},
                                         WrapCase{720.0, 1, 0.0}, WrapCase{-360.0, 1, 0.0}, WrapCase{-1.0, 1, 359.0},
                                         WrapCase{-1.0, 3, 1079.0}, WrapCase{-1e-14, 1, 0.0},
                                         WrapCase{-1e-20, 2, 0.0}, WrapCase{-1080.5, 3, 1079.5},
                                         WrapCase{-1e15, 1, 80.0}, WrapCase{359.99999999999994, 1, 359.99999999999994}));

TEST(CycleWrap, RefusesAnglesThatAreNoNumber)
{
    for (double angle : {NaN, Inf, -Inf}) {
        auto [code, text] = RaisedBy([&] { Wrap(angle, 1); });
        EXPECT_EQ(code, 80000180) << angle;
        EXPECT_NE(text.find("not a finite number"), std::string::npos) << text;
    }
}

TEST(CreateCycleAngleSamples, StepsFromTheWrappedStart)
{
    // -90 wraps to 270 and the step is 360 / 4 = 90, so the second sample reaches 360 and wraps to
    // 0.
    auto forward = CreateCycleAngleSamples(-90.0, 1, 4, true);
    ASSERT_EQ(forward.size(), 4u);
    EXPECT_EQ(forward[0], 270.0);
    EXPECT_EQ(forward[1], 0.0);
    EXPECT_EQ(forward[2], 90.0);
    EXPECT_EQ(forward[3], 180.0);

    auto backward = CreateCycleAngleSamples(0.0, 1, 4, false);
    ASSERT_EQ(backward.size(), 4u);
    EXPECT_EQ(backward[0], 0.0);
    EXPECT_EQ(backward[1], 270.0);
    EXPECT_EQ(backward[2], 180.0);
    EXPECT_EQ(backward[3], 90.0);

    // The step divides the whole domain: 720 / 3 = 240. 700 + 240 = 940 wraps to 220.
    auto twoCycles = CreateCycleAngleSamples(700.0, 2, 3, true);
    ASSERT_EQ(twoCycles.size(), 3u);
    EXPECT_EQ(twoCycles[0], 700.0);
    EXPECT_EQ(twoCycles[1], 220.0);
    EXPECT_EQ(twoCycles[2], 460.0);
}

// The samples are a running sum of the step, which rounds differently from index times step.
TEST(CreateCycleAngleSamples, SamplesAreARunningSum)
{
    auto samples = CreateCycleAngleSamples(0.0, 1, 7, true);
    ASSERT_EQ(samples.size(), 7u);
    EXPECT_EQ(samples[6], 308.5714285714286);
    EXPECT_NE(samples[6], 6 * (360.0 / 7));
    // Repeats the summation in the same order. Six steps stay below 360, so no wrap interferes
    // with the comparison.
    double sum = 0.0;
    for (auto const& sample : samples) {
        EXPECT_EQ(sample, sum);
        sum += 360.0 / 7;
    }
}

TEST(CreateCycleAngleSamples, RefusesBadDomainsAndGivesNothingForNoCount)
{
    EXPECT_TRUE(CreateCycleAngleSamples(10.0, 1, 0, true).empty());
    EXPECT_TRUE(CreateCycleAngleSamples(10.0, 1, -5, false).empty());
    // The count is positive here, so the error can only come from the domain, and in the last call
    // from the start angle.
    EXPECT_EQ(RaisedBy([] { CreateCycleAngleSamples(0.0, 0, 4, true); }).first, 80000135);
    EXPECT_EQ(RaisedBy([] { CreateCycleAngleSamples(0.0, -2, 4, true); }).first, 80000135);
    EXPECT_EQ(RaisedBy([] { CreateCycleAngleSamples(NaN, 1, 4, true); }).first, 80000180);
}

TEST(TimeConversion, FollowsTheStrokeRate)
{
    using namespace Velk::Tarvic::Util;
    // The rate counts strokes per minute and the result is in degrees per second: 30 * 360 / 60 =
    // 180. At a rate of 10 it is 60, so 2 seconds give 120 degrees.
    EXPECT_EQ(CalculateAngleVelocity(30.0), 180.0);
    EXPECT_EQ(ConvertAngleToTime(180.0, 30.0), 1.0);
    EXPECT_EQ(ConvertTimeToAngle(2.0, 10.0), 120.0);
    EXPECT_EQ(ConvertTimeToAngle(-1.0, 10.0), -60.0);
    // A standing, reversed or undefined rate gives no time rather than a division by zero.
    for (double rate : {0.0, -10.0, 1e-12, NaN})
        EXPECT_EQ(ConvertAngleToTime(180.0, rate), 0.0) << rate;
    EXPECT_EQ(ConvertAngleToTime(180.0, Inf), 0.0);
}

TEST(TimeConversion, RefusesTimesAndAnglesThatAreNoNumber)
{
    using namespace Velk::Tarvic::Util;
    for (double value : {NaN, Inf, -Inf}) {
        EXPECT_EQ(RaisedBy([&] { ConvertAngleToTime(value, 30.0); }).first, 80000180) << value;
        EXPECT_EQ(RaisedBy([&] { ConvertTimeToAngle(value, 30.0); }).first, 80000180) << value;
    }
    // A rate of NaN is refused in this direction, while ConvertAngleToTime answers it with 0.
    EXPECT_EQ(RaisedBy([] { ConvertTimeToAngle(1.0, NaN); }).first, 80000180);
}

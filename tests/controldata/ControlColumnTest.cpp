/*
 * Checks a control column, which holds one value and one signal for each of the 360 degrees of a
 * cycle. The tests write through the bulk, single-degree and resampling setters and read back by
 * degree, by angle or as a whole cycle. Many shorten a column first, because the bulk setters must
 * restore the full length while reads past the end must raise. Errors are compared by code through
 * CodeOf.
 */
#include "ControlDataTestSupport.hpp"

#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"

#include <cmath>
#include <limits>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;
using namespace ControlDataTest;

TEST_F(ControlDataFixture, FactoryMakesAFullColumnInThePartOfTheData)
{
    // Values of i * 0.25 differ at every degree and are exact in binary, so a shifted or swapped
    // entry shows up under plain equality.
    ControlColumn* column = ControlColumnFactory::Create(data, "Slide", ValuesOf([](int i) { return i * 0.25; }),
                                                         SignalsOf(1000));
    EXPECT_EQ(column->GetOMPartTag(), part->GetOMTag());
    EXPECT_EQ(column->GetAxisName(), "Slide");
    ASSERT_EQ(column->GetValuesLength(), 360);
    ASSERT_EQ(column->GetSignalsLength(), 360);
    EXPECT_TRUE(column->IsEnabled());
    EXPECT_FALSE(column->IsDisabled());
    // The factory does not put the column into the list; AddControlColumn does.
    EXPECT_EQ(data->GetControlColumnsLength(), 0);

    Values values{};
    Signals signals{};
    column->GetValues(values);
    column->GetSignals(signals);
    EXPECT_EQ(values, ValuesOf([](int i) { return i * 0.25; }));
    EXPECT_EQ(signals, SignalsOf(1000));
    // The column keeps a single cycle: asking for cycle 7 returns the same 360 values.
    EXPECT_EQ(column->GetDataOfCycle(7), std::vector<double>(values.begin(), values.end()));
    // SignalsOf counts up from its argument, so degree 359 holds 1000 + 359.
    EXPECT_EQ(column->GetSignal(359), 1359u);
}

// A column of a stored part may be short: reading a degree it lacks raises, writing one past its end
// grows it by one.
TEST_F(ControlDataFixture, ShortColumnsRaiseTheIndexErrorWhenRead)
{
    ControlColumn* column = Add("Short", [](int i) { return i; });
    // Leaves degrees 0 to 9, so the whole-cycle reads below run out of data at degree 10.
    column->SetValuesLength(10);
    column->SetSignalsLength(10);
    Values values{};
    Signals signals{};
    EXPECT_EQ(CodeOf([&] { column->GetValues(values); }), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { column->GetSignals(signals); }), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { column->GetDataOfCycle(0); }), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { column->GetAxisValueAtAngle(20.0); }), OM::OM_INDEX_OUT_OF_RANGE);
    // 9.2 rounds to 9, the last degree still present; 20.0 above rounds to a missing one.
    EXPECT_EQ(column->GetAxisValueAtAngle(9.2), 9.0);
    // A refused length must leave the column as it was, which the check for 10 confirms.
    EXPECT_EQ(CodeOf([&] { column->SetValuesLength(-1); }), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(column->GetValuesLength(), 10);

    // Overwrites the ten existing entries and appends the other 350; the signals below start from
    // an empty list instead.
    column->SetValues(ValuesOf([](int) { return 3.0; }));
    EXPECT_EQ(column->GetValuesLength(), 360);
    column->SetSignalsLength(0);
    column->SetSignals(SignalsOf(5));
    EXPECT_EQ(column->GetSignalsLength(), 360);
    // With 360 entries the next one to append is 360. Writing 362 would leave a gap, so it raises
    // instead of growing the column.
    EXPECT_EQ(CodeOf([&] { column->SetValue(362, 1.0); }), OM::OM_INDEX_OUT_OF_RANGE);
}

// An angle and the degree it must be read from.
struct AngleCase {
    double angle;
    int degree;
};

class AxisValueAtAngle : public ControlDataFixture, public ::testing::WithParamInterface<AngleCase> {};

// The value read is that of the whole degree nearest to the angle taken into the cycle.
TEST_P(AxisValueAtAngle, ReadsTheNearestWholeDegreeOfTheCycle)
{
    // Each degree stores its own number, so the value returned is the degree that was chosen.
    ControlColumn* column = Add("Degree", [](int i) { return i; });
    EXPECT_EQ(column->GetAxisValueAtAngle(GetParam().angle), GetParam().degree) << GetParam().angle;
}

// Rounding can reach 360, which has to wrap to 0 again: 359.6 rounds to 360, and -0.3 becomes
// 359.7 and then 360. -0.6 becomes 359.4 and stays at 359. For -1e-20, adding 360 gives exactly
// 360.0 in double precision, so taking the angle into the cycle can itself yield 360. Halves go
// up, as 10.5 to 11 shows.
INSTANTIATE_TEST_SUITE_P(ControlColumn, AxisValueAtAngle,
                         ::testing::Values(AngleCase{0.0, 0}, AngleCase{10.4, 10}, AngleCase{10.5, 11},
                                           AngleCase{359.4, 359}, AngleCase{359.6, 0}, AngleCase{360.0, 0},
                                           AngleCase{725.0, 5},
                                           // Negative angles are the same degree of the cycle as their
                                           // positive counterparts, not 4294967286 % 360 = 247.
                                           AngleCase{-10.0, 350}, AngleCase{-0.3, 0}, AngleCase{-0.6, 359},
                                           AngleCase{-1e-20, 0},
                                           // Beyond the 32-bit range: 1e12 = 2777777777 * 360 + 280.
                                           AngleCase{1e12, 280}));

TEST_F(ControlDataFixture, AxisValueOfAnAngleThatIsNoNumberIsRefused)
{
    // The column is full, so the refusal comes from the angle alone, and its code differs from the
    // index error of a short column.
    ControlColumn* column = Add("Degree", [](int i) { return i; });
    for (double angle : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(CodeOf([&] { column->GetAxisValueAtAngle(angle); }), CYCLE_not_finite) << angle;
}

// Sample j of n belongs at degree j * 360 / n; expected lists only the degrees worth checking.
struct ResampleCase {
    std::vector<double> samples;
    std::vector<std::pair<int, double>> expected;  // degree, value
};

class Resampling : public ControlDataFixture, public ::testing::WithParamInterface<ResampleCase> {};

// Samples spread evenly over the cycle are joined by straight lines, the last one leading back to the
// first; the vector and the array forms agree.
TEST_P(Resampling, InterpolatesTheSamplesCyclically)
{
    // Both columns start at -1, a value that occurs in none of the cases, so a degree left
    // unwritten would be noticed.
    ControlColumn* byVector = Add("Vector", [](int) { return -1.0; });
    ControlColumn* byArray = Add("Array", [](int) { return -1.0; });
    std::vector<double> const& samples = GetParam().samples;
    byVector->SetDataInCycle(3, samples);
    byArray->SetDataInCycle(3, samples.size(), samples.data());
    ASSERT_EQ(byVector->GetValuesLength(), 360);
    // Written as cycle 3 and read as cycle 0: the cycle number does not select separate storage.
    // The two forms must agree exactly, not just within rounding.
    EXPECT_EQ(byVector->GetDataOfCycle(0), byArray->GetDataOfCycle(0));
    for (auto [degree, value] : GetParam().expected)
        EXPECT_DOUBLE_EQ(byVector->GetValue(degree), value) << "degree " << degree;
}

// Two samples lie 180 degrees apart, so degree 45 is a quarter of the way from 0 to 10, which is
// 2.5, and degree 359 is one step short of the first sample again, 10 / 180. Three samples lie 120
// apart, and 300 is halfway from 60 back to 0. No samples give zeros, and a single one gives a
// constant.
INSTANTIATE_TEST_SUITE_P(
    ControlColumn, Resampling,
    ::testing::Values(
        ResampleCase{{0.0, 10.0}, {{0, 0.0}, {45, 2.5}, {90, 5.0}, {180, 10.0}, {270, 5.0}, {359, 10.0 / 180.0}}},
        ResampleCase{{}, {{0, 0.0}, {180, 0.0}, {359, 0.0}}},
        ResampleCase{{7.0}, {{0, 7.0}, {123, 7.0}, {359, 7.0}}},
        ResampleCase{{0.0, 30.0, 60.0}, {{60, 15.0}, {120, 30.0}, {240, 60.0}, {300, 30.0}}},
        // More samples than degrees: each degree falls between two of them.
        ResampleCase{std::vector<double>(720, 1.0), {{0, 1.0}, {359, 1.0}}}));

TEST_F(ControlDataFixture, ResamplingGrowsAShortColumnToTheWholeCycle)
{
    ControlColumn* column = Add("Short", [](int) { return 9.0; });
    column->SetValuesLength(12);
    // Four equal samples interpolate to 4 everywhere, so a 9 left from the old content would stand
    // out.
    column->SetDataInCycle(0, std::vector<double>{4.0, 4.0, 4.0, 4.0});
    ASSERT_EQ(column->GetValuesLength(), 360);
    EXPECT_EQ(column->GetDataOfCycle(0), std::vector<double>(360, 4.0));

    // Shortened again to show that the reset also writes the full cycle, not just the five entries
    // left.
    column->SetValuesLength(5);
    column->ResetDataInCycle(0);
    EXPECT_EQ(column->GetDataOfCycle(0), std::vector<double>(360, 0.0));
    column->SetDataInCycle(0, 2.5);
    EXPECT_EQ(column->GetDataOfCycle(0), std::vector<double>(360, 2.5));
    // A count of 0 with a null pointer acts like the empty vector: the 2.5 values are replaced by
    // zeros.
    column->SetDataInCycle(0, 0, nullptr);
    EXPECT_EQ(column->GetDataOfCycle(0), std::vector<double>(360, 0.0));
}

TEST_F(ControlDataFixture, EnableIsTheNegationOfTheStoredFlag)
{
    ControlColumn* column = Add("Axis", [](int) { return 1.0; });
    // SetEnable is called through the interface and checked on the column, so both views must
    // share one flag.
    IAxisControlData* face = column;
    face->SetEnable(false);
    EXPECT_TRUE(column->IsDisabled());
    EXPECT_FALSE(face->IsEnabled());
    face->SetEnable(true);
    EXPECT_FALSE(column->IsDisabled());
    EXPECT_TRUE(face->IsEnabled());
    // The lookup returns an untyped pointer, so it must already be the address of the interface
    // part; that can differ from the address of the column, and a cast back from void* makes no
    // adjustment.
    EXPECT_EQ(column->GetInterfaceByTypeInfo(typeid(IAxisControlData)), static_cast<void*>(face));
    EXPECT_EQ(column->GetInterfaceByName("Velk::Tarvic::IAxisControlData"), static_cast<void*>(face));
}

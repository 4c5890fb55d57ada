/*
 * Checks how axis columns, constant axes and placeholder axes answer an angle, and which writes to
 * a column are refused. Each test starts in a session and part made fresh by SetUp, and MakeColumn
 * hands a column its table and period in one call. Interpolated values are compared within 1e-9,
 * values that need no interpolation mostly exactly. Refusals are read as error codes through
 * CodeOf, and the column is then read again to see what the refused call left behind.
 */
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlDataDummy.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ConstantAxisData.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

class AxisFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the part is made, so that the part and all that a test creates
        // under it belong to the new session.
        OM::ResetSession();
        part = Part::CreatePart("axes");
    }

    AxisControlColumn* MakeColumn(std::vector<double> const& values, double maxAngle)
    {
        AxisControlColumn* column = AxisControlColumnFactory::Create(part);
        // A refused maxAngle raises here, so a test that wants the error code calls
        // ResetFromVector itself instead of using this helper.
        column->ResetFromVector(values, maxAngle);
        return column;
    }

    PART_part* part = nullptr;
};

// Returns 0 when the call ends normally, so comparing with an error code also fails if nothing was
// raised. An exception of another type is not caught here and reaches the test.
int CodeOf(auto&& call)
{
    try {
        call();
    } catch (Error::Exception const& e) {
        return e.askCode();
    }
    return 0;
}

struct ValueCase {
    double angle;
    double expected;
};

// The parameter interface is joined to the fixture, so every case runs SetUp again and reads a
// column of its own.
class AxisControlColumnValue : public AxisFixture, public ::testing::WithParamInterface<ValueCase> {};

}  // namespace

// Four entries over 360 degrees: entry k at 90 k, linear in between, and back to the first entry after
// the last; at or beyond the period and below 0 the first entry.
TEST_P(AxisControlColumnValue, InterpolatesOverTheClosedTable)
{
    AxisControlColumn* column = MakeColumn({100.0, 10.0, 20.0, 30.0}, 360.0);
    ValueCase const c = GetParam();
    EXPECT_NEAR(column->GetValueAt(c.angle), c.expected, 1e-9) << "at " << c.angle;
}

// 45 is halfway from entry 0 to entry 1, (100 + 10) / 2 = 55; 315 is halfway from the last entry
// back to the first, (30 + 100) / 2 = 65. The case at -1 shows that negative angles are not
// wrapped: 359 would give 30 + 70 * 89 / 90, about 99.2, which the tolerance tells apart from 100.
INSTANTIATE_TEST_SUITE_P(Cases, AxisControlColumnValue,
                         ::testing::Values(ValueCase{0.0, 100.0}, ValueCase{90.0, 10.0}, ValueCase{45.0, 55.0},
                                           ValueCase{180.0, 20.0}, ValueCase{270.0, 30.0}, ValueCase{315.0, 65.0},
                                           ValueCase{359.9, 30.0 + 70.0 * 89.9 / 90.0}, ValueCase{360.0, 100.0},
                                           ValueCase{360.0 - 1e-13, 100.0}, ValueCase{720.0, 100.0},
                                           ValueCase{-1.0, 100.0}, ValueCase{-1e-300, 100.0},
                                           ValueCase{1e-300, 100.0}));

// Tables too short to interpolate, and a period of 0, never divide.
TEST_F(AxisFixture, DegenerateTables)
{
    // Never filled, so it has no entry to fall back on and reads 0.0; the other two columns fall
    // back on their first entry.
    AxisControlColumn* empty = AxisControlColumnFactory::Create(part);
    AxisControlColumn* single = MakeColumn({7.0}, 360.0);
    AxisControlColumn* flat = MakeColumn({3.0, 4.0}, 0.0);
    for (double angle : {0.0, 10.0, 359.9, 360.0, 1000.0}) {
        EXPECT_EQ(empty->GetValueAt(angle), 0.0);
        EXPECT_EQ(single->GetValueAt(angle), 7.0);
        EXPECT_EQ(flat->GetValueAt(angle), 3.0);
    }
    // The largest double below the period lies as close to the end of the last segment as an angle
    // can, so only a finite result is asked for.
    EXPECT_TRUE(std::isfinite(MakeColumn({1.0, 2.0, 3.0}, 360.0)->GetValueAt(std::nextafter(360.0, 0.0))));
}

// A long table is walked to the right segment at every sample and at every midpoint.
TEST_F(AxisFixture, EverySegmentOfALongTable)
{
    int const n = 720;
    std::vector<double> values(n);
    for (int k = 0; k < n; ++k)
        values[k] = k;
    // 720 entries over 360 degrees lie 0.5 apart, so entry k sits at k * 0.5. For k = 20 the
    // sample at 10.0 reads 20 and the midpoint at 10.25 reads 20.5.
    AxisControlColumn* column = MakeColumn(values, 360.0);
    // Stops before the last entry, because its segment falls back to entry 0 instead of rising to
    // n.
    for (int k = 0; k < n - 1; ++k) {
        EXPECT_NEAR(column->GetValueAt(k * 0.5), k, 1e-9);
        EXPECT_NEAR(column->GetValueAt(k * 0.5 + 0.25), k + 0.5, 1e-9);
    }
    EXPECT_NEAR(column->GetValueAt(359.75), (n - 1) / 2.0, 1e-9);  // halfway back to the first entry
}

TEST_F(AxisFixture, ConstantAndPlaceholderAxes)
{
    ConstantAxisData* constant = ConstantAxisDataFactory::Create(part);
    EXPECT_EQ(constant->GetValue(), 0.0);
    constant->SetValue(-2.5);
    AxisControlDataDummy* dummy = AxisControlDataDummyFactory::Create(part);
    // Angles below 0 and far beyond a cycle are included because neither axis depends on the angle
    // or limits it.
    for (double angle : {-10.0, 0.0, 123.0, 360.0, 5000.0}) {
        EXPECT_EQ(constant->GetValueAt(angle), -2.5);
        EXPECT_EQ(dummy->GetValueAt(angle), 0.0);
    }
    char* name = dummy->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.AxisControlData");
    // The caller owns the returned name and has to release it with SM_free.
    SM_free(name);
}

TEST_F(AxisFixture, DefaultsNamesAndFlags)
{
    AxisControlColumn* column = AxisControlColumnFactory::Create(part);
    EXPECT_TRUE(column->IsEnabled());
    EXPECT_FALSE(column->IsExternal());
    EXPECT_TRUE(column->GetDisplayName().empty());
    // A new column has period 0 and no entries, the state in which GetValueAt gives 0.0.
    EXPECT_EQ(column->GetMaxAngle().GetValue(), 0.0);
    EXPECT_EQ(column->GetValuesLength(), 0);
    EXPECT_EQ(column->GetOptionalAttributes(), nullptr);
    column->SetDisplayName(UString("Slide"));
    column->SetReferenceName(UString("slide_axis"));
    column->SetDescription(UString("main slide"));
    // Both flags are set to the opposite of their defaults, so a setter without effect would show.
    column->SetEnable(false);
    column->SetExternal(true);
    EXPECT_EQ(column->GetDisplayName(), "Slide");
    EXPECT_EQ(column->GetReferenceName(), "slide_axis");
    EXPECT_EQ(column->GetDescription(), "main slide");
    EXPECT_FALSE(column->IsEnabled());
    EXPECT_TRUE(column->IsExternal());
    char* name = column->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.AxisControlColumn");
    SM_free(name);
    // The base's evaluation is abstract.
    EXPECT_EQ(CodeOf([&] { column->AxisControlData::GetValueAt(0.0); }), OM::OM_ABSTRACT_METHOD);
}

// Index equal to the length appends, beyond it raises; a refused period stores nothing but leaves the
// new length that ResetFromVector set first.
TEST_F(AxisFixture, TableAndPeriodBounds)
{
    AxisControlColumn* column = AxisControlColumnFactory::Create(part);
    // On the empty table index 0 equals the length and appends, as does index 1 after it; the
    // second write to index 0 replaces 1.0 by 5.0 and leaves the length at 2.
    column->SetValue(0, 1.0);
    column->SetValue(1, 2.0);
    column->SetValue(0, 5.0);
    EXPECT_EQ(column->GetValuesLength(), 2);
    EXPECT_EQ(column->GetValue(0), 5.0);
    EXPECT_EQ(CodeOf([&] { column->SetValue(3, 1.0); }), OM::OM_INDEX_OUT_OF_RANGE);
    // Reading is stricter than writing: index 2 equals the length, where SetValue would append but
    // GetValue raises.
    EXPECT_EQ(CodeOf([&] { column->GetValue(2); }), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { column->GetValue(-1); }), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { column->SetValuesLength(-1); }), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(column->GetValuesLength(), 2);

    column->SetMaxAngle(0.0);  // the bound itself passes
    EXPECT_EQ(CodeOf([&] { column->SetMaxAngle(-1.0); }), OM::OM_ATTRIBUTE_OUT_OF_RANGE);
    // NaN compares false with every bound, so a plain "less than 0" test would let it through; it
    // has to be refused like a negative period.
    EXPECT_EQ(CodeOf([&] { column->SetMaxAngle(std::numeric_limits<double>::quiet_NaN()); }),
              OM::OM_ATTRIBUTE_OUT_OF_RANGE);
    EXPECT_EQ(column->GetMaxAngle().GetValue(), 0.0);

    EXPECT_EQ(CodeOf([&] { column->ResetFromVector({1.0, 2.0, 3.0}, -5.0); }), OM::OM_ATTRIBUTE_OUT_OF_RANGE);
    EXPECT_EQ(column->GetValuesLength(), 3);
    EXPECT_EQ(column->GetMaxAngle().GetValue(), 0.0);

    // Goes from three entries to two, so a leftover third entry would show in the stored values.
    column->ResetFromVector({4.0, 5.0}, 180.0);
    std::vector<double> const stored(column->GetValuesRange().begin(), column->GetValuesRange().end());
    EXPECT_EQ(stored, (std::vector<double>{4.0, 5.0}));
    EXPECT_EQ(column->GetMaxAngle().GetValue(), 180.0);
}

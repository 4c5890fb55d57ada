// User motions on the cloned sample press line: the trapezoid curve, the builder's validation, commit
// and table install, the list builder's recalculation, undo, and save and load.
#include "fixtures/PressLineFixture.hpp"

#include "features/Velk_Direction.hpp"
#include "features/Velk_Features.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionListBuilder.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_BuilderList.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

// One trapezoid with points to check on it. The six numbers are press start, press stop, return
// start, return stop, initial value and peak value, in that order.
struct CurveCase {
    const char* name;
    UserMotionTrapezoid trapezoid;
    std::vector<std::pair<double, double>> expected;  // angle, value
};

// Every case holds over one cycle of 360 degrees.
TEST(UserMotionTrapezoid, ValuesFollowThePhases)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // In the second case the press ramp runs from 300 over the cycle end to 30, so it is 90
    // degrees long: 330 lies 30 degrees in and gives 1/3, and 0 lies 60 degrees in and gives 2/3.
    // In the last case the return ramp runs from 180 to 270, so 200 gives 1 - 20/90.
    std::vector<CurveCase> const cases = {
        {"defaults", {0, 90, 180, 270, 0, 1},
         {{0, 0}, {45, 0.5}, {90, 1}, {135, 1}, {180, 1}, {225, 0.5}, {270, 0}, {300, 0}}},
        {"press ramp over the cycle end", {300, 30, 90, 180, 0, 1},
         {{300, 0}, {330, 1.0 / 3}, {0, 2.0 / 3}, {30, 1}, {60, 1}, {90, 1}, {135, 0.5}, {180, 0}, {240, 0}}},
        {"empty press ramp: the dwell covers it", {90, 90, 180, 270, 2, 5}, {{89, 2}, {90, 5}, {135, 5}}},
        {"negative angle counts as 0", {-10, 90, 180, 270, 0, 1}, {{0, 0}, {45, 0.5}, {355, 0}}},
        {"a non-finite angle counts as 0 and ends", {nan, 90, 180, 270, 0, 1}, {{45, 0.5}, {200, 0.0 + 1 - 20.0 / 90}}},
    };
    // Thirds have no exact binary form, hence the tolerance. The checks are not fatal, so one run
    // shows every angle that is off.
    for (CurveCase const& c : cases)
        for (auto const& [angle, value] : c.expected)
            EXPECT_NEAR(c.trapezoid.ValueAt(angle, 360.0), value, 1e-12) << c.name << " at " << angle;
}

// Gives each test one body on OP10_UD, a direction along +z and a point at the origin: what a
// linear or a rotary motion needs to pass validation.
class UserMotions : public Test::PressLineFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because owner and BodyOn come from it.
        PressLineFixture::SetUp();
        body = BodyOn("OP10_UD");
        double const point[] = {0, 0, 0};
        double const axis[] = {0, 0, 1};
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with a
        // direction or origin that was not created.
        ASSERT_EQ(DIRR_create_doubles(owner->GetTag(), point, axis, 2, &direction), 0);
        ASSERT_EQ(ES_create_point_in_part(owner->GetTag(), point, &origin), 0);
    }

    // The null motion asks for a builder of a new motion. The curve numbers stay at their
    // defaults: a press from 0 to 90, a return from 180 to 270, values from 0 to 1.
    UserMotionBuilder* NewBuilder()
    {
        UserMotionBuilder* builder = UserMotionBuilderFactory::Create(owner, static_cast<UserMotion*>(nullptr));
        builder->SetMotionBodies({body});
        builder->SetMotionVector(direction);
        builder->SetCamDisplayName("LIFT");
        return builder;
    }

    /// Commits the builder through a list builder of its own, so that the curve is computed.
    UserMotion* CommitAndRecalculate(UserMotionBuilder* builder)
    {
        // EXPECT is used here because the ASSERT macros return without a value and so work only in
        // functions returning void.
        EXPECT_EQ(builder->validate_nothrow(), 0);
        auto* motion = static_cast<UserMotion*>(OM::TagToTypedPointer(builder->commit(), UserMotionClassId));
        EXPECT_NE(motion, nullptr);
        // The recalculation and then the update run before the motion is handed back, so callers
        // read the finished curve.
        Motion::RecalculateAllMotions(true, nullptr, owner->GetTag());
        UPDATE_do_update();
        return motion;
    }

    static double ValueAt(UserMotion const& motion, double angle)
    {
        AxisControlData const* data = motion.GetAxisControlData();
        EXPECT_NE(data, nullptr);
        // Without axis control data the result is NaN. It fails every comparison the tests make,
        // so the caller's check fails too and no null pointer is followed.
        return data != nullptr ? data->GetValueAt(BaseCycleAngle<360>(angle)) : std::nan("");
    }

    tag_t body = 0;
    tag_t direction = 0;
    tag_t origin = 0;
};

// One builder goes through all the faults. Each fault is put right before the next is made, so a
// reported number can have only one cause; keep that order when adding steps.
TEST_F(UserMotions, ValidationReportsTheFirstFailure)
{
    UserMotionBuilder* builder = NewBuilder();
    EXPECT_EQ(builder->validate_nothrow(), 0);
    builder->SetMotionBodies({});
    EXPECT_EQ(builder->validate_nothrow(), 690025);
    builder->SetMotionBodies({body});
    builder->SetReturnStop(361);
    EXPECT_EQ(builder->validate_nothrow(), 690008);
    // NaN compares false with every bound, so a range check that only asks whether the value is
    // above 360 would let it pass.
    builder->SetReturnStop(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(builder->validate_nothrow(), 690008);
    builder->SetReturnStop(270);
    builder->SetTypeOfMotion(2);
    EXPECT_EQ(builder->validate_nothrow(), 690000);
    builder->SetTypeOfMotion(USER_MOTION_ROTARY);
    // A rotary axis needs its origin point.
    EXPECT_EQ(builder->validate_nothrow(), 80000123);
    builder->SetMotionOrigin(origin);
    EXPECT_EQ(builder->validate_nothrow(), 0);
    // A missing direction is reported with the same number as a missing origin.
    builder->SetMotionVector(0);
    EXPECT_EQ(builder->validate_nothrow(), 80000123);
    // The curve has one entry per degree, 0 to 359, so 360 is the first index past its end.
    EXPECT_THROW(builder->GetMotionCurve(360), Error::Exception);
}

TEST_F(UserMotions, CalculatedCurveInTheDefaultUnit)
{
    UserMotion* motion = CommitAndRecalculate(NewBuilder());
    EXPECT_FALSE(motion->IsOutOfDate());
    EXPECT_EQ(motion->GetKinematicComponent()->GetParentComponent(), Component("OP10_UD"));
    // Masking before comparing demands all bits of IFC and lets other bits be set as well.
    EXPECT_EQ(motion->GetClassificationBits() & Classification::IFC, Classification::IFC);
    for (auto const& [angle, value] : {std::pair{0.0, 0.0}, {45.0, 0.5}, {90.0, 1.0}, {180.0, 1.0}, {225.0, 0.5}})
        EXPECT_NEAR(ValueAt(*motion, angle), value, 1e-12) << angle;
}

TEST_F(UserMotions, RotaryPeakIsInRadians)
{
    UserMotionBuilder* builder = NewBuilder();
    builder->SetTypeOfMotion(USER_MOTION_ROTARY);
    builder->SetMotionOrigin(origin);
    builder->SetValuesPeak(90.0);
    UserMotion* motion = CommitAndRecalculate(builder);
    // 135 lies in the dwell between 90 and 180, so the value is the peak, 90 degrees in radians.
    // The comparison is exact and the literal differs from pi/2 in its last digits, so even a tiny
    // change of the conversion factor fails here.
    EXPECT_EQ(ValueAt(*motion, 135.0), 1.5707963267948954);
    // The builder for the existing motion reads it back, with an axis along +z.
    UserMotionBuilder* edit = UserMotionBuilderFactory::Create(owner, motion);
    double axis[3];
    ASSERT_EQ(DIRR_ask_direction(edit->GetMotionVector(), axis), 0);
    EXPECT_NEAR(axis[2], 1.0, 1e-12);
    EXPECT_EQ(edit->GetTypeOfMotion(), USER_MOTION_ROTARY);
    EXPECT_EQ(edit->GetValuesPeak(), 90.0);
    // The builder gives the peak back in degrees, as it was entered, but the curve in radians.
    EXPECT_EQ(edit->GetMotionCurve(135), 1.5707963267948954);
}

// A table lives only in the axis control data: recalculation keeps it, also while the motion has no
// bodies.
TEST_F(UserMotions, TableCurveSurvivesRecalculation)
{
    UserMotionBuilder* builder = NewBuilder();
    builder->SetTypeOfCurve(USER_MOTION_CURVE_TABLE);
    // Entry i holds i * 0.25, which is exact in binary, so angle 100 must read exactly 25.
    for (int i = 0; i < 360; ++i)
        builder->SetMotionCurve(i, i * 0.25);
    EXPECT_EQ(builder->validate_nothrow(), 0);
    auto* motion = static_cast<UserMotion*>(OM::TagToTypedPointer(builder->commit(), UserMotionClassId));
    // Read before any recalculation, so the value shows that the commit itself installed the
    // table.
    EXPECT_EQ(ValueAt(*motion, 100), 25.0);
    motion->RecalculateMotion(nullptr);
    EXPECT_EQ(ValueAt(*motion, 100), 25.0);
    EXPECT_FALSE(motion->IsOutOfDate());

    KinematicComponent* component = motion->GetKinematicComponent();
    // Moving the body to OP10_UD leaves the motion without bodies. The assertion on IsActive
    // confirms this before the second recalculation, which would otherwise only repeat the first.
    component->RemoveGeometry(body);
    Component("OP10_UD")->AddGeometry(body);
    ASSERT_FALSE(motion->IsActive());
    motion->RecalculateMotion(nullptr);
    EXPECT_EQ(ValueAt(*motion, 100), 25.0);
}

TEST_F(UserMotions, ListBuilderCommitsNewEntryThenRecalculates)
{
    UserMotionListBuilder* list = UserMotionListBuilderFactory::Create(owner->GetTag());
    list->PopulateList();
    std::vector<KRX_BASE_BUILDER*> const entries = list->GetCamList()->GetBuilders();
    // The part has no user motion yet, so the single entry is a blank one for a new motion.
    ASSERT_EQ(entries.size(), 1u);
    auto* entry = static_cast<UserMotionBuilder*>(entries.front());
    entry->SetMotionBodies({body});
    entry->SetMotionVector(direction);
    list->commit();
    UserMotion* motion = entry->GetObject();
    ASSERT_NE(motion, nullptr);
    // The test starts no recalculation, so this value shows that the list's commit does. 45 is
    // halfway up the press ramp from 0 to 90.
    EXPECT_NEAR(ValueAt(*motion, 45), 0.5, 1e-12);
    std::set<tag_t> committed;
    list->GetCommittedGeometry(committed);
    EXPECT_EQ(committed, std::set<tag_t>{body});

    UserMotionListBuilder* again = UserMotionListBuilderFactory::Create(owner->GetTag());
    again->PopulateList();
    // Still one entry, and it now stands for the committed motion: no blank entry is added beside
    // it.
    ASSERT_EQ(again->GetCamList()->GetBuilders().size(), 1u);
    EXPECT_EQ(static_cast<UserMotionBuilder*>(again->GetCamList()->GetBuilders().front())->GetObject(), motion);
}

TEST_F(UserMotions, UndoOfCommitRemovesTheMotion)
{
    UserMotionBuilder* builder = NewBuilder();
    // The mark is set after the builder is made, so the undo takes back the commit alone.
    int const mark = UNDO_HM_set_mark("\"Create User Motion\"");
    tag_t const motion = builder->commit();
    ASSERT_NE(OM::TagToTypedPointer(motion, UserMotionClassId), nullptr);
    UNDO_HM_undo_to_mark(mark, nullptr);
    EXPECT_EQ(OM::TagToTypedPointer(motion, UserMotionClassId), nullptr);
    // Undo must also give the body back to OP10_UD, not just delete the motion.
    EXPECT_EQ(Component("OP10_UD")->GetGeometry(false), std::vector<tag_t>{body});
}

TEST_F(UserMotions, SaveAndLoadKeepValuesAndCurve)
{
    UserMotionBuilder* builder = NewBuilder();
    builder->SetPressStart(300);
    builder->SetPressStop(30);
    builder->SetReturnStart(90);
    builder->SetReturnStop(180);
    builder->SetValuesInitial(2);
    builder->SetValuesPeak(4);
    CommitAndRecalculate(builder);
    PART_part* loaded = SaveAndReload();
    ASSERT_NE(loaded, nullptr);
    // The motion is looked up afresh in the loaded part, so the checks read what came from the
    // file and not the object that was saved.
    std::vector<OM::Object*> const motions = OM::ObjectsOfClass(loaded->GetTag(), UserMotionClassId);
    ASSERT_EQ(motions.size(), 1u);
    auto* motion = static_cast<UserMotion*>(motions.front());
    EXPECT_EQ(motion->GetPressStart(), 300);
    EXPECT_EQ(motion->GetReturnStop(), 180);
    EXPECT_EQ(motion->GetInitialValue(), 2);
    EXPECT_EQ(motion->GetPeakValue(), 4);
    // The press runs from 300 to 30, so angle 0 lies 60 of 90 degrees in: 2 + (4 - 2) * 2/3, about
    // 3.33.
    EXPECT_NEAR(ValueAt(*motion, 0), 2 + 2 * 2.0 / 3, 1e-12);
}

}  // namespace

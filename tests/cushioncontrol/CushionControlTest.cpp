// Cushion controls on the cloned sample press line, with a probe that hands back synthetic contact
// curves: the lifts, the reports, the disabled state and the builder.
#include "fixtures/PressLineFixture.hpp"

#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "geometry/Velk_Tolerance.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControlBuilder.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamListBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ErrorTracker.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

/// Expected values hold to 1e-9: the lifts are added to and taken from the lowest contact value.
void ExpectNear(std::vector<double> const& actual, std::vector<double> const& expected, std::string const& what)
{
    // A fatal assertion leaves only this helper, not the calling test. It has to come before the
    // loop, which would otherwise read past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " at " << i;
}

/// The contact curve relative to its lowest point -8: rises 4 per degree from 10 to 16, holds, falls.
std::vector<double> ContactCurve()
{
    std::vector<double> values(360, -8.0);
    // Gives -4, 0, 4 and 8 at 10 to 13 degrees, which is 4, 8, 12 and 16 above the lowest value.
    for (int i = 10; i <= 13; ++i)
        values[i] = -8.0 + 4.0 * (i - 9);
    for (int i = 14; i < 200; ++i)
        values[i] = 8.0;
    // Falls through 4, 0 and -4 at 200 to 202 and is back at -8 at 203, so 201 is still 8 above
    // the lowest value and 202 only 4.
    for (int i = 200; i <= 203; ++i)
        values[i] = -8.0 + 4.0 * (203 - i);
    return values;
}

// Gives each test a fully configured, active cushion on OP20 and a probe that records its requests
// and returns `curve`. Tests change the cushion or `curve` and then recalculate.
class CushionControls : public Test::PressLineFixture {
protected:
    void SetUp() override
    {
        // Has to run first: `owner`, `transfer`, `upperDie` and `op20`, used below, come from the
        // base fixture.
        PressLineFixture::SetUp();
        EQ_set_length_tolerance(1e-5);
        cushion = CushionControlFactory::Create(owner->GetTag());
        cushion->SetKinematicComponent(Component("OP20_BOLSTER"));
        double const limits[2] = {-100.0, 100.0};
        cushion->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "CUSHION", false, limits);
        cushion->SetCushionMount(transfer);
        cushion->SetDrive(upperDie);
        cushion->SetParent(static_cast<ICushionControlParent*>(op20));
        op20->AddCushionControl(cushion);
        // Together these describe the wanted profile above the lowest contact value: up 2, hold
        // for 2 degrees, then 3 more over 3 degrees, so 1 per degree up to a total of 5.
        cushion->SetVentLiftDist(2);
        cushion->SetBinderLiftDist(3);
        cushion->SetVentStayDuration(2);
        cushion->SetBinderLiftDuration(3);
        // Leaves a curve in place that reads 0.0, which the disabled test later expects to find
        // untouched.
        cushion->ResetAxisControlData();
        ASSERT_TRUE(cushion->IsActive());
        // The lambda reads `curve` at the time of the call, so a test can assign a new one between
        // two recalculations. SetProbe returns the probe it displaces, which is kept to be put
        // back.
        previous = CushionControl::SetProbe([this](CushionControl const&, CushionProbeRequest const& request) {
            requests.push_back(request);
            return curve;
        });
    }
    void TearDown() override
    {
        // The installed lambda holds a pointer to this fixture, so it must be replaced before the
        // fixture is destroyed.
        CushionControl::SetProbe(previous);
        EQ_set_length_tolerance(0.01);
    }

    /// The installed curve relative to the lowest contact value.
    std::vector<double> Relative() const
    {
        std::vector<double> out;
        // Adding 8 undoes the -8 floor of ContactCurve(), so the result fits only tests that keep
        // that curve.
        for (int i = 0; i < 360; ++i)
            out.push_back(cushion->GetAxisControlData()->GetValueAt(BaseCycleAngle<360>(i)) + 8.0);
        return out;
    }

    CushionControl* cushion = nullptr;
    CushionProbe previous;
    std::vector<CushionProbeRequest> requests;
    std::vector<double> curve = ContactCurve();
};

// Each degree takes the smaller of the wanted profile and the contact curve, so the cushion never
// rises above what the contact allows.
TEST_F(CushionControls, LiftsFollowTheLowerOfProfileAndContact)
{
    ErrorTracker tracker;
    cushion->SetOutOfDate(true);
    cushion->RecalculateMotion(&tracker);
    ASSERT_EQ(requests.size(), 1u);
    // The request is filled before the probe answers, so -8 and 8 cannot come from the returned
    // curve, and they are not the axis limits of -100 and 100 either.
    EXPECT_EQ(requests[0].startValue, -8.0);
    EXPECT_EQ(requests[0].backstopValue, 8.0);
    EXPECT_EQ(requests[0].cushionComponent, transfer->GetKinematicComponent());
    EXPECT_EQ(requests[0].driveComponent, upperDie->GetKinematicComponent());
    std::vector<double> expected(360, 0.0);
    // Contact is already 4 and 8 here, but the ventilation lift of 2 is lower and is held for its
    // two degrees.
    expected[10] = expected[11] = 2;
    expected[12] = 3;
    expected[13] = 4;
    // The full lift of 5 lasts through 201, where contact is still 8. At 202 contact has dropped
    // to 4 and takes over, and from 203 both are back at 0.
    for (int i = 14; i <= 201; ++i)
        expected[i] = 5;
    expected[202] = 4;
    ExpectNear(Relative(), expected, "relative curve");
    EXPECT_TRUE(tracker.IsEmpty());
    EXPECT_FALSE(cushion->IsOutOfDate());
}

// A stay of 0 or 1 degree holds the ventilation lift for one degree.
TEST_F(CushionControls, ShortStayHoldsOneDegree)
{
    for (int stay : {0, 1}) {
        cushion->SetVentStayDuration(stay);
        cushion->RecalculateMotion(nullptr);
        std::vector<double> const relative = Relative();
        // The braces build a vector from the iterator range, degrees 9 to 14. The hold covers
        // degree 10 only, so the binder ramp gives 3, 4 and 5 at 11 to 13, one degree earlier than
        // with a stay of 2.
        ExpectNear({relative.begin() + 9, relative.begin() + 15}, {0, 2, 3, 4, 5, 5}, "stay " + std::to_string(stay));
    }
}

TEST_F(CushionControls, ProblemsAreReported)
{
    // One tracker serves both recalculations and keeps what it has, so the second problem is
    // expected at index 1 with a count of 2.
    ErrorTracker tracker;
    curve = std::vector<double>(360, 1.0);
    curve[100] = 2.5;  // travel 1.5, below the ventilation lift of 2
    cushion->RecalculateMotion(&tracker);
    ASSERT_EQ(tracker.GetCount(), 1u);
    EXPECT_EQ(tracker.GetItems()[0]->GetDetailMessage(), "Never reached height of ventilation lift");
    EXPECT_EQ(tracker.GetItems()[0]->GetSeverity(), 1);
    // The problem does not stop the calculation: the curve is still installed and follows the
    // contact to its peak.
    EXPECT_NEAR(cushion->GetAxisControlData()->GetValueAt(BaseCycleAngle<360>(100)), 2.5, 1e-9);

    // Contact that rises 0.5 per degree after the ventilation lift cuts the binder ramp.
    curve = std::vector<double>(360, 0.0);
    // Contact jumps to 2.5 at 10 degrees and reaches its cap of 10 at 25. The profile runs 2, 2,
    // 3, 4, 5 from 10 to 14, while contact is 3.5 at 12, 4 at 13 and only 4.5 at 14, where it cuts
    // the ramp.
    for (int i = 10; i < 200; ++i)
        curve[i] = std::min(2.5 + 0.5 * (i - 10), 10.0);
    cushion->RecalculateMotion(&tracker);
    ASSERT_EQ(tracker.GetCount(), 2u);
    EXPECT_EQ(tracker.GetItems()[1]->GetDetailMessage(), "Never reached binder lift distance before contact with slide");
    // At 12 degrees the ramp value 3 is still below the contact of 3.5, so the profile decides
    // here.
    EXPECT_NEAR(cushion->GetAxisControlData()->GetValueAt(BaseCycleAngle<360>(12)), 3.0, 1e-9);
}

// A cushion control that nobody configured (no lift distances, or no cushion mount), with the real
// probe: committing an unrelated linear cam list still computes the cam's curve; the cushion is reported
// and left out of date.
TEST_F(CushionControls, UnconfiguredCushionIsReportedAndTheOtherMotionsGoOn)
{
    CushionControl::SetProbe(previous);
    // `report` is a part of the message, looked for both in the log of the list commit and in the
    // tracker of a direct recalculation.
    struct Case {
        const char* name;
        std::function<void(CushionControl&)> unconfigure;
        const char* report;
    };
    // The cushion is not configured again between cases, so the second one runs with the lifts
    // still at 0. It expects the mount to be reported alone, and swapping the cases would break
    // the first.
    Case const cases[] = {
        {"zero lifts",
         [](CushionControl& c) {
             c.SetVentLiftDist(0);
             c.SetBinderLiftDist(0);
         },
         "no lift distances"},
        {"no mount", [](CushionControl& c) { c.SetCushionMount(nullptr); }, "no cushion mount"},
    };
    tag_t const camBody = BodyOn("OP10_UD");
    tag_t const driveBody = BodyOn("OP20_SLIDE");
    for (Case const& c : cases) {
        c.unconfigure(*cushion);
        cushion->SetOutOfDate(true);
        // Created anew for each case, so a message logged in the previous round cannot satisfy
        // this one.
        System::LogCapture log;
        // A null cam asks the builder for a new one, whose tag commit() returns.
        LinearCamBuilder* builder = LinearCamBuilderFactory::Create(owner, static_cast<LinearCam*>(nullptr));
        builder->SetCamBodies({camBody});
        builder->SetDriveBodies({driveBody});
        ASSERT_EQ(EXP_edit_exp(builder->GetBackStopOffset(), UString("50")), 0);
        double const point[3] = {0, 0, 0}, along[3] = {1, 0, 0};
        tag_t direction = 0;
        ASSERT_EQ(DIRR_create_doubles(owner->GetTag(), point, along, 2, &direction), 0);
        builder->SetCamDir(direction);
        LinearCam* cam = static_cast<LinearCam*>(OM::TagToTypedPointer(builder->commit(), LinearCamClassId));
        ASSERT_NE(cam, nullptr) << c.name;
        // Committing the list is what computes the motions, and the cushion's problem must neither
        // throw out of it nor keep the cam from getting its curve.
        LinearCamListBuilder* list = LinearCamListBuilderFactory::Create(owner->GetTag());
        list->PopulateList();
        EXPECT_NO_THROW(list->commit()) << c.name;
        EXPECT_NE(cam->GetAxisControlData(), nullptr) << c.name;
        EXPECT_FALSE(cam->IsOutOfDate()) << c.name;
        EXPECT_TRUE(cushion->IsOutOfDate()) << c.name;
        EXPECT_TRUE(log.Contains(c.report)) << c.name;

        // Recalculating the cushion directly hands the same problem to the caller's tracker, as
        // exactly one item.
        ErrorTracker tracker;
        cushion->RecalculateMotion(&tracker);
        ASSERT_EQ(tracker.GetCount(), 1u) << c.name;
        EXPECT_NE(tracker.GetItems()[0]->GetDetailMessage().utf8().find(c.report), std::string::npos) << c.name;
        // Removes this round's cam before the next case builds its own from the same two bodies.
        builder->DeleteCam();
        UPDATE_do_update();
    }
}

TEST_F(CushionControls, DisabledCushionKeepsItsCurve)
{
    cushion->SetDisabled(true);
    cushion->SetOutOfDate(true);
    // A disabled cushion is marked up to date without asking the probe, so its old curve counts as
    // current.
    cushion->RecalculateMotion(nullptr);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(cushion->GetAxisControlData()->GetValueAt(BaseCycleAngle<360>(100)), 0.0);
    EXPECT_FALSE(cushion->IsOutOfDate());
}

TEST_F(CushionControls, BuilderValidatesAndCommits)
{
    // Unlike the cam builder, this one does not accept null: it edits an existing cushion only.
    EXPECT_THROW(CushionControlBuilderFactory::Create(owner, static_cast<CushionControl*>(nullptr)), Error::Exception);
    // Without a curve the builder reports the cushion as disabled, although SetUp left it active,
    // and commit() has to supply a placeholder curve.
    cushion->DeleteAxisControlData();
    UPDATE_do_update();
    CushionControlBuilder* builder = CushionControlBuilderFactory::Create(owner, cushion);
    EXPECT_EQ(builder->GetVentilationStayDuration(), 2.0);
    EXPECT_TRUE(builder->GetDisabled());
    EXPECT_EQ(builder->validate_nothrow(), 0);
    // Stored as whole degrees: 0.5 would become 0.
    builder->SetBinderLiftDuration(0.5);
    EXPECT_EQ(builder->validate_nothrow(), 690008);
    builder->SetBinderLiftDuration(4.7);
    builder->SetVentilationLiftDistance(1.5);
    builder->SetDisabled(true);
    EXPECT_EQ(builder->commit(), cushion->GetOMTag());
    // The fraction is cut off, not rounded: 4.7 becomes 4.
    EXPECT_EQ(cushion->GetBinderLiftDuration(), 4);
    EXPECT_EQ(cushion->GetVentLiftDist(), 1.5);
    ASSERT_NE(cushion->GetAxisControlData(), nullptr);
    EXPECT_EQ(cushion->GetAxisControlData()->GetValueAt(BaseCycleAngle<360>(77)), 0.0);
    // The placeholder goes in before the disabled state, so the cushion stays disabled.
    EXPECT_TRUE(cushion->IsDisabled());
    EXPECT_TRUE(cushion->IsOutOfDate());
    // Committing leaves the motion for a later recalculation, so the probe has not been asked.
    EXPECT_TRUE(requests.empty());
}

TEST_F(CushionControls, SaveAndLoadKeepValues)
{
    cushion->SetCushionControlType(CushionControlType::UPPERCUSHION);
    PART_part* loaded = SaveAndReload();
    ASSERT_NE(loaded, nullptr);
    std::vector<OM::Object*> const found = OM::ObjectsOfClass(loaded->GetTag(), CushionControlClassId);
    ASSERT_EQ(found.size(), 1u);
    auto* reloaded = static_cast<CushionControl*>(found.front());
    EXPECT_EQ(reloaded->GetVentLiftDist(), 2);
    EXPECT_EQ(reloaded->GetBinderLiftDuration(), 3);
    EXPECT_EQ(reloaded->GetCushionControlType(), CushionControlType::UPPERCUSHION);
    // The mount is a reference to another object, so the name shows that it was resolved to the
    // right one after loading.
    ASSERT_NE(reloaded->GetCushionMount(), nullptr);
    EXPECT_EQ(reloaded->GetCushionMount()->GetDisplayName(), "TRANSFER");
    // Both bits of the mask must be set; other bits are ignored.
    EXPECT_EQ(reloaded->GetClassificationBits() & 0x201u, 0x201u);
}

}  // namespace

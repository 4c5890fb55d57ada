// Hydraulic lifters made by their builder on the cloned sample press line: the plunger below the upper
// die mount point, its drive below the slide of OP20 and the ram on the transfer arm. The commit makes
// the lifter, its plunger axis and its ram (a slave user motion with a table of zeros); the list builder
// recalculates, which replaces the zeros by the ram curve.
#include "fixtures/OMSnapshot.hpp"
#include "fixtures/PressLineFixture.hpp"

#include "display/Velk_Display.hpp"
#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "features/Velk_Features.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterBuilder.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterListBuilder.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamProbe.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionListBuilder.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_BuilderList.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

/// A probe that records its requests and answers the backstop for the first half of the cycle and 10
/// below it for the second.
struct RecordingProbe {
    std::vector<CamProbeRequest> requests;
    // The handler that was installed before this one, kept so that the destructor can put it back.
    CamProbe previous;
    // SetCamProbe hands back the handler it replaces. The lambda captures this, so the probe
    // object has to stay where it was built for as long as it is installed; each test keeps it as
    // a local for its whole body.
    RecordingProbe()
    {
        previous = SetCamProbe([this](SimulationSetup&, CamProbeRequest const& request) {
            requests.push_back(request);
            // There are 360 samples for each unit of the domain. With a domain of 1 and a backstop
            // of 40, samples 0 to 179 are 40 and samples 180 to 359 are 30.
            std::vector<double> values(request.domain * 360, request.backstopValue);
            for (std::size_t i = values.size() / 2; i < values.size(); ++i)
                values[i] = request.backstopValue - 10.0;
            return values;
        });
    }
    // Putting the earlier handler back keeps this object's lambda from being called after the
    // object is gone, also when an ASSERT leaves the test early.
    ~RecordingProbe() { SetCamProbe(previous); }
};

// Makes a direction entity in the part from a point and a vector. It uses EXPECT because an ASSERT
// can't be used in a function that returns a value, so a failed call is reported and the test goes
// on with whatever tag is in made, 0 at the start.
tag_t Direction(tag_t part, double const point[3], double const direction[3])
{
    tag_t made = 0;
    EXPECT_EQ(DIRR_create_doubles(part, point, direction, 2, &made), 0);
    return made;
}

class HydraulicLifterBuilders : public Velk::Test::PressLineFixture {
protected:
    // The bodies, taken before a commit moves them onto the motions' components.
    void SetUp() override
    {
        PressLineFixture::SetUp();
        camBody = BodyOn("OP10_UD");
        driveBody = BodyOn("OP20_SLIDE");
        ramBody = BodyOn("TRANSFER");
    }

    // Returns an uncommitted builder for a new lifter, the null lifter choosing "new" over "edit",
    // with every input filled that validation asks for. Tests can spoil one input afterwards and
    // know that the rest is complete. The backstop and maximum lift are expressions and are edited
    // as text, while the ratio is a plain number.
    HydraulicLifterBuilder* NewBuilder(double backstop, double ratio, double maxLift)
    {
        HydraulicLifterBuilder* builder =
            HydraulicLifterBuilderFactory::Create(owner, static_cast<HydraulicLifter*>(nullptr));
        builder->SetCamBodies({camBody});
        builder->SetDriveBodies({driveBody});
        builder->SetRamBodies({ramBody});
        EXPECT_EQ(EXP_edit_exp(builder->GetBackStopOffset(), EXP_format_value(backstop)), 0);
        EXPECT_EQ(EXP_edit_exp(builder->GetRamMaxLift(), EXP_format_value(maxLift)), 0);
        builder->SetRamToPlungerRatio(ratio);
        // The plunger direction is passed with length 2, so the inputs here are not limited to
        // unit vectors.
        double const point[3] = {1.0, 2.0, 3.0}, along[3] = {0.0, 2.0, 0.0};
        builder->SetCamDir(Direction(owner->GetTag(), point, along));
        // The ram's origin and upward direction come back as expected values in the tests that
        // read the committed ram or a builder made for it.
        double const ramPoint[3] = {2000.0, 0.0, 1000.0}, up[3] = {0.0, 0.0, 1.0};
        builder->SetRamDirection(Direction(owner->GetTag(), ramPoint, up));
        return builder;
    }

    // Validates, then commits and turns the resulting tag into a lifter. A failed validation is
    // only recorded: the commit still runs and may throw.
    HydraulicLifter* Commit(HydraulicLifterBuilder* builder)
    {
        EXPECT_EQ(builder->validate_nothrow(), 0);
        return static_cast<HydraulicLifter*>(OM::TagToTypedPointer(builder->commit(), HydraulicLifterClassId));
    }

    tag_t camBody = 0;
    tag_t driveBody = 0;
    tag_t ramBody = 0;

    // Counts the components of the kinematic model, so that a test can tell whether a commit left
    // one behind or made a second one for the same motion.
    std::size_t ComponentCount() const { return model->GetKinematicMain()->GetKim()->GetComponents().size(); }
};

// Each step supplies just what the last validation missed, so the sequence of codes pins the order
// of the checks: backstop, ratio, plunger direction, plunger and drive bodies, ram direction, ram
// bodies. The order matters because the two directions share code 80000123 and the body checks
// share 690025.
TEST_F(HydraulicLifterBuilders, NewBuilderRefusesUntilBackstopRatioDirectionAndBodiesAreSet)
{
    HydraulicLifterBuilder* builder =
        HydraulicLifterBuilderFactory::Create(owner, static_cast<HydraulicLifter*>(nullptr));
    EXPECT_EQ(builder->GetRamToPlungerRatio(), 1.0);
    ASSERT_NE(builder->GetRamMaxLift(), nullptr);
    EXPECT_EQ(builder->GetRamMaxLift()->GetValue(), 0.0);
    EXPECT_EQ(builder->GetRamMaxLift()->GetUnit().utf8(), "mm");
    ASSERT_NE(builder->GetRamBodies(), nullptr);
    EXPECT_EQ(builder->GetRamBodies()->Size(), 0);

    // The default ratio of 1.0 would pass, so zero is set to have two bad inputs at once and see
    // which one is reported.
    builder->SetRamToPlungerRatio(0.0);
    EXPECT_EQ(builder->validate_nothrow(), 690008);  // the backstop is checked before the ratio
    ASSERT_EQ(EXP_edit_exp(builder->GetBackStopOffset(), UString("40")), 0);
    EXPECT_EQ(builder->validate_nothrow(), 670314);
    builder->SetRamToPlungerRatio(2.0);
    // Here the code stands for the plunger direction, the ram direction being reached only after
    // the bodies are set.
    EXPECT_EQ(builder->validate_nothrow(), 80000123);
    double const point[3] = {0, 0, 0}, along[3] = {1, 0, 0};
    builder->SetCamDir(Direction(owner->GetTag(), point, along));
    EXPECT_EQ(builder->validate_nothrow(), 690025);
    builder->SetCamBodies({camBody});
    builder->SetDriveBodies({driveBody});
    EXPECT_EQ(builder->validate_nothrow(), 80000123);  // no ram direction
    double const up[3] = {0, 0, 1};
    builder->SetRamDirection(Direction(owner->GetTag(), point, up));
    EXPECT_EQ(builder->validate_nothrow(), 690025);  // no ram bodies
    builder->SetRamBodies({ramBody});
    EXPECT_EQ(builder->validate_nothrow(), 0);

    // The name comes back as memory that the caller owns and has to release with SM_free.
    char* name = builder->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.HydraulicLifterBuilder");
    SM_free(name);

    try {
        HydraulicLifterBuilderFactory::Create(nullptr, static_cast<HydraulicLifter*>(nullptr));
        // FAIL leaves the test at once, so a builder made without a part can't slip through as a
        // pass.
        FAIL() << "a builder without part";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), 80000122);
    }
}

// A commit that is refused leaves the part exactly as it was: refused before anything moves when the
// lifter's bodies lie under no mount point or motion or its ram has no direction or bodies, undone when
// the ram fails after the lifter was made and its bodies moved. No half-made lifter is left for the next
// list commit to skip.
TEST_F(HydraulicLifterBuilders, RefusedCommitLeavesThePartAsItWas)
{
    tag_t const bolsterBody = BodyOn("OP20_BOLSTER");  // under OP20, which carries no motion
    double const point[3] = {0, 0, 0};
    struct Case {
        const char* name;
        // The code that validation gives before the commit is tried, and below it the code the
        // commit throws. They are the same except in the last case, where validation passes with 0
        // and the commit then throws 80000123.
        int validation;
        int expected;
        // Applied to an otherwise complete builder, so that the one changed input is the cause of
        // the refusal.
        std::function<void(HydraulicLifterBuilder&)> spoil;
    };
    Case const cases[] = {
        {"bodies under no mount point", 80000101, 80000101,
         [&](HydraulicLifterBuilder& b) { b.SetCamBodies({bolsterBody}); }},
        {"no ram direction", 80000123, 80000123, [](HydraulicLifterBuilder& b) { b.SetRamDirection(0); }},
        {"no ram bodies", 690025, 690025, [](HydraulicLifterBuilder& b) { b.SetRamBodies(std::vector<tag_t>{}); }},
        // A point is no direction: only the ram's own commit finds that out, after the lifter moved.
        {"ram direction no direction", 0, 80000123,
         [&](HydraulicLifterBuilder& b) {
             tag_t pointTag = 0;
             EXPECT_EQ(ES_create_point_in_part(owner->GetTag(), point, &pointTag), 0);
             b.SetRamDirection(pointTag);
         }},
    };
    for (Case const& c : cases) {
        HydraulicLifterBuilder* builder = NewBuilder(40.0, 2.0, 15.0);
        c.spoil(*builder);
        EXPECT_EQ(builder->validate_nothrow(), c.validation) << c.name;
        // Taken after the builder is made and spoiled, because both can add entities to the part,
        // such as the point of the last case. An earlier snapshot would differ for reasons that
        // have nothing to do with the commit.
        std::string const before = Velk::Test::Snapshot(owner->GetTag(), false, false);
        std::size_t const components = ComponentCount();
        try {
            builder->commit();
            // ADD_FAILURE records the failure without leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << c.name << ": committed";
        } catch (Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), c.expected) << c.name;
        }
        // The builder must not keep hold of a lifter that was undone, or it would point at an
        // object that no longer exists.
        EXPECT_EQ(builder->GetObject(), nullptr) << c.name;
        EXPECT_EQ(ComponentCount(), components) << c.name;
        EXPECT_EQ(Velk::Test::Snapshot(owner->GetTag(), false, false), before) << c.name;
        EXPECT_TRUE(Util::FindHydraulicLifters(owner, {}).empty()) << c.name;
        // The builder goes before the next case starts, so that each case sees the part without
        // the previous one's builder.
        OM_delete_object(builder);
        UPDATE_do_update();
    }
}

// Checks what a single commit produces with no list builder run after it: the lifter under the
// upper die, its linear axis, and the ram as its only child motion.
TEST_F(HydraulicLifterBuilders, CommitMakesLifterPlungerAxisAndRam)
{
    HydraulicLifter* lifter = Commit(NewBuilder(40.0, 2.0, 15.0));
    ASSERT_NE(lifter, nullptr);
    EXPECT_EQ(lifter->GetParentObject(), upperDie);
    EXPECT_EQ(lifter->GetBackStopOffset(), 40.0);
    EXPECT_EQ(lifter->GetRamToPlungerRatio(), 2.0);
    EXPECT_EQ(lifter->GetRamMaxLift(), 15.0);
    QV_KIM_degof* degof = lifter->GetKimComp()->GetDegof();
    ASSERT_NE(degof, nullptr);
    EXPECT_EQ(degof->GetType(), QV_KIM_DEGOF_LINEAR);
    // The axis runs from minus the backstop up to zero, so a backstop of 40 gives the range -40 to
    // 0.
    EXPECT_EQ(degof->GetLowerLimit(0), -40.0);
    EXPECT_EQ(degof->GetUpperLimit(0), 0.0);
    ASSERT_NE(lifter->GetDrive(), nullptr);

    UserMotion* ram = lifter->GetSlaveUserMotion();
    ASSERT_NE(ram, nullptr);
    EXPECT_TRUE(ram->IsSlaveInterfaceObject());
    EXPECT_EQ(ram->GetParentObject(), lifter);
    EXPECT_EQ(lifter->GetChildMotions(), (std::vector<Motion*>{ram}));
    EXPECT_EQ(ram->GetMotionType(), USER_MOTION_LINEAR);
    EXPECT_EQ(ram->GetCurveFromType(), USER_MOTION_CURVE_TABLE);
    EXPECT_EQ(ram->GetDisplayName().utf8(), lifter->GetKinematicComponentName().utf8() + "_RAM");
    EXPECT_EQ(ram->GetUserDescription().utf8(), "Hydraulic lifter ram motion slave");
    EXPECT_EQ(ram->GetMotionGeometry(false), (std::vector<tag_t>{ramBody}));
    ASSERT_NE(ram->GetAxisControlData(), nullptr);
    // Nothing has recalculated the ram in this test, so its table still reads zero wherever it is
    // sampled.
    for (double angle : {0.0, 90.0, 270.0})
        EXPECT_EQ(ram->GetAxisControlData()->GetValueAt(BaseCycleAngle<360>(angle)), 0.0) << angle;
    Math::Matrix3 matrix;
    Math::Point3 origin;
    ASSERT_TRUE(ram->AskMatrixAndOrigin(matrix, origin));
    EXPECT_EQ((Math::Point3{2000.0, 0.0, 1000.0}), origin);
    // Element 2 is compared with the z component of the upward direction given to the builder,
    // which is 1.0.
    EXPECT_DOUBLE_EQ(matrix[2], 1.0);

    std::set<tag_t> committed;
    // A builder made for the committed lifter must report the plunger, drive and ram bodies,
    // although the commit has moved them to other components.
    HydraulicLifterBuilder* builder = HydraulicLifterBuilderFactory::Create(owner, lifter);
    builder->GetCommittedGeometry(committed);
    EXPECT_EQ(committed, (std::set<tag_t>{camBody, driveBody, ramBody}));
}

// A builder for an existing lifter shows its values; committing it unchanged reuses the ram and keeps
// one ram component.
TEST_F(HydraulicLifterBuilders, RecommitKeepsTheRamAndItsComponent)
{
    // The ratio 2.5 and lift 15 differ from a new builder's defaults of 1.0 and 0.0, so a builder
    // that failed to read the lifter would be noticed.
    HydraulicLifter* lifter = Commit(NewBuilder(40.0, 2.5, 15.0));
    UserMotion* ram = lifter->GetSlaveUserMotion();
    // Counted after the first commit, so the second one must add nothing.
    std::size_t const components = ComponentCount();

    HydraulicLifterBuilder* builder = HydraulicLifterBuilderFactory::Create(owner, lifter);
    EXPECT_EQ(builder->GetRamToPlungerRatio(), 2.5);
    EXPECT_EQ(builder->GetBackStopOffset()->GetValue(), 40.0);
    EXPECT_EQ(builder->GetRamMaxLift()->GetValue(), 15.0);
    EXPECT_EQ(builder->GetRamBodies()->GetObjects(), (std::vector<tag_t>{ramBody}));
    double direction[3], point[3];
    ASSERT_EQ(DIRR_ask_direction(builder->GetRamDirection(), direction), 0);
    ASSERT_EQ(DIRR_ask_point(builder->GetRamDirection(), point), 0);
    EXPECT_DOUBLE_EQ(direction[2], 1.0);
    EXPECT_EQ(point[0], 2000.0);

    // The same pointer comes back: the commit edits the lifter in place and does not replace it.
    EXPECT_EQ(Commit(builder), lifter);
    EXPECT_EQ(lifter->GetSlaveUserMotion(), ram);
    EXPECT_EQ(ComponentCount(), components);
    EXPECT_EQ(lifter->GetRamToPlungerRatio(), 2.5);
    EXPECT_EQ(Util::FindUserMotions(owner, nullptr), (std::vector<UserMotion*>{ram}));
}

// Follows one lifter through three list commits: new, up to date, and marked out of date. The
// number of probe requests shows whether the curves were computed, going 1, 1, 2.
TEST_F(HydraulicLifterBuilders, ListBuilderCommitsNewOrOutOfDateLiftersAndRecalculatesOnce)
{
    RecordingProbe probe;
    HydraulicLifter* lifter = Commit(NewBuilder(40.0, 2.0, 0.0));

    HydraulicLifterListBuilder* list = HydraulicLifterListBuilderFactory::Create(owner->GetTag());
    ASSERT_EQ(list->PopulateList(), 0);
    EXPECT_EQ(list->validate_nothrow(), 0);
    list->commit();
    // The probe was in place before the lifter's own commit too, so a count of one shows that this
    // commit does not probe and that the list asks once.
    ASSERT_EQ(probe.requests.size(), 1u);
    EXPECT_EQ(probe.requests[0].backstopValue, 40.0);
    UserMotion* ram = lifter->GetSlaveUserMotion();
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(lifter->GetSlaveUserMotion(), ram);
    // Plunger 40 (rest) then 30: raw ram 0 and 20, shifted by 20.
    AxisControlData* ramCurve = ram->GetAxisControlData();
    ASSERT_NE(ramCurve, nullptr);
    // The ram is the plunger's travel from the backstop times the ratio, shifted so that its
    // highest point is zero. At 90 degrees that is (40 - 40) * 2.0 - 20 = -20, at 270 degrees (40
    // - 30) * 2.0 - 20 = 0. With a maximum lift of 0.0 the full travel of 20 remains.
    EXPECT_EQ(ramCurve->GetValueAt(BaseCycleAngle<360>(90.0)), -20.0);
    EXPECT_EQ(ramCurve->GetValueAt(BaseCycleAngle<360>(270.0)), 0.0);
    EXPECT_FALSE(lifter->IsOutOfDate());
    EXPECT_FALSE(ram->IsOutOfDate());
    std::set<tag_t> committed;
    list->GetCommittedGeometry(committed);
    EXPECT_EQ(committed.count(ramBody), 1u);

    // Up to date: nothing is committed or probed.
    HydraulicLifterListBuilder* again = HydraulicLifterListBuilderFactory::Create(owner->GetTag());
    again->PopulateList();
    again->commit();
    EXPECT_EQ(probe.requests.size(), 1u);

    // Marked out of date through a builder: the ram goes with the lifter.
    HydraulicLifterBuilder* builder = HydraulicLifterBuilderFactory::Create(owner, lifter);
    // The mark reaches the lifter and its ram at once, without a commit of this builder.
    builder->SetOutOfDate();
    EXPECT_TRUE(lifter->IsOutOfDate());
    EXPECT_TRUE(ram->IsOutOfDate());
    HydraulicLifterListBuilder* third = HydraulicLifterListBuilderFactory::Create(owner->GetTag());
    third->PopulateList();
    third->commit();
    EXPECT_EQ(probe.requests.size(), 2u);
    // Still -20 and not -40: the second calculation starts afresh and does not shift the earlier
    // curve again.
    EXPECT_EQ(ram->GetAxisControlData()->GetValueAt(BaseCycleAngle<360>(90.0)), -20.0);
}

// A new lifter committed as disabled stays disabled, its ram with it, once the list has computed their
// curves; a builder made for it shows it disabled, and enabling it takes.
TEST_F(HydraulicLifterBuilders, NewLifterCommittedDisabledStaysDisabled)
{
    RecordingProbe probe;
    HydraulicLifterBuilder* builder = NewBuilder(40.0, 2.0, 0.0);
    // Set before the first commit, so the state has to survive both the making of the lifter and
    // the list's later calculation.
    builder->SetDisabled(true);
    HydraulicLifter* lifter = Commit(builder);
    ASSERT_NE(lifter, nullptr);
    HydraulicLifterListBuilder* list = HydraulicLifterListBuilderFactory::Create(owner->GetTag());
    list->PopulateList();
    list->commit();
    UserMotion* ram = lifter->GetSlaveUserMotion();
    ASSERT_NE(ram, nullptr);
    for (Motion* motion : {static_cast<Motion*>(lifter), static_cast<Motion*>(ram)}) {
        // A disabled motion must still get its curve, so the flag is checked on motions that were
        // really computed.
        ASSERT_NE(motion->GetAxisControlData(), nullptr) << motion->GetDisplayName();
        EXPECT_TRUE(motion->IsDisabled()) << motion->GetDisplayName();
    }
    EXPECT_TRUE(HydraulicLifterBuilderFactory::Create(owner, lifter)->GetDisabled());

    HydraulicLifterBuilder* enabling = HydraulicLifterBuilderFactory::Create(owner, lifter);
    enabling->SetDisabled(false);
    // The builder's own commit is enough to enable both motions; no list builder runs after it.
    enabling->commit();
    EXPECT_FALSE(lifter->IsDisabled());
    EXPECT_FALSE(ram->IsDisabled());
}

// The builders a list makes for existing motions offer their directions and points as entities of their
// own: deleting the list takes every one of them away again, so populating lists leaves no entity in the
// part, and committing an edit through them leaves none behind either.
TEST_F(HydraulicLifterBuilders, ListBuildersLeaveNoEntitiesBehind)
{
    RecordingProbe probe;
    Commit(NewBuilder(40.0, 2.0, 0.0));
    UPDATE_do_update();

    auto entities = [&] {
        return OM::ObjectsOfClass(owner->GetTag(), DIRECTION_entityClassId).size() +
               OM::ObjectsOfClass(owner->GetTag(), POINTClassId).size();
    };
    // Counted after the commit and an update, so the entities that belong to the lifter and ram
    // themselves are part of the baseline.
    std::size_t const entitiesBefore = entities();
    // Two rounds show that nothing piles up from one list to the next.
    for (int round = 0; round < 2; ++round) {
        HydraulicLifterListBuilder* lifters = HydraulicLifterListBuilderFactory::Create(owner->GetTag());
        // The ram is a user motion, so the part has an existing motion for this kind of list as
        // well.
        UserMotionListBuilder* userMotions = UserMotionListBuilderFactory::Create(owner->GetTag());
        lifters->PopulateList();
        userMotions->PopulateList();
        KRX_BASE_BUILDER* lists[] = {lifters, userMotions};
        for (KRX_BASE_BUILDER* list : lists)
            OM_delete_object(list);
        UPDATE_do_update();
        EXPECT_EQ(entities(), entitiesBefore) << round;
    }

    HydraulicLifterListBuilder* list = HydraulicLifterListBuilderFactory::Create(owner->GetTag());
    list->PopulateList();
    // The part holds one lifter, so entry 0 is its builder. Marking it gives the commit a change
    // to carry through, which is why the probe is installed in this test.
    static_cast<MotionBuilder*>(list->GetCamList()->ask_nth(0))->SetOutOfDate();
    list->commit();
    OM_delete_object(list);
    UPDATE_do_update();
    EXPECT_EQ(entities(), entitiesBefore);
}

TEST_F(HydraulicLifterBuilders, DeleteCamDeletesRamThenLifter)
{
    HydraulicLifter* lifter = Commit(NewBuilder(40.0, 2.0, 0.0));
    // Tags are noted before the deletion because the pointers can't be used afterwards, while a
    // tag can still be looked up and must then give null.
    tag_t const ramTag = lifter->GetSlaveUserMotion()->GetTag();
    tag_t const lifterTag = lifter->GetTag();
    HydraulicLifterBuilder* builder = HydraulicLifterBuilderFactory::Create(owner, lifter);
    tag_t const driveTag = lifter->GetDrive()->GetTag();
    builder->DeleteCam();
    EXPECT_EQ(builder->GetObject(), nullptr);
    // The update comes before the look-ups, so that they see the part once the deletion has been
    // carried through.
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(driveTag), nullptr);
    EXPECT_EQ(OM::TagToTypedPointer(ramTag, UserMotionClassId), nullptr);
    EXPECT_EQ(OM::TagToTypedPointer(lifterTag, HydraulicLifterClassId), nullptr);
    EXPECT_TRUE(Util::FindHydraulicLifters(owner, nullptr).empty());
    EXPECT_TRUE(upperDie->GetChildMotions().empty());
}

// Nothing is committed here, so the bodies still lie in their first components. The answers depend
// on the builder's current selections, not on the bodies alone.
TEST_F(HydraulicLifterBuilders, CandidatesKeepRamDriveAndPlungerApart)
{
    HydraulicLifterBuilder* builder = NewBuilder(40.0, 2.0, 0.0);
    tag_t const cam = camBody, drive = driveBody, ram = ramBody;
    EXPECT_TRUE(builder->IsARamGeometryCandidate(ram));
    EXPECT_FALSE(builder->IsARamGeometryCandidate(drive));  // lies in the drive's component
    EXPECT_FALSE(builder->IsARamGeometryCandidate(cam));    // not in the first ram body's component
    EXPECT_TRUE(builder->IsADriveGeometryCandidate(drive));
    EXPECT_FALSE(builder->IsADriveGeometryCandidate(ram));
    EXPECT_FALSE(builder->IsADriveGeometryCandidate(cam));
    // With both selections emptied, the drive body is accepted for the ram and the ram body for
    // the drive, which shows that the refusals above came from the selections.
    builder->SetRamBodies(std::vector<tag_t>{});
    builder->SetDriveBodies(std::vector<tag_t>{});
    EXPECT_TRUE(builder->IsARamGeometryCandidate(drive));
    EXPECT_TRUE(builder->IsADriveGeometryCandidate(ram));
}

TEST_F(HydraulicLifterBuilders, UndoOfCommitRemovesLifterAndRam)
{
    // The mark has to be set before the commit, so that the undo covers everything the commit
    // makes.
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("Lifter Test Mark");
    Commit(NewBuilder(40.0, 2.0, 0.0));
    // Both motions must exist first, otherwise the empty results after the undo would prove
    // nothing.
    ASSERT_EQ(Util::FindHydraulicLifters(owner, nullptr).size(), 1u);
    ASSERT_EQ(Util::FindUserMotions(owner, nullptr).size(), 1u);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "Lifter Test Mark"), 0);
    EXPECT_TRUE(Util::FindHydraulicLifters(owner, nullptr).empty());
    EXPECT_TRUE(Util::FindUserMotions(owner, nullptr).empty());
    // Asks the part for objects of the class directly, so a user motion that the query above does
    // not report would still be found.
    EXPECT_TRUE(OM::ObjectsOfClass(owner->GetTag(), UserMotionClassId).empty());
}

TEST_F(HydraulicLifterBuilders, SaveAndLoadKeepLifterAndRam)
{
    // All three values differ from a new builder's defaults, so a value lost in saving can't pass
    // for a restored one.
    Commit(NewBuilder(42.0, 1.5, 12.0));
    PART_part* loaded = SaveAndReload();
    ASSERT_NE(loaded, nullptr);
    // From here on the checks go through the loaded part and its own lifter, not through owner or
    // the objects committed before the save.
    std::vector<HydraulicLifter*> const lifters = Util::FindHydraulicLifters(loaded, nullptr);
    ASSERT_EQ(lifters.size(), 1u);
    EXPECT_EQ(lifters[0]->GetBackStopOffset(), 42.0);
    EXPECT_EQ(lifters[0]->GetRamToPlungerRatio(), 1.5);
    EXPECT_EQ(lifters[0]->GetRamMaxLift(), 12.0);
    UserMotion* ram = lifters[0]->GetSlaveUserMotion();
    ASSERT_NE(ram, nullptr);
    EXPECT_TRUE(ram->IsSlaveInterfaceObject());
    // The ram's parent must be the loaded lifter itself, so the link between the two is restored
    // in both directions.
    EXPECT_EQ(ram->GetParentObject(), lifters[0]);

    HydraulicLifterBuilder* builder = HydraulicLifterBuilderFactory::Create(loaded, lifters[0]);
    EXPECT_EQ(builder->GetRamToPlungerRatio(), 1.5);
}

}  // namespace

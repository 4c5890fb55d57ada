// The motion builders on the sample press line: a small concrete cam builder and list builder over the
// recording cam place cams below mount points or other cams, make and place their drives, keep what
// rides on a re-committed cam, refuse bad selections before anything changes, and have only new or
// out-of-date cams committed and recalculated.
#include "motion/MotionTestSupport.hpp"

#include "fixtures/Tarvic_PartFixture.hpp"

#include "display/Velk_Display.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_UserCamBuilder.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_UserCamListBuilder.hpp"
#include "om/Velk_TagSet.hpp"
#include "update/Velk_BuilderList.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

namespace Velk::Test {

VELK_OM_CLASS_ID(RecordingCamBuilder);

/// The builder of the recording cam; like the concrete cam builders it names the cam's axis after its
/// component at configuration.
class RecordingCamBuilder : public Tarvic::UserCamBuilder {
    VELK_OM_CLASS(RecordingCamBuilder, Tarvic::UserCamBuilder)
public:
    VELK_OM_FACTORY_METHOD(RecordingCamBuilder, Create, InitCreate)

protected:
    void CascadeConfigureObjectDetails() override
    {
        UserCamBuilder::CascadeConfigureObjectDetails();
        double const limits[2] = {-50.0, 0.0};
        GetObject()->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X,
                                               GetObject()->GetKinematicComponentName(), false, limits);
    }

private:
    Tarvic::Motion* CreateNewMotionObject(tag_t part) const override { return RecordingCam::Create(part); }
    Tarvic::CamDrive* CreateNewDriveObject(tag_t part) const override { return Tarvic::CamDriveFactory::Create(part); }
};

VELK_OM_CLASS_ID(RecordingCamListBuilder);

class RecordingCamListBuilder : public Tarvic::UserCamListBuilder {
    VELK_OM_CLASS(RecordingCamListBuilder, Tarvic::UserCamListBuilder)
public:
    VELK_OM_FACTORY_METHOD(RecordingCamListBuilder, Create, InitCreate)

private:
    std::vector<KRX_BASE_BUILDER*> CreateBuildersList() override
    {
        std::vector<KRX_BASE_BUILDER*> builders;
        PART_part* part = ask_owning_part();
        for (OM::Object* cam : OM::ObjectsOfClass(part->GetTag(), RecordingCamClassId))
            builders.push_back(RecordingCamBuilder::Create(part, static_cast<RecordingCam*>(cam)));
        return builders;
    }
    KRX_BASE_BUILDER* CreateNewEntryBuilder() override
    {
        return RecordingCamBuilder::Create(ask_owning_part(), static_cast<Tarvic::DrivenCam*>(nullptr));
    }
};

VELK_OM_REGISTER(RecordingCamBuilder, "Velk::Test::RecordingCamBuilder", 0x80000000, 0x1000,
                 "Velk::Tarvic::UserCamBuilder", "Velk::Test::RecordingCamBuilder", 0, VELK_OM_SIZE(RecordingCamBuilder), 0);
VELK_OM_REGISTER(RecordingCamListBuilder, "Velk::Test::RecordingCamListBuilder", 0x80000000, 0x1000,
                 "Velk::Tarvic::UserCamListBuilder", "Velk::Test::RecordingCamListBuilder", 0,
                 VELK_OM_SIZE(RecordingCamListBuilder), 0);

}  // namespace Velk::Test

namespace {

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::g_recalculated;
using Velk::Test::RecordingCam;
using Velk::Test::RecordingCamBuilder;
using Velk::Test::RecordingCamClassId;
using Velk::Test::RecordingCamListBuilder;

template <class Call>
int CodeRaisedBy(Call&& call)
{
    try {
        call();
    } catch (Error::Exception const& error) {
        return error.askCode();
    }
    return 0;
}

/// The sample line with a die mount point below OP10_BOLSTER in operation OP10 of the press model root,
/// carrying the bolster plate of OP20 (DIE_A) and the slide plate of OP20 (DIE_B). The slide plate of OP10
/// (PUNCH) stays on OP10_SLIDE and the upper die on OP10_UD.
class MotionBuilders : public Velk::Test::SamplePressLine {
protected:
    void SetUp() override
    {
        SamplePressLine::SetUp();
        Operation* op10 = OperationFactory::Create(line->GetTag());
        root->AddLineComponent(op10);
        mountPoint = MountPointFactory::Create(line->GetTag());
        mountPoint->SetKinematicComponent(AddComponent("OP10_BOLSTER", "DIE_MP"));
        op10->AddMountPoint(mountPoint);
        dieA = MoveBody("OP20_BOLSTER", *mountPoint);
        dieB = MoveBody("OP20_SLIDE", *mountPoint);
        punch = Host("OP10_SLIDE")->AskGeometry(0);
        upperDie = Host("OP10_UD")->AskGeometry(0);
        ASSERT_EQ(mountPoint->GetKimComp()->AskGeometryCount(), 2);
    }

    RecordingCamBuilder* NewBuilder(std::vector<tag_t> const& cam, std::vector<tag_t> const& drive, const char* name)
    {
        RecordingCamBuilder* builder = RecordingCamBuilder::Create(line, static_cast<DrivenCam*>(nullptr));
        builder->SetCamBodies(cam);
        builder->SetDriveBodies(drive);
        builder->SetCamDisplayName(UString(name));
        builder->SetDescription(UString(std::string(name) + " description"));
        return builder;
    }

    RecordingCam* Commit(RecordingCamBuilder* builder)
    {
        EXPECT_EQ(builder->validate_nothrow(), 0);
        return static_cast<RecordingCam*>(OM::TagToTypedPointer(builder->commit(), RecordingCamClassId));
    }

    std::size_t ComponentCount() const { return model->GetKinematicMain()->GetKim()->GetComponents().size(); }

    MountPoint* mountPoint = nullptr;
    tag_t dieA = 0, dieB = 0, punch = 0, upperDie = 0;
};

// A new cam gets a component of its own below the mount point that held its first body, a drive on a
// component below the drive body's component, the builder's values, and is left out of date without a
// curve.
TEST_F(MotionBuilders, NewCamIsPlacedBelowItsMountPointWithItsDrive)
{
    RecordingCamBuilder* builder = NewBuilder({dieA}, {punch}, "CAM");
    builder->SetCamCollisionFacetingTolerance(0.125);
    EXPECT_FALSE(builder->IsInEditMode());
    RecordingCam* cam = Commit(builder);
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(builder->IsInEditMode());
    EXPECT_EQ(builder->GetObject(), cam);

    QV_KIM_component* camHost = cam->GetKimComp();
    ASSERT_NE(camHost, nullptr);
    EXPECT_EQ(camHost->GetNameUtf8().rfind("USER_CAM", 0), 0u) << camHost->GetNameUtf8();
    EXPECT_EQ(camHost->GetParent(), mountPoint->GetKimComp());
    EXPECT_EQ(camHost->GetGeometry(), std::vector<tag_t>{dieA});
    EXPECT_EQ(cam->GetParentObject(), mountPoint);
    EXPECT_EQ(mountPoint->GetChildMotions(), std::vector<Motion*>{cam});
    EXPECT_EQ(cam->GetDisplayName(), UString("CAM"));
    EXPECT_EQ(cam->GetUserDescription(), UString("CAM description"));
    EXPECT_EQ(cam->GetCamCollisionFacetingTolerance(), 0.125);
    EXPECT_TRUE(cam->IsOutOfDate());
    EXPECT_EQ(cam->GetAxisControlData(), nullptr);
    EXPECT_EQ(cam->GetKimComp()->GetDegof()->GetLowerLimit(0), -50.0);

    ASSERT_NE(cam->GetDrive(), nullptr);
    ASSERT_TRUE(cam->GetDrive()->IsOfClass(CamDriveClassId));
    auto* drive = static_cast<CamDrive*>(cam->GetDrive());
    EXPECT_TRUE(drive->IsSlaveInterfaceObject());
    EXPECT_EQ(drive->GetClassificationBits(), Classification::COMP);
    EXPECT_EQ(drive->GetKimComp()->GetNameUtf8().rfind("USER_CAM_DRIVE", 0), 0u);
    EXPECT_EQ(drive->GetKimComp()->GetParent(), Host("OP10_SLIDE"));
    EXPECT_EQ(drive->GetKimComp()->GetGeometry(), std::vector<tag_t>{punch});
    EXPECT_EQ(drive->GetCamName(), UString("CAM"));
    EXPECT_EQ(drive->GetUserDescription(), UString("CAM description"));
    EXPECT_EQ(drive->GetCam(), cam);
    EXPECT_TRUE(cam->IsActive());

    std::set<tag_t> committed;
    builder->GetCommittedGeometry(committed);
    EXPECT_EQ(committed, (std::set<tag_t>{dieA, punch}));
}

// A cam whose first body lies on another cam rides on it; re-committing the lower cam keeps exactly its
// components, and the cam riding on it keeps its place and its bodies.
TEST_F(MotionBuilders, RecommitKeepsComponentsAndWhatRidesOnTheCam)
{
    RecordingCam* lower = Commit(NewBuilder({dieA, dieB}, {punch}, "LOWER"));
    RecordingCam* upper = Commit(NewBuilder({dieB}, {upperDie}, "UPPER"));
    EXPECT_EQ(upper->GetParentObject(), lower);
    EXPECT_EQ(lower->GetChildMotions(), std::vector<Motion*>{upper});
    EXPECT_EQ(upper->GetKimComp()->GetParent(), lower->GetKimComp());
    std::size_t const components = ComponentCount();

    RecordingCamBuilder* edit = RecordingCamBuilder::Create(line, static_cast<DrivenCam*>(lower));
    EXPECT_EQ(edit->GetCamBodies()->GetObjects(), std::vector<tag_t>{dieA}) << "the cam's own bodies only";
    EXPECT_EQ(edit->GetDriveBodies()->GetObjects(), std::vector<tag_t>{punch});
    EXPECT_EQ(edit->GetCamDisplayName(), UString("LOWER"));
    EXPECT_EQ(edit->GetCamCollisionFacetingTolerance(), 0.5);
    Commit(edit);
    Commit(edit);

    EXPECT_EQ(ComponentCount(), components);
    EXPECT_EQ(lower->GetKimComp()->GetParent(), mountPoint->GetKimComp());
    EXPECT_EQ(upper->GetKimComp()->GetParent(), lower->GetKimComp());
    EXPECT_EQ(upper->GetKimComp()->GetGeometry(), std::vector<tag_t>{dieB});
    EXPECT_EQ(upper->GetParentObject(), lower);
    EXPECT_TRUE(upper->IsActive());
    EXPECT_TRUE(upper->IsOutOfDate()) << "marked with the cam it rides on";
}

// A chosen parent that is the motion itself or rides on it would make a ring of child links.
TEST_F(MotionBuilders, ParentThatRidesOnTheMotionIsRefused)
{
    RecordingCam* lower = Commit(NewBuilder({dieA, dieB}, {punch}, "LOWER"));
    RecordingCam* upper = Commit(NewBuilder({dieB}, {upperDie}, "UPPER"));
    RecordingCamBuilder* edit = RecordingCamBuilder::Create(line, static_cast<DrivenCam*>(lower));
    for (Motion* parent : std::vector<Motion*>{upper, lower}) {
        edit->SetMotionParent(parent);
        EXPECT_EQ(CodeRaisedBy([&] { edit->commit(); }), TVC_MOTION_BUILDER_NO_PARENT);
    }
    EXPECT_EQ(lower->GetParentObject(), mountPoint);
    EXPECT_TRUE(upper->GetChildMotions().empty());

    // A parent that does not ride on it is taken as chosen, and the child sets follow.
    RecordingCamBuilder* move = RecordingCamBuilder::Create(line, static_cast<DrivenCam*>(upper));
    move->SetMotionParent(mountPoint);
    Commit(move);
    EXPECT_EQ(upper->GetParentObject(), mountPoint);
    EXPECT_TRUE(lower->GetChildMotions().empty());
    EXPECT_EQ(mountPoint->GetChildMotions(), (std::vector<Motion*>{lower, upper}));
    EXPECT_NE(OM::TagToPointer(upper->GetTag()), nullptr) << "leaving a child set deletes nothing";
}

// Undoing a commit puts back the tree as it was: no cam, no drive, no new component, the bodies where
// they were.
TEST_F(MotionBuilders, UndoOfACommitRestoresTheTree)
{
    std::size_t const components = ComponentCount();
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("Cam Builder Test Mark");
    RecordingCam* cam = Commit(NewBuilder({dieA}, {punch}, "CAM"));
    ASSERT_NE(cam, nullptr);
    tag_t const camTag = cam->GetTag();
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "Cam Builder Test Mark"), 0);
    EXPECT_EQ(OM::TagToPointer(camTag), nullptr);
    EXPECT_TRUE(OM::ObjectsOfClass(line->GetTag(), CamDriveClassId).empty());
    EXPECT_EQ(ComponentCount(), components);
    EXPECT_EQ(mountPoint->GetKimComp()->GetGeometry(), (std::vector<tag_t>{dieA, dieB}));
    EXPECT_EQ(Host("OP10_SLIDE")->GetGeometry(), std::vector<tag_t>{punch});
    EXPECT_TRUE(mountPoint->GetChildMotions().empty());
}

struct SelectionCase {
    const char* label;
    std::vector<const char*> cam, drive;
    int validation;
    int commit;
};

class SelectionChecks : public MotionBuilders, public ::testing::WithParamInterface<SelectionCase> {
protected:
    std::vector<tag_t> Bodies(std::vector<const char*> const& names)
    {
        std::vector<tag_t> tags;
        for (std::string name : names)
            tags.push_back(name == "dieA" ? dieA : name == "punch" ? punch : name == "upperDie" ? upperDie : loose);
        return tags;
    }
    tag_t loose = 0;
};

// A selection that cannot be placed is refused by validation and by the commit before anything is made
// or moved.
TEST_P(SelectionChecks, RefusedBeforeAnythingChanges)
{
    SelectionCase const& c = GetParam();
    loose = Velk::Test::AddBox(*line, Math::Point3{9000.0, 0.0, 0.0}, 10.0, "loose");
    RecordingCamBuilder* builder = NewBuilder(Bodies(c.cam), Bodies(c.drive), "CAM");
    std::size_t const components = ComponentCount();
    EXPECT_EQ(builder->validate_nothrow(), c.validation);
    EXPECT_EQ(CodeRaisedBy([&] { builder->commit(); }), c.commit);
    EXPECT_FALSE(builder->IsInEditMode());
    EXPECT_TRUE(OM::ObjectsOfClass(line->GetTag(), RecordingCamClassId).empty());
    EXPECT_EQ(ComponentCount(), components);
    EXPECT_EQ(mountPoint->GetKimComp()->AskGeometryCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, SelectionChecks,
    ::testing::Values(SelectionCase{"NoCamBody", {}, {"punch"}, TVC_MOTION_BUILDER_NO_BODY, TVC_MOTION_BUILDER_BODY_MISSING},
                      SelectionCase{"NoDriveBody", {"dieA"}, {}, TVC_MOTION_BUILDER_NO_BODY, TVC_MOTION_BUILDER_BODY_MISSING},
                      SelectionCase{"CamBodyInNoComponent", {"loose"}, {"punch"}, TVC_MOTION_BUILDER_NO_COMPONENT,
                                    TVC_MOTION_BUILDER_NO_COMPONENT},
                      SelectionCase{"DriveBodyInNoComponent", {"dieA"}, {"loose"}, TVC_MOTION_BUILDER_NO_COMPONENT,
                                    TVC_MOTION_BUILDER_NO_COMPONENT}),
    [](auto const& info) { return std::string(info.param.label); });

TEST_F(MotionBuilders, BodyBothDrivingAndMovingTheCamIsRefused)
{
    EXPECT_EQ(NewBuilder({dieA}, {punch, dieA}, "CAM")->validate_nothrow(), TVC_MOTION_BUILDER_NO_BODY);
}

TEST_F(MotionBuilders, FactoryFormNeedsAPartWithSetupModelAndRoot)
{
    auto create = [](PART_part* part) { RecordingCamBuilder::Create(part, static_cast<DrivenCam*>(nullptr)); };
    EXPECT_EQ(CodeRaisedBy([&] { create(nullptr); }), TVC_MOTION_BUILDER_NO_PART);
    PART_part* bare = Part::CreatePart("bare");
    EXPECT_EQ(CodeRaisedBy([&] { create(bare); }), TVC_MOTION_BUILDER_NO_SETUP);
    expectedAssertions = 1;
    EXPECT_TRUE(log.Contains("!Tarvic::SimulationSetup::HasInstance(*part)"));
    SimulationSetup* setup = SimulationSetup::GetInstance(*bare);
    EXPECT_EQ(CodeRaisedBy([&] { create(bare); }), TVC_MOTION_BUILDER_NO_KINEMATIC_MODEL);
    setup->SetKinematicModel(model);
    EXPECT_EQ(CodeRaisedBy([&] { create(bare); }), TVC_MOTION_BUILDER_NO_PRESS_MODEL_ROOT);

    RecordingCamBuilder* builder = NewBuilder({dieA}, {punch}, "CAM");
    builder->SetPressModelRoot(nullptr);
    EXPECT_EQ(builder->validate_nothrow(), TVC_MOTION_BUILDER_NO_PRESS_MODEL_ROOT);
    builder->SetKinematicModel(nullptr);
    EXPECT_EQ(builder->validate_nothrow(), TVC_MOTION_BUILDER_NO_KINEMATIC_MODEL);
}

// A cam body must sit on a mount point's object and not in the drive's component; a drive body not in
// the cam's component.
TEST_F(MotionBuilders, CandidatesKeepCamAndDriveApart)
{
    RecordingCamBuilder* builder = NewBuilder({}, {}, "CAM");
    EXPECT_TRUE(builder->IsACamGeometryCandidate(dieA));
    EXPECT_FALSE(builder->IsACamGeometryCandidate(punch)) << "on no mount point";
    EXPECT_TRUE(builder->IsADriveGeometryCandidate(punch));
    builder->SetDriveBodies({dieB});
    EXPECT_FALSE(builder->IsACamGeometryCandidate(dieA)) << "in the drive's component";
    builder->SetDriveBodies({punch});
    builder->SetCamBodies({dieA});
    EXPECT_TRUE(builder->IsACamGeometryCandidate(dieB));
    EXPECT_FALSE(builder->IsADriveGeometryCandidate(dieB)) << "in the cam's component";
    EXPECT_FALSE(builder->IsADriveGeometryCandidate(upperDie)) << "not with the first drive body";
}

TEST_F(MotionBuilders, DeleteCamTakesTheCamAndItsDrive)
{
    RecordingCamBuilder* builder = NewBuilder({dieA}, {punch}, "CAM");
    RecordingCam* cam = Commit(builder);
    tag_t const camTag = cam->GetTag();
    tag_t const driveTag = cam->GetDrive()->GetTag();
    builder->DeleteCam();
    EXPECT_FALSE(builder->IsInEditMode());
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(camTag), nullptr);
    EXPECT_EQ(OM::TagToPointer(driveTag), nullptr);
    EXPECT_TRUE(mountPoint->GetChildMotions().empty());
}

// The list commits only entries whose cam is new or out of date, and recalculates once when it
// committed something; an empty part gets one entry for a new cam.
TEST_F(MotionBuilders, ListCommitsNewAndOutOfDateCamsOnly)
{
    RecordingCamListBuilder* empty = RecordingCamListBuilder::Create(line->GetTag());
    EXPECT_EQ(empty->PopulateList(), 0);
    ASSERT_EQ(empty->GetCamList()->ask_count(), 1);
    EXPECT_FALSE(static_cast<MotionBuilder*>(empty->GetCamList()->ask_nth(0))->IsInEditMode());
    empty->destroy();

    RecordingCam* lower = Commit(NewBuilder({dieA, dieB}, {punch}, "LOWER"));
    RecordingCam* upper = Commit(NewBuilder({dieB}, {upperDie}, "UPPER"));
    Motion::RecalculateAllMotions(false, nullptr);
    g_recalculated.clear();

    RecordingCamListBuilder* list = RecordingCamListBuilder::Create(tag_t{0});
    EXPECT_EQ(list->GetOMPartTag(), line->GetTag());
    list->PopulateList();
    ASSERT_EQ(list->GetCamList()->ask_count(), 2);
    EXPECT_EQ(list->commit(), tag_t{0});
    EXPECT_TRUE(g_recalculated.empty());
    std::set<tag_t> committed;
    list->GetCommittedGeometry(committed);
    EXPECT_TRUE(committed.empty());

    static_cast<MotionBuilder*>(list->GetCamList()->ask_nth(1))->SetOutOfDate();
    ASSERT_TRUE(upper->IsOutOfDate());
    list->commit();
    EXPECT_EQ(g_recalculated, std::vector<std::string>{"UPPER"});
    EXPECT_FALSE(lower->IsOutOfDate());
    list->GetCommittedGeometry(committed);
    EXPECT_EQ(committed, (std::set<tag_t>{dieB, upperDie}));

    tag_t const listTag = list->GetTag();
    tag_t const committedTag = list->GetCommittedGeometry()->GetTag();
    tag_t const builderTag = list->GetCamList()->ask_nth(0)->GetTag();
    list->destroy();
    EXPECT_EQ(OM::TagToPointer(listTag), nullptr);
    EXPECT_EQ(OM::TagToPointer(builderTag), nullptr) << "the entry builders go with the list";
    EXPECT_EQ(OM::TagToPointer(committedTag), nullptr);
}

}  // namespace

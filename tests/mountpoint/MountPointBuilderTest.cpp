// The mount point builder on the cloned sample press line: mounting moves a body onto the mount point's
// component (and it then moves with it), the shared mount map, what may be mounted, the list builder,
// undo, save and load.
#include "fixtures/PressLineFixture.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilderListBuilder.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_BuilderList.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace Velk::Test {

VELK_OM_CLASS_ID(RecordingBuilder);

/// A builder that answers a given validation result and runs a check when committed.
class RecordingBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(RecordingBuilder, KRX_BUILDER)
public:
    VELK_OM_FACTORY_METHOD(RecordingBuilder, Create, InitCreate)
    void InitCreate(PART_part* part) { init_object(part); }
    int validate_nothrow() override { return validation; }
    tag_t commit() override
    {
        if (onCommit)
            onCommit();
        return 0;
    }
    int validation = 0;
    std::function<void()> onCommit;
};

VELK_OM_REGISTER(RecordingBuilder, "Velk::Test::RecordingBuilder", 0x80000000, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Test::RecordingBuilder", 0, VELK_OM_SIZE(RecordingBuilder), 0);

}  // namespace Velk::Test

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::PressLineFixture;

namespace {

Math::Point3 Translation(Math::TransformMatrix const& placement)
{
    return {placement[3], placement[7], placement[11]};
}

Math::TransformMatrix PlacementOf(KinematicModel const& model, KinematicComponent const* wanted)
{
    Math::TransformMatrix result = Math::TransformMatrix::Identity();
    model.Traverse([&](KinematicComponent* component, Math::TransformMatrix* placement) {
        if (component == wanted)
            result = *placement;
    });
    return result;
}

class MountPointBuilderTest : public PressLineFixture {
protected:
    void TearDown() override
    {
        // Every builder a test opens is destroyed again, so the map is empty between tests.
        EXPECT_EQ(MountMap::OpenBuilderCount(), 0);
        EXPECT_EQ(MountMap::Size(), 0u);
    }
};

}  // namespace

// A body mounted with the builder leaves the component it was on, goes onto the mount point's component
// at commit, and from then on moves with it.
TEST_F(MountPointBuilderTest, MountedBodyMovesWithComponent)
{
    tag_t const arm = BodyOn("TRANSFER");
    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    EXPECT_EQ(builder->GetMountPointName(), "OP10_UD");
    EXPECT_EQ(builder->GetLineComponentName(), "OP10");
    EXPECT_EQ(builder->validate_nothrow(), 0);
    // Mounting only records the wish.
    EXPECT_TRUE(builder->MountGeometry(arm));
    EXPECT_TRUE(Component("TRANSFER")->HasDirectlyMountedGeometry(arm));
    EXPECT_EQ(builder->GetMountedGeometry(), (std::vector<tag_t>{BodyOn("OP10_UD"), arm}));

    EXPECT_EQ(builder->commit(), 0u);
    EXPECT_FALSE(Component("TRANSFER")->HasDirectlyMountedGeometry(arm));
    EXPECT_TRUE(Component("OP10_UD")->HasDirectlyMountedGeometry(arm));
    EXPECT_EQ(MountPoint::FindMountPointOfGeometry(owner, arm), upperDie);
    // The commit's update brought the geometry trees up to date.
    EXPECT_EQ(Component("OP10_UD")->GetGeometryResolved(false).size(), 2u);

    model->SetAxesValues({{"OP10_SLIDE_AXIS", 250.0}, {"TRANSFER_AXIS", 1.0}});
    Math::Point3 const moved = Translation(PlacementOf(*model, upperDie->GetKinematicComponent()));
    EXPECT_NEAR(moved.z, -250.0, 1e-9);
    EXPECT_NEAR(moved.x, 0.0, 1e-9);
    builder->destroy();
}

// A free body of the owning part may be mounted too; unmounting takes a body off the mount point's
// component at commit.
TEST_F(MountPointBuilderTest, FreeBodiesMountAndUnmount)
{
    tag_t const free = Velk::Test::AddBox(*owner, {0, 0, 3000}, 10.0, "free");
    tag_t const die = BodyOn("OP10_UD");
    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    EXPECT_TRUE(builder->MountGeometry(free));
    EXPECT_TRUE(builder->UnMountGeometry(die));
    EXPECT_EQ(MountMap::Lookup(die), nullptr);
    builder->commit();
    EXPECT_EQ(upperDie->GetAssociatedGeometry(false), (std::vector<tag_t>{free}));
    builder->destroy();
}

// The press model's own bodies (slide and bolster plates, on press geometry components) cannot be
// mounted under either filter; bodies of mount points can.
TEST_F(MountPointBuilderTest, MachineBodiesCannotBeMounted)
{
    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    for (int filter : {OnlyUnmounted, All}) {
        builder->SetSelectionFilter(filter);
        for (const char* machine : {"OP10_SLIDE", "OP10_BOLSTER", "OP20_BOLSTER"}) {
            EXPECT_FALSE(builder->IsGeometryMountable(BodyOn(machine))) << machine;
            EXPECT_FALSE(builder->MountGeometry(BodyOn(machine))) << machine << " filter " << filter;
        }
        EXPECT_TRUE(builder->IsGeometryMountable(BodyOn("TRANSFER")));
    }
    // An unknown filter refuses everything.
    builder->SetSelectionFilter(7);
    EXPECT_FALSE(builder->MountGeometry(BodyOn("TRANSFER")));
    EXPECT_EQ(builder->GetMountedGeometry(), (std::vector<tag_t>{BodyOn("OP10_UD")}));
    builder->destroy();
}

// Open builders share the map: "OnlyUnmounted" refuses a body another open builder holds, "All" takes it
// over, and then the other builder neither lists nor commits it. The map is emptied when the last
// builder goes, and a new builder starts from its mount point's own geometry.
TEST_F(MountPointBuilderTest, OpenBuildersShareTheMountMap)
{
    tag_t const arm = BodyOn("TRANSFER");
    tag_t const die = BodyOn("OP10_UD");
    MountPointBuilder* dieBuilder = MountPointBuilderFactory::FromObject(owner, upperDie);
    MountPointBuilder* armBuilder = MountPointBuilderFactory::FromObject(owner, transfer);
    EXPECT_EQ(MountMap::OpenBuilderCount(), 2);
    EXPECT_EQ(MountMap::Lookup(arm), transfer);

    EXPECT_FALSE(dieBuilder->MountGeometry(arm));
    dieBuilder->SetSelectionFilter(All);
    EXPECT_TRUE(dieBuilder->MountGeometry(arm));
    EXPECT_EQ(MountMap::Lookup(arm), upperDie);
    EXPECT_TRUE(armBuilder->GetMountedGeometry().empty());
    // Unmounting is refused for a body the map gives to another mount point.
    EXPECT_FALSE(armBuilder->UnMountGeometry(die));
    EXPECT_FALSE(armBuilder->UnMountGeometry(arm));
    EXPECT_FALSE(armBuilder->UnMountGeometry(999999));
    EXPECT_EQ(MountMap::Lookup(die), upperDie);

    armBuilder->commit();
    EXPECT_TRUE(Component("TRANSFER")->HasDirectlyMountedGeometry(arm));
    dieBuilder->commit();
    EXPECT_TRUE(Component("OP10_UD")->HasDirectlyMountedGeometry(arm));
    EXPECT_FALSE(Component("TRANSFER")->HasDirectlyMountedGeometry(arm));

    armBuilder->destroy();
    EXPECT_EQ(MountMap::Size(), 2u);
    dieBuilder->destroy();
    EXPECT_EQ(MountMap::Size(), 0u);
    MountPointBuilder* again = MountPointBuilderFactory::FromObject(owner, transfer);
    EXPECT_TRUE(again->GetMountedGeometry().empty());
    EXPECT_EQ(MountMap::Size(), 0u);
    again->destroy();
}

// A body that a builder unmounted is free for "OnlyUnmounted" in every other builder.
TEST_F(MountPointBuilderTest, UnmountedBodyIsFreeForOthers)
{
    tag_t const die = BodyOn("OP10_UD");
    MountPointBuilder* dieBuilder = MountPointBuilderFactory::FromObject(owner, upperDie);
    MountPointBuilder* armBuilder = MountPointBuilderFactory::FromObject(owner, transfer);
    EXPECT_TRUE(dieBuilder->UnMountGeometry(die));
    dieBuilder->GetMountedGeometry();
    EXPECT_TRUE(armBuilder->MountGeometry(die));
    dieBuilder->destroy();
    armBuilder->destroy();
}

// A mount point deleted while its builder is open stops owning its bodies; the builder refuses work.
TEST_F(MountPointBuilderTest, DeletedMountPointOwnsNothing)
{
    tag_t const die = BodyOn("OP10_UD");
    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    MountPointBuilder* other = MountPointBuilderFactory::FromObject(owner, transfer);
    op10->RemoveMountPoint(upperDie);
    OM_delete_object(upperDie);
    EXPECT_EQ(MountMap::Lookup(die), nullptr);
    EXPECT_TRUE(other->MountGeometry(die));
    System::LogCapture log;
    EXPECT_FALSE(builder->MountGeometry(die));
    EXPECT_EQ(builder->commit(), 0u);
    EXPECT_TRUE(log.Contains("Never condition true: nullptr == currentKinematicComponent"));
    builder->destroy();
    other->destroy();
}

// A commit with nothing to move only logs the model and the component and runs the update.
TEST_F(MountPointBuilderTest, EmptyCommitChangesNothing)
{
    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    std::vector<tag_t> const before = model->GetRootComponent()->GetGeometry(true);
    System::LogCapture log;
    builder->commit();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(model->GetRootComponent()->GetGeometry(true), before);
    char* name = builder->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.MountPointBuilder");
    SM_free(name);
    builder->destroy();
}

// The list builder holds one builder per mount point in list order, commits them in that order (each
// with its own update) without validating, and takes them all along when it is destroyed.
TEST_F(MountPointBuilderTest, ListBuilderCommitsInListOrder)
{
    MountPointBuilderListBuilder* list = MountPointBuilderListBuilderFactory::Instance(owner);
    UICOMPKR_list* builders = list->GetBuilders();
    ASSERT_EQ(builders->ask_count(), 2);
    auto* dieBuilder = static_cast<MountPointBuilder*>(builders->ask_nth(0));
    auto* armBuilder = static_cast<MountPointBuilder*>(builders->ask_nth(1));
    EXPECT_EQ(dieBuilder->GetMountPoint(), upperDie);
    EXPECT_EQ(armBuilder->GetMountPoint(), transfer);
    EXPECT_EQ(MountMap::OpenBuilderCount(), 2);

    tag_t const arm = BodyOn("TRANSFER");
    dieBuilder->SetSelectionFilter(All);
    ASSERT_TRUE(dieBuilder->MountGeometry(arm));
    std::vector<std::string> order;
    auto* recorder = Velk::Test::RecordingBuilder::Create(owner);
    recorder->validation = 42;
    recorder->onCommit = [&] {
        order.push_back("recorder");
        // The first builder's commit ran its update already: the tree of the die's component holds the arm.
        EXPECT_EQ(Component("OP10_UD")->GetGeometryResolved(false).size(), 2u);
    };
    builders->append(nullptr);
    builders->append(recorder);
    EXPECT_EQ(list->validate_nothrow(), 42);
    EXPECT_EQ(list->commit(), 0u);
    EXPECT_EQ(order, (std::vector<std::string>{"recorder"}));
    EXPECT_TRUE(Component("OP10_UD")->HasDirectlyMountedGeometry(arm));

    char* name = list->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.MountPointBuilderListBuilder");
    SM_free(name);
    tag_t const dieBuilderTag = dieBuilder->GetOMTag();
    list->destroy();
    EXPECT_EQ(OM::TagToPointer(dieBuilderTag), nullptr);
}

// A builder committed and destroyed, then brought back by an undo to a mark before the commit, is the
// builder it was: its caches are its own, it is an open builder again, and its mount point's bodies are
// in the mount map; it mounts and commits, and destroying it again leaves nothing open.
TEST_F(MountPointBuilderTest, BuilderBroughtBackByUndoWorks)
{
    tag_t const arm = BodyOn("TRANSFER");
    tag_t const die = BodyOn("OP10_UD");
    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    tag_t const builderTag = builder->GetOMTag();
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Mount\"");
    ASSERT_TRUE(builder->MountGeometry(arm));
    builder->commit();
    builder->destroy();
    EXPECT_EQ(MountMap::OpenBuilderCount(), 0);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Mount\""), 0);
    ASSERT_EQ(UNDO_HM_delete_mark(mark, "\"Mount\""), 0);

    builder = static_cast<MountPointBuilder*>(OM::TagToPointer(builderTag));
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetMountedGeometry(), std::vector<tag_t>{die});
    EXPECT_EQ(MountMap::OpenBuilderCount(), 1);
    EXPECT_TRUE(builder->MountGeometry(arm));
    builder->commit();
    EXPECT_TRUE(Component("OP10_UD")->HasDirectlyMountedGeometry(arm));
    builder->destroy();
}

// Undoing a commit puts the body back where it was; a save after a commit keeps it on the mount point.
TEST_F(MountPointBuilderTest, UndoAndSaveFollowTheCommit)
{
    tag_t const arm = BodyOn("TRANSFER");
    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    ASSERT_TRUE(builder->MountGeometry(arm));
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("mount");
    builder->commit();
    ASSERT_TRUE(Component("OP10_UD")->HasDirectlyMountedGeometry(arm));
    EXPECT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(Component("TRANSFER")->HasDirectlyMountedGeometry(arm));
    EXPECT_FALSE(Component("OP10_UD")->HasDirectlyMountedGeometry(arm));

    builder->commit();
    builder->destroy();
    PART_part* loaded = SaveAndReload();
    std::vector<MountPoint*> const mountPoints = Util::FindMountPoints(loaded, nullptr);
    ASSERT_EQ(mountPoints.size(), 2u);
    EXPECT_EQ(mountPoints[0]->GetAssociatedGeometry(false).size(), 2u);
    EXPECT_TRUE(mountPoints[1]->GetAssociatedGeometry(false).empty());
}

// Bodies of several holders, interleaved in tag order, and free ones all go onto the mount point's
// component in tag order after what it holds; each holder keeps its other bodies in their order, the
// unmounted body goes, every moved body gets its geometry tree, and an undo puts every list back.
TEST_F(MountPointBuilderTest, BodiesOfSeveralHoldersMoveInTagOrder)
{
    KinematicComponent* const arm = Component("TRANSFER");
    KinematicComponent* const station = Component("TRANSFER_STATION");
    KinematicComponent* const die = Component("OP10_UD");
    tag_t const dieBody = BodyOn("OP10_UD");
    tag_t const armBody = BodyOn("TRANSFER");
    std::vector<tag_t> bodies;
    for (int i = 0; i < 9; ++i) {
        bodies.push_back(Velk::Test::AddBox(*owner, {100.0 * i, 0, 3000}, 10.0, "pad" + std::to_string(i)));
        if (i % 3 == 0) {
            ASSERT_TRUE(arm->AddGeometry(bodies.back()));
        } else if (i % 3 == 1) {
            ASSERT_TRUE(station->AddGeometry(bodies.back()));
        }
    }
    std::vector<tag_t> const armBefore = arm->GetGeometry(false);
    std::vector<tag_t> const stationBefore = station->GetGeometry(false);
    std::vector<tag_t> const dieBefore = die->GetGeometry(false);

    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    for (std::size_t i = 0; i < bodies.size(); i += 2)  // every second body, from every kind of place
        ASSERT_TRUE(builder->MountGeometry(bodies[i])) << i;
    ASSERT_TRUE(builder->UnMountGeometry(dieBody));
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("mount");
    EXPECT_EQ(builder->commit(), 0u);

    std::vector<tag_t> expectedDie;
    for (std::size_t i = 0; i < bodies.size(); i += 2)
        expectedDie.push_back(bodies[i]);
    auto without = [&](std::vector<tag_t> list) {
        std::erase_if(list, [&](tag_t body) { return std::count(expectedDie.begin(), expectedDie.end(), body) != 0; });
        return list;
    };
    EXPECT_EQ(die->GetGeometry(false), expectedDie);
    EXPECT_EQ(arm->GetGeometry(false), without(armBefore));
    EXPECT_EQ(station->GetGeometry(false), without(stationBefore));
    EXPECT_EQ(arm->GetGeometry(false).front(), armBody);
    EXPECT_EQ(die->GetGeometryResolved(false).size(), expectedDie.size());
    EXPECT_EQ(arm->GetGeometryResolved(false).size(), without(armBefore).size());
    EXPECT_EQ(station->GetGeometryResolved(false).size(), without(stationBefore).size());
    for (tag_t body : expectedDie)
        EXPECT_EQ(MountPoint::FindMountPointOfGeometry(owner, body), upperDie);

    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    UNDO_HM_delete_mark(mark, nullptr);
    EXPECT_EQ(die->GetGeometry(false), dieBefore);
    EXPECT_EQ(arm->GetGeometry(false), armBefore);
    EXPECT_EQ(station->GetGeometry(false), stationBefore);
    builder->destroy();
}

// Whether a body may be mounted follows every change between two questions: a free body put on a
// machine component, that undone, a machine body taken off its component.
TEST_F(MountPointBuilderTest, MountabilityFollowsChangesBetweenQuestions)
{
    tag_t const pad = Velk::Test::AddBox(*owner, {0, 0, 3000}, 10.0, "pad");
    tag_t const plate = BodyOn("OP10_SLIDE");
    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    EXPECT_TRUE(builder->IsGeometryMountable(pad));
    EXPECT_FALSE(builder->IsGeometryMountable(plate));

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("machine");
    ASSERT_TRUE(Component("OP20_SLIDE")->AddGeometry(pad));
    EXPECT_FALSE(builder->IsGeometryMountable(pad));
    EXPECT_FALSE(builder->MountGeometry(pad));
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    UNDO_HM_delete_mark(mark, nullptr);
    EXPECT_TRUE(builder->IsGeometryMountable(pad));

    ASSERT_TRUE(Component("OP10_SLIDE")->RemoveGeometry(plate));
    EXPECT_TRUE(builder->IsGeometryMountable(plate));
    EXPECT_TRUE(builder->MountGeometry(plate));
    builder->commit();
    EXPECT_TRUE(Component("OP10_UD")->HasDirectlyMountedGeometry(plate));
    builder->destroy();
}

// A body held by two components counts as held by the first of them in traversal order: it may be
// mounted when that one is not the machine's (the sample's machine components all come before its
// tooling), and a commit takes it off that one only.
TEST_F(MountPointBuilderTest, ABodyOfTwoHoldersBelongsToTheFirstInTraversalOrder)
{
    KinematicModel* const model = SimulationSetup::GetInstance(*owner)->GetKinematicModel();
    std::vector<KinematicComponent*> order;
    model->TraverseOnly([&](KinematicComponent* component) {
        order.push_back(component);
        return false;
    });
    auto before = [&](KinematicComponent const* a, KinematicComponent const* b) {
        return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
    };
    std::vector<std::string> const machine{"OP10_SLIDE", "OP20_SLIDE"}, tooling{"TRANSFER", "TRANSFER_STATION"};
    struct Pad {
        tag_t body;
        KinematicComponent *first, *second;
        bool mountable;
    };
    std::vector<Pad> pads;
    auto addPad = [&](std::string const& a, std::string const& b) {
        auto isTooling = [&](std::string const& name) { return std::count(tooling.begin(), tooling.end(), name) != 0; };
        KinematicComponent* const one = Component(a);
        KinematicComponent* const other = Component(b);
        tag_t const body = Velk::Test::AddBox(*owner, {50.0 * static_cast<double>(pads.size()), 0, 3000}, 10.0,
                                              "pad" + std::to_string(pads.size()));
        ASSERT_TRUE(one->AddGeometry(body));
        ASSERT_TRUE(other->AddGeometry(body));
        bool const oneFirst = before(one, other);
        pads.push_back({body, oneFirst ? one : other, oneFirst ? other : one, isTooling(oneFirst ? a : b)});
    };
    for (std::string const& m : machine)
        for (std::string const& t : tooling) {
            addPad(m, t);
            addPad(t, m);
        }
    addPad(tooling[0], tooling[1]);
    addPad(tooling[1], tooling[0]);

    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(owner, upperDie);
    for (Pad const& pad : pads)
        EXPECT_EQ(builder->MountGeometry(pad.body), pad.mountable) << pad.body;
    builder->commit();
    KinematicComponent* const die = Component("OP10_UD");
    for (Pad const& pad : pads) {
        EXPECT_EQ(die->HasDirectlyMountedGeometry(pad.body), pad.mountable) << pad.body;
        EXPECT_EQ(pad.first->HasDirectlyMountedGeometry(pad.body), !pad.mountable) << pad.body;
        EXPECT_TRUE(pad.second->HasDirectlyMountedGeometry(pad.body)) << pad.body;
    }
    builder->destroy();
}

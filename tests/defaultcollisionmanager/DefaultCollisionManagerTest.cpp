// The older default collision manager: its built-in table, pair generation from the table on a small
// press model tree, and a part that holds one saved and loaded again.
#include "fixtures/Tarvic_PartFixture.hpp"
#include "fixtures/TempDirectory.hpp"

#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionPairTable.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;
using Key = DefaultCollisionPairTable::NamedKey;

namespace {

// These must match the class names in the table letter for letter, namespace included, or every
// lookup would miss.
const std::string kPG = "Velk::Tarvic::PressGeometry";
const std::string kMP = "Velk::Tarvic::MountPoint";
const std::string kLinearCam = "Velk::Tarvic::LinearCam";

// Collecting the keys in a set drops duplicates, so comparing its size with that of the expanded
// list shows whether all keys are distinct.
std::set<Key> TableKeys()
{
    std::vector<Key> const keys = DefaultCollisionPairTable::ExpandDefaultCollisionPairTable();
    return {keys.begin(), keys.end()};
}

}  // namespace

// The table holds 373 keys, all distinct.
TEST(DefaultCollisionManager, TableHolds373DistinctKeys)
{
    EXPECT_EQ(DefaultCollisionPairTable::ExpandDefaultCollisionPairTable().size(), 373u);
    EXPECT_EQ(TableKeys().size(), 373u);
}

// A key holds class and subtype of the first object, class and subtype of the second, and their
// distance in operations.
struct TableCase {
    const char* what;
    Key key;
    bool present;
};

class DefaultCollisionTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(DefaultCollisionTable, KeyIsPresentOrNot)
{
    EXPECT_EQ(TableKeys().count(GetParam().key) != 0, GetParam().present) << GetParam().what;
}

// Keys are directed: slide with lower die is in the table as {kPG, 1, kMP, 1, 0}, but its mirror
// image is not. A missing key therefore does not mean that two objects cannot form a pair, as the
// reversed key may exist. The distance counts too: linear cams match at two apart and no longer at
// three.
INSTANTIATE_TEST_SUITE_P(
    Keys, DefaultCollisionTable,
    ::testing::Values(TableCase{"slide with lower die, same operation", {kPG, 1, kMP, 1, 0}, true},
                      TableCase{"slide with upper die, same operation", {kPG, 1, kMP, 2, 0}, false},
                      TableCase{"press geometry NONE two after a transfer part", {kPG, 0, kMP, 12, 2}, true},
                      TableCase{"press geometry NONE two after a lower die", {kPG, 0, kMP, 1, 2}, false},
                      TableCase{"mount point as a, press geometry as b", {kMP, 1, kPG, 1, 0}, false},
                      TableCase{"linear cams two apart", {kLinearCam, 0, kLinearCam, 0, 2}, true},
                      TableCase{"linear cams three apart", {kLinearCam, 0, kLinearCam, 0, 3}, false},
                      TableCase{"user motion as a, linear cam as b", {"Velk::Tarvic::UserMotion", 0, kLinearCam, 0, 0}, false},
                      TableCase{"linear cam as a, user motion as b", {kLinearCam, 0, "Velk::Tarvic::UserMotion", 0, 1}, true},
                      TableCase{"machine adjustment with transfer part two apart",
                                {"Velk::Tarvic::MachineAdjustment", 0, kMP, 12, 2}, true},
                      TableCase{"lower die one before a transfer tooling", {kMP, 1, kMP, 13, 1}, true},
                      TableCase{"transfer part one after a lower die", {kMP, 12, kMP, 1, 1}, false}));

namespace {

/// Operations 0 to 3 under a press model root; press-line objects on components of their own below
/// their operation's component, each with a box unless told otherwise.
class SmallTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        part = Velk::Test::FreshPartSession("line");
        // The kinematic model comes first because the press model root and all operations hang
        // their components into its tree.
        model = QVKimModelFactory::Instance(*part);
        root = PressModelRootFactory::Create(part->GetOMTag());
        root->SetKinematicComponent(model->GetRootComponent());
        for (int index = 0; index < 4; ++index) {
            Operation* operation = OperationFactory::Create(part->GetOMTag());
            operation->SetOperationIndex(index);
            // Operations get components without a box, so geometry sits only on the press-line
            // objects below them.
            operation->SetKinematicComponent(Child(*model->GetRootComponent(), false));
            root->AddLineComponent(operation);
            // The position in this vector equals the operation index, which Geometry() and Mount()
            // rely on to find the parent.
            operations.push_back(operation);
        }
        slide0 = Geometry(0, TVC_PressComponentTypes_t::SLIDE, true);
        lowerDie0 = Mount(0, TVC_MountLocationTypes_t::LOWERDIE);
        upperDie0 = Mount(0, TVC_MountLocationTypes_t::UPPERDIE);
        transfer1 = Mount(1, TVC_MountLocationTypes_t::TRANSFERPART);
        // Deliberately without a box: the table lets it pair with transfer1, one operation away,
        // and only the missing geometry prevents that.
        bare2 = Geometry(2, TVC_PressComponentTypes_t::NONE, false);
        plain3 = Geometry(3, TVC_PressComponentTypes_t::NONE, true);
        // Runs after the boxes have been added and before any pairs are generated, so that the
        // generation sees the geometry.
        model->UpdateGeometryComponents();
        manager = DefaultCollisionManagerFactory::Create(root);
        // These check what the tests build on: one default model to fill, the subtype 12 used in
        // the table keys, and an object that really has no geometry. A fatal failure here keeps
        // the test body from running.
        ASSERT_EQ(manager->GetDefaultCollisionModels().size(), 1u);
        ASSERT_EQ(transfer1->AskOperationIndex(), 1);
        ASSERT_EQ(transfer1->GetSubType(), 12);
        ASSERT_TRUE(bare2->GetAssociatedGeometry(true).empty());
    }

    // Creates a component and moves it below `parent`. The counter is raised before use, so boxes
    // stand at x = 10, 20, 30 and so on, well apart for a size of 1.
    KinematicComponent* Child(KinematicComponent& parent, bool withBox)
    {
        KinematicComponent* component = model->CreateKinematicComponent();
        model->MoveKinematicComponent(*component, parent);
        if (withBox)
            component->AddGeometry(Velk::Test::AddBox(*part, {10.0 * ++boxes, 0.0, 0.0}, 1.0));
        return component;
    }

    // Creates the object with its type and component set before the operation takes it in. The
    // component goes below that of the operation, which is how the object belongs to it in both
    // trees.
    PressGeometry* Geometry(int operation, TVC_PressComponentTypes_t type, bool withBox)
    {
        PressGeometry* geometry = PressGeometryFactory::Create(part->GetOMTag());
        geometry->SetComponentType(type);
        geometry->SetKinematicComponent(Child(*operations[operation]->GetKinematicComponent(), withBox));
        operations[operation]->AddPressGeometry(geometry);
        return geometry;
    }

    // Works like Geometry(), except that a mount point always gets a box.
    MountPoint* Mount(int operation, TVC_MountLocationTypes_t type)
    {
        MountPoint* mountPoint = MountPointFactory::Create(part->GetOMTag());
        mountPoint->SetMountType(type);
        mountPoint->SetKinematicComponent(Child(*operations[operation]->GetKinematicComponent(), true));
        operations[operation]->AddMountPoint(mountPoint);
        return mountPoint;
    }

    // Unwraps the adapters so that tests can compare press-line objects directly, keeping the
    // order of the pairs and of the two sides. The casts are unchecked, so it may only be given
    // models whose elements are all TVCData adapters.
    static std::vector<std::pair<TVCData*, TVCData*>> Targets(CollisionModel const& model)
    {
        std::vector<std::pair<TVCData*, TVCData*>> targets;
        for (CollisionPair* pair : model.GetCollisionPairsRange())
            targets.emplace_back(static_cast<TVCDataCollisionElementAdapter*>(pair->GetFirstElement())->GetTarget(),
                                 static_cast<TVCDataCollisionElementAdapter*>(pair->GetSecondElement())->GetTarget());
        return targets;
    }

    // Counts the adapters of the whole part, including those of objects that ended up in no pair.
    std::size_t AdapterCount() const
    {
        return OM::ObjectsOfClass(part->GetOMTag(), TVCDataCollisionElementAdapterClassId).size();
    }

    PART_part* part = nullptr;
    QVKimModel* model = nullptr;
    PressModelRoot* root = nullptr;
    std::vector<Operation*> operations;
    int boxes = 0;
    PressGeometry* slide0 = nullptr;
    MountPoint* lowerDie0 = nullptr;
    MountPoint* upperDie0 = nullptr;
    MountPoint* transfer1 = nullptr;
    PressGeometry* bare2 = nullptr;
    PressGeometry* plain3 = nullptr;
    DefaultCollisionManager* manager = nullptr;
};

using Pairs = std::vector<std::pair<TVCData*, TVCData*>>;

}  // namespace

// The table picks the pairs, oriented as the key matches; objects that qualify without geometry get
// their adapter but no pair; a second run adds nothing and reports no change.
TEST_F(SmallTree, PairsComeFromTheTable)
{
    // Nothing has been generated before this call, so it must report a change.
    EXPECT_TRUE(manager->UpdateDefaultCollisionModels());
    CollisionModel const* defaultModel = manager->GetFirstDefaultCollisionModel();
    // Order and orientation are compared too. slide0 and upperDie0 are missing because {kPG, 1,
    // kMP, 2, 0} is not in the table. plain3 and transfer1 match {kPG, 0, kMP, 12, 2}, as
    // operations 3 and 1 are two apart.
    EXPECT_EQ(Targets(*defaultModel), (Pairs{{slide0, lowerDie0}, {lowerDie0, upperDie0}, {plain3, transfer1}}));
    for (CollisionPair* pair : defaultModel->GetCollisionPairsRange())
        EXPECT_EQ(pair->GetClearance(), 0.0);
    // slide, both dies, the transfer part and both NONE geometries (bare2 pairs with transfer1 and
    // plain3 by the table, and has no geometry).
    EXPECT_EQ(AdapterCount(), 6u);

    // Counting all live objects also catches a second run that makes adapters or helper objects
    // without adding a pair.
    std::size_t const objects = OM::LiveObjectCount();
    EXPECT_FALSE(manager->UpdateDefaultCollisionModels());
    EXPECT_EQ(OM::LiveObjectCount(), objects);
}

// The update is the generation: logged for update, the manager adds the pairs of a new mount point.
TEST_F(SmallTree, UpdateAddsPairsOfNewObjects)
{
    // The manager is not called directly here: logging it and running the update must be enough to
    // generate the pairs.
    UPDATE_log_object_to_update(manager);
    UPDATE_do_update();
    ASSERT_EQ(manager->GetFirstDefaultCollisionModel()->GetCollisionPairCount(), 3);

    MountPoint* lowerDie3 = Mount(3, TVC_MountLocationTypes_t::LOWERDIE);
    // The new box has to reach the kinematic model before the update, in the same order as in
    // SetUp, or the mount point could be taken for one without geometry.
    model->UpdateGeometryComponents();
    UPDATE_log_object_to_update(manager);
    UPDATE_do_update();
    // (press geometry NONE, lower die) of operation 3; (lower die 3, lower die 0) is three apart.
    Pairs const targets = Targets(*manager->GetFirstDefaultCollisionModel());
    // The three earlier pairs stay and the new one is appended, which is why the last entry is
    // checked.
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets.back(), (std::pair<TVCData*, TVCData*>{plain3, lowerDie3}));
}

// A part holding the manager loads with its models, pairs and root; the table is built again on the
// first generation after the load, which then adds nothing.
TEST_F(SmallTree, SavedAndLoadedManagerKeepsUpdatingItself)
{
    // The pairs must exist before saving, since the test compares them with what is loaded.
    ASSERT_TRUE(manager->UpdateDefaultCollisionModels());
    CollisionModel* userModel = CollisionModelFactory::Create(root);
    manager->AddInternalUserCollisionModel(userModel);
    // The same model is now held in two ways, as an entry of the default list and as the chosen
    // model. After loading, both must again lead to one object and not to two copies.
    manager->SetDefaultCollisionModel(manager->GetFirstDefaultCollisionModel());

    // Stays in scope until the end of the test, so the saved file is still there when it is
    // loaded.
    TempDirectory directory;
    std::string const path = (directory.Path() / "line.vprt").string();
    Part::SavePart(*part, path);
    // Ends the session that the fixture's objects belong to. From here on only `loaded` and what
    // is found in it may be used, not `manager`, `root` or `part`.
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    ASSERT_NE(loaded, nullptr);

    std::vector<OM::Object*> const managers = OM::ObjectsOfClass(loaded->GetOMTag(), DefaultCollisionManagerClassId);
    ASSERT_EQ(managers.size(), 1u);
    auto* again = static_cast<DefaultCollisionManager*>(managers.front());
    ASSERT_NE(again->GetPressModelRoot(), nullptr);
    ASSERT_NE(again->GetFirstDefaultCollisionModel(), nullptr);
    // Compares pointers, so an equal copy of the model would not pass.
    EXPECT_EQ(again->GetDefaultCollisionModel(), again->GetFirstDefaultCollisionModel());
    EXPECT_EQ(again->GetUserCollisionModels().size(), 1u);
    EXPECT_EQ(again->GetFirstDefaultCollisionModel()->GetCollisionPairCount(), 3);

    // The adapters come back through the stored map: none is made again.
    std::size_t const adapters = OM::ObjectsOfClass(loaded->GetOMTag(), TVCDataCollisionElementAdapterClassId).size();
    // No change is reported only if each existing pair is recognised through its loaded adapters.
    // Were these not found again, new adapters would be made and the count below would grow.
    EXPECT_FALSE(again->UpdateDefaultCollisionModels());
    EXPECT_EQ(OM::ObjectsOfClass(loaded->GetOMTag(), TVCDataCollisionElementAdapterClassId).size(), adapters);
    EXPECT_EQ(again->GetFirstDefaultCollisionModel()->GetCollisionPairCount(), 3);

    again->ClearUserCollisionModels();
    EXPECT_TRUE(again->GetUserCollisionModels().empty());
}

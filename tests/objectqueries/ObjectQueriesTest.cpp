#include "fixtures/TvcTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::SlaveHolder;

namespace {

class ObjectQueriesFixture : public ::testing::Test {
protected:
    void SetUp() override { part = Velk::Test::FreshTvcSession(); }

    /// A root with operations whose press geometries are given by index into a pool of geometries.
    std::vector<PressGeometry*> BuildLine(std::vector<std::vector<int>> const& geometriesPerOperation, int poolSize)
    {
        tag_t const p = part->GetOMTag();
        root = PressModelRootFactory::Create(p);
        SimulationSetup::GetInstance(*part)->SetPressModelRoot(root);
        std::vector<PressGeometry*> pool;
        for (int i = 0; i < poolSize; ++i)
            pool.push_back(PressGeometryFactory::Create(p));
        for (std::vector<int> const& indexes : geometriesPerOperation) {
            Operation* operation = OperationFactory::Create(p);
            root->AddLineComponent(operation);
            for (int index : indexes)
                operation->AddPressGeometry(pool[index]);
            operations.push_back(operation);
        }
        return pool;
    }

    PART_part* part = nullptr;
    PressModelRoot* root = nullptr;
    std::vector<Operation*> operations;
};

}  // namespace

TEST_F(ObjectQueriesFixture, PartWithoutSetupAnswersNothingAndGetsNoSetup)
{
    std::size_t const before = OM::LiveObjectCount();
    EXPECT_EQ(Util::FindPressModelRoot(part), nullptr);
    EXPECT_EQ(Util::FindPressModelRoot(nullptr), nullptr);
    EXPECT_TRUE(Util::FindOperations(part).empty());
    EXPECT_TRUE(Util::FindPressGeometry(part).empty());
    EXPECT_TRUE(Util::FindCushionControls(part).empty());
    EXPECT_TRUE(Util::FindMachineAdjustments(part).empty());
    EXPECT_TRUE(Util::FindMountPoints(part, nullptr).empty());
    EXPECT_FALSE(SimulationSetup::HasInstance(*part));
    EXPECT_EQ(OM::LiveObjectCount(), before);

    // A setup without press model root: still nothing.
    SimulationSetup::GetInstance(*part);
    EXPECT_EQ(Util::FindPressModelRoot(part), nullptr);
    EXPECT_TRUE(Util::FindOperations(part).empty());
}

// The part-wide list is appended operation by operation and reduced only where equal pointers are
// neighbours.
TEST_F(ObjectQueriesFixture, PressGeometriesOfThePartDropOnlyAdjacentDuplicates)
{
    struct Case {
        std::vector<std::vector<int>> perOperation;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{{0, 1}, {0}}, {0, 1, 0}},
        {{{0}, {0}}, {0}},
        {{{1, 0}, {0, 2}}, {1, 0, 2}},
        {{{}, {2}, {}}, {2}},
        {{{0}, {1}, {0}}, {0, 1, 0}},
    };
    for (Case const& c : cases) {
        SetUp();
        operations.clear();
        std::vector<PressGeometry*> const pool = BuildLine(c.perOperation, 3);
        std::vector<PressGeometry*> expected;
        for (int index : c.expected)
            expected.push_back(pool[index]);
        EXPECT_EQ(Util::FindPressGeometry(part), expected);
    }
}

TEST_F(ObjectQueriesFixture, OperationListsFilterByPredicate)
{
    std::vector<PressGeometry*> const pool = BuildLine({{0, 1, 2}, {2}}, 3);
    pool[1]->SetComponentType(TVC_PressComponentTypes_t::SLIDE);
    pool[2]->SetComponentType(TVC_PressComponentTypes_t::SLIDE);
    auto slides = [](PressGeometry const* geometry) { return geometry->GetComponentType() == TVC_PressComponentTypes_t::SLIDE; };
    EXPECT_EQ(Util::FindOperations(part), operations);
    EXPECT_EQ(Util::FindPressGeometry(operations[0], slides), (std::vector<PressGeometry*>{pool[1], pool[2]}));
    EXPECT_EQ(Util::FindPressGeometry(operations[1], slides), (std::vector<PressGeometry*>{pool[2]}));
    int calls = 0;
    auto counting = [&calls](PressGeometry const*) { return ++calls, true; };
    EXPECT_TRUE(Util::FindPressGeometry(static_cast<Operation const*>(nullptr), counting).empty());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Util::FindMountPoints(operations[0], nullptr).empty());
    EXPECT_TRUE(Util::FindMachineAdjustments(operations[0], nullptr).empty());
    EXPECT_TRUE(Util::FindCushionControls(operations[0], nullptr).empty());
}

TEST_F(ObjectQueriesFixture, CollectAllTVCDataVisitsTheWholeTreeOnce)
{
    std::vector<PressGeometry*> const pool = BuildLine({{0, 1}, {1}}, 2);
    std::set<TVCData*> const all = Util::CollectAllTVCData(root);
    EXPECT_EQ(all, (std::set<TVCData*>{root, operations[0], operations[1], pool[0], pool[1]}));
    EXPECT_TRUE(Util::CollectAllTVCData(nullptr).empty());
}

// Of two matches on different branches the one visited last is kept; nothing below a match is looked at.
TEST_F(ObjectQueriesFixture, ObjectOfGeometryKeepsTheLastMatchAndStopsBelowAMatch)
{
    tag_t const p = part->GetOMTag();
    SlaveHolder* top = SlaveHolder::Create(p);
    SlaveHolder* left = SlaveHolder::Create(p);
    SlaveHolder* right = SlaveHolder::Create(p);
    SlaveHolder* belowLeft = SlaveHolder::Create(p);
    top->AddSlave(left);
    top->AddSlave(right);
    left->AddSlave(belowLeft);
    left->SetOwnGeometry(77);
    right->SetOwnGeometry(77);
    belowLeft->SetOwnGeometry(88);
    EXPECT_EQ(Util::FindTVCDataObjectOfGeometry(top, 77, true), right);
    EXPECT_EQ(Util::FindTVCDataObjectOfGeometry(top, 88, false), belowLeft);
    left->SetOwnGeometry(88);
    // belowLeft also holds 88 but lies below the match on its branch.
    EXPECT_EQ(Util::FindTVCDataObjectOfGeometry(top, 88, false), left);
    EXPECT_EQ(Util::FindTVCDataObjectOfGeometry(top, 99, false), nullptr);
    EXPECT_EQ(Util::FindTVCDataObjectOfGeometry(top, 0, false), nullptr);
    EXPECT_EQ(Util::FindTVCDataObjectOfGeometry(nullptr, 77, false), nullptr);
}

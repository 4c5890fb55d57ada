// A model of many pairs against the same pairs each in a model of its own: the same collisions in pair
// order, the same distances bit for bit and the same queries, step after step, through FCL.
#include "collision/CollisionMeshes.hpp"
#include "collision/Velk_Mire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

using namespace TarvicTest;

namespace {

auto Queries(MIRE_Statistics_s const& s)
{
    return std::tuple(s.pairEvaluations, s.collideQueries, s.containmentTests, s.distanceQueries);
}

/// Counts of what the reads of the list since the last call asked of FCL.
MIRE_Statistics_s TakeStatistics()
{
    MIRE_Statistics_s const statistics = MIRE_AskStatistics();
    MIRE_ResetStatistics();
    return statistics;
}

// More pairs than the toolkit evaluates one by one in pair order: it runs their box tests first. Bodies
// in a row, 60 apart, shaken
// about their places at every step: neighbours overlap, touch, come within a clearance or part; every
// fourth body is a small cube that often lies inside a neighbour; some bodies have two geometries, some
// none. Pairs of near bodies in both orders, of a body with itself, and some twice.
TEST(MireManyPairs, ModelOfManyPairsComputesWhatEachPairAloneDoes)
{
    ToolkitScope toolkit;
    constexpr int kBodies = 400;
    std::vector<Body> bodies;
    for (int i = 0; i < kBodies; ++i) {
        int const id = 101 + i;
        if (i % 50 == 9) {
            bodies.push_back(MakeBody(id, std::vector<FacetList>{MakeFacets(BoxMesh({0, 0, 0}, {100, 100, 100})),
                                                                 MakeFacets(BoxMesh({0, 0, 150}, {40, 40, 190}))}));
        } else if (i % 100 == 14) {
            bodies.push_back(Body{{}, Hold(MIRE_CreateComp()), {}});
            MIRE_SetCompID(bodies.back().Component(), id);
        } else if (i % 4 == 3) {
            bodies.push_back(MakeBody(id, BoxMesh({0, 0, 0}, {20, 20, 20})));
        } else if (i % 4 == 1) {
            bodies.push_back(MakeBody(id, SphereMesh({50, 50, 50}, 45, 16, 8)));
        } else {
            bodies.push_back(MakeBody(id, BoxMesh({0, 0, 0}, {100, 100, 100})));
        }
    }
    auto component = [&](int i) { return bodies[static_cast<std::size_t>(i)].Component(); };

    Handle many = Hold(MIRE_CreateCollModel());
    Handle firstHit = Hold(MIRE_CreateCollModel());
    MIRE_SetCollisionMode(firstHit.get(), MIRE_COLL_MODE_FIRST_HIT);
    std::vector<Handle> alone;
    double const clearances[] = {0.0, 5.0, 25.0};
    auto addPair = [&](int a, int b) {
        double const clearance = clearances[(a + 2 * b) % 3];
        MIRE_AddCollisionPair(many.get(), component(a), component(b), clearance);
        MIRE_AddCollisionPair(firstHit.get(), component(a), component(b), clearance);
        alone.push_back(Hold(MIRE_CreateCollModel()));
        MIRE_AddCollisionPair(alone.back().get(), component(a), component(b), clearance);
    };
    for (int a = 0; a < kBodies; ++a) {
        for (int b = a + 1; b <= a + 3 && b < kBodies; ++b)
            (a + b) % 3 ? addPair(a, b) : addPair(b, a);
        if (a % 7 == 0)
            addPair(a, a);
        if (a % 5 == 0 && a + 1 < kBodies)
            addPair(a, a + 1);
    }
    ASSERT_GT(alone.size(), 1200u);

    std::mt19937 random(20261230);
    std::uniform_real_distribution<double> shake(-45.0, 45.0);
    std::uniform_real_distribution<double> turn(-std::numbers::pi, std::numbers::pi);
    MIRE_Statistics_s seen{};
    int clearanceHits = 0;
    for (int step = 0; step < 8; ++step) {
        // All bodies move at the first step, then about half of them: the others' pairs keep their
        // results, which the list takes in pair order among the new ones.
        MIRE_StartMove();
        for (int i = 0; i < kBodies; ++i) {
            if (step == 0 || random() % 2 == 0)
                MIRE_MoveLinearAbs(component(i), RotationZ(step % 3 == 2 ? 0.0 : turn(random), 60.0 * i + shake(random),
                                                           shake(random), shake(random)));
        }
        MIRE_Update();
        MIRE_ResetStatistics();
        std::vector<Collision> const list = ReadCollisions(many.get());
        MIRE_Statistics_s const asked = TakeStatistics();
        std::vector<Collision> expected;
        for (Handle const& model : alone)
            for (Collision const& c : ReadCollisions(model.get()))
                expected.push_back(c);
        MIRE_Statistics_s const askedAlone = TakeStatistics();
        std::vector<Collision> const first = ReadCollisions(firstHit.get());
        MIRE_EndMove();

        EXPECT_EQ(list, expected) << "step " << step;
        EXPECT_EQ(Queries(asked), Queries(askedAlone)) << "step " << step;
        std::size_t const firstCount = std::min<std::size_t>(expected.size(), 1);
        EXPECT_EQ(first, std::vector<Collision>(expected.begin(), expected.begin() + firstCount)) << "step " << step;
        // A second read asks nothing.
        MIRE_ResetStatistics();
        EXPECT_EQ(ReadCollisions(many.get()), list);
        EXPECT_EQ(TakeStatistics().pairEvaluations, 0);

        seen.containmentTests += asked.containmentTests;
        seen.distanceQueries += asked.distanceQueries;
        clearanceHits += static_cast<int>(
            std::count_if(list.begin(), list.end(), [](Collision const& c) { return c.distance > 0.0; }));
    }
    // The scene reaches every kind of result.
    EXPECT_GT(seen.containmentTests, 0);
    EXPECT_GT(seen.distanceQueries, 0);
    EXPECT_GT(clearanceHits, 0);
}

}  // namespace

#include "collision/CollisionMeshes.hpp"
#include "collision/Velk_Mire.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace TarvicTest;
using Velk::System::LogCapture;

namespace {

constexpr double kPi = std::numbers::pi;

using Moves = std::vector<std::pair<MIRE_Handle_t, MIRE_TransformMatrix>>;

/// One step as the callers make it: open, place, update, read, close.
std::vector<Collision> Step(MIRE_Handle_t model, Moves const& moves)
{
    MIRE_StartMove();
    for (auto const& [component, matrix] : moves)
        MIRE_MoveLinearAbs(component, matrix);
    MIRE_Update();
    std::vector<Collision> list = ReadCollisions(model);
    MIRE_EndMove();
    return list;
}

std::vector<std::pair<int, int>> Ids(std::vector<Collision> const& list)
{
    std::vector<std::pair<int, int>> ids;
    for (Collision const& c : list)
        ids.emplace_back(c.idA, c.idB);
    return ids;
}

int CodeOf(std::function<void()> const& call, std::string* text = nullptr)
{
    try {
        call();
    } catch (Velk::Error::Exception const& e) {
        if (text)
            *text = e.askText();
        return e.askCode();
    }
    return 0;
}

TriangleMesh Cube100() { return BoxMesh({0, 0, 0}, {100, 100, 100}); }

// ---- Two bodies in every relative position --------------------------------------------------------

struct PairCase {
    const char* name;
    std::function<TriangleMesh()> second;
    MIRE_TransformMatrix placement;  // of the second body; the first is the cube 0..100 at the identity
    double clearance;
    int count;
    double distance;
};

void PrintTo(PairCase const& c, std::ostream* os)
{
    *os << c.name;
}

class MireTwoBodies : public ::testing::TestWithParam<PairCase> {};

TEST_P(MireTwoBodies, CollisionListMatchesTheRelativePosition)
{
    PairCase const& c = GetParam();
    ToolkitScope toolkit;
    Body first = MakeBody(7, Cube100());
    Body second = MakeBody(9, c.second());
    Handle model = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(model.get(), first.Component(), second.Component(), c.clearance);

    std::vector<Collision> list = Step(model.get(), {{second.Component(), c.placement}});
    ASSERT_EQ(static_cast<int>(list.size()), c.count);
    if (c.count == 1) {
        EXPECT_EQ(list[0].idA, 7);
        EXPECT_EQ(list[0].idB, 9);
        EXPECT_NEAR(list[0].distance, c.distance, 1e-9);
    }
}

double const kRotatedGap = 220.0 - 100.0 * std::sqrt(0.5) - 100.0;

INSTANTIATE_TEST_SUITE_P(
    Positions, MireTwoBodies,
    ::testing::Values(
        PairCase{"Apart", Cube100, Translation(150, 0, 0), 0.0, 0, 0.0},
        PairCase{"FacesTouch", Cube100, Translation(100, 0, 0), 0.0, 1, 0.0},
        PairCase{"EdgeDipsIntoFace", Cube100, RotationZ(kPi / 4, 100 + 100 * std::sqrt(0.5) - 1e-3, 0, 0), 0.0, 1, 0.0},
        PairCase{"Overlap", Cube100, Translation(90, 10, -10), 0.0, 1, 0.0},
        PairCase{"SmallBoxInside", [] { return BoxMesh({45, 45, 45}, {55, 55, 55}); }, Translation(0, 0, 0), 0.0, 1, 0.0},
        PairCase{"LargeBoxAround", [] { return BoxMesh({-100, -100, -100}, {200, 200, 200}); }, Translation(0, 0, 0),
                 0.0, 1, 0.0},
        PairCase{"SphereInside", [] { return SphereMesh({0, 0, 0}, 30, 24, 12); }, Translation(50, 50, 50), 0.0, 1, 0.0},
        // Turned about its centre, a sphere inside the cube has a box wider than the cube.
        PairCase{"TurnedSphereInside", [] { return SphereMesh({0, 0, 0}, 45, 24, 12); },
                 RotationZ(kPi / 4, 50, 50, 50), 0.0, 1, 0.0},
        PairCase{"SphereAround", [] { return SphereMesh({0, 0, 0}, 100, 32, 16); }, Translation(50, 50, 50), 0.0, 1, 0.0},
        PairCase{"InsideMovedOut", [] { return BoxMesh({45, 45, 45}, {55, 55, 55}); }, Translation(0, 0, 60), 0.0, 0,
                 0.0},
        PairCase{"WithinClearance", Cube100, Translation(120, 0, 0), 25.0, 1, 20.0},
        PairCase{"OutsideClearance", Cube100, Translation(130, 0, 0), 25.0, 0, 0.0},
        PairCase{"OverlapWithClearance", Cube100, Translation(90, 0, 0), 25.0, 1, 0.0},
        PairCase{"InsideWithClearance", [] { return BoxMesh({45, 45, 45}, {55, 55, 55}); }, Translation(0, 0, 0), 5.0, 1,
                 0.0},
        PairCase{"SphereWithinClearance", [] { return SphereMesh({0, 0, 0}, 50, 32, 16); }, Translation(200, 50, 50),
                 60.0, 1, 50.0},
        PairCase{"RotatedApart", Cube100, RotationZ(kPi / 4, 220, 0, 0), 0.0, 0, 0.0},
        PairCase{"RotatedWithinClearance", Cube100, RotationZ(kPi / 4, 220, 0, 0), 60.0, 1, kRotatedGap}),
    [](auto const& info) { return std::string(info.param.name); });

// A bar along +x turned about z reaches a block on the +y axis only at +90 degrees: a transposed
// matrix or a wrong sense of rotation puts it elsewhere.
TEST(Mire, RotationFollowsTheRowMajorPlacement)
{
    ToolkitScope toolkit;
    Body bar = MakeBody(1, BoxMesh({0, -10, -10}, {200, 10, 10}));
    Body block = MakeBody(2, BoxMesh({-20, 130, -20}, {20, 170, 20}));
    Handle model = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(model.get(), bar.Component(), block.Component(), 0.0);
    std::pair<double, int> const cases[] = {{0.0, 0}, {kPi / 4, 0}, {kPi / 2, 1}, {-kPi / 2, 0}, {kPi, 0}};
    for (auto const& [angle, count] : cases)
        EXPECT_EQ(Step(model.get(), {{bar.Component(), RotationZ(angle)}}).size(), static_cast<std::size_t>(count))
            << "angle " << angle;
}

// A cube at the identity below a block: the pair of one model.
struct CubeBelowBlock {
    Body cube = MakeBody(1, Cube100());
    Body block = MakeBody(2, BoxMesh({0, 130, 0}, {100, 230, 100}));
    Handle model = Hold(MIRE_CreateCollModel());
    // The pair is (cube, block), or (block, cube).
    explicit CubeBelowBlock(bool cubeSecond = false)
    {
        if (cubeSecond)
            MIRE_AddCollisionPair(model.get(), block.Component(), cube.Component(), 0.0);
        else
            MIRE_AddCollisionPair(model.get(), cube.Component(), block.Component(), 0.0);
    }
};

// A cube turned by 45 degrees about z reaches 141 up in y, the cube at the identity 100: the block
// above at 130 is reached by the turned cube only. Turns and moves along the held rotation follow each
// other, read or not in between, whichever of the pair's two components the cube is.
TEST(Mire, BoxesFollowTurnsAndMovesAlongTheHeldRotation)
{
    for (bool const cubeSecond : {false, true}) {
        SCOPED_TRACE(cubeSecond ? "cube second" : "cube first");
        ToolkitScope toolkit;
        CubeBelowBlock scene(cubeSecond);
        struct Case {
            const char* what;
            std::vector<MIRE_TransformMatrix> unread;  // moves in steps whose list is not read
            MIRE_TransformMatrix placement;
            std::size_t count;
        };
        Case const cases[] = {
            {"at the identity, moved along", {}, Translation(50, 0, 0), 0},
            {"turned, far", {}, RotationZ(kPi / 4, 500, 0, 0), 0},
            {"moved along the turned rotation", {}, RotationZ(kPi / 4, 50, 0, 0), 1},
            {"turned back", {}, Translation(50, 0, 0), 0},
            {"turned and moved along unread", {RotationZ(kPi / 4, 900, 0, 0), RotationZ(kPi / 4, 800, 0, 0)},
             RotationZ(kPi / 4, 40, 0, 0), 1},
            {"turned back unread, moved along", {Translation(900, 0, 0)}, Translation(40, 0, 0), 0},
            {"turned the other way", {}, RotationZ(-kPi / 4, 40, 0, 0), 0},
            {"and along into the block", {}, RotationZ(-kPi / 4, -30, 70, 0), 1},
        };
        for (Case const& c : cases) {
            for (MIRE_TransformMatrix const& unread : c.unread) {
                MIRE_StartMove();
                MIRE_MoveLinearAbs(scene.cube.Component(), unread);
                MIRE_Update();
                MIRE_EndMove();
            }
            EXPECT_EQ(Step(scene.model.get(), {{scene.cube.Component(), c.placement}}).size(), c.count) << c.what;
        }
    }
}

// A turned body's box is the box of the placed product, to the last bit: a slab whose box ends exactly
// where a cube's box begins is queried, the slab moved on by the smallest step is not; at several turns,
// moving back and forth along each.
TEST(Mire, BoxesOfTurnedBodiesAreThoseOfThePlacedProduct)
{
    ToolkitScope toolkit;
    Body cube = MakeBody(1, Cube100());
    Body slab = MakeBody(2, BoxMesh({0, -20, -50}, {10, 70, 50}));
    Handle model = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(model.get(), slab.Component(), cube.Component(), 0.0);
    double const infinity = std::numeric_limits<double>::infinity();
    for (double const angle : {0.3, 0.7, 1.1, 1.9, 2.6, -0.4, -1.3, -2.2, 0.05, 3.0}) {
        // The slab's box along x at x: its centre (5, 25, 0) placed, the placed product row by row with
        // the translation added last, plus its half extents (5, 45, 50) turned.
        auto slabHigh = [&](double x) {
            MIRE_TransformMatrix const m = RotationZ(angle, x, 50, 50);
            double const center = ((m[0] * 5.0 + m[1] * 25.0) + m[2] * 0.0) + m[3];
            double const half = (std::fabs(m[0]) * 5.0 + std::fabs(m[1]) * 45.0) + std::fabs(m[2]) * 50.0;
            return center + half;
        };
        // The slab left of the cube (which begins at 0): the last x whose box stays short of 0, the next.
        double x = -slabHigh(0.0);
        while (slabHigh(x) < 0.0)
            x = std::nextafter(x, infinity);
        while (slabHigh(x) >= 0.0)
            x = std::nextafter(x, -infinity);
        double const apart = x;
        double const touching = std::nextafter(x, infinity);
        for (int pass = 0; pass < 2; ++pass) {
            for (auto const& [at, queries] : {std::pair{touching, 1L}, {apart, 0L}}) {
                MIRE_ResetStatistics();
                Step(model.get(), {{slab.Component(), RotationZ(angle, at, 50, 50)}});
                EXPECT_EQ(MIRE_AskStatistics().collideQueries, queries) << "turned by " << angle << " at " << at;
            }
        }
    }
}

// A component moved twice before one update takes the last placement, turned or not: whether it turns is
// decided by the last placement against the held one.
TEST(Mire, TheLastOfTwoMovesDecidesWhetherTheComponentTurns)
{
    ToolkitScope toolkit;
    CubeBelowBlock scene;
    struct Case {
        const char* what;
        MIRE_TransformMatrix first;
        MIRE_TransformMatrix last;
        std::size_t count;
    };
    // The cube at the identity does not reach the block, turned by a quarter about z at x = 50 it does.
    Case const cases[] = {
        {"along the held rotation, then turned", Translation(50, 0, 0), RotationZ(kPi / 4, 50, 0, 0), 1},
        {"turned, then back along the held rotation", RotationZ(kPi / 4, 500, 0, 0), Translation(50, 0, 0), 0},
        {"turned, then turned at the same translation", Translation(40, 0, 0), RotationZ(kPi / 4, 50, 0, 0), 1},
        {"turned the other way, then back where it was", RotationZ(-kPi / 4, 50, 0, 0), RotationZ(kPi / 4, 50, 0, 0), 1},
        {"the held placement, then turned back", RotationZ(kPi / 4, 50, 0, 0), Translation(50, 0, 0), 0},
        {"turned, then back to the held placement", RotationZ(kPi / 4, 50, 0, 0), Translation(50, 0, 0), 0},
    };
    MIRE_TransformMatrix held = Translation(0, 0, 0);
    for (Case const& c : cases) {
        // Both moved in one step: the toolkit has had two moves pending at once.
        Step(scene.model.get(), {{scene.cube.Component(), held}, {scene.block.Component(), Translation(0, 0, 0)}});
        MIRE_StartMove();
        MIRE_MoveLinearAbs(scene.cube.Component(), c.first);
        MIRE_MoveLinearAbs(scene.cube.Component(), c.last);
        MIRE_Update();
        EXPECT_EQ(ReadCollisions(scene.model.get()).size(), c.count) << c.what;
        MIRE_EndMove();
        // Read again after a step that moves the block away and back: the cube holds the last placement.
        Step(scene.model.get(), {{scene.block.Component(), Translation(0, 1000, 0)}});
        EXPECT_EQ(Step(scene.model.get(), {{scene.block.Component(), Translation(0, 0, 0)}}).size(), c.count) << c.what;
        held = c.last;
    }
}

// ---- Several pairs --------------------------------------------------------------------------------

class MireSeveralPairs : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int id = 1; id <= 4; ++id)
            bodies.push_back(MakeBody(id, Cube100()));
        model = Hold(MIRE_CreateCollModel());
        for (auto [a, b] : {std::pair{1, 2}, {3, 1}, {2, 3}, {1, 2}, {1, 4}})
            MIRE_AddCollisionPair(model.get(), C(a), C(b), 0.0);
        // 2 and 4 overlap 1; 3 is far away.
        start = {{C(1), Translation(0, 0, 0)}, {C(2), Translation(50, 0, 0)},
                 {C(3), Translation(1000, 0, 0)}, {C(4), Translation(0, 50, 0)}};
        ASSERT_EQ(MIRE_AskStatistics().liveObjects, 4 * 2 + 1);
    }

    MIRE_Handle_t C(int id) const { return bodies[id - 1].Component(); }

    using IdList = std::vector<std::pair<int, int>>;
    ToolkitScope toolkit;
    std::vector<Body> bodies;
    Handle model;
    Moves start;
};

TEST_F(MireSeveralPairs, ListFollowsPairOrderWithDuplicates)
{
    EXPECT_EQ(Ids(Step(model.get(), start)), (IdList{{1, 2}, {1, 2}, {1, 4}}));
    // The ids come in the pair's order, not in the order of the components' creation.
    EXPECT_EQ(Ids(Step(model.get(), {{C(3), Translation(0, 0, 50)}})), (IdList{{1, 2}, {3, 1}, {2, 3}, {1, 2}, {1, 4}}));
}

TEST_F(MireSeveralPairs, FirstHitModeStopsAtTheFirstCollidingPair)
{
    MIRE_SetCollisionMode(model.get(), MIRE_COLL_MODE_FIRST_HIT);
    EXPECT_EQ(Ids(Step(model.get(), start)), (IdList{{1, 2}}));
    EXPECT_TRUE(Step(model.get(), {{C(2), Translation(500, 0, 0)}, {C(4), Translation(0, 500, 0)}}).empty());
    MIRE_SetCollisionMode(model.get(), MIRE_COLL_MODE_ALL_PAIRS);
    EXPECT_TRUE(ReadCollisions(model.get()).empty());
}

TEST_F(MireSeveralPairs, RemovePairTakesTheFirstExactMatchOnly)
{
    Step(model.get(), start);
    MIRE_RemoveCollisionPair(model.get(), C(1), C(2));
    EXPECT_EQ(Ids(ReadCollisions(model.get())), (IdList{{1, 2}, {1, 4}}));
    MIRE_RemoveCollisionPair(model.get(), C(2), C(1));  // reversed: not the pair that was added
    MIRE_RemoveCollisionPair(model.get(), C(2), C(4));  // never added
    EXPECT_EQ(Ids(ReadCollisions(model.get())), (IdList{{1, 2}, {1, 4}}));
    MIRE_RemoveCollisionPair(model.get(), C(1), C(2));
    MIRE_RemoveCollisionPair(model.get(), C(1), C(4));
    EXPECT_TRUE(ReadCollisions(model.get()).empty());
}

// Work that cannot change a result is skipped: pairs whose components did not move keep their
// result, and far-apart pairs never reach the narrow phase.
TEST_F(MireSeveralPairs, OnlyPairsOfMovedComponentsAreComputedAgain)
{
    Step(model.get(), start);
    MIRE_ResetStatistics();
    Step(model.get(), start);
    EXPECT_EQ(MIRE_AskStatistics().pairEvaluations, 0);

    Step(model.get(), {{C(4), Translation(0, 60, 0)}});
    EXPECT_EQ(MIRE_AskStatistics().pairEvaluations, 1);

    MIRE_ResetStatistics();
    Step(model.get(), {{C(3), Translation(2000, 0, 0)}});
    MIRE_Statistics_s const statistics = MIRE_AskStatistics();
    EXPECT_EQ(statistics.pairEvaluations, 2);
    EXPECT_EQ(statistics.collideQueries, 0);
    EXPECT_EQ(statistics.containmentTests, 0);
}

// A placement equal element by element to the held one (zeros of the other sign in the rotation, the
// translation or the last row) is no move: the pairs keep their results.
TEST_F(MireSeveralPairs, PlacementEqualToTheHeldOneIsNoMove)
{
    Step(model.get(), start);  // component 1 at the identity, in four pairs
    MIRE_TransformMatrix translationZeros = Translation(-0.0, 0, -0.0);
    MIRE_TransformMatrix everywhere = translationZeros;
    everywhere[1] = -0.0;
    everywhere[6] = -0.0;
    everywhere[13] = -0.0;
    struct Case {
        const char* what;
        MIRE_TransformMatrix placement;
        long evaluations;
    };
    Case const cases[] = {
        {"zeros of the other sign in the translation", translationZeros, 0},
        {"and in the rotation and the last row", everywhere, 0},
        {"the identity again", Translation(0, 0, 0), 0},
        {"a move by the smallest step", Translation(0, 0, 1e-300), 4},
        {"the same move again", Translation(0, 0, 1e-300), 0},
    };
    for (Case const& c : cases) {
        MIRE_ResetStatistics();
        EXPECT_EQ(Ids(Step(model.get(), {{C(1), c.placement}})), (IdList{{1, 2}, {1, 2}, {1, 4}})) << c.what;
        EXPECT_EQ(MIRE_AskStatistics().pairEvaluations, c.evaluations) << c.what;
    }
}

TEST_F(MireSeveralPairs, MovesTakeEffectAtUpdateAndServeEveryModel)
{
    Handle other = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(other.get(), C(3), C(4), 0.0);
    Step(model.get(), start);
    MIRE_ResetStatistics();

    MIRE_StartMove();
    MIRE_MoveLinearAbs(C(3), Translation(0, 60, 0));
    EXPECT_EQ(MIRE_GetCollisionCount(other.get()), 0) << "a move counts only after the update";
    MIRE_Update();
    EXPECT_EQ(MIRE_GetCollisionCount(other.get()), 1);
    MIRE_EndMove();
    // Each read after a change computed the one pair afresh; the first model was not read, so
    // nothing of it was computed.
    EXPECT_EQ(MIRE_AskStatistics().pairEvaluations, 2);
    EXPECT_EQ(MIRE_GetCollisionCount(model.get()), 5);
}

// ---- Lifetimes ------------------------------------------------------------------------------------

TEST_F(MireSeveralPairs, ReleasedComponentLeavesEveryModel)
{
    Handle other = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(other.get(), C(2), C(1), 0.0);
    Step(model.get(), start);
    bodies[1].component.reset();  // component 2, while both models still pair it
    EXPECT_EQ(Ids(ReadCollisions(model.get())), (IdList{{1, 4}}));
    EXPECT_EQ(MIRE_GetCollisionCount(other.get()), 0);
    EXPECT_EQ(Ids(Step(model.get(), {{C(3), Translation(0, 0, 50)}})), (IdList{{3, 1}, {1, 4}}));
}

TEST_F(MireSeveralPairs, ReleasedGeometryLeavesItsComponent)
{
    Step(model.get(), start);
    bodies[3].geometries.clear();  // body 4 keeps its component but loses its only geometry
    EXPECT_EQ(Ids(ReadCollisions(model.get())), (IdList{{1, 2}, {1, 2}}));
}

// Released handles of every kind stay refused while other objects are made and released, pointers
// that were never handles (inside a live handle, on the stack) are refused, and objects made in
// place of released ones work.
TEST(Mire, ReleasedAndForeignHandlesAreRefusedWhileOthersComeAndGo)
{
    ToolkitScope toolkit;
    long const liveBefore = MIRE_AskStatistics().liveObjects;
    MIRE_Handle_t const releasedComponent = MIRE_CreateComp();
    MIRE_Handle_t const releasedModel = MIRE_CreateCollModel();
    MIRE_Handle_t const releasedGeometry = MIRE_CreateGeom();
    for (MIRE_Handle_t handle : {releasedComponent, releasedModel, releasedGeometry})
        MIRE_DeleteObject(handle);
    std::vector<Handle> kept;
    for (int i = 0; i < 300; ++i) {
        Handle component = Hold(MIRE_CreateComp());
        Handle model = Hold(MIRE_CreateCollModel());
        Handle geometry = Hold(MIRE_CreateGeom());
        if (i % 3 == 0)
            kept.insert(kept.end(), {component, model, geometry});
    }
    EXPECT_EQ(MIRE_AskStatistics().liveObjects, liveBefore + static_cast<long>(kept.size()));

    int onStack = 0;
    auto* inside = reinterpret_cast<MIRE_Handle_t>(reinterpret_cast<char*>(kept[0].get()) + 4);
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    Case const cases[] = {
        {"released component", [&] { MIRE_SetCompID(releasedComponent, 1); }},
        {"released model", [&] { MIRE_GetCollisionCount(releasedModel); }},
        {"released geometry", [&] { MIRE_SetGeomType(releasedGeometry, MIRE_GEOM_TYPE_SOLID); }},
        {"released component in a pair", [&] { MIRE_AddCollisionPair(kept[1].get(), kept[0].get(), releasedComponent, 0.0); }},
        {"inside a live handle", [&] { MIRE_SetCompID(inside, 1); }},
        {"on the stack", [&] { MIRE_SetCompID(reinterpret_cast<MIRE_Handle_t>(&onStack), 1); }},
    };
    for (Case const& c : cases) {
        std::string text;
        EXPECT_EQ(CodeOf(c.call, &text), 960001) << c.what;
        EXPECT_NE(text.find("not a live collision toolkit object"), std::string::npos) << c.what << ": " << text;
    }
    {
        LogCapture log;
        MIRE_DeleteObject(releasedModel);
        MIRE_DeleteObject(inside);
        EXPECT_TRUE(log.Contains("Never condition true"));
    }
    EXPECT_EQ(MIRE_AskStatistics().liveObjects, liveBefore + static_cast<long>(kept.size()));

    // Many more released than kept, then bodies made in their place collide as bodies do.
    for (int i = 0; i < 3000; ++i)
        MIRE_DeleteObject(MIRE_CreateComp());
    kept.clear();
    EXPECT_EQ(MIRE_AskStatistics().liveObjects, liveBefore);
    Body first = MakeBody(1, Cube100());
    Body second = MakeBody(2, Cube100());
    Handle model = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(model.get(), first.Component(), second.Component(), 0.0);
    EXPECT_EQ(Ids(Step(model.get(), {{second.Component(), Translation(50, 0, 0)}})), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_TRUE(Step(model.get(), {{second.Component(), Translation(150, 0, 0)}}).empty());
}

// A component released between its move and the update takes its move with it, also when a new
// component is made in its place before the update.
TEST_F(MireSeveralPairs, MoveOfAComponentReleasedBeforeTheUpdateIsDropped)
{
    Step(model.get(), start);
    MIRE_StartMove();
    MIRE_MoveLinearAbs(C(4), Translation(0, 5000, 0));
    MIRE_MoveLinearAbs(C(2), Translation(0, 0, 5000));
    bodies[3] = Body{};  // component 4, with its move pending
    bodies.push_back(MakeBody(5, Cube100()));  // at the identity, on body 1
    MIRE_AddCollisionPair(model.get(), C(5), C(1), 0.0);
    MIRE_MoveLinearAbs(C(2), Translation(0, 0, 60));  // pending again: the last one counts
    MIRE_Update();
    EXPECT_EQ(Ids(ReadCollisions(model.get())), (IdList{{1, 2}, {1, 2}, {5, 1}}));
    MIRE_EndMove();
    EXPECT_EQ(Ids(Step(model.get(), {{C(5), Translation(0, -200, 0)}, {C(2), Translation(0, 0, 200)}})), IdList{});
}

// Many models over many components, pairs added and components released and made again between
// steps: every list is the one the placements give, pair by pair, in the order of the pairs.
TEST(Mire, ListsStayRightWhileComponentsAndModelsComeAndGo)
{
    ToolkitScope toolkit;
    constexpr int kBodies = 40;
    constexpr int kModels = 12;
    struct Placed {
        Body body;
        int id = 0;
        double x = 0.0;  // cubes 100 long at 60 apart: neighbours overlap, the next but one do not
    };
    std::vector<Placed> placed(kBodies);
    auto make = [&](int slot, int id) {
        placed[static_cast<std::size_t>(slot)] = Placed{MakeBody(id, Cube100()), id, 60.0 * slot};
    };
    for (int i = 0; i < kBodies; ++i)
        make(i, i + 1);
    struct ModelPairs {
        Handle model;
        std::vector<std::pair<int, int>> slots;  // pairs as added, by slot
    };
    std::vector<ModelPairs> models(kModels);
    auto addPair = [&](ModelPairs& m, int a, int b) {
        MIRE_AddCollisionPair(m.model.get(), placed[static_cast<std::size_t>(a)].body.Component(),
                              placed[static_cast<std::size_t>(b)].body.Component(), 0.0);
        m.slots.emplace_back(a, b);
    };
    for (int m = 0; m < kModels; ++m) {
        models[static_cast<std::size_t>(m)].model = Hold(MIRE_CreateCollModel());
        for (int a = 0; a < kBodies; ++a)
            for (int b = a + 1; b < std::min(kBodies, a + 4); ++b)
                if ((a + b) % kModels == m)
                    addPair(models[static_cast<std::size_t>(m)], b % 2 ? b : a, b % 2 ? a : b);
    }
    auto placeAll = [&](double shift) {
        MIRE_StartMove();
        for (Placed& p : placed)
            MIRE_MoveLinearAbs(p.body.Component(), Translation(p.x + shift, 0, 0));
        MIRE_Update();
        MIRE_EndMove();
    };
    // Neighbours collide, except with the body in the slot moved away.
    auto check = [&](const char* when, int away = -1) {
        for (std::size_t m = 0; m < models.size(); ++m) {
            if (!models[m].model)
                continue;
            std::vector<std::pair<int, int>> expected;
            for (auto [a, b] : models[m].slots)
                if (std::abs(a - b) == 1 && a != away && b != away)
                    expected.emplace_back(placed[static_cast<std::size_t>(a)].id, placed[static_cast<std::size_t>(b)].id);
            EXPECT_EQ(Ids(ReadCollisions(models[m].model.get())), expected) << when << ", model " << m;
        }
    };
    placeAll(0.0);
    check("first step");

    // Bodies released (their pairs leave every model) and made again in their slots with new ids.
    for (int slot : {3, 17, 18, 39}) {
        placed[static_cast<std::size_t>(slot)].body = Body{};
        for (ModelPairs& m : models)
            std::erase_if(m.slots, [&](auto const& p) { return p.first == slot || p.second == slot; });
    }
    check("after releases");
    for (int slot : {18, 3, 39, 17})
        make(slot, 100 + slot);
    addPair(models[0], 18, 17);
    addPair(models[0], 17, 16);
    addPair(models[5], 3, 4);
    addPair(models[5], 39, 38);
    addPair(models[5], 3, 5);
    placeAll(1000.0);
    check("after new bodies");

    // A model released in the middle, a new one made; a model that was not read through several steps.
    models[4].model.reset();
    models[4].slots.clear();
    models.push_back(ModelPairs{Hold(MIRE_CreateCollModel()), {}});
    for (int a = 0; a + 1 < kBodies; a += 2)
        addPair(models.back(), a, a + 1);
    placeAll(-500.0);
    placeAll(2000.0);
    check("after a new model");

    // One body moved away from its neighbours: only its pairs change.
    MIRE_ResetStatistics();
    MIRE_StartMove();
    MIRE_MoveLinearAbs(placed[20].body.Component(), Translation(5000, 0, 0));
    MIRE_Update();
    MIRE_EndMove();
    check("the body in slot 20 away", 20);
    long pairsOf20 = 0;
    for (ModelPairs const& m : models)
        pairsOf20 += std::count_if(m.slots.begin(), m.slots.end(), [](auto const& p) { return p.first == 20 || p.second == 20; });
    EXPECT_EQ(MIRE_AskStatistics().pairEvaluations, pairsOf20);
}

TEST(Mire, SharedFacetListIsFreedOnceByItsOwner)
{
    long const before = MIRE_AskStatistics().liveFacetLists;
    {
        ToolkitScope toolkit;
        FacetList shared = MakeFacets(Cube100());
        Body a = MakeBody(1, std::vector<FacetList>{shared});
        Body b = MakeBody(2, std::vector<FacetList>{shared});
        EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, before + 1);
        Handle model = Hold(MIRE_CreateCollModel());
        MIRE_AddCollisionPair(model.get(), a.Component(), b.Component(), 0.0);
        EXPECT_EQ(Step(model.get(), {{b.Component(), Translation(50, 0, 0)}}).size(), 1u);
        // The geometries copied what they need: releasing the list early changes nothing.
        shared.reset();
        a.facets.clear();
        b.facets.clear();
        EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, before);
        EXPECT_EQ(Step(model.get(), {{b.Component(), Translation(60, 0, 0)}}).size(), 1u);
    }
    EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, before);
    EXPECT_EQ(MIRE_AskStatistics().liveObjects, 0);

    LogCapture log;
    MIRE_Facet_s* list = MIRE_CreateFacets(0, nullptr, 0, nullptr);
    EXPECT_EQ(list->count, 0);
    MIRE_FreeFacets(list);
    MIRE_FreeFacets(list);  // a second release is refused, not carried out
    MIRE_FreeFacets(nullptr);
    EXPECT_TRUE(log.Contains("Never condition true"));
    EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, before);
}

TEST(Mire, InitAndCloseNest)
{
    ASSERT_EQ(MIRE_AskStatistics().initCount, 0);
    EXPECT_EQ(CodeOf([] { MIRE_CreateComp(); }), 960002);
    MIRE_InitLib();
    MIRE_InitLib();
    MIRE_CloseLib();
    Handle component = Hold(MIRE_CreateComp());
    MIRE_CloseLib();
    EXPECT_EQ(CodeOf([] { MIRE_CreateCollModel(); }), 960002);
    component.reset();  // releasing after the close is allowed: deleters run late

    LogCapture log;
    MIRE_CloseLib();
    EXPECT_TRUE(log.Contains("Never condition true"));
    EXPECT_EQ(MIRE_AskStatistics().initCount, 0);
}

// ---- Bad calls ------------------------------------------------------------------------------------

TEST(Mire, BadCallsRaiseHostErrorsThatNameTheProblem)
{
    ToolkitScope toolkit;
    Body body = MakeBody(1, Cube100());
    Handle model = Hold(MIRE_CreateCollModel());
    MIRE_Handle_t released = MIRE_CreateComp();
    MIRE_DeleteObject(released);
    MIRE_Handle_t const component = body.Component();
    MIRE_Handle_t const geometry = body.geometries[0].get();

    struct BadCall {
        const char* what;
        std::function<void()> call;
        int code;
        const char* text;
    };
    BadCall const cases[] = {
        {"null model", [] { MIRE_GetCollisionCount(nullptr); }, 960001, "the model handle is null"},
        {"component as model", [&] { MIRE_GetCollisionCount(component); }, 960001, "is a component, not a model"},
        {"model as geometry", [&] { MIRE_SetFacets(model.get(), body.facets[0].get()); }, 960001,
         "is a model, not a geometry"},
        {"released handle", [&] { MIRE_SetCompID(released, 3); }, 960001, "not a live collision toolkit object"},
        {"foreign facet list", [&] { MIRE_Facet_s fake{}; MIRE_SetFacets(geometry, &fake); }, 960001,
         "not a live facet list"},
        {"geometry twice", [&] { MIRE_AddCompGeom(component, geometry); }, 960001, "already part of the component 1"},
        {"NaN clearance", [&] { MIRE_AddCollisionPair(model.get(), component, component, std::nan("")); }, 960001,
         "clearance nan"},
        {"negative clearance", [&] { MIRE_AddCollisionPair(model.get(), component, component, -1.0); }, 960001,
         "is not a finite length"},
        {"unknown mode", [&] { MIRE_SetCollisionMode(model.get(), 7); }, 960001, "unknown collision mode 7"},
        {"move outside a move", [&] { MIRE_MoveLinearAbs(component, Translation(1, 2, 3)); }, 960002,
         "no move is open"},
        {"update outside a move", [] { MIRE_Update(); }, 960002, "no move is open"},
        {"end without start", [] { MIRE_EndMove(); }, 960002, "no move is open"},
        {"scaled placement",
         [&] {
             MIRE_StartMove();
             MIRE_MoveLinearAbs(component, {2, 0, 0, 0.1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
         },
         960001, "(2 0 0 0.10000000000000001; 0 1 0 0;"},
        {"mirroring placement",
         [&] { MIRE_MoveLinearAbs(component, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }, 960001,
         "not a rigid motion"},
        {"index 0", [&] { int a, b; MIRE_GetCollision(model.get(), 0, &a, &b); }, 960001,
         "index 0 is out of range; the model has 0 collisions"},
        {"null id output", [&] { int a; MIRE_GetCollision(model.get(), 1, &a, nullptr); }, 960001, "output is null"},
        {"index beyond range",
         [&] { int a, b; MIRE_GetCollision(model.get(), 1, &a, &b); },
         960001, "index 1 is out of range"},
        {"triangle out of range",
         [] {
             double const vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
             std::int32_t const triangles[] = {0, 1, 3};
             MIRE_CreateFacets(3, vertices, 1, triangles);
         },
         960001, "triangle 0 names vertex 3; there are 3 vertices"},
        {"infinite vertex",
         [] {
             double const vertices[] = {0, 0, std::numeric_limits<double>::infinity()};
             MIRE_CreateFacets(1, vertices, 0, nullptr);
         },
         960001, "vertex 0 has a coordinate that is not finite"},
    };
    for (BadCall const& c : cases) {
        std::string text;
        EXPECT_EQ(CodeOf(c.call, &text), c.code) << c.what;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
    }
    MIRE_EndMove();

    LogCapture log;
    MIRE_DeleteObject(released);  // twice: refused, never a crash
    EXPECT_TRUE(log.Contains("Never condition true"));
}

// A move that keeps the rotation of the placement the component holds, or of the one pending, is still
// refused when it is not rigid; a refused move leaves the pending one in place.
TEST(Mire, MovesCloseToAnAcceptedPlacementAreStillCheckedForRigidity)
{
    ToolkitScope toolkit;
    Body body = MakeBody(1, Cube100());
    Body other = MakeBody(2, Cube100());
    Handle model = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(model.get(), body.Component(), other.Component(), 0.0);
    MIRE_TransformMatrix const held = RotationZ(kPi / 6, 10, 20, 30);
    EXPECT_EQ(Step(model.get(), {{body.Component(), held}}).size(), 1u);

    auto with = [&](std::size_t index, double value) {
        MIRE_TransformMatrix m = held;
        m[index] = value;
        return m;
    };
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        MIRE_TransformMatrix matrix;
    };
    Case const cases[] = {
        {"infinite translation", with(3, inf)},
        {"NaN translation", with(7, std::nan(""))},
        {"negative infinite translation", with(11, -inf)},
        {"last row", with(12, 1e-3)},
        {"last element", with(15, 2.0)},
        {"stretched rotation", with(0, 2 * held[0])},
        {"NaN in the rotation", with(5, std::nan(""))},
    };
    MIRE_StartMove();
    MIRE_MoveLinearAbs(body.Component(), Translation(500, 0, 0));  // pending, rotation of the identity
    for (Case const& c : cases)
        EXPECT_EQ(CodeOf([&] { MIRE_MoveLinearAbs(body.Component(), c.matrix); }), 960001) << c.what;
    MIRE_TransformMatrix pendingLike = Translation(500, 0, 0);
    pendingLike[7] = inf;
    EXPECT_EQ(CodeOf([&] { MIRE_MoveLinearAbs(body.Component(), pendingLike); }), 960001);
    MIRE_Update();
    EXPECT_TRUE(ReadCollisions(model.get()).empty());  // the pending move, not a refused one, took effect
    MIRE_EndMove();

    // Along the held rotation the result follows the translation alone.
    EXPECT_EQ(Step(model.get(), {{body.Component(), held}}).size(), 1u);
    EXPECT_TRUE(Step(model.get(), {{body.Component(), with(3, 400)}}).empty());
    EXPECT_EQ(Step(model.get(), {{body.Component(), with(3, 60)}}).size(), 1u);

    // With no move pending, against the held placement alone: refused all the same, and none takes effect.
    MIRE_StartMove();
    for (Case const& c : cases)
        EXPECT_EQ(CodeOf([&] { MIRE_MoveLinearAbs(body.Component(), c.matrix); }), 960001)
            << "none pending: " << c.what;
    MIRE_Update();
    EXPECT_EQ(ReadCollisions(model.get()).size(), 1u);
    MIRE_EndMove();
}

// ---- Meshes as the host faceting may give them --------------------------------------------------

// A facet list made anew takes the shape of an earlier list only when it holds the same data: the same
// counts with one body moved are another shape, and the first data again gives the first result.
TEST(Mire, FacetListsMadeAgainAreShapedByTheirOwnData)
{
    ToolkitScope toolkit;
    Body const other = MakeBody(2, Cube100());
    struct Case {
        const char* what;
        TriangleMesh mesh;
        std::size_t collisions;
    };
    Case const cases[] = {
        {"apart", BoxMesh({150, 0, 0}, {250, 100, 100}), 0},
        {"overlapping, the same counts", BoxMesh({50, 0, 0}, {150, 100, 100}), 1},
        {"apart again", BoxMesh({150, 0, 0}, {250, 100, 100}), 0},
        {"overlapping, by its last vertex only", [] {
             TriangleMesh mesh = BoxMesh({150, 0, 0}, {250, 100, 100});
             mesh.vertices[3 * 7] = mesh.vertices[3 * 7 + 1] = mesh.vertices[3 * 7 + 2] = 50;  // inside the cube
             return mesh;
         }(), 1},
    };
    for (Case const& c : cases) {
        Body const body = MakeBody(1, c.mesh);
        Handle const model = Hold(MIRE_CreateCollModel());
        MIRE_AddCollisionPair(model.get(), body.Component(), other.Component(), 0.0);
        EXPECT_EQ(Step(model.get(), {{body.Component(), Translation(0, 0, 0)}}).size(), c.collisions) << c.what;
    }
}

// Zero-area triangles are dropped before FCL sees them (its bounding-volume fit complains about them).
TEST(Mire, DegenerateTrianglesAreDropped)
{
    ToolkitScope toolkit;
    TriangleMesh box = Cube100();
    int const middle = box.Add({50, 0, 0});  // on the edge from vertex 0 to vertex 1
    box.Add(0, middle, 1);
    box.Add(2, 2, 3);
    TriangleMesh flat;
    flat.Add({0, 0, 0});
    flat.Add({10, 10, 10});
    flat.Add({20, 20, 20});
    flat.Add(0, 1, 2);

    testing::internal::CaptureStderr();
    Body first = MakeBody(1, box);
    Body second = MakeBody(2, Cube100());
    Body line = MakeBody(3, flat);
    Handle model = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(model.get(), first.Component(), second.Component(), 0.0);
    MIRE_AddCollisionPair(model.get(), first.Component(), line.Component(), 10.0);
    EXPECT_EQ(Ids(Step(model.get(), {{second.Component(), Translation(50, 50, 0)}})),
              (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Only a body with an inside can contain another: a sheet never does, an open mesh only when the
// faceting says it is a solid.
TEST(Mire, ContainmentNeedsAClosedBody)
{
    ToolkitScope toolkit;
    TriangleMesh open = Cube100();
    open.triangles.resize(open.triangles.size() - 6);  // without the face x = 100
    struct Case {
        TriangleMesh outer;
        int type;
        int count;
    } const cases[] = {
        {Cube100(), MIRE_GEOM_TYPE_UNKNOWN, 1},
        {Cube100(), MIRE_GEOM_TYPE_MESH, 1},
        {Cube100(), MIRE_GEOM_TYPE_SHEET, 0},
        {open, MIRE_GEOM_TYPE_UNKNOWN, 0},
        {open, MIRE_GEOM_TYPE_SOLID, 1},
    };
    Body inner = MakeBody(2, BoxMesh({40, 40, 40}, {60, 60, 60}));
    for (Case const& c : cases) {
        Body outer = MakeBody(1, c.outer, c.type);
        Handle model = Hold(MIRE_CreateCollModel());
        MIRE_AddCollisionPair(model.get(), outer.Component(), inner.Component(), 0.0);
        EXPECT_EQ(MIRE_GetCollisionCount(model.get()), c.count) << "type " << c.type;
    }
}

TEST(Mire, ComponentNeverCollidesWithItselfAndEmptyComponentNever)
{
    ToolkitScope toolkit;
    Body body = MakeBody(1, Cube100());
    Handle empty = Hold(MIRE_CreateComp());
    Handle model = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(model.get(), body.Component(), body.Component(), 5.0);
    MIRE_AddCollisionPair(model.get(), body.Component(), empty.get(), 5.0);
    EXPECT_EQ(MIRE_GetCollisionCount(model.get()), 0);
}

}  // namespace

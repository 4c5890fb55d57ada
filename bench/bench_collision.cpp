// The toolkit's cost over FCL: 50 pairs of tessellated spheres of 5,000 to 50,000 triangles move
// through 360 placements (all 100 components move at every step; about half the pairs are in contact
// at a time). One run makes the 360 steps through the toolkit (move, update, read the list), the other
// the same FCL intersection queries directly on the same meshes; runs of the two are timed in pairs, and
// the program prints the median of the pairs' ratios, then the toolkit's cost per pair at 100, 1,000
// and 10,000 pairs of coarse spheres.
#include "collision/CollisionMeshes.hpp"
#include "collision/Velk_Mire.hpp"

#include "BenchReport.hpp"

#include <benchmark/benchmark.h>
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

using namespace TarvicTest;

namespace {

constexpr int kPairs = 50;
constexpr int kSteps = 360;
constexpr double kRadius = 50.0;
int const kSlices[] = {72, 100, 140, 180, 224};  // about 5,000, 9,800, 19,300, 32,000 and 49,700 triangles

struct Scene {
    int pairs = 0;
    std::vector<TriangleMesh> meshes;
    // placements[step][component], components 2k and 2k+1 form pair k
    std::vector<std::vector<MIRE_TransformMatrix>> placements;

    // The goal's scene: kPairs pairs of the five fine spheres over kSteps steps. The scaling scenes:
    // pairs pairs of coarse spheres (about 200 triangles) over a tenth of the steps.
    explicit Scene(int pairCount) : pairs(pairCount)
    {
        if (pairs == kPairs) {
            for (int slices : kSlices)
                meshes.push_back(SphereMesh({0, 0, 0}, kRadius, slices, slices / 2));
        } else {
            meshes.push_back(SphereMesh({0, 0, 0}, kRadius, 14, 7));
        }
        int const steps = pairs == kPairs ? kSteps : kSteps / 10;
        double const pi = std::numbers::pi;
        for (int step = 0; step < steps; ++step) {
            double const angle = 2.0 * pi * step / steps;
            std::vector<MIRE_TransformMatrix> row;
            for (int k = 0; k < pairs; ++k) {
                double const x = 400.0 * k;
                // Centres 85 to 115 apart: in contact about half the time, and always near.
                double const gap = 2.0 * kRadius + 15.0 * std::cos(angle + 0.3 * k);
                row.push_back(RotationZ(angle, x, 0, 0));
                row.push_back(RotationZ(-angle, x + gap * std::cos(0.5 * angle), gap * std::sin(0.5 * angle), 0));
            }
            placements.push_back(std::move(row));
        }
    }
    int MeshOf(int component) const
    {
        int const n = static_cast<int>(meshes.size());
        return (component / 2 + 2 * (component % 2)) % n;
    }
};

// One scene at a time.
Scene const& TheScene(int pairs)
{
    static std::unique_ptr<Scene> scene;
    if (!scene || scene->pairs != pairs) {
        scene.reset();
        scene = std::make_unique<Scene>(pairs);
    }
    return *scene;
}

struct Timing {
    TarvicBench::Samples perStep;
    long collisions = 0;
};
std::map<std::pair<std::string, int>, Timing> g_timings;

template <class F>
void Measure(benchmark::State& state, char const* path, Scene const& scene, F&& run)
{
    Timing& timing = g_timings[{path, scene.pairs}];
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        long const collisions = run();
        timing.perStep.Add(TarvicBench::SecondsSince(start) / static_cast<double>(scene.placements.size()));
        timing.collisions = collisions;
        benchmark::DoNotOptimize(collisions);
    }
}

// The scene through the toolkit: a body per component, a pair per two components. A run moves every
// component to each row of placements in turn, updates, and reads the collision list; it returns the
// collisions it saw.
class ToolkitRun {
public:
    explicit ToolkitRun(Scene const& scene) : m_scene(scene)
    {
        for (TriangleMesh const& mesh : scene.meshes)
            m_lists.push_back(MakeFacets(mesh));
        for (int c = 0; c < 2 * scene.pairs; ++c)
            m_bodies.push_back(
                MakeBody(c, std::vector<FacetList>{m_lists[static_cast<std::size_t>(scene.MeshOf(c))]}, MIRE_GEOM_TYPE_SOLID));
        m_model = Hold(MIRE_CreateCollModel());
        for (int k = 0; k < scene.pairs; ++k)
            MIRE_AddCollisionPair(m_model.get(), m_bodies[static_cast<std::size_t>(2 * k)].Component(),
                                  m_bodies[static_cast<std::size_t>(2 * k + 1)].Component(), 0.0);
    }

    long operator()()
    {
        long collisions = 0;
        for (auto const& row : m_scene.placements) {
            MIRE_StartMove();
            for (int c = 0; c < 2 * m_scene.pairs; ++c)
                MIRE_MoveLinearAbs(m_bodies[static_cast<std::size_t>(c)].Component(), row[static_cast<std::size_t>(c)]);
            MIRE_Update();
            int const count = MIRE_GetCollisionCount(m_model.get());
            for (int i = 1; i <= count; ++i) {
                int a = 0, b = 0;
                benchmark::DoNotOptimize(MIRE_GetCollision(m_model.get(), i, &a, &b));
            }
            collisions += count;
            MIRE_EndMove();
        }
        return collisions;
    }

private:
    Scene const& m_scene;
    ToolkitScope m_toolkit;
    std::vector<FacetList> m_lists;
    std::vector<Body> m_bodies;
    Handle m_model;
};

fcl::Transform3d ToFcl(MIRE_TransformMatrix const& m)
{
    fcl::Transform3d X = fcl::Transform3d::Identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            X.linear()(r, c) = m[4 * r + c];
        X.translation()(r) = m[4 * r + 3];
    }
    return X;
}

// The same scene straight on FCL: a model per mesh, and at each row of placements every pair asked
// whether it intersects. A run returns the collisions it found.
class DirectFclRun {
public:
    explicit DirectFclRun(Scene const& scene) : m_scene(scene)
    {
        for (TriangleMesh const& mesh : scene.meshes) {
            std::vector<fcl::Vector3d> points;
            for (int i = 0; i < mesh.VertexCount(); ++i)
                points.emplace_back(mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]);
            std::vector<fcl::Triangle> triangles;
            for (int t = 0; t < mesh.TriangleCount(); ++t)
                triangles.emplace_back(mesh.triangles[3 * t], mesh.triangles[3 * t + 1], mesh.triangles[3 * t + 2]);
            auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
            model->beginModel(static_cast<int>(triangles.size()), static_cast<int>(points.size()));
            model->addSubModel(points, triangles);
            model->endModel();
            model->computeLocalAABB();
            m_models.push_back(std::move(model));
        }
    }

    long operator()() const
    {
        long collisions = 0;
        fcl::CollisionRequestd const request(1, false);
        for (auto const& row : m_scene.placements) {
            for (int k = 0; k < m_scene.pairs; ++k) {
                fcl::CollisionResultd result;
                fcl::collide(m_models[static_cast<std::size_t>(m_scene.MeshOf(2 * k))].get(), ToFcl(row[static_cast<std::size_t>(2 * k)]),
                             m_models[static_cast<std::size_t>(m_scene.MeshOf(2 * k + 1))].get(),
                             ToFcl(row[static_cast<std::size_t>(2 * k + 1)]), request, result);
                collisions += result.isCollision();
            }
        }
        return collisions;
    }

private:
    Scene const& m_scene;
    std::vector<std::shared_ptr<fcl::BVHModel<fcl::OBBRSSd>>> m_models;
};

void BM_MireUpdate(benchmark::State& state)
{
    Scene const& scene = TheScene(static_cast<int>(state.range(0)));
    ToolkitRun run(scene);
    Measure(state, "toolkit", scene, run);
}

void BM_DirectFcl(benchmark::State& state)
{
    Scene const& scene = TheScene(static_cast<int>(state.range(0)));
    DirectFclRun run(scene);
    Measure(state, "direct", scene, run);
}

// The goal's scene: runs of the toolkit and of direct FCL timed in pairs, each after an untimed run of
// its own (which goes first alternates; see TarvicBench::BlockPairs), the ratio the median of the pairs'.
constexpr int kGoalPairs = 8;
TarvicBench::BlockPairs g_goal;  // seconds a run of every step
long g_toolkitCollisions = 0;
long g_directCollisions = 0;

void BM_MireUpdateBesideDirectFcl(benchmark::State& state)
{
    Scene const& scene = TheScene(kPairs);
    ToolkitRun toolkit(scene);
    DirectFclRun direct(scene);
    for (auto _ : state)
        for (int pair = 0; pair < kGoalPairs; ++pair)
            g_goal.Time(
                pair, 1, [&] { g_toolkitCollisions = toolkit(); }, [&] { g_directCollisions = direct(); });
    double const steps = static_cast<double>(scene.placements.size());
    state.counters["ms_a_step_toolkit"] = 1e3 * g_goal.PathMedian() / steps;
    state.counters["ms_a_step_direct"] = 1e3 * g_goal.BaselineMedian() / steps;
}

BENCHMARK(BM_MireUpdateBesideDirectFcl)->Unit(benchmark::kMillisecond)->Iterations(1);

#define TARVIC_COLLISION_SIZE(pairs, seconds)                                                     \
    BENCHMARK(BM_MireUpdate)->Arg(pairs)->Unit(benchmark::kMillisecond)->MinTime(seconds);       \
    BENCHMARK(BM_DirectFcl)->Arg(pairs)->Unit(benchmark::kMillisecond)->MinTime(seconds)
TARVIC_COLLISION_SIZE(100, 0.3);
TARVIC_COLLISION_SIZE(1000, 0.3);
TARVIC_COLLISION_SIZE(10000, 0.3);

}  // namespace

int main(int argc, char** argv)
{
    if (!TarvicBench::RunBenchmarks(argc, argv))
        return 1;
    if (g_goal.ratios.empty())
        return 0;
    std::printf("\nCollisions over %d steps: toolkit %ld, direct FCL %ld%s\n", kSteps, g_toolkitCollisions,
                g_directCollisions, g_toolkitCollisions == g_directCollisions ? "" : "  (DIFFER)");
    TarvicBench::ReportGoal("collision toolkit step / direct FCL (50 pairs)", g_goal.Ratio(), 1.1);
    std::vector<std::pair<long, double>> scaling;
    for (int pairs : {100, 1000, 10000}) {
        auto const found = g_timings.find({"toolkit", pairs});
        scaling.emplace_back(pairs, found == g_timings.end() ? std::nan("") : found->second.perStep.Median() / pairs);
    }
    TarvicBench::ReportScaling("collision toolkit step, 100 to 10,000 pairs", scaling);
    return 0;
}

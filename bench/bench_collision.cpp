// The toolkit's cost over FCL: 50 pairs of tessellated spheres of 5,000 to 50,000 triangles move
// through 360 placements (all 100 components move at every step; about half the pairs are in contact
// at a time). One iteration runs the 360 steps through the toolkit (move, update, read the list), the
// other makes the same FCL intersection queries directly on the same meshes. The program prints the
// ratio of the two; the goal is at most 1.2.
#include "collision/CollisionMeshes.hpp"
#include "collision/Velk_Mire.hpp"

#include <benchmark/benchmark.h>
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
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
    std::vector<TriangleMesh> meshes;
    // placements[step][component], components 2k and 2k+1 form pair k
    std::vector<std::vector<MIRE_TransformMatrix>> placements;

    Scene()
    {
        for (int slices : kSlices)
            meshes.push_back(SphereMesh({0, 0, 0}, kRadius, slices, slices / 2));
        double const pi = std::numbers::pi;
        for (int step = 0; step < kSteps; ++step) {
            double const angle = 2.0 * pi * step / kSteps;
            std::vector<MIRE_TransformMatrix> row;
            for (int k = 0; k < kPairs; ++k) {
                double const x = 400.0 * k;
                // Centres 85 to 115 apart: in contact about half the time, and always near.
                double const gap = 2.0 * kRadius + 15.0 * std::cos(angle + 0.3 * k);
                row.push_back(RotationZ(angle, x, 0, 0));
                row.push_back(RotationZ(-angle, x + gap * std::cos(0.5 * angle), gap * std::sin(0.5 * angle), 0));
            }
            placements.push_back(std::move(row));
        }
    }
    int MeshOf(int component) const { return (component / 2 + 2 * (component % 2)) % 5; }
};

Scene const& TheScene()
{
    static Scene const scene;
    return scene;
}

struct Timing {
    double best = std::numeric_limits<double>::infinity();
    long collisions = 0;
};
Timing g_mire;
Timing g_direct;

template <class F>
void Measure(benchmark::State& state, Timing& timing, F&& run)
{
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        long const collisions = run();
        double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timing.best = std::min(timing.best, seconds);
        timing.collisions = collisions;
        benchmark::DoNotOptimize(collisions);
    }
}

void BM_MireUpdate(benchmark::State& state)
{
    Scene const& scene = TheScene();
    ToolkitScope toolkit;
    std::vector<FacetList> lists;
    for (TriangleMesh const& mesh : scene.meshes)
        lists.push_back(MakeFacets(mesh));
    std::vector<Body> bodies;
    for (int c = 0; c < 2 * kPairs; ++c)
        bodies.push_back(MakeBody(c, std::vector<FacetList>{lists[scene.MeshOf(c)]}, MIRE_GEOM_TYPE_SOLID));
    Handle model = Hold(MIRE_CreateCollModel());
    for (int k = 0; k < kPairs; ++k)
        MIRE_AddCollisionPair(model.get(), bodies[2 * k].Component(), bodies[2 * k + 1].Component(), 0.0);

    Measure(state, g_mire, [&] {
        long collisions = 0;
        for (auto const& row : scene.placements) {
            MIRE_StartMove();
            for (int c = 0; c < 2 * kPairs; ++c)
                MIRE_MoveLinearAbs(bodies[c].Component(), row[c]);
            MIRE_Update();
            int const count = MIRE_GetCollisionCount(model.get());
            for (int i = 1; i <= count; ++i) {
                int a = 0, b = 0;
                benchmark::DoNotOptimize(MIRE_GetCollision(model.get(), i, &a, &b));
            }
            collisions += count;
            MIRE_EndMove();
        }
        return collisions;
    });
}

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

void BM_DirectFcl(benchmark::State& state)
{
    Scene const& scene = TheScene();
    std::vector<std::shared_ptr<fcl::BVHModel<fcl::OBBRSSd>>> models;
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
        models.push_back(std::move(model));
    }

    Measure(state, g_direct, [&] {
        long collisions = 0;
        fcl::CollisionRequestd const request(1, false);
        for (auto const& row : scene.placements) {
            for (int k = 0; k < kPairs; ++k) {
                fcl::CollisionResultd result;
                fcl::collide(models[scene.MeshOf(2 * k)].get(), ToFcl(row[2 * k]), models[scene.MeshOf(2 * k + 1)].get(),
                             ToFcl(row[2 * k + 1]), request, result);
                collisions += result.isCollision();
            }
        }
        return collisions;
    });
}

BENCHMARK(BM_MireUpdate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DirectFcl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::isfinite(g_mire.best) && std::isfinite(g_direct.best)) {
        std::printf("\nCollisions over %d steps: toolkit %ld, direct FCL %ld%s\n", kSteps, g_mire.collisions,
                    g_direct.collisions, g_mire.collisions == g_direct.collisions ? "" : "  (DIFFER)");
        std::printf("MIRE_Update / direct FCL time ratio: %.3f (best of each: %.2f ms / %.2f ms; goal <= 1.2)\n",
                    g_mire.best / g_direct.best, 1e3 * g_mire.best, 1e3 * g_direct.best);
    }
    return 0;
}

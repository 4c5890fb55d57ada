// The module's cost of one collision step over the toolkit's own: 30 slides on linear axes come down
// onto 30 bolsters (each about a quarter of the cycle in contact), each slide also paired with its
// neighbour's bolster with a clearance of 5 (never violated, so those pairs cost separation queries):
// 60 collision elements, 89 pairs, 360 one-degree steps. One iteration gives the kinematic model the
// axis values of each step and runs a collision state checker's step (traversal, moves, the toolkit
// step, crash records, the changed flag); the baseline gives the same axis values and makes the same
// toolkit step on the same components and model with placements prepared beforehand. The program
// prints the ratio of the two times and the time of a reset at a new tolerance, measured in this run.
#include "../tools/PressModelBuilder.hpp"

#include "collision/Velk_Mire.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionEngine.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionTracker.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "update/Velk_Update.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

constexpr int kSlides = 30;
constexpr int kSteps = 360;

std::string Description()
{
    std::string text = "kinematics BENCH\ncomponent ROOT -\n";
    for (int i = 0; i < kSlides; ++i) {
        std::string const n = std::to_string(i);
        std::string const x = std::to_string(300 * i);
        std::string const left = std::to_string(300 * i - 50);
        text += "component S" + n + " ROOT\n";
        text += "axis S" + n + " AX" + n + " linear origin " + x + " 0 500 x 0 0 -1 z 1 0 0\n";
        text += "body S" + n + " SB" + n + " box " + left + " -50 300 100 100 100\n";
        text += "component B" + n + " ROOT\n";
        text += "body B" + n + " BB" + n + " box " + std::to_string(300 * i - 60) + " -60 0 120 120 200\n";
    }
    return text;
}

double SlideValue(int slide, int step)
{
    return 60.0 * (1.0 - std::cos((step + 12.0 * slide) * std::numbers::pi / 180.0));
}

struct Timing {
    double best = std::numeric_limits<double>::infinity();
    long collisions = 0;
};
Timing g_checker;
Timing g_toolkit;
double g_resetSeconds = 0.0;

struct Scene {
    QVKimModel* model = nullptr;
    CollisionStateChecker* checker = nullptr;
    std::vector<AxisValueMap> values;
    // The baseline: the moved components and their placements per step.
    std::vector<MIRE_Handle_t> components;
    std::vector<std::vector<Math::TransformMatrix>> placements;

    Scene()
    {
        OM::ResetSession();
        PART_part* part = Part::CreatePart("bench");
        Tools::PressModel const built = Tools::BuildPressModel(*part, Description());
        model = QVKimModelFactory::CreateFromSIMKIM(*built.main);
        UPDATE_log_object_to_update(model);
        UPDATE_do_update();

        std::map<std::string, KinematicComponent*> byName;
        model->Traverse([&](KinematicComponent* component, Math::TransformMatrix*) {
            byName[component->GetIDString().utf8()] = component;
        });
        auto element = [&](std::string const& name) {
            PressGeometry* object = PressGeometryFactory::Create(part->GetOMTag());
            object->SetKinematicComponent(byName.at(name));
            return TVCDataCollisionElementAdapterFactory::Create(object);
        };
        std::vector<CollisionElement*> slides;
        std::vector<CollisionElement*> bolsters;
        for (int i = 0; i < kSlides; ++i) {
            slides.push_back(element("S" + std::to_string(i)));
            bolsters.push_back(element("B" + std::to_string(i)));
        }
        CollisionModel* collisionModel = CollisionModelFactory::Create(part);
        for (int i = 0; i < kSlides; ++i) {
            collisionModel->AddCollisionPair(slides[i], bolsters[i], 0.0);
            if (i + 1 < kSlides)
                collisionModel->AddCollisionPair(slides[i], bolsters[i + 1], 5.0);
        }
        checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);

        for (CollisionElement* slide : slides)
            components.push_back(CollisionElementFacets::FindCollisionTracker(*slide)->GetFacetObjectHandle());
        for (int step = 0; step < kSteps; ++step) {
            AxisValueMap map;
            for (int i = 0; i < kSlides; ++i)
                map[UString("AX" + std::to_string(i))] = SlideValue(i, step);
            model->SetAxesValues(map);
            std::vector<Math::TransformMatrix> row;
            for (int i = 0; i < kSlides; ++i)
                model->Traverse([&](KinematicComponent* component, Math::TransformMatrix* placement) {
                    if (component == byName.at("S" + std::to_string(i)))
                        row.push_back(*placement);
                });
            placements.push_back(std::move(row));
            values.push_back(std::move(map));
        }
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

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

void BM_CheckerStep(benchmark::State& state)
{
    Scene& scene = TheScene();
    Measure(state, g_checker, [&] {
        long collisions = 0;
        for (int step = 0; step < kSteps; ++step) {
            scene.model->SetAxesValues(scene.values[static_cast<std::size_t>(step)]);
            scene.checker->UpdateCrashes(*scene.model);
            collisions += static_cast<long>(scene.checker->GetCollisionCrashesRange().size());
        }
        return collisions;
    });
}

void BM_ToolkitStep(benchmark::State& state)
{
    Scene& scene = TheScene();
    MIRE_Handle_t const model = scene.checker->GetCollisionEngine()->GetMireCollisionModelHandle();
    Measure(state, g_toolkit, [&] {
        long collisions = 0;
        for (int step = 0; step < kSteps; ++step) {
            scene.model->SetAxesValues(scene.values[static_cast<std::size_t>(step)]);
            MIRE_StartMove();
            auto const& row = scene.placements[static_cast<std::size_t>(step)];
            for (std::size_t c = 0; c < scene.components.size(); ++c)
                MIRE_MoveLinearAbs(scene.components[c], row[c]);
            MIRE_Update();
            int const count = MIRE_GetCollisionCount(model);
            for (int i = 1; i <= count; ++i) {
                int a = 0, b = 0;
                benchmark::DoNotOptimize(MIRE_GetCollision(model, i, &a, &b));
            }
            collisions += count;
            MIRE_EndMove();
        }
        return collisions;
    });
}

BENCHMARK(BM_CheckerStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ToolkitStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_checker.best < std::numeric_limits<double>::infinity() && g_toolkit.best < std::numeric_limits<double>::infinity()) {
        // A reset at another tolerance faces every element again.
        auto const start = std::chrono::steady_clock::now();
        CollisionEngine* engine = TheScene().checker->GetCollisionEngine();
        CollisionStateChecker* fine = CollisionStateCheckerFactory::CreateFromCollisionPair(
            *engine->GetCollisionPairs().front(), 0.25);
        g_resetSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(fine);
        std::printf("\nCrashes over %d steps: checker %ld, toolkit %ld%s\n", kSteps, g_checker.collisions,
                    g_toolkit.collisions, g_checker.collisions == g_toolkit.collisions ? "" : "  (DIFFER)");
        std::printf("Checker step / toolkit step time ratio: %.3f (best of each: %.2f ms / %.2f ms per cycle)\n",
                    g_checker.best / g_toolkit.best, 1e3 * g_checker.best, 1e3 * g_toolkit.best);
        std::printf("Reset of one pair at a new tolerance: %.3f ms\n", 1e3 * g_resetSeconds);
    }
    return 0;
}

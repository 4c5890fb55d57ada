// The module's cost of one collision step over the toolkit's own: 30 slides on linear axes come down
// onto 30 bolsters (each about a quarter of the cycle in contact), each slide also paired with its
// neighbour's bolster with a clearance of 5 (never violated, so those pairs cost separation queries):
// 60 collision elements, 59 pairs, 360 one-degree steps. One iteration gives the kinematic model the
// axis values of each step and runs a collision state checker's step (traversal, moves, the toolkit
// step, crash records, the changed flag); the baseline gives the same axis values, traverses the model
// once for the placements and makes the same toolkit step on the same components and model. At 59
// pairs the two paths run a cycle each in turn. The program prints the ratio of the two median times,
// the checker's cost per pair at about 100, 1,000 and 10,000 pairs (timed in rounds, see
// BM_CheckerStepBySize), and the time of a reset at a new
// tolerance, measured in this run. Each scene is warmed by one untimed cycle of each path first: the
// first cycle after a scene is made also does the first step's work (the model's adapters, the
// traversal's walk, every pair computed once), which is printed on its own.
#include "../tools/SlidesOverBolsters.hpp"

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

#include "BenchReport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

using TarvicBench::SecondsSince;

constexpr int kSlides = 30;
constexpr int kSteps = 360;

double SlideValue(int slide, int step)
{
    return 60.0 * (1.0 - std::cos((step + 12.0 * slide) * std::numbers::pi / 180.0));
}

struct Timing {
    TarvicBench::Samples perCycle;
    long collisions = 0;
};
std::map<std::pair<std::string, int>, Timing> g_timings;

struct Scene {
    int slides = 0;
    int steps = 0;
    QVKimModel* model = nullptr;
    CollisionStateChecker* checker = nullptr;
    std::vector<AxisValueMap> values;
    // The baseline: the toolkit component of each kinematic component that carries a slide.
    std::map<KinematicComponent*, MIRE_Handle_t> moved;

    // A scene in a new session, or (newSession false) in a part of its own beside the scenes already made
    // in the session at hand.
    Scene(int slideCount, int stepCount, bool newSession = true) : slides(slideCount), steps(stepCount)
    {
        if (newSession)
            OM::ResetSession();
        std::string const name = "bench" + std::to_string(slides);
        PART_part* part = Part::CreatePart(name.c_str());
        Part::Context::SetWorkPart(part->GetTag());
        Tools::SlidesOverBolsters const line = Tools::BuildSlidesOverBolsters(*part, "BENCH" + std::to_string(slides), slides);
        model = line.model;
        std::vector<CollisionElement*> const& slideElements = line.slides;
        std::vector<CollisionElement*> const& bolsters = line.bolsters;
        CollisionModel* collisionModel = CollisionModelFactory::Create(part);
        for (int i = 0; i < slides; ++i) {
            collisionModel->AddCollisionPair(slideElements[static_cast<std::size_t>(i)], bolsters[static_cast<std::size_t>(i)], 0.0);
            if (i + 1 < slides)
                collisionModel->AddCollisionPair(slideElements[static_cast<std::size_t>(i)],
                                                 bolsters[static_cast<std::size_t>(i + 1)], 5.0);
        }
        checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);

        for (int i = 0; i < slides; ++i)
            moved[line.components.at("S" + std::to_string(i))] =
                CollisionElementFacets::FindCollisionTracker(*slideElements[static_cast<std::size_t>(i)])->GetFacetObjectHandle();
        for (int step = 0; step < steps; ++step) {
            AxisValueMap map;
            for (int i = 0; i < slides; ++i)
                map[UString("AX" + std::to_string(i))] = SlideValue(i, step);
            values.push_back(std::move(map));
        }
    }

    int Pairs() const { return 2 * slides - 1; }
};

// One cycle of the checker: the axis values of each step, then the checker's step.
long CheckerCycle(Scene& scene)
{
    long collisions = 0;
    for (int step = 0; step < scene.steps; ++step) {
        scene.model->SetAxesValues(scene.values[static_cast<std::size_t>(step)]);
        scene.checker->UpdateCrashes(*scene.model);
        collisions += static_cast<long>(scene.checker->GetCollisionCrashesRange().size());
    }
    return collisions;
}

// The least a step does: the same axis values, one traversal of the kinematic model for the
// placements, the moved components' placements sent, the toolkit step and its collision list read.
long ToolkitCycle(Scene& scene)
{
    MIRE_Handle_t const model = scene.checker->GetCollisionEngine()->GetMireCollisionModelHandle();
    long collisions = 0;
    for (int step = 0; step < scene.steps; ++step) {
        scene.model->SetAxesValues(scene.values[static_cast<std::size_t>(step)]);
        MIRE_StartMove();
        scene.model->Traverse([&](KinematicComponent* component, Math::TransformMatrix* placement) {
            if (auto const found = scene.moved.find(component); found != scene.moved.end())
                MIRE_MoveLinearAbs(found->second, *placement);
        });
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
}

// The untimed first cycle of each scene, by its number of pairs.
std::map<int, double> g_firstCycle;

// A new scene warmed by one cycle of each path; the first cycle's time is noted.
std::unique_ptr<Scene> WarmScene(int slides, bool newSession)
{
    auto scene = std::make_unique<Scene>(slides, slides == kSlides ? kSteps : 36, newSession);
    auto const start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CheckerCycle(*scene));
    g_firstCycle[scene->Pairs()] = SecondsSince(start);
    benchmark::DoNotOptimize(ToolkitCycle(*scene));
    return scene;
}

// The scene of the goal's ratio, alone in its session.
std::unique_ptr<Scene> g_scene;

Scene& TheScene(int slides)
{
    if (!g_scene || g_scene->slides != slides) {
        g_scene.reset();
        g_scene = WarmScene(slides, true);
    }
    return *g_scene;
}

// One timed cycle of a path, noted as the time of one of its steps.
template <class F>
void TimeCycle(Timing& timing, Scene const& scene, F&& run)
{
    auto const start = std::chrono::steady_clock::now();
    long const collisions = run();
    timing.perCycle.Add(SecondsSince(start) / scene.steps);
    timing.collisions = collisions;
    benchmark::DoNotOptimize(collisions);
}

// The ratio's two paths, a cycle of each in turn: a change of the machine's load between the two
// benchmarks would otherwise decide the ratio more than either path does.
void BM_CheckerThenToolkitStep(benchmark::State& state)
{
    Scene& scene = TheScene(static_cast<int>(state.range(0)));
    Timing& checker = g_timings[{"checker", scene.Pairs()}];
    Timing& toolkit = g_timings[{"toolkit", scene.Pairs()}];
    for (auto _ : state) {
        TimeCycle(checker, scene, [&] { return CheckerCycle(scene); });
        TimeCycle(toolkit, scene, [&] { return ToolkitCycle(scene); });
    }
}

// The cost per pair at about 100, 1,000 and 10,000 pairs. The machine's speed changes from one second to
// the next, so the sizes are not timed each in a window of its own (a slow spell over one size's window
// decided the row): the three scenes are made in one session, each in a part of its own (a step of one
// reads nothing of the others), and timed in rounds, each round every size in turn: an untimed cycle of
// the checker (so that the caches hold that size's scene, as when its cycles came back to back), then
// cycles of the checker and the toolkit in turn. Each size's cost is the median of its timed cycles.
constexpr int kScalingSlides[] = {50, 500, 5000};
constexpr int kScalingRounds = 9;

// Timed cycles of each path a round: about a twentieth of a second of the checker at the two smaller
// sizes, and two cycles (two thirds of a second) at the largest.
int CyclesPerRound(int slides)
{
    return slides >= 5000 ? 2 : slides >= 500 ? 3 : 30;
}

void BM_CheckerStepBySize(benchmark::State& state)
{
    g_scene.reset();
    OM::ResetSession();
    std::map<int, std::unique_ptr<Scene>> scenes;
    for (int slides : kScalingSlides)
        scenes[slides] = WarmScene(slides, false);
    for (auto _ : state)
        for (int round = 0; round < kScalingRounds; ++round)
            for (int slides : kScalingSlides) {
                Scene& scene = *scenes[slides];
                benchmark::DoNotOptimize(CheckerCycle(scene));
                Timing& checker = g_timings[{"checker", scene.Pairs()}];
                Timing& toolkit = g_timings[{"toolkit", scene.Pairs()}];
                for (int cycle = 0; cycle < CyclesPerRound(slides); ++cycle) {
                    TimeCycle(checker, scene, [&] { return CheckerCycle(scene); });
                    TimeCycle(toolkit, scene, [&] { return ToolkitCycle(scene); });
                }
                if (checker.collisions != toolkit.collisions)
                    state.SkipWithError("the checker and the toolkit find different collisions");
            }
    for (int slides : kScalingSlides) {
        int const pairs = 2 * slides - 1;
        state.counters["ms_checker_" + std::to_string(pairs)] = 1e3 * g_timings[{"checker", pairs}].perCycle.Median();
        state.counters["ms_toolkit_" + std::to_string(pairs)] = 1e3 * g_timings[{"toolkit", pairs}].perCycle.Median();
    }
    scenes.clear();
    OM::ResetSession();
}

BENCHMARK(BM_CheckerThenToolkitStep)->Arg(kSlides)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CheckerStepBySize)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (!TarvicBench::RunBenchmarks(argc, argv))
        return 1;
    int const pairs = 2 * kSlides - 1;
    Timing const& checker = g_timings[{"checker", pairs}];
    Timing const& toolkit = g_timings[{"toolkit", pairs}];
    if (checker.perCycle.Empty() || toolkit.perCycle.Empty())
        return 0;
    std::printf("\nCrashes over %d steps: checker %ld, toolkit %ld%s\n", kSteps, checker.collisions, toolkit.collisions,
                checker.collisions == toolkit.collisions ? "" : "  (DIFFER)");
    TarvicBench::ReportGoal("checker step / toolkit step plus one traversal (59 pairs)",
                            checker.perCycle.Median() / toolkit.perCycle.Median(), 1.15);
    std::vector<std::pair<long, double>> scaling;
    for (int slides : {50, 500, 5000}) {
        auto const found = g_timings.find({"checker", 2 * slides - 1});
        scaling.emplace_back(2 * slides - 1,
                             found == g_timings.end() ? std::nan("") : found->second.perCycle.Median() / (2 * slides - 1));
    }
    TarvicBench::ReportScaling("checker step, 99 to 9,999 pairs", scaling);
    for (auto const& [pairCount, seconds] : g_firstCycle)
        std::printf("The first checker cycle after the scene of %d pairs is made (untimed): %.3f ms\n", pairCount,
                    1e3 * seconds);

    // A reset at another tolerance faces every element of the pair again.
    CollisionEngine* engine = TheScene(kSlides).checker->GetCollisionEngine();
    auto const start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CollisionStateCheckerFactory::CreateFromCollisionPair(*engine->GetCollisionPairs().front(), 0.25));
    std::printf("Reset of one pair at a new tolerance: %.3f ms\n", 1e3 * SecondsSince(start));
    return 0;
}

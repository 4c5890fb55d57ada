// The cost of one simulation step of the kinematics over the matrix products it needs: a model of 1,000
// components (a four-way tree, every component but the root with a linear or rotary axis in a junction
// of its own) gets all 999 axis values by name and is traversed with placements through the module's
// adapters. The baseline computes the same placements, P(c) = P(parent) J M(v) J^-1, from the same
// name-keyed values in a plain loop over arrays prepared beforehand. The program prints the ratio of
// the two median times, measured in this run, then the cost per component of a step, of the first
// traversal after the adapter cache was emptied and of building the model at 100 to 10,000 components,
// each the median of samples taken with the sizes in turn.
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"

#include "BenchReport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

using TarvicBench::SecondsSince;

constexpr int kComponents = 1000;
constexpr int kSteps = 16;

int ParentOf(int i) { return (i - 1) / 4; }
bool IsRotary(int i) { return i % 2 == 0; }
Math::Point3 OriginOf(int i) { return {10.0 * (i % 7), 5.0 * (i % 11), 3.0 * (i % 13)}; }
Math::Matrix3 OrientationOf(int i)
{
    Math::Matrix3 orientation;
    MTX3_init_x({1.0, 0.1 * (i % 5), 0.05 * (i % 3)}, orientation);
    return orientation;
}
double ValueAt(int i, int step) { return IsRotary(i) ? 0.001 * ((i + step) % 100) : 0.5 * ((i * 7 + step) % 40); }
std::string AxisName(int i) { return "AXIS_" + std::to_string(i); }

// The model of that many components built in a fresh session, its components in `built` (the root
// first), and the seconds the build took.
QVKimModel* BuildModel(int size, std::vector<KinematicComponent*>& built, double* seconds)
{
    OM::ResetSession();
    PART_part* part = Part::CreatePart("bench");
    auto const start = std::chrono::steady_clock::now();
    QVKimModel* model = QVKimModelFactory::Instance(*part);
    built.assign(1, model->GetRootComponent());
    for (int i = 1; i < size; ++i) {
        KinematicComponent* component = model->CreateKinematicComponent();
        model->MoveKinematicComponent(*component, *built[static_cast<std::size_t>(ParentOf(i))]);
        built.push_back(component);
        QV_KIM_component* host = static_cast<QVKimComponent*>(component)->GetKimComponent();
        QV_KIM_junction* junction = QV_KIM_junction_create(host->GetTag());
        junction->SetOrigin(OriginOf(i));
        junction->SetOrientation(OrientationOf(i));
        host->AddJunction(junction);
        QV_KIM_degof* degof = QV_KIM_degof_create(host->GetTag());
        degof->SetName(AxisName(i));
        degof->SetType(IsRotary(i) ? QV_KIM_DEGOF_ROTARY : QV_KIM_DEGOF_LINEAR);
        degof->SetDirection(IsRotary(i) ? QV_KIM_DIRECTION_Z : QV_KIM_DIRECTION_X);
        degof->SetJunction(junction);
        host->SetDegof(degof);
    }
    if (seconds != nullptr)
        *seconds = SecondsSince(start);
    return model;
}

struct Scene {
    int size = 0;
    QVKimModel* model = nullptr;
    std::vector<AxisValueMap> values;  // one map per step, given to both paths

    // The plain loop's data: parent index, junction frame and its inverse, axis type and name.
    std::vector<int> parent;
    std::vector<Math::TransformMatrix> frame;
    std::vector<Math::TransformMatrix> frameInverse;
    std::vector<UString> names;

    explicit Scene(int components) : size(components)
    {
        std::vector<KinematicComponent*> built;
        model = BuildModel(size, built, nullptr);
        parent.assign(static_cast<std::size_t>(size), -1);
        frame.assign(static_cast<std::size_t>(size), {});
        frameInverse.assign(static_cast<std::size_t>(size), {});
        names.assign(static_cast<std::size_t>(size), UString());
        for (int i = 1; i < size; ++i) {
            QV_KIM_component* host = static_cast<QVKimComponent*>(built[static_cast<std::size_t>(i)])->GetKimComponent();
            Math::TransformMatrix const junctionFrame = host->GetDegof()->GetJunction()->GetFrame();
            parent[static_cast<std::size_t>(i)] = ParentOf(i);
            frame[static_cast<std::size_t>(i)] = junctionFrame;
            frameInverse[static_cast<std::size_t>(i)] = Math::InvertRigid(junctionFrame);
            names[static_cast<std::size_t>(i)] = UString(AxisName(i));
        }
        for (int step = 0; step < kSteps; ++step) {
            AxisValueMap map;
            for (int i = 1; i < size; ++i)
                map[UString(AxisName(i))] = ValueAt(i, step);
            values.push_back(std::move(map));
        }
    }

};

// One scene at a time (each starts a new session).
Scene& TheScene(int components)
{
    static std::unique_ptr<Scene> scene;
    if (!scene || scene->size != components) {
        scene.reset();
        scene = std::make_unique<Scene>(components);
    }
    return *scene;
}

// The build time of each size: the median of several builds, the sizes built in turn, so that what loads
// the machine at one moment weighs on every size alike. A single build of a hundred components takes a
// few hundred microseconds and spreads more than its cost per component. Each timed build follows an
// untimed one of the same size: the first build after the end of a larger session (and the first in the
// program) also pays a fixed cost for taking memory afresh, some hundreds of microseconds.
std::map<int, double> MeasureBuilds()
{
    std::map<int, std::vector<double>> seconds;
    std::vector<KinematicComponent*> built;
    for (int run = 0; run < 7; ++run)
        for (int size : {100, 1000, 10000}) {
            BuildModel(size, built, nullptr);
            BuildModel(size, built, &seconds[size].emplace_back());
        }
    OM::ResetSession();
    return TarvicBench::MediansBySize(seconds);
}

struct Timing {
    TarvicBench::Samples perStep;
    double checksum = 0.0;
};
std::map<std::pair<std::string, int>, Timing> g_timings;

// Each path runs one untimed step first, so that what a first step after the build costs (filling the
// adapter cache) is left out of the step; the first traversal after a reset is measured on its own.
template <class Body>
void Measure(benchmark::State& state, char const* path, Body&& body)
{
    Timing& timing = g_timings[{path, static_cast<int>(state.range(0))}];
    benchmark::DoNotOptimize(body(0));
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        double checksum = 0.0;
        for (int step = 0; step < kSteps; ++step)
            checksum += body(step);
        timing.perStep.Add(SecondsSince(start) / kSteps);
        timing.checksum = checksum;
        benchmark::DoNotOptimize(checksum);
    }
}

// One step of the model: the step's axis values by name, then the traversal with placements.
double ModelStep(Scene& scene, int step)
{
    scene.model->SetAxesValues(scene.values[static_cast<std::size_t>(step)]);
    double sum = 0.0;
    scene.model->Traverse([&](KinematicComponent*, Math::TransformMatrix* placement) {
        sum += (*placement)[3] + (*placement)[7] + (*placement)[11];
    });
    return sum;
}

void BM_ModelStep(benchmark::State& state)
{
    Scene& scene = TheScene(static_cast<int>(state.range(0)));
    Measure(state, "model", [&](int step) { return ModelStep(scene, step); });
}

// The same placements from the same name-keyed values: each axis's value looked up by its name, then
// P(c) = P(parent) J M(v) J^-1 over arrays in pre-order.
void BM_PlainLoop(benchmark::State& state)
{
    Scene& scene = TheScene(static_cast<int>(state.range(0)));
    std::vector<Math::TransformMatrix> placement(static_cast<std::size_t>(scene.size));
    Measure(state, "plain", [&](int step) {
        AxisValueMap const& values = scene.values[static_cast<std::size_t>(step)];
        double sum = 0.0;
        placement[0] = Math::TransformMatrix::Identity();
        sum += placement[0][3] + placement[0][7] + placement[0][11];
        for (std::size_t i = 1; i < placement.size(); ++i) {
            auto const found = values.find(scene.names[i]);
            double const v = found == values.end() ? 0.0 : found->second;
            Math::TransformMatrix const motion = IsRotary(static_cast<int>(i)) ? Math::TransformMatrix::RotationAboutZ(v)
                                                                              : Math::TransformMatrix::Translation({v, 0, 0});
            placement[i] = placement[static_cast<std::size_t>(scene.parent[i])] * scene.frame[i] * motion * scene.frameInverse[i];
            sum += placement[i][3] + placement[i][7] + placement[i][11];
        }
        return sum;
    });
}

// The first traversal after a structural change and an emptied adapter cache: the root's name written
// again (the same text) moves the structure stamp, so the walk makes its order and frames again and
// checks each adapter it met before against the host component at its place (the emptied cache is asked
// where one no longer serves). The seconds it took; NaN when the stamp did not move.
double TimeTraverseAfterReset(QVKimModel& model, QV_KIM_component& root)
{
    std::uint64_t const stamp = QV_KIM_ask_structure_stamp();
    root.SetName(root.GetName());
    if (QV_KIM_ask_structure_stamp() == stamp) {
        std::fprintf(stderr, "the structure stamp did not move\n");
        return std::nan("");
    }
    model.ResetAdapterCache();
    auto const start = std::chrono::steady_clock::now();
    double sum = 0.0;
    model.Traverse([&](KinematicComponent*, Math::TransformMatrix* placement) { sum += (*placement)[3]; });
    double const seconds = SecondsSince(start);
    benchmark::DoNotOptimize(sum);
    return seconds;
}

// The first traversal after a reset at each size: the median of many samples, the sizes taken in turn,
// so that what loads the machine at one moment weighs on every size alike (a traversal of a hundred
// components takes some twenty microseconds: samples of one size taken back to back all fall into the
// same few hundred microseconds). Each size's model is built in a fresh session, given the axis values
// of a step and walked once (which makes its adapters), as a model is when the steps run; each timed
// traversal follows an untimed one of the same model after the same change, so that it finds what the
// last walk of its model left in the caches. (The root's adapter is asked for once, before: after a
// reset, asking for it fills the emptied cache.)
std::map<int, double> MeasureTraversalsAfterReset()
{
    std::map<int, std::vector<double>> seconds;
    std::vector<KinematicComponent*> built;
    for (int run = 0; run < 15; ++run)
        for (int size : {100, 1000, 10000}) {
            QVKimModel* model = BuildModel(size, built, nullptr);
            AxisValueMap values;
            for (int i = 1; i < size; ++i)
                values[UString(AxisName(i))] = ValueAt(i, kSteps - 1);
            model->SetAxesValues(values);
            model->Traverse([](KinematicComponent*, Math::TransformMatrix*) {});
            QV_KIM_component& root = *static_cast<QVKimComponent*>(model->GetRootComponent())->GetKimComponent();
            TimeTraverseAfterReset(*model, root);
            seconds[size].push_back(TimeTraverseAfterReset(*model, root));
        }
    OM::ResetSession();
    return TarvicBench::MediansBySize(seconds);
}

// The step's cost at each size for the scaling row, the sizes taken in turn in rounds, so that what loads
// the machine at one moment weighs on every size alike (the step benchmarks measure one size after the
// other, seconds apart). Each round makes each size's scene afresh (one scene at a time, as for the
// benchmarks), runs one untimed step, then times runs of the scene's steps for a tenth of a second; the
// median of the round's runs, and the median over the rounds.
std::map<int, double> MeasureStepsInTurn()
{
    std::map<int, std::vector<double>> rounds;
    for (int round = 0; round < 7; ++round)
        for (int size : {100, 1000, 10000}) {
            Scene& scene = TheScene(size);
            benchmark::DoNotOptimize(ModelStep(scene, 0));
            std::vector<double> perStep;
            auto const roundStart = std::chrono::steady_clock::now();
            while (perStep.size() < 5 || SecondsSince(roundStart) < 0.1) {
                auto const start = std::chrono::steady_clock::now();
                double checksum = 0.0;
                for (int step = 0; step < kSteps; ++step)
                    checksum += ModelStep(scene, step);
                perStep.push_back(SecondsSince(start) / kSteps);
                benchmark::DoNotOptimize(checksum);
            }
            rounds[size].push_back(TarvicBench::Median(perStep));
        }
    return TarvicBench::MediansBySize(rounds);
}

}  // namespace

// Grouped by size, so that each model is built once.
#define TARVIC_KINEMATICS_SIZE(size)                                                              \
    BENCHMARK(BM_ModelStep)->Arg(size)->Unit(benchmark::kMicrosecond)->MinTime(0.5);             \
    BENCHMARK(BM_PlainLoop)->Arg(size)->Unit(benchmark::kMicrosecond)->MinTime(0.5)
TARVIC_KINEMATICS_SIZE(kComponents);
TARVIC_KINEMATICS_SIZE(100);
TARVIC_KINEMATICS_SIZE(10000);

int main(int argc, char** argv)
{
    std::map<int, double> const buildSeconds = MeasureBuilds();
    std::map<int, double> const afterResetSeconds = MeasureTraversalsAfterReset();
    std::map<int, double> const stepSeconds = MeasureStepsInTurn();
    if (!TarvicBench::RunBenchmarks(argc, argv))
        return 1;
    auto median = [](char const* path, int size) {
        auto const found = g_timings.find({path, size});
        return found == g_timings.end() ? std::nan("") : found->second.perStep.Median();
    };
    Timing const& model = g_timings[{"model", kComponents}];
    Timing const& plain = g_timings[{"plain", kComponents}];
    double const difference = std::abs(model.checksum - plain.checksum);
    std::printf("\nPlacement checksums: model %.9g, plain loop %.9g%s\n", model.checksum, plain.checksum,
                difference <= 1e-6 * std::abs(plain.checksum) ? "" : "  (DIFFER)");
    TarvicBench::ReportGoal("kinematic step / plain loop with name-keyed values (1,000 components)",
                            median("model", kComponents) / median("plain", kComponents), 1.5);
    std::vector<std::pair<long, double>> step;
    std::vector<std::pair<long, double>> afterReset;
    std::vector<std::pair<long, double>> build;
    for (int size : {100, 1000, 10000}) {
        step.emplace_back(size, stepSeconds.at(size) / size);
        afterReset.emplace_back(size, afterResetSeconds.at(size) / size);
        build.emplace_back(size, buildSeconds.at(size) / size);
    }
    TarvicBench::ReportScaling("kinematic step, 100 to 10,000 components", step);
    TarvicBench::ReportScaling("first traversal after a cache reset, 100 to 10,000 components", afterReset);
    TarvicBench::ReportScaling("kinematic model build, 100 to 10,000 components", build);
    TarvicBench::ReportTimeGoal("kinematic model build of 10,000 components", buildSeconds.at(10000), 1.0);
    return 0;
}

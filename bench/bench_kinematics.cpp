// The cost of one simulation step of the kinematics over the matrix products it needs: a model of 1,000
// components (a four-way tree, every component but the root with a linear or rotary axis in a junction
// of its own) gets all 999 axis values by name and is traversed with placements through the module's
// adapters. The baseline computes the same placements, P(c) = P(parent) J M(v) J^-1, in a plain loop
// over arrays prepared beforehand. The program prints the ratio of the two times, measured in this run.
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

constexpr int kComponents = 1000;
constexpr int kSteps = 16;

struct Timing {
    double best = std::numeric_limits<double>::infinity();
    double checksum = 0.0;
};
Timing g_model;
Timing g_plain;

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

struct Scene {
    QVKimModel* model = nullptr;
    std::vector<AxisValueMap> values;  // one map per step

    // The plain loop's data: parent index, junction frame and its inverse, axis type, values per step.
    std::vector<int> parent;
    std::vector<Math::TransformMatrix> frame;
    std::vector<Math::TransformMatrix> frameInverse;
    std::vector<std::vector<double>> plainValues;

    Scene()
    {
        OM::ResetSession();
        PART_part* part = Part::CreatePart("bench");
        model = QVKimModelFactory::Instance(*part);
        std::vector<KinematicComponent*> components{model->GetRootComponent()};
        parent.assign(kComponents, -1);
        frame.assign(kComponents, {});
        frameInverse.assign(kComponents, {});
        for (int i = 1; i < kComponents; ++i) {
            KinematicComponent* component = model->CreateKinematicComponent();
            model->MoveKinematicComponent(*component, *components[static_cast<std::size_t>(ParentOf(i))]);
            components.push_back(component);
            QV_KIM_component* host = static_cast<QVKimComponent*>(component)->GetKimComponent();
            QV_KIM_junction* junction = QV_KIM_junction_create(host->GetTag());
            junction->SetOrigin(OriginOf(i));
            junction->SetOrientation(OrientationOf(i));
            host->AddJunction(junction);
            QV_KIM_degof* degof = QV_KIM_degof_create(host->GetTag());
            degof->SetName("AXIS_" + std::to_string(i));
            degof->SetType(IsRotary(i) ? QV_KIM_DEGOF_ROTARY : QV_KIM_DEGOF_LINEAR);
            degof->SetDirection(IsRotary(i) ? QV_KIM_DIRECTION_Z : QV_KIM_DIRECTION_X);
            degof->SetJunction(junction);
            host->SetDegof(degof);
            parent[static_cast<std::size_t>(i)] = ParentOf(i);
            frame[static_cast<std::size_t>(i)] = junction->GetFrame();
            frameInverse[static_cast<std::size_t>(i)] = Math::InvertRigid(junction->GetFrame());
        }
        for (int step = 0; step < kSteps; ++step) {
            AxisValueMap map;
            std::vector<double> plain(kComponents, 0.0);
            for (int i = 1; i < kComponents; ++i) {
                map["AXIS_" + std::to_string(i)] = ValueAt(i, step);
                plain[static_cast<std::size_t>(i)] = ValueAt(i, step);
            }
            values.push_back(std::move(map));
            plainValues.push_back(std::move(plain));
        }
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

template <class Body>
void Measure(benchmark::State& state, Timing& timing, Body&& body)
{
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        double checksum = 0.0;
        for (int step = 0; step < kSteps; ++step)
            checksum += body(step);
        double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timing.best = std::min(timing.best, seconds / kSteps);
        timing.checksum = checksum;
        benchmark::DoNotOptimize(checksum);
    }
}

void BM_ModelStep(benchmark::State& state)
{
    Scene& scene = TheScene();
    Measure(state, g_model, [&](int step) {
        scene.model->SetAxesValues(scene.values[static_cast<std::size_t>(step)]);
        double sum = 0.0;
        scene.model->Traverse([&](KinematicComponent*, Math::TransformMatrix* placement) {
            sum += (*placement)[3] + (*placement)[7] + (*placement)[11];
        });
        return sum;
    });
}

void BM_PlainLoop(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<Math::TransformMatrix> placement(kComponents);
    Measure(state, g_plain, [&](int step) {
        std::vector<double> const& values = scene.plainValues[static_cast<std::size_t>(step)];
        double sum = 0.0;
        placement[0] = Math::TransformMatrix::Identity();
        sum += placement[0][3] + placement[0][7] + placement[0][11];
        for (std::size_t i = 1; i < kComponents; ++i) {
            double const v = values[i];
            Math::TransformMatrix const motion = IsRotary(static_cast<int>(i)) ? Math::TransformMatrix::RotationAboutZ(v)
                                                                              : Math::TransformMatrix::Translation({v, 0, 0});
            placement[i] = placement[static_cast<std::size_t>(scene.parent[i])] * scene.frame[i] * motion * scene.frameInverse[i];
            sum += placement[i][3] + placement[i][7] + placement[i][11];
        }
        return sum;
    });
}

}  // namespace

BENCHMARK(BM_ModelStep)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::isfinite(g_model.best) && std::isfinite(g_plain.best)) {
        double const difference = std::abs(g_model.checksum - g_plain.checksum);
        std::printf("\nPlacement checksums: model %.9g, plain loop %.9g%s\n", g_model.checksum, g_plain.checksum,
                    difference <= 1e-6 * std::abs(g_plain.checksum) ? "" : "  (DIFFER)");
        std::printf("Kinematic model step / plain matrix loop time ratio: %.2f (best of each: %.1f us / %.1f us per step, "
                    "%d components)\n",
                    g_model.best / g_plain.best, 1e6 * g_model.best, 1e6 * g_plain.best, kComponents);
    }
    return 0;
}

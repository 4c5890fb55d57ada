// Stepping the simulation controller through a full press cycle: SetCurrentAngle (unit angles, every
// signal switched, one host update) plus GetCurrentAxesValues (every axis at its unit's angle, by name),
// for a controller of 20 units, 200 axes and 100 signals. The baseline interpolates the same 200 value
// tables in a plain loop over std::vector, so the ratio is the price of the object manager, the tree walk,
// the signals, the update and the name map on top of the arithmetic itself.
#include "part/Velk_Part.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

constexpr int kUnits = 20;
constexpr int kAxes = 200;
constexpr int kSignals = 100;
constexpr int kEntries = 360;
constexpr int kStepsPerCycle = 360;

std::vector<double> TableOf(int axis)
{
    std::vector<double> values(kEntries);
    for (int k = 0; k < kEntries; ++k)
        values[k] = (axis + 1) * std::sin(k * 0.0174532925199432957692);
    return values;
}

SimulationController* BuildController()
{
    OM::ResetSession();
    PART_part* part = Part::CreatePart("bench");
    SimulationController* controller = SimulationControllerFactory::Instance(part);
    ControllerTree* tree = controller->GetControllerTree();
    std::vector<ControllerNode*> units;
    for (int u = 0; u < kUnits; ++u) {
        ControllerNode* unit = ControllerNodeFactory::Create(tree);
        unit->SetDisplayName(UString("unit " + std::to_string(u)));
        unit->SetUnitSynchronizationAngle(7.0 * u);
        // A few levels deep: every fourth unit starts a new branch under the root.
        tree->AddControllerNode(unit, u % 4 == 0 ? nullptr : units.back());
        units.push_back(unit);
    }
    for (int a = 0; a < kAxes; ++a) {
        AxisControlColumn* column = AxisControlColumnFactory::Create(part);
        column->ResetFromVector(TableOf(a), 360.0);
        column->SetReferenceName(UString("axis_" + std::to_string(a)));
        tree->AddAxis(column, units[a % kUnits]);
    }
    for (int s = 0; s < kSignals; ++s) {
        SignalRecordImpl* signal = SignalRecordImplFactory::Create(part, UString("signal " + std::to_string(s)));
        signal->SetOnAngle((s * 37) % 360);
        signal->SetOffAngle((s * 37 + 90) % 360);
        tree->AddSignal(signal, units[s % kUnits]);
    }
    return controller;
}

struct PlainTables {
    std::vector<std::vector<double>> tables;
    std::vector<double> offsets;
};

// The same tables with the same unit offsets, taken from the controller.
PlainTables BuildPlain(SimulationController const& controller)
{
    PlainTables plain;
    ControllerTree const* tree = controller.GetControllerTree();
    for (int a = 0; a < kAxes; ++a) {
        std::string const name = "axis_" + std::to_string(a);
        AxisControlData const* axis = tree->FindAxis([&](AxisControlData* x) { return x->GetReferenceName() == name.c_str(); });
        plain.tables.push_back(TableOf(a));
        plain.offsets.push_back(tree->FindAxisController(axis)->GetOffsetToRoot().GetValue());
    }
    return plain;
}

// The column interpolation written straight over a vector.
double Interpolate(std::vector<double> const& v, double angle, double period)
{
    int const n = static_cast<int>(v.size());
    double const t = angle / period;
    double const s = 1.0 / n;
    int k = std::clamp(static_cast<int>(t * n), 0, n);
    while (k > 0 && !(t > (k - 1) * s + s))
        --k;
    while (k < n && t > k * s + s)
        ++k;
    int const j = (k + 1) % n;
    return v[k] + (v[j] - v[k]) * n * (t - k * s);
}

double PlainCycle(PlainTables const& plain, std::vector<double>& out)
{
    double sum = 0.0;
    for (int step = 0; step < kStepsPerCycle; ++step) {
        for (int a = 0; a < kAxes; ++a) {
            double angle = std::fmod(step + plain.offsets[a], 360.0);
            out[a] = Interpolate(plain.tables[a], angle, 360.0);
        }
        sum += out[0];
    }
    return sum;
}

double SecondsPerPlainCycle(SimulationController const& controller)
{
    PlainTables const plain = BuildPlain(controller);
    std::vector<double> out(kAxes);
    int const cycles = 200;
    auto const start = std::chrono::steady_clock::now();
    double sink = 0.0;
    for (int c = 0; c < cycles; ++c)
        sink += PlainCycle(plain, out);
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / cycles;
}

void BM_ControllerFullCycle(benchmark::State& state)
{
    SimulationController* controller = BuildController();
    double const plainCycle = SecondsPerPlainCycle(*controller);
    std::size_t axes = 0;
    auto const start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int step = 0; step < kStepsPerCycle; ++step) {
            controller->SetCurrentAngle(static_cast<double>(step));
            ISimulationController::AxesValues const values = controller->GetCurrentAxesValues();
            axes = values.size();
            benchmark::DoNotOptimize(values.begin()->second);
        }
    }
    double const cycle =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
    if (axes != kAxes)
        state.SkipWithError("not every axis answered");
    state.counters["us_per_step"] = cycle / kStepsPerCycle * 1e6;
    state.counters["plain_us_per_step"] = plainCycle / kStepsPerCycle * 1e6;
    state.counters["ratio_to_plain_loop"] = cycle / plainCycle;
}
BENCHMARK(BM_ControllerFullCycle)->Unit(benchmark::kMillisecond);

// The two halves of a step on their own: switching the signals, and reading the axis values.
void BM_SetCurrentAngleOnly(benchmark::State& state)
{
    SimulationController* controller = BuildController();
    for (auto _ : state)
        for (int step = 0; step < kStepsPerCycle; ++step)
            controller->SetCurrentAngle(static_cast<double>(step));
    state.counters["us_per_step"] =
        benchmark::Counter(kStepsPerCycle, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SetCurrentAngleOnly)->Unit(benchmark::kMillisecond);

void BM_GetCurrentAxesValuesOnly(benchmark::State& state)
{
    SimulationController* controller = BuildController();
    controller->SetCurrentAngle(123.0);
    for (auto _ : state)
        for (int step = 0; step < kStepsPerCycle; ++step)
            benchmark::DoNotOptimize(controller->GetCurrentAxesValues());
    state.counters["us_per_step"] =
        benchmark::Counter(kStepsPerCycle, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetCurrentAxesValuesOnly)->Unit(benchmark::kMillisecond);

void BM_PlainInterpolationFullCycle(benchmark::State& state)
{
    PlainTables const plain = BuildPlain(*BuildController());
    std::vector<double> out(kAxes);
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainCycle(plain, out));
    state.counters["us_per_step"] =
        benchmark::Counter(kStepsPerCycle, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainInterpolationFullCycle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

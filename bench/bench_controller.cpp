// Stepping the simulation controller through a full press cycle: SetCurrentAngle (unit angles, every
// signal switched, one host update) plus FillCurrentAxesValues (every axis at its unit's angle, into a
// table the caller keeps), for a controller of 20 units, 200 axes and 100 signals. The baseline does the
// same work in a plain loop over std::vector: it tests and switches the same signal windows and
// interpolates the same 200 value tables into an array, so the ratio is the price of the object manager,
// the tree walk, the notifications and the update on top of that work. Both are timed warm, one cycle per
// sample, as often each; the controller also runs at 100, 1,000 and 10,000 axes for its cost per axis.
#include "part/Velk_Part.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"

#include "BenchReport.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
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

std::string AxisName(int axis) { return "axis_" + std::to_string(axis); }

// A controller of kUnits units (a few levels deep: every fourth unit starts a new branch under the
// root) holding axes axes and signals signals, spread over the units in turn.
SimulationController* BuildController(int axes, int signals)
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
        tree->AddControllerNode(unit, u % 4 == 0 ? nullptr : units.back());
        units.push_back(unit);
    }
    for (int a = 0; a < axes; ++a) {
        AxisControlColumn* column = AxisControlColumnFactory::Create(part);
        column->ResetFromVector(TableOf(a), 360.0);
        column->SetReferenceName(UString(AxisName(a)));
        tree->AddAxis(column, units[static_cast<std::size_t>(a % kUnits)]);
    }
    for (int s = 0; s < signals; ++s) {
        SignalRecordImpl* signal = SignalRecordImplFactory::Create(part, UString("signal " + std::to_string(s)));
        signal->SetOnAngle((s * 37) % 360);
        signal->SetOffAngle((s * 37 + 90) % 360);
        tree->AddSignal(signal, units[static_cast<std::size_t>(s % kUnits)]);
    }
    return controller;
}

// The same work written straight over vectors: every signal's window tested at its unit's angle and its
// state switched, every axis's table interpolated at its unit's angle into an array in axis order.
struct PlainController {
    std::vector<std::vector<double>> tables;
    std::vector<double> axisOffsets;
    std::vector<double> onAngles, offAngles, signalOffsets;
    std::vector<char> states;

    explicit PlainController(SimulationController const& controller)
    {
        ControllerTree const* tree = controller.GetControllerTree();
        for (AxisControlData* axis : tree->GetAxes()) {
            std::string const name = axis->GetReferenceName().utf8();
            int const index = std::stoi(name.substr(5));
            tables.push_back(TableOf(index));
            axisOffsets.push_back(tree->FindAxisController(axis)->GetOffsetToRoot().GetValue());
        }
        for (SignalRecord* record : tree->GetSignals()) {
            auto const* signal = static_cast<SignalRecordImpl const*>(record);
            onAngles.push_back(signal->GetOnAngle().GetValue());
            offAngles.push_back(signal->GetOffAngle().GetValue());
            signalOffsets.push_back(tree->FindSignalController(record)->GetOffsetToRoot().GetValue());
        }
        states.assign(onAngles.size(), 0);
    }

    static double Interpolate(std::vector<double> const& v, double angle, double period)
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
        return v[static_cast<std::size_t>(k)] + (v[static_cast<std::size_t>(j)] - v[static_cast<std::size_t>(k)]) * n * (t - k * s);
    }

    int Step(double angle, std::vector<double>& out)
    {
        int switched = 0;
        for (std::size_t s = 0; s < onAngles.size(); ++s) {
            double const a = std::fmod(angle + signalOffsets[s], 360.0);
            double const on = onAngles[s];
            double const off = offAngles[s];
            char const state = on <= off ? (a >= on && a < off) : (a >= on || a < off);
            if (state != states[s]) {
                states[s] = state;
                ++switched;
            }
        }
        for (std::size_t a = 0; a < tables.size(); ++a)
            out[a] = Interpolate(tables[a], std::fmod(angle + axisOffsets[a], 360.0), 360.0);
        return switched;
    }
};

int SignalsFor(long axes) { return axes == kAxes ? kSignals : static_cast<int>(axes / 2); }

// The goal's size first, then the scaling sizes.
constexpr long kSizes[] = {kAxes, 100, 1000, 10000};

// How a size is timed in each round: blocks of cycles of each path, each block after one untimed cycle
// of its own, so that each path is timed warm from its own last cycle, as it is in a simulation.
struct Plan {
    int blocks;
    int cycles;
};

Plan PlanFor(long axes)
{
    if (axes == kAxes)
        return {2, 4};
    return {1, axes <= 100 ? 4 : axes <= 1000 ? 2 : 1};
}

struct Measured {
    std::map<long, TarvicBench::BlockPairs> pairs;  // seconds a cycle of the controller and of the plain loop
    bool everyAxisAnswered = true;
};

// One round at one size: a controller in a session of its own and the plain loop made from it, their
// blocks taken in turn (which goes first alternates), so that both paths of a block pair see the
// machine alike.
void MeasureRound(long axes, int round, Measured& measured)
{
    SimulationController* controller = BuildController(static_cast<int>(axes), SignalsFor(axes));
    PlainController plain(*controller);
    SimulationController::AxisValueTable table;
    std::vector<double> out(plain.tables.size());
    auto controllerCycle = [&] {
        for (int step = 0; step < kStepsPerCycle; ++step) {
            controller->SetCurrentAngle(static_cast<double>(step));
            controller->FillCurrentAxesValues(table);
            benchmark::DoNotOptimize(table.values.front());
        }
        measured.everyAxisAnswered =
            measured.everyAxisAnswered && table.values.size() == static_cast<std::size_t>(axes);
    };
    auto plainCycle = [&] {
        int switched = 0;
        for (int step = 0; step < kStepsPerCycle; ++step) {
            switched += plain.Step(static_cast<double>(step), out);
            benchmark::DoNotOptimize(out.front());
        }
        benchmark::DoNotOptimize(switched);
    };
    Plan const plan = PlanFor(axes);
    for (int block = 0; block < plan.blocks; ++block)
        measured.pairs[axes].Time(round + block, plan.cycles, controllerCycle, plainCycle);
}

}  // namespace

int main()
{
    // The sizes are timed in rounds, each round every size in turn, so that what loads the machine at one
    // moment weighs on every size alike. The shared machine runs this code at two speeds that change
    // within a second or so, the controller about twice as slow in the slow spells and the plain loop
    // about 1.7 times: a controller timed in one window and its plain loop in another read 1.2 or 2.4 by
    // the windows they fell in. So the goal is the median of the block pairs' ratios, each block of the
    // controller right beside a block of the plain loop, the pairs spread over the whole run.
    constexpr int rounds = 9;
    Measured measured;
    for (int round = 0; round < rounds; ++round)
        for (long axes : kSizes)
            MeasureRound(axes, round, measured);
    OM::ResetSession();
    if (!measured.everyAxisAnswered)
        std::fprintf(stderr, "bench_controller: not every axis answered\n");
    std::map<long, double> controller, plain;  // seconds a step
    for (auto const& [axes, pairs] : measured.pairs) {
        controller[axes] = pairs.PathMedian() / kStepsPerCycle;
        plain[axes] = pairs.BaselineMedian() / kStepsPerCycle;
    }
    for (long axes : kSizes)
        std::printf("%6ld axes: controller step %.2f us, plain loop %.2f us (%zu cycles each)\n", axes,
                    1e6 * controller.at(axes), 1e6 * plain.at(axes), measured.pairs.at(axes).path.size());
    std::printf("\nController step (%d units, %d axes, %d signals): %.1f us; plain loop %.1f us\n", kUnits, kAxes,
                kSignals, 1e6 * controller.at(kAxes), 1e6 * plain.at(kAxes));
    TarvicBench::ReportGoal("controller step / plain loop (200 axes, 100 signals)",
                            measured.everyAxisAnswered ? measured.pairs.at(kAxes).Ratio() : std::nan(""), 2.0);
    std::vector<std::pair<long, double>> scaling;
    for (long axes : {100L, 1000L, 10000L})
        scaling.emplace_back(axes, measured.everyAxisAnswered ? controller.at(axes) / static_cast<double>(axes)
                                                              : std::nan(""));
    TarvicBench::ReportScaling("controller step, 100 to 10,000 axes", scaling);
    // The plain loop's own cost per axis, for the memory the larger tables no longer find in cache.
    std::printf("plain loop per axis:");
    for (long axes : {100L, 1000L, 10000L})
        std::printf(" %ld: %.3g us", axes, 1e6 * plain.at(axes) / static_cast<double>(axes));
    std::printf("\n");
    return 0;
}

// A press cycle through a journal against the same cycle driven directly in C++. Both open the set-up
// sample press line from its part file in a fresh session, make a kinematic model driver with a
// collision state checker on the "Press" model, step 360 one-degree steps reading the angle, the axis
// values and the crashes at each, and delete the driver. The journal path replays the same calls from
// journal text through the host's replayer and the simulation front end. The program prints the ratio
// of the two, with and without checking the recorded results, each the median of the ratios of blocks
// of cycles of the journal timed beside blocks of the direct cycle.
#include "fixtures/SetUpPressLine.hpp"
#include "fixtures/TempDirectory.hpp"

#include "journal/Velk_Journal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "update/Velk_Update.hpp"

#include "BenchReport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

constexpr int kSteps = 360;

struct Line {
    TempDirectory directory;
    std::string linePart;
    std::string journal;       // the calls, without results
    std::string checkedJournal;  // the same journal recorded with its results
};

Line& TheLine()
{
    static Line* line = [] {
        auto* made = new Line;
        PART_part* owner = Test::SetUpPressLine(Test::WriteSamplePressModelPart(made->directory));
        made->linePart = (made->directory.Path() / "line.vprt").string();
        Part::SavePart(*owner, made->linePart);
        OM::ResetSession();

        std::string text = "{\"korr_journal\":1}\n";
        text += R"({"class":"VornOpen.Session","member":"OpenPart","args":[{"kind":"pathname","name":"filename","value":"line.vprt"},{"dir":"result","kind":"ptr","name":"part","value":"@1"}]})"
                "\n";
        text += R"({"bind":"@2","class":"VornOpen.Tarvic.SimulationSetup","locator":"@1/Velk::Tarvic::SimulationSetup#0"})"
                "\n";
        text += R"({"class":"VornOpen.Simulation","member":"CreateDriver","args":[{"kind":"ptr","name":"setup","value":"@2"},{"dir":"result","kind":"tag","name":"driver","value":"@3"}]})"
                "\n";
        text += R"({"class":"VornOpen.SimulationDriver","member":"AddCollisionStateChecker","this":{"tag":"@3"},"args":[{"kind":"string","name":"collisionmodel","value":"Press"}]})"
                "\n";
        text += R"({"class":"VornOpen.SimulationDriver","member":"SetStepSize","this":{"tag":"@3"},"args":[{"kind":"double","name":"stepsize","value":1}]})"
                "\n";
        for (int i = 0; i < kSteps; ++i)
            text += R"({"class":"VornOpen.SimulationDriver","member":"Step","this":{"tag":"@3"},"args":[{"dir":"result","kind":"double","name":"angle"},{"dir":"result","kind":"string_array","name":"axisnames"},{"dir":"result","kind":"double_array","name":"axisvalues"},{"dir":"result","kind":"string_array","name":"crashes"},{"dir":"result","kind":"logical","name":"changed"}]})"
                    "\n";
        text += R"({"class":"VornOpen.SimulationDriver","member":"Delete","this":{"tag":"@3"},"args":[]})"
                "\n";
        made->journal = text;

        Korr::ReplayOptions options;
        options.baseFolder = made->directory.Path().string();
        Korr::Journal::StartRecordingToMemory();
        Korr::ReplayResult const result = Korr::ReplayJournalText(text, options);
        Korr::Journal::StopRecording();
        if (result.exitCode != 0)
            throw std::runtime_error("the cycle journal does not replay: " +
                                     (result.messages.empty() ? std::string() : result.messages.front()));
        for (std::string const& recorded : Korr::Journal::RecordedLines())
            made->checkedJournal += recorded + "\n";
        OM::ResetSession();
        return made;
    }();
    return *line;
}

/// The cycle straight on the module's classes, reading what a step of the front end hands out.
void DirectCycle(Line const& line)
{
    PART_part* part = Part::LoadPart(line.linePart);
    Part::Context::SetWorkPart(part->GetOMTag());
    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    CollisionModel* press = nullptr;
    for (CollisionModel* model : setup->GetCollisionManager()->GetCollisionModels())
        if (model->GetDisplayName().utf8() == "Press")
            press = model;
    KinematicModelDriver* driver =
        KinematicModelDriverFactory::CreateFromController(*setup->GetKinematicModel(), *setup->GetSimulationController());
    driver->GotoStartAngle();
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(
        *press, CustomerDefaults::GetCamCollisionFacetingTolerance(part->GetTag()));
    driver->AddObserver(checker);
    driver->SetStepSize(1.0);
    std::size_t seen = 0;
    for (int i = 0; i < kSteps; ++i) {
        driver->StepForward();
        double const angle = driver->GetCurrentAngle().GetValue();
        std::vector<std::string> names, crashes;
        std::vector<double> values;
        for (auto const& [name, value] : driver->GetSimulationController()->GetCurrentAxesValues()) {
            names.push_back(name.utf8());
            values.push_back(value);
        }
        for (CollisionCrash const* crash : checker->GetCollisionCrashesRange()) {
            auto const [first, second] = crash->GetCrashName();
            crashes.push_back(first.utf8() + " / " + second.utf8());
        }
        seen += names.size() + crashes.size() + (checker->HasCollisionCrashesChanged() ? 1 : 0);
        benchmark::DoNotOptimize(angle);
    }
    benchmark::DoNotOptimize(seen);
    OM_delete_object(driver);
    OM_delete_object(checker);
    UPDATE_do_update();
}

void ReplayCycle(Line const& line, bool check)
{
    Korr::ReplayOptions options;
    options.check = check;
    options.baseFolder = line.directory.Path().string();
    Korr::ReplayResult const result = Korr::ReplayJournalText(check ? line.checkedJournal : line.journal, options);
    if (result.exitCode != 0)
        throw std::runtime_error("the cycle journal does not replay");
}

// Each cycle in a fresh session, the session's reset untimed.
template <class Cycle>
auto InFreshSession(Cycle cycle)
{
    return [cycle] {
        OM::ResetSession();
        auto const start = std::chrono::steady_clock::now();
        cycle();
        return TarvicBench::SecondsSince(start);
    };
}

// The journal's cycles, without and with the check, each timed in blocks beside blocks of the direct
// cycle (which goes first alternates; see TarvicBench::BlockPairs), the pairs of the two spread over the
// same rounds. The ratios are the medians of the pairs' ratios.
constexpr int kRounds = 12;
constexpr int kCyclesPerBlock = 4;
TarvicBench::BlockPairs g_replay, g_checked;

void BM_ReplayBesideDirectCycle(benchmark::State& state)
{
    Line const& line = TheLine();
    auto const direct = InFreshSession([&] { DirectCycle(line); });
    auto const replay = InFreshSession([&] { ReplayCycle(line, false); });
    auto const checked = InFreshSession([&] { ReplayCycle(line, true); });
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round) {
            g_replay.Time(round, kCyclesPerBlock, replay, direct);
            g_checked.Time(round + 1, kCyclesPerBlock, checked, direct);
        }
    OM::ResetSession();
    state.counters["ms_direct"] = 1e3 * g_replay.BaselineMedian();
    state.counters["ms_replay"] = 1e3 * g_replay.PathMedian();
    state.counters["ms_replay_checked"] = 1e3 * g_checked.PathMedian();
}

BENCHMARK(BM_ReplayBesideDirectCycle)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (!TarvicBench::RunBenchmarks(argc, argv))
        return 1;
    if (g_replay.ratios.empty())
        return 0;
    TarvicBench::ReportGoal("press cycle of 360 steps through a journal / driven directly", g_replay.Ratio(), 1.2);
    TarvicBench::ReportGoal("press cycle of 360 steps through a journal under check / driven directly",
                            g_checked.Ratio(), 1.2);
    return 0;
}

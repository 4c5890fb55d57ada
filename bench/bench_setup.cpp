// The paths outside the simulation step that grow with the size of the line: setting up a press line
// of 10, 100 and 250 stations from its press model part (classified components, the default collision
// models and their pairs), and building a press model part of as many stations. Each station is a slide
// on a linear axis with an upper die, a bolster with a lower die and a die cushion, as in the sample
// line. The program prints each time and the cost of a station beyond a line of one; the goals are a
// cost per station that stays flat within 1.5 and a 250-station set-up in under 5 seconds. Then, on a set-up line of one
// station: a curve file of 100, 1,000 and 10,000 rows imported by the motion curves builder (the cost
// of a row beyond a file of one row), and as many bodies of the lower die mounted onto the upper die's mount point by one mount point builder, each
// with its cost per row or body. Last, press model parts of 100, 1,000 and 10,000 components under one
// root, each with a linear axis and a box body, built through the press model builder, with the cost per
// component. TARVIC_BENCH_STATIONS, TARVIC_BENCH_ROWS, TARVIC_BENCH_BODIES and TARVIC_BENCH_COMPONENTS
// (lists such as "10,100") replace the sizes.
#include "BenchReport.hpp"

#include "../tools/PressModelBuilder.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "part/Velk_PartFile.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/motioncurves/ind/Tarvic_MotionCurvesBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

using TarvicBench::SecondsSince;

std::string Description(int stations, int extraSlideBodies = 0)
{
    std::string text = "kinematics LINE_" + std::to_string(stations) + "\ncomponent LINE - TVC_SYS\n";
    for (int s = 0; s < stations; ++s) {
        std::string const op = "OP" + std::to_string(10 * (s + 1));
        double const x = 4000.0 * s;
        auto at = [&](double offset) { return std::to_string(x + offset); };
        text += "component " + op + " LINE TVC_SYS,TVC_OPER\n";
        text += "component " + op + "_SLIDE " + op + " TVC_SYS,TVC_UD\n";
        text += "axis " + op + "_SLIDE " + op + "_SLIDE_AXIS linear origin " + at(0) +
                " 0 2000 x 0 0 -1 z 1 0 0 limits 0 600 value 0\n";
        text += "body " + op + "_SLIDE " + op + "_SLIDE_PLATE box " + at(-500) + " -400 1800 1000 800 200\n";
        text += "component " + op + "_UD " + op + "_SLIDE TVC_IFC,TVC_UD\n";
        text += "body " + op + "_UD " + op + "_UPPER_DIE box " + at(-300) + " -300 1600 600 600 200\n";
        text += "component " + op + "_BOLSTER " + op + " TVC_SYS,TVC_LD\n";
        text += "body " + op + "_BOLSTER " + op + "_BOLSTER_PLATE box " + at(-500) + " -400 0 1000 800 300\n";
        text += "component " + op + "_LD " + op + "_BOLSTER TVC_IFC,TVC_LD\n";
        text += "body " + op + "_LD " + op + "_LOWER_DIE box " + at(-300) + " -300 300 600 600 200\n";
    }
    for (int b = 0; b < extraSlideBodies; ++b)
        text += "body OP10_LD PAD" + std::to_string(b) + " box " + std::to_string(-450 + (b % 30) * 30) + " " +
                std::to_string(-350 + (b / 30 % 30) * 20) + " 600 10 10 " + std::to_string(5 + b / 900) + "\n";
    return text;
}

struct Result {
    int stations = 0;
    double buildSeconds = 0.0;
    double setupSeconds = 0.0;
    std::size_t components = 0;
    std::size_t pairs = 0;
};

std::string TemporaryPath(std::string const& name, int size, char const* extension)
{
    return (std::filesystem::temp_directory_path() /
            ("bench_" + name + "_" + std::to_string(size) + "_" + std::to_string(::getpid()) + extension))
        .string();
}

// A new session holding a line part set up from the press model part file at path; the set-up's time is
// written to setupSeconds.
PART_part* SetUpLineFrom(std::string const& path, double& setupSeconds)
{
    OM::ResetSession();
    PART_part* line = Part::CreatePart("line");
    auto const start = std::chrono::steady_clock::now();
    SetPressModelBuilder* builder = SetPressModelBuilderFactory::Create(line);
    builder->SetPressModelPartPath(UString(path));
    builder->commit();
    OM_delete_object(builder);
    setupSeconds = SecondsSince(start);
    return line;
}

// A press model part of that description built in a new session and saved to path; returns the build's
// time.
double BuildPressModelFile(std::string const& description, int size, std::string const& path)
{
    OM::ResetSession();
    PART_part* part = Part::CreatePart("press_" + std::to_string(size));
    auto const start = std::chrono::steady_clock::now();
    Tools::BuildPressModel(*part, description);
    double const seconds = SecondsSince(start);
    Part::SavePart(*part, path);
    return seconds;
}

// A new session holding a line part set up from a press model part of that description; the press model
// part's build time is written to buildSeconds and the set-up's to setupSeconds.
PART_part* SetUpLine(std::string const& description, int size, double& buildSeconds, double& setupSeconds)
{
    std::string const path = TemporaryPath("line", size, ".vprt");
    buildSeconds = BuildPressModelFile(description, size, path);
    PART_part* line = SetUpLineFrom(path, setupSeconds);
    std::filesystem::remove(path);
    return line;
}

Result Measure(int stations)
{
    Result result;
    result.stations = stations;
    PART_part* line = SetUpLine(Description(stations), stations, result.buildSeconds, result.setupSeconds);
    SimulationSetup* setup = SimulationSetup::GetInstance(*line);
    result.components = setup->GetPressModelRoot()->GetLineComponents().size();
    for (CollisionModel* model : setup->GetCollisionManager()->GetCollisionModels())
        result.pairs += model->GetCollisionPairs().size();
    OM::ResetSession();
    return result;
}

// A curve file of rows rows for one new axis, imported into a set-up line of one station.
double CurveImportSeconds(int rows)
{
    double build = 0.0, setupTime = 0.0;
    PART_part* line = SetUpLine(Description(1), rows, build, setupTime);
    SimulationSetup* setup = SimulationSetup::GetInstance(*line);
    std::string const path = TemporaryPath("curves", rows, ".csv");
    {
        std::ofstream out(path);
        out << "BENCH_LIFT\n";
        for (int r = 0; r < rows; ++r)
            out << 0.25 * (r % 400) << "\n";
    }
    auto const start = std::chrono::steady_clock::now();
    MotionCurvesBuilder* builder = MotionCurvesBuilderFactory::Create(
        line, setup->GetControlItemManager(), static_cast<IMotionCurveAxisController*>(setup->GetSimulationController()));
    builder->SetCurveFile(path);
    builder->commit();
    OM_delete_object(builder);
    double const seconds = SecondsSince(start);
    std::filesystem::remove(path);
    OM::ResetSession();
    return seconds;
}

// bodies more bodies on the lower die of a one-station line, all of its bodies mounted onto the upper
// die's mount point by one builder and committed. The line is set up afresh in a new session each time,
// from a press model part built once per size and kept until the program ends: the build of the press
// model part of 10,000 more bodies takes about ten seconds, its set-up a quarter of one.
double MountSeconds(int bodies)
{
    static std::map<int, std::string> pressModels;
    auto [kept, added] = pressModels.try_emplace(bodies, TemporaryPath("mount", bodies, ".vprt"));
    if (added)
        BuildPressModelFile(Description(1, bodies), bodies, kept->second);
    static struct Removal {
        ~Removal()
        {
            for (auto const& [size, path] : pressModels)
                std::filesystem::remove(path);
        }
    } const removal;
    double setupTime = 0.0;
    PART_part* line = SetUpLineFrom(kept->second, setupTime);
    SimulationSetup* setup = SimulationSetup::GetInstance(*line);
    KinematicComponent* lowerDie = nullptr;
    setup->GetKinematicModel()->Traverse([&](KinematicComponent* component, Math::TransformMatrix*) {
        if (component->GetIDString() == UString("OP10_LD"))
            lowerDie = component;
    });
    MountPoint* upperDie = nullptr;
    for (Operation* operation : setup->GetPressModelRoot()->GetLineComponents())
        for (MountPoint* mountPoint : operation->GetMountPoints())
            if (KinematicComponent* component = mountPoint->GetKinematicComponent();
                component && component->GetIDString() == UString("OP10_UD"))
                upperDie = mountPoint;
    if (!lowerDie || !upperDie) {
        std::fprintf(stderr, "bench_setup: the one-station line has no lower die or no upper die mount point\n");
        return std::nan("");
    }
    std::vector<tag_t> const geometry = lowerDie->GetGeometry(false);
    auto const start = std::chrono::steady_clock::now();
    MountPointBuilder* builder = MountPointBuilderFactory::FromObject(line, upperDie);
    int mounted = 0;
    for (tag_t body : geometry)
        mounted += builder->MountGeometry(body);
    builder->commit();
    OM_delete_object(builder);
    double const seconds = SecondsSince(start);
    if (mounted < bodies)
        std::fprintf(stderr, "bench_setup: %d of %d bodies mounted\n", mounted, bodies + 1);
    OM::ResetSession();
    return seconds;
}

// A press model part of components components under one root, each with a linear axis and a box body.
std::string ComponentsDescription(int components)
{
    std::string text = "kinematics BUILD\ncomponent ROOT -\n";
    for (int i = 0; i < components; ++i) {
        std::string const n = std::to_string(i);
        std::string const x = std::to_string(300 * i);
        text += "component C" + n + " ROOT\n";
        text += "axis C" + n + " AX" + n + " linear origin " + x + " 0 500 x 0 0 -1 z 1 0 0\n";
        text += "body C" + n + " CB" + n + " box " + std::to_string(300 * i - 50) + " -50 300 100 100 100\n";
    }
    return text;
}

// The build of that press model part into a new part of a fresh session.
double ComponentsBuildSeconds(std::string const& description)
{
    OM::ResetSession();
    PART_part* part = Part::CreatePart("components");
    auto const start = std::chrono::steady_clock::now();
    Tools::BuildPressModel(*part, description);
    double const seconds = SecondsSince(start);
    OM::ResetSession();
    return seconds;
}

// The median time of runs calls of run (each returns its seconds).
template <class Run>
double MedianOfRuns(int runs, Run&& run)
{
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i)
        seconds.push_back(run());
    return TarvicBench::Median(seconds);
}

std::vector<int> Sizes(char const* variable, std::vector<int> sizes)
{
    if (char const* list = std::getenv(variable); list && *list) {
        sizes.clear();
        std::stringstream in(list);
        for (std::string item; std::getline(in, item, ',');)
            sizes.push_back(std::stoi(item));
    }
    return sizes;
}

}  // namespace

int main()
{
    // The sizes are set up in rounds, each round every size in turn (a fresh press model part each
    // time), so that what loads the machine at one moment weighs on every size of a round alike. A
    // station's cost is taken beyond the set-up of a line of one station of the same round: reading the
    // definitions, loading the press model part and making the line's own objects are paid once per
    // line, and over ten stations they would weigh more than the stations themselves. A line of one or
    // ten stations sets up in a millisecond or two, within the spread of single runs: those two are set up
    // three times each per round, in turn, and the round takes their medians. Each row is the median of
    // the rounds' costs per station; the printed times are the medians of each size's runs.
    constexpr int rounds = 5;
    std::vector<int> const sizes = Sizes("TARVIC_BENCH_STATIONS", {10, 100, 250});
    std::map<int, std::vector<double>> setupRuns, buildRuns, setupPerStation, buildPerStation;
    std::map<int, Result> counts;
    for (int round = 0; round < rounds; ++round) {
        std::map<int, std::vector<double>> setupOfRound, buildOfRound;
        auto measure = [&](int stations) {
            Result const r = Measure(stations);
            counts[stations] = r;
            setupRuns[stations].push_back(r.setupSeconds);
            buildRuns[stations].push_back(r.buildSeconds);
            setupOfRound[stations].push_back(r.setupSeconds);
            buildOfRound[stations].push_back(r.buildSeconds);
        };
        for (int i = 0; i < 3; ++i) {
            measure(1);
            for (int stations : sizes)
                if (stations <= 10)
                    measure(stations);
        }
        for (int stations : sizes)
            if (stations > 10)
                measure(stations);
        std::map<int, double> const setupMedians = TarvicBench::MediansBySize(setupOfRound);
        std::map<int, double> const buildMedians = TarvicBench::MediansBySize(buildOfRound);
        for (int stations : sizes) {
            setupPerStation[stations].push_back((setupMedians.at(stations) - setupMedians.at(1)) / (stations - 1));
            buildPerStation[stations].push_back((buildMedians.at(stations) - buildMedians.at(1)) / (stations - 1));
        }
    }
    std::map<int, double> const setupMedians = TarvicBench::MediansBySize(setupRuns);
    std::map<int, double> const buildMedians = TarvicBench::MediansBySize(buildRuns);
    std::printf("%4d station: press model part built in %.3f s, line set up in %.3f s\n", 1, buildMedians.at(1),
                setupMedians.at(1));
    std::vector<std::pair<long, double>> setup;
    std::vector<std::pair<long, double>> build;
    double largest = std::nan("");
    for (int stations : sizes) {
        Result const& r = counts.at(stations);
        std::printf("%4d stations: press model part built in %.3f s, line set up in %.3f s (%zu line components, "
                    "%zu collision pairs)\n",
                    stations, buildMedians.at(stations), setupMedians.at(stations), r.components, r.pairs);
        setup.emplace_back(stations, TarvicBench::Median(setupPerStation.at(stations)));
        build.emplace_back(stations, TarvicBench::Median(buildPerStation.at(stations)));
        if (stations == 250)
            largest = setupMedians.at(stations);
    }
    std::fflush(stdout);
    TarvicBench::ReportScaling("press line set-up beyond one station, 10 to 250 stations", setup);
    TarvicBench::ReportScaling("press model part build beyond one station, 10 to 250 stations", build);
    TarvicBench::ReportTimeGoal("press line set-up of 250 stations", largest, 5.0);

    // The cost of a row is taken beyond an import of one row. An import of the header alone makes the
    // builder, reads the file and commits the new axis as every import does, but never runs the code that
    // reads and stores a value: the first row of an import pays for bringing that code and its data into
    // the caches, a few microseconds (some ten rows' work, though the first row runs only a few hundred
    // instructions more than a later one), a cost of an import that has rows, not of each row. The cost
    // per row beyond the header alone is printed beside it.
    // A hundred rows cost less than the spread of single imports, and the machine's speed changes from
    // one second to the next, so the imports are timed in rounds, the sizes in turn: each sized import
    // right beside an import of one row and one of the header alone (the order turning from round to
    // round), each after an untimed import of its own size, so that it starts from the heap that an
    // import like it left behind. Each size's cost per row is the median of its rounds' differences; the
    // printed times are the medians of each size's imports.
    constexpr int curveRounds = 31;
    std::vector<int> rowCounts;
    for (int count : Sizes("TARVIC_BENCH_ROWS", {100, 1000, 10000}))
        if (count > 1)
            rowCounts.push_back(count);
    std::map<int, std::vector<double>> importRuns, beyondOneRow, beyondHeader;
    for (int round = 0; round < curveRounds; ++round)
        for (std::size_t i = 0; i < rowCounts.size(); ++i) {
            int const order[3] = {0, 1, rowCounts[i]};
            std::map<int, double> seconds;
            for (std::size_t k = 0; k < 3; ++k) {
                int const count = order[(round + i + k) % 3];
                seconds[count] = TarvicBench::TimedBlock(1, [&] { return CurveImportSeconds(count); }).front();
                importRuns[count].push_back(seconds[count]);
            }
            beyondOneRow[rowCounts[i]].push_back((seconds[rowCounts[i]] - seconds[1]) / (rowCounts[i] - 1));
            beyondHeader[rowCounts[i]].push_back((seconds[rowCounts[i]] - seconds[0]) / rowCounts[i]);
        }
    std::map<int, double> const importMedians = TarvicBench::MediansBySize(importRuns);
    std::vector<std::pair<long, double>> rows;
    std::string headerOnly;
    for (auto const& [count, seconds] : importMedians)
        std::printf("%6d curve rows imported in %.6f s\n", count, seconds);
    for (int count : rowCounts) {
        rows.emplace_back(count, TarvicBench::Median(beyondOneRow.at(count)));
        headerOnly += (headerOnly.empty() ? "" : ", ") + std::to_string(count) + ": " +
                      TarvicBench::Format("%.3g us", TarvicBench::Median(beyondHeader.at(count)) * 1e6);
    }
    std::printf("curve import, cost per row beyond the header alone (%s)\n", headerOnly.c_str());
    std::fflush(stdout);
    TarvicBench::ReportScaling("curve import, 100 to 10,000 rows", rows);

    // The mounts are taken in rounds, each round every size in turn, so that what loads the machine at one
    // moment weighs on every size of a round alike: single mounts of 10,000 bodies spread from 2.3 to 5 us a
    // body on a loaded machine, whose speed changes from one second to the next. Up to 1,000 bodies a mount
    // takes a few milliseconds, less than the spread of single runs: those are mounted three times per
    // round, 10,000 bodies twice, the sizes in turn. Each timed mount comes right after an untimed one of
    // the same size, so that every size sets its line up in the heap that a session like its own left
    // behind. Each size's time is the median of its runs over the rounds.
    std::map<int, std::vector<double>> mountRuns;
    std::vector<int> const bodies = Sizes("TARVIC_BENCH_BODIES", {100, 1000, 10000});
    for (int round = 0; round < 9; ++round)
        for (int pass = 0; pass < 3; ++pass)
            for (int count : bodies)
                if (count <= 1000 || pass < 2) {
                    MountSeconds(count);
                    mountRuns[count].push_back(MountSeconds(count));
                }
    std::map<int, double> const mountMedians = TarvicBench::MediansBySize(mountRuns);
    std::vector<std::pair<long, double>> mounted;
    for (int count : bodies) {
        std::printf("%6d bodies mounted in %.3f s\n", count, mountMedians.at(count));
        mounted.emplace_back(count, mountMedians.at(count) / count);
    }
    std::fflush(stdout);
    TarvicBench::ReportScaling("mounting, 100 to 10,000 bodies on one component", mounted);

    // A build of 100 components takes about a tenth of a second, within the spread of single runs on a
    // loaded machine: the median of nine builds up to 100 components, of five up to 1,000, one beyond.
    std::vector<std::pair<long, double>> built;
    for (int count : Sizes("TARVIC_BENCH_COMPONENTS", {100, 1000, 10000})) {
        std::string const description = ComponentsDescription(count);
        double const seconds = MedianOfRuns(count <= 100 ? 9 : count <= 1000 ? 5 : 1,
                                            [&] { return ComponentsBuildSeconds(description); });
        std::printf("%6d components, each with an axis and a body, built in %.4f s\n", count, seconds);
        std::fflush(stdout);
        built.emplace_back(count, seconds / count);
    }
    TarvicBench::ReportScaling("press model part build, 100 to 10,000 components with an axis and a body", built);
    return 0;
}

// The paths outside the simulation step that grow with the size of the line: setting up a press line
// of 10, 100 and 250 stations from its press model part (classified components, the default collision
// models and their pairs), and building a press model part of as many stations. Each station is a slide
// on a linear axis with an upper die, a bolster with a lower die and a die cushion, as in the sample
// line. The program prints each time and the cost per station; the goals are a cost per station that
// stays flat within 1.5 and a 250-station set-up in under 5 seconds. TARVIC_BENCH_STATIONS (a list
// such as "10,100") replaces the sizes.
#include "BenchReport.hpp"

#include "../tools/PressModelBuilder.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "part/Velk_PartFile.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

using TarvicBench::SecondsSince;

std::string Description(int stations)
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
    return text;
}

struct Result {
    int stations = 0;
    double buildSeconds = 0.0;
    double setupSeconds = 0.0;
    std::size_t components = 0;
    std::size_t pairs = 0;
};

Result Measure(int stations)
{
    Result result;
    result.stations = stations;
    std::string const path = (std::filesystem::temp_directory_path() /
                              ("bench_line_" + std::to_string(stations) + "_" + std::to_string(::getpid()) + ".vprt"))
                                 .string();
    OM::ResetSession();
    {
        PART_part* part = Part::CreatePart("press_" + std::to_string(stations));
        auto const start = std::chrono::steady_clock::now();
        Tools::BuildPressModel(*part, Description(stations));
        result.buildSeconds = SecondsSince(start);
        Part::SavePart(*part, path);
    }
    OM::ResetSession();
    PART_part* line = Part::CreatePart("line");
    auto const start = std::chrono::steady_clock::now();
    SetPressModelBuilder* builder = SetPressModelBuilderFactory::Create(line);
    builder->SetPressModelPartPath(UString(path));
    builder->commit();
    OM_delete_object(builder);
    result.setupSeconds = SecondsSince(start);
    SimulationSetup* setup = SimulationSetup::GetInstance(*line);
    result.components = setup->GetPressModelRoot()->GetLineComponents().size();
    for (CollisionModel* model : setup->GetCollisionManager()->GetCollisionModels())
        result.pairs += model->GetCollisionPairs().size();
    OM::ResetSession();
    std::filesystem::remove(path);
    return result;
}

std::vector<int> Sizes()
{
    std::vector<int> sizes{10, 100, 250};
    if (char const* list = std::getenv("TARVIC_BENCH_STATIONS"); list && *list) {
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
    std::vector<std::pair<long, double>> setup;
    std::vector<std::pair<long, double>> build;
    double largest = std::nan("");
    for (int stations : Sizes()) {
        Result const r = Measure(stations);
        std::printf("%4d stations: press model part built in %.3f s, line set up in %.3f s (%zu line components, "
                    "%zu collision pairs)\n",
                    r.stations, r.buildSeconds, r.setupSeconds, r.components, r.pairs);
        std::fflush(stdout);
        setup.emplace_back(stations, r.setupSeconds / stations);
        build.emplace_back(stations, r.buildSeconds / stations);
        if (stations == 250)
            largest = r.setupSeconds;
    }
    TarvicBench::ReportScaling("press line set-up, 10 to 250 stations", setup);
    TarvicBench::ReportScaling("press model part build, 10 to 250 stations", build);
    TarvicBench::ReportTimeGoal("press line set-up of 250 stations", largest, 5.0);
    return 0;
}

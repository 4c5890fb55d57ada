// The cost of one cam probe step over its raw collision query. A cam block on a linear axis is pushed
// out of a drive block whose axis follows a curve of the real simulation controller; the probe finds the
// cam's value at every degree of the cycle. One iteration runs the whole probe; the toolkit's counters
// say how many pair queries it made, so the time per query is the probe's cost of one step (moving the
// press to the angle, placing the cam, re-placing the bodies in the toolkit, the query). The baseline
// makes the same number of FCL queries between the same two blocks, meshed alike, at placements that
// meet and part as the probe's do. Then the probe runs against 100, 1,000 and 10,000 other components
// of the press that do not move, for the cost per component of a probe.
#include "BenchReport.hpp"

#include "../tools/PressModelBuilder.hpp"

#include "collision/Velk_Mire.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Part.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/utilities/ind/Tarvic_CamCollisionHelper.hpp"
#include "update/Velk_Update.hpp"

#include <benchmark/benchmark.h>
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

using TarvicBench::SecondsSince;

// The drive block's -x face is at 100 + d for the drive axis value d, the cam block's +x face at the cam
// value p: they meet when p > 100 + d. The drive moves between 20 and 80 over the cycle, and the cam
// is pushed between 0 and the backstop 400.
constexpr double kBackstop = 400.0;

double DriveAt(int degree)
{
    return 50.0 + 30.0 * std::cos(degree * std::numbers::pi / 180.0);
}

std::string Description(int others)
{
    std::string text = R"(kinematics PROBE
component LINE -
component PROBE_DRIVE LINE -
axis PROBE_DRIVE PROBE_DRIVE_AXIS linear origin 0 0 0 x 1 0 0 z 0 0 1
body PROBE_DRIVE DRIVE_BLOCK box 100 -10 -10 500 20 20
component PROBE_CAM LINE -
axis PROBE_CAM PROBE_CAM_AXIS linear origin 0 0 0 x 1 0 0 z 0 0 1
body PROBE_CAM CAM_BLOCK box -40 -10 -10 40 20 20
)";
    // Components of the rest of the press, far from the blocks: they move with nothing here.
    for (int i = 0; i < others; ++i)
        text += "component OTHER" + std::to_string(i) + " LINE -\n";
    return text;
}

struct Scene {
    int others = 0;
    PART_part* line = nullptr;
    QVKimModel* model = nullptr;
    SimulationController* controller = nullptr;
    KinematicComponent* cam = nullptr;
    KinematicComponent* drive = nullptr;

    explicit Scene(int otherComponents) : others(otherComponents)
    {
        OM::ResetSession();
        line = Part::CreatePart("line");
        PART_part* pressModel = Part::CreatePart("press");
        Tools::BuildPressModel(*pressModel, Description(others));
        SIM_KIM_main* source = SIM_KIM_ask_main_of_part(pressModel->GetTag());
        Part::Context::SetWorkPart(line->GetTag());
        OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
            PART_ask_occ_part_of_part(line->GetTag()), PART_ask_occ_part_of_part(pressModel->GetTag()),
            Math::TransformMatrix{}, "", "press", -1, true);
        ASSY_add_part_to_assembly(data, true);
        tag_t const instance = data->GetCreatedInstanceTag();
        OM_delete_object(data);
        model = QVKimModelFactory::CloneFromSIMKIM(line, *source, instance);
        controller = SimulationControllerFactory::Instance(line);
        SimulationSetup* setup = SimulationSetup::GetInstance(*line);
        setup->SetSimulationController(controller);
        setup->SetKinematicModel(model);

        std::vector<double> curve(360);
        for (int degree = 0; degree < 360; ++degree)
            curve[static_cast<std::size_t>(degree)] = DriveAt(degree);
        AxisControlColumn* column = AxisControlColumnFactory::Create(line);
        column->ResetFromVector(curve, 360.0);
        column->SetReferenceName(UString("PROBE_DRIVE_AXIS"));
        controller->GetControllerTree()->AddAxis(column, nullptr);
        UPDATE_do_update();

        for (QV_KIM_component* component : model->GetKinematicMain()->GetKim()->GetComponents()) {
            if (component->GetNameUtf8() == "PROBE_CAM")
                cam = model->GetComponentAdapter(component);
            else if (component->GetNameUtf8() == "PROBE_DRIVE")
                drive = model->GetComponentAdapter(component);
        }
    }

    // One whole probe: the values, and how many pair queries it made.
    long Probe()
    {
        MIRE_ResetStatistics();
        CamCollisionHelper probe(*controller, *model, 0.5);
        probe.SetCamComponent(cam);
        probe.SetDriveComponent(drive);
        probe.SetStartValue(0.0);
        probe.SetBackstopValue(kBackstop);
        benchmark::DoNotOptimize(probe.CalculateControlValues(BaseCycleDomain<360>()));
        MIRE_Statistics_s const counted = MIRE_AskStatistics();
        return counted.collideQueries + counted.containmentTests + counted.distanceQueries;
    }
};

std::unique_ptr<Scene>& TheScene(int others)
{
    static std::unique_ptr<Scene> scene;
    if (!scene || scene->others != others) {
        scene.reset();
        scene = std::make_unique<Scene>(others);
    }
    return scene;
}

struct Timing {
    TarvicBench::Samples perProbe;
    long queries = 0;
};
std::map<std::pair<std::string, int>, Timing> g_timings;

void BM_CamProbe(benchmark::State& state)
{
    Scene& scene = *TheScene(static_cast<int>(state.range(0)));
    Timing& timing = g_timings[{"probe", scene.others}];
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        timing.queries = scene.Probe();
        timing.perProbe.Add(SecondsSince(start));
    }
    state.counters["queries"] = static_cast<double>(timing.queries);
}

std::shared_ptr<fcl::BVHModel<fcl::OBBRSSd>> BoxModel(double x, double y, double z, double dx, double dy, double dz)
{
    std::vector<fcl::Vector3d> points;
    for (int i = 0; i < 8; ++i)
        points.emplace_back(x + (i & 1 ? dx : 0.0), y + (i & 2 ? dy : 0.0), z + (i & 4 ? dz : 0.0));
    int const faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    std::vector<fcl::Triangle> triangles;
    for (auto const& face : faces)
        triangles.emplace_back(face[0], face[1], face[2]);
    auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    model->beginModel(12, 8);
    model->addSubModel(points, triangles);
    model->endModel();
    model->computeLocalAABB();
    return model;
}

// As many raw queries as the probe made, with the cam stepping towards the drive and back.
void BM_RawQueries(benchmark::State& state)
{
    long const queries = g_timings[{"probe", static_cast<int>(state.range(0))}].queries;
    auto const camBlock = BoxModel(-40, -10, -10, 40, 20, 20);
    auto const driveBlock = BoxModel(100, -10, -10, 500, 20, 20);
    fcl::CollisionRequestd const request(1, false);
    Timing& timing = g_timings[{"raw", static_cast<int>(state.range(0))}];
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        long hits = 0;
        for (long q = 0; q < queries; ++q) {
            fcl::Transform3d camAt = fcl::Transform3d::Identity();
            camAt.translation() = fcl::Vector3d(static_cast<double>(q % 200), 0.0, 0.0);
            fcl::Transform3d driveAt = fcl::Transform3d::Identity();
            driveAt.translation() = fcl::Vector3d(DriveAt(static_cast<int>(q % 360)), 0.0, 0.0);
            fcl::CollisionResultd result;
            fcl::collide(camBlock.get(), camAt, driveBlock.get(), driveAt, request, result);
            hits += result.isCollision();
        }
        benchmark::DoNotOptimize(hits);
        timing.perProbe.Add(SecondsSince(start));
    }
}

#define TARVIC_CAMPROBE_SIZE(others, seconds)                                                      \
    BENCHMARK(BM_CamProbe)->Arg(others)->Unit(benchmark::kMillisecond)->MinTime(seconds);         \
    BENCHMARK(BM_RawQueries)->Arg(others)->Unit(benchmark::kMillisecond)->MinTime(seconds)
TARVIC_CAMPROBE_SIZE(0, 1.0);
TARVIC_CAMPROBE_SIZE(100, 0.2);
TARVIC_CAMPROBE_SIZE(1000, 0.2);
TARVIC_CAMPROBE_SIZE(10000, 0.2);

double Median(char const* path, int others)
{
    auto const found = g_timings.find({path, others});
    return found == g_timings.end() ? std::nan("") : found->second.perProbe.Median();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!TarvicBench::RunBenchmarks(argc, argv))
        return 1;
    long const queries = g_timings[{"probe", 0}].queries;
    if (queries <= 0)
        return 0;
    std::printf("\nOne probe of 360 degrees: %ld pair queries, %.2f ms; the same number of raw FCL queries %.2f ms\n",
                queries, 1e3 * Median("probe", 0), 1e3 * Median("raw", 0));
    TarvicBench::ReportGoal("cam probe step / its raw FCL query", Median("probe", 0) / Median("raw", 0), 1.5);
    // What the rest of the press adds to a probe, per component.
    std::vector<std::pair<long, double>> scaling;
    for (int others : {100, 1000, 10000})
        scaling.emplace_back(others, (Median("probe", others) - Median("probe", 0)) / others);
    TarvicBench::ReportScaling("cam probe, 100 to 10,000 other components", scaling);
    TheScene(0).reset();
    return 0;
}

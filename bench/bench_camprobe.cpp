// The cost of one cam probe step over its raw collision query. A cam block on a linear axis is pushed
// out of a drive block whose axis follows a curve of the real simulation controller; the probe finds the
// cam's value at every degree of the cycle. A sample is one whole probe.
//
// The baseline is a raw probe: the same search (the same angles, coarse and fine steps, stopping tests)
// over the same two blocks, meshed alike, with the placements computed directly, a box test in front as
// the toolkit has, and FCL's collide where the boxes meet. It finds the same values through the same
// placements with the same number of FCL queries, so the probe's time over the raw probe's is the cost
// of one probe step (moving the press to the angle, the axis values handed to the model, placing the
// cam and its drive, re-placing the bodies in the toolkit, the query) over the bare step; the two are
// timed in blocks side by side (see BM_CamProbeBesideRawProbe). The older baseline, as many FCL queries
// between the two blocks at placements that mostly do not touch, is still printed beside it: it is
// cheaper per query than queries at contact, which all of the probe's are.
// Then the probe runs against 100, 1,000 and 10,000 other components of the press that do not move, for
// the cost per component of a probe: the scene without them and a scene of each size are made in one
// session and probed in rounds (see BM_CamProbeBesideOthers). A probe that those components cost
// nothing gives costs per component about zero, of either sign: the row then says that they add nothing
// measurable at any size (TarvicBench::ReportScalingOfDifferences). The first probe of a model also makes
// the model's component adapters, which is reported on its own.
#include "BenchReport.hpp"

#include "../tools/PressModelBuilder.hpp"

#include "collision/Velk_Mire.hpp"
#include "geometry/Velk_Tolerance.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_CustomerDefaults.hpp"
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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <stdexcept>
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

    // A scene in a session of its own, or beside the scenes already made.
    explicit Scene(int otherComponents, bool newSession = true) : others(otherComponents)
    {
        if (newSession)
            OM::ResetSession();
        line = Part::CreatePart("line" + std::to_string(others));
        PART_part* pressModel = Part::CreatePart("press" + std::to_string(others));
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
        if (!controller->GetControllerTree()->AddAxis(column, controller->GetDefaultControllerUnit()))
            throw std::runtime_error("the drive's curve was not added to the controller");
        UPDATE_do_update();

        for (QV_KIM_component* component : model->GetKinematicMain()->GetKim()->GetComponents()) {
            if (component->GetNameUtf8() == "PROBE_CAM")
                cam = model->GetComponentAdapter(component);
            else if (component->GetNameUtf8() == "PROBE_DRIVE")
                drive = model->GetComponentAdapter(component);
        }
        // The first probe also makes the adapters of every other component; the timed probes are the
        // later ones.
        auto const start = std::chrono::steady_clock::now();
        probed = Probe();
        firstProbeSeconds = SecondsSince(start);
    }

    struct Counted {
        std::vector<double> values;
        long tests = 0;    // pairs the toolkit computed afresh: one per placement of the cam or the drive
        long queries = 0;  // FCL queries: the pairs whose boxes met
    };

    // One whole probe: the values, and how many tests and pair queries it made.
    Counted Probe()
    {
        MIRE_ResetStatistics();
        CamCollisionHelper probe(*controller, *model, 0.5);
        probe.SetCamComponent(cam);
        probe.SetDriveComponent(drive);
        probe.SetStartValue(0.0);
        probe.SetBackstopValue(kBackstop);
        Counted counted;
        counted.values = probe.CalculateControlValues(BaseCycleDomain<360>());
        MIRE_Statistics_s const statistics = MIRE_AskStatistics();
        counted.tests = statistics.pairEvaluations;
        counted.queries = statistics.collideQueries + statistics.containmentTests + statistics.distanceQueries;
        return counted;
    }

    // The drive axis value the controller gives at each whole degree.
    std::vector<double> DriveValues() const
    {
        std::vector<double> values;
        for (int degree = 0; degree < 360; ++degree) {
            controller->SetCurrentAngle(BaseCycleAngle<360>(degree));
            values.push_back(controller->GetCurrentAxesValues().at(UString("PROBE_DRIVE_AXIS")));
        }
        return values;
    }

    Counted probed;
    double firstProbeSeconds = 0.0;
};

// The scene without other components the probe step is timed on, in a session of its own, made once.
std::unique_ptr<Scene> g_scene;

Scene& TheScene()
{
    if (!g_scene)
        g_scene = std::make_unique<Scene>(0);
    return *g_scene;
}

struct Timing {
    TarvicBench::Samples perProbe;
    long tests = 0;
    long queries = 0;
    bool sameValues = true;
};
std::map<std::pair<std::string, int>, Timing> g_timings;
std::map<int, double> g_firstProbe;

std::map<int, TarvicBench::Samples> g_perComponent;
double g_probeWithoutOthers = std::nan("");  // seconds, the median probe of the scene without them

// The probe of the scene without other components beside the raw probe, in seconds a probe.
TarvicBench::BlockPairs g_probeStep;

// One probe, its tests and queries kept and its values held against the scene's first probe.
void CountedProbe(Scene& scene, Timing& timing)
{
    Scene::Counted const counted = scene.Probe();
    timing.tests = counted.tests;
    timing.queries = counted.queries;
    timing.sameValues = timing.sameValues && counted.values == scene.probed.values;
}

double TimedProbe(Scene& scene, Timing& timing)
{
    auto const start = std::chrono::steady_clock::now();
    CountedProbe(scene, timing);
    double const seconds = SecondsSince(start);
    timing.perProbe.Add(seconds);
    return seconds;
}

using Mesh = fcl::BVHModel<fcl::OBBRSSd>;

std::shared_ptr<Mesh> BoxModel(double x, double y, double z, double dx, double dy, double dz)
{
    std::vector<fcl::Vector3d> points;
    for (int i = 0; i < 8; ++i)
        points.emplace_back(x + (i & 1 ? dx : 0.0), y + (i & 2 ? dy : 0.0), z + (i & 4 ? dz : 0.0));
    int const faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    std::vector<fcl::Triangle> triangles;
    for (auto const& face : faces)
        triangles.emplace_back(face[0], face[1], face[2]);
    auto model = std::make_shared<Mesh>();
    model->beginModel(12, 8);
    model->addSubModel(points, triangles);
    model->endModel();
    model->computeLocalAABB();
    return model;
}

// The search of the probe written directly over FCL: the placements are translations along x of the
// cam value and of the drive value the controller gives at the degree, the boxes are tested first, and
// FCL is asked where they meet.
class RawProbe {
public:
    explicit RawProbe(std::vector<double> driveValues) : m_driveValues(std::move(driveValues)) {}

    std::vector<double> Probe(double start, double backstop, double fine)
    {
        tests = queries = 0;
        double coarse = (backstop - start) / 100.0;
        if (std::fabs(5.0 * fine) > std::fabs(coarse))
            coarse = 5.0 * fine;
        auto const atEnd = [&](double pos) {
            return pos <= start + Math::GetULPTolerance(pos, start) || pos >= backstop - Math::GetULPTolerance(pos, backstop);
        };
        auto const step = [&](double pos, double incr) { return std::fmin(std::fmax(pos + incr, start), backstop); };
        std::vector<double> values;
        values.reserve(m_driveValues.size());
        double pos = backstop;
        for (double const drive : m_driveValues) {
            bool found = true;
            if (Collides(pos, drive)) {
                if (start + Math::GetULPTolerance(pos, start) > pos) {
                    pos = start;
                    found = false;
                } else {
                    for (;;) {
                        pos = step(pos, -coarse);
                        if (!Collides(pos, drive))
                            break;
                        if (atEnd(pos)) {
                            found = false;
                            break;
                        }
                    }
                }
            } else {
                found = MoveIntoCollision(pos, drive, coarse, atEnd, step, backstop);
            }
            if (found)
                MoveIntoCollision(pos, drive, fine, atEnd, step, backstop);
            values.push_back(pos);
        }
        return values;
    }

    long tests = 0;
    long queries = 0;

private:
    template <class AtEnd, class Step>
    bool MoveIntoCollision(double& pos, double drive, double incr, AtEnd const& atEnd, Step const& step, double backstop)
    {
        if (pos > backstop - Math::GetULPTolerance(pos, backstop)) {
            pos = backstop;
            return false;
        }
        for (;;) {
            double const lastFree = pos;
            pos = step(lastFree, incr);
            if (Collides(pos, drive)) {
                pos = lastFree;
                return true;
            }
            if (atEnd(pos))
                return true;
        }
    }

    bool Collides(double camValue, double driveValue)
    {
        ++tests;
        // The blocks are moved along x only: their boxes are the local ones shifted.
        double const gap = std::max({m_camLo.x() + camValue - (m_driveHi.x() + driveValue),
                                     m_driveLo.x() + driveValue - (m_camHi.x() + camValue),
                                     m_camLo.y() - m_driveHi.y(), m_driveLo.y() - m_camHi.y(),
                                     m_camLo.z() - m_driveHi.z(), m_driveLo.z() - m_camHi.z()});
        if (gap > 0.0)
            return false;
        ++queries;
        fcl::Transform3d camAt = fcl::Transform3d::Identity();
        camAt.translation() = fcl::Vector3d(camValue, 0.0, 0.0);
        fcl::Transform3d driveAt = fcl::Transform3d::Identity();
        driveAt.translation() = fcl::Vector3d(driveValue, 0.0, 0.0);
        fcl::CollisionResultd result;
        fcl::collide(m_cam.get(), camAt, m_drive.get(), driveAt, m_request, result);
        return result.isCollision();
    }

    std::vector<double> m_driveValues;
    std::shared_ptr<Mesh> const m_cam = BoxModel(-40, -10, -10, 40, 20, 20);
    std::shared_ptr<Mesh> const m_drive = BoxModel(100, -10, -10, 500, 20, 20);
    fcl::Vector3d const m_camLo{-40, -10, -10}, m_camHi{0, 10, 10};
    fcl::Vector3d const m_driveLo{100, -10, -10}, m_driveHi{600, 10, 10};
    fcl::CollisionRequestd const m_request{1, false};
};

// The probe step over the raw probe's. Blocks of probes of the scene without other components and blocks
// of raw probes are timed in pairs, each block after one untimed probe of its own kind (so that each
// is timed warm, as when it runs over and over); the ratio is the median of the pairs' ratios.
constexpr int kProbePairs = 60;
constexpr int kProbesPerBlock = 5;

void BM_CamProbeBesideRawProbe(benchmark::State& state)
{
    Scene& scene = TheScene();
    g_firstProbe[scene.others] = scene.firstProbeSeconds;
    RawProbe raw(scene.DriveValues());
    double const fine = CCD_ask_wqx_faceting_tolerance();
    Timing& probe = g_timings[{"probe", scene.others}];
    Timing& rawProbe = g_timings[{"raw probe", scene.others}];
    for (auto _ : state)
        for (int pair = 0; pair < kProbePairs; ++pair)
            g_probeStep.Time(
                pair, kProbesPerBlock, [&] { CountedProbe(scene, probe); },
                [&] {
                    std::vector<double> const values = raw.Probe(0.0, kBackstop, fine);
                    rawProbe.sameValues = rawProbe.sameValues && values == scene.probed.values;
                });
    rawProbe.tests = raw.tests;
    rawProbe.queries = raw.queries;
    state.counters["tests"] = static_cast<double>(probe.tests);
    state.counters["queries"] = static_cast<double>(probe.queries);
    state.counters["raw_queries"] = static_cast<double>(rawProbe.queries);
    state.counters["ms_a_probe"] = 1e3 * g_probeStep.PathMedian();
    state.counters["ms_a_raw_probe"] = 1e3 * g_probeStep.BaselineMedian();
}

// The older baseline: as many raw queries as the probe made, with the cam stepping towards the drive
// and back, mostly apart.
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

BENCHMARK(BM_CamProbeBesideRawProbe)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawQueries)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What the other components add to a probe. The scene without them and one scene of each size are made
// in one session (a probe's work does not depend on the scenes beside it: the probe of the scene without
// other components makes the same instructions, to 0.01%, beside any of them) and probed in pairs, the
// scene without other components first and then the other way round, as a size's pairs always were:
// without, with, with, without. Those four probes are one sample: the mean of the two pairs' differences
// over the size. At 100 components the pair with the sized scene probed second and the one with it
// probed first differ by up to 0.4 us a component (a probe is only about 1% dearer there, well within
// the spread of single probes), so the median of single pairs could fall anywhere between the two, even
// below zero. The sizes take turns in rounds, each round a block of samples of each size after two
// untimed samples of its own (so that the caches hold that size's scenes, as when a size's pairs came
// back to back: the first sample of a block reads up to 0.15 us a component dearer): when a size's
// pairs all fell in one second, the machine's speed in that second decided the size. The row takes each
// size's median.
constexpr int kOtherSizes[] = {100, 1000, 10000};
constexpr int kOtherRounds = 10;
constexpr int kUntimedPerBlock = 2;
constexpr int kSamplesPerBlock = 15;

void BM_CamProbeBesideOthers(benchmark::State& state)
{
    Scene base(0);
    std::map<int, std::unique_ptr<Scene>> sized;
    for (int others : kOtherSizes) {
        sized[others] = std::make_unique<Scene>(others, false);
        g_firstProbe[others] = sized[others]->firstProbeSeconds;
    }
    Timing beside;
    std::map<int, Timing> timings;
    for (auto _ : state)
        for (int round = 0; round < kOtherRounds; ++round)
            for (int others : kOtherSizes) {
                Scene& scene = *sized[others];
                Timing untimed;
                for (int sample = -kUntimedPerBlock; sample < kSamplesPerBlock; ++sample) {
                    Timing& withoutTiming = sample < 0 ? untimed : beside;
                    Timing& withTiming = sample < 0 ? untimed : timings[others];
                    double const without = TimedProbe(base, withoutTiming);
                    double const with = TimedProbe(scene, withTiming);
                    double const withAgain = TimedProbe(scene, withTiming);
                    double const withoutAgain = TimedProbe(base, withoutTiming);
                    if (sample >= 0)
                        g_perComponent[others].Add(0.5 * ((with - without) + (withAgain - withoutAgain)) / others);
                }
            }
    bool same = beside.sameValues && beside.queries == base.probed.queries;
    for (int others : kOtherSizes)
        same = same && timings[others].sameValues && timings[others].queries == base.probed.queries;
    if (!same)
        state.SkipWithError("a scene with other components probes differently from the scene without them");
    for (int others : kOtherSizes)
        state.counters["ms_a_probe_" + std::to_string(others)] = 1e3 * timings[others].perProbe.Median();
    g_probeWithoutOthers = beside.perProbe.Median();
    state.counters["ms_a_probe_without"] = 1e3 * g_probeWithoutOthers;
}

BENCHMARK(BM_CamProbeBesideOthers)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    Timing const& probe = g_timings[{"probe", 0}];
    Timing const& raw = g_timings[{"raw probe", 0}];
    if (probe.queries <= 0)
        return 0;
    double const probeSeconds = g_probeStep.PathMedian();
    double const rawSeconds = g_probeStep.BaselineMedian();
    std::printf("\nOne probe of 360 degrees: %ld tests, %ld FCL queries, %.3f ms (%.0f ns a test)\n", probe.tests,
                probe.queries, 1e3 * probeSeconds, 1e9 * probeSeconds / static_cast<double>(probe.tests));
    std::printf("The raw probe: %ld tests, %ld FCL queries, %.3f ms (%.0f ns a test), %s values\n", raw.tests,
                raw.queries, 1e3 * rawSeconds, 1e9 * rawSeconds / static_cast<double>(raw.tests),
                raw.sameValues && raw.queries == probe.queries ? "the same" : "NOT the same");
    std::printf("The older baseline, %ld FCL queries between the blocks mostly apart: %.3f ms (the probe %.2fx of it)\n",
                probe.queries, 1e3 * Median("raw", 0), probeSeconds / Median("raw", 0));
    if (!probe.sameValues)
        std::printf("The probe's values changed from one probe to the next\n");
    TarvicBench::ReportGoal("cam probe step / the same step of a raw probe over FCL", g_probeStep.Ratio(), 1.5);
    for (int others : {0, 100, 1000, 10000})
        std::printf("The first probe with %d other components (it makes their adapters): %.3f ms\n", others,
                    1e3 * g_firstProbe[others]);
    // What the rest of the press adds to a probe, per component.
    std::vector<std::pair<long, TarvicBench::Samples>> scaling;
    for (int others : kOtherSizes)
        scaling.emplace_back(others, g_perComponent[others]);
    TarvicBench::ReportScalingOfDifferences("cam probe, 100 to 10,000 other components", scaling,
                                            g_probeWithoutOthers);
    g_scene.reset();
    return 0;
}

// The cam probe on boxes that meet along one axis. The sample press line gets three more components: a
// drive block and a cam block, each on a linear axis along +x, and a rotary arm with two stops. The cam
// block's +x face is at the cam axis value p, the drive block's -x face at 100 + d for the drive axis
// value d, so the two collide exactly when p > 100 + d (while p stays below 100 + d + 540, which the
// travels here never reach). Contacts are kept off the step grids, so that touching never decides.
#include "../../tools/PressModelBuilder.hpp"

#include "collision/Velk_Mire.hpp"
#include "geometry/Velk_Tolerance.hpp"
#include "kinematics/Velk_Faceting.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_CustomerDefaults.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "undo/Velk_Undo.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicAxis.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/utilities/ind/Tarvic_CamCollisionHelper.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Velk::Test {

using Tarvic::BaseCycleAngle;
using Tarvic::BaseCycleDomain;
using Tarvic::CamCollisionHelper;
using Tarvic::KinematicComponent;

namespace {

constexpr const char* kProbeComponents = R"(
component PROBE_DRIVE LINE -
axis PROBE_DRIVE PROBE_DRIVE_AXIS linear origin 0 0 0 x 1 0 0 z 0 0 1
body PROBE_DRIVE DRIVE_BLOCK box 100 -3010 -3010 500 20 20
component PROBE_CAM LINE -
axis PROBE_CAM PROBE_CAM_AXIS linear origin 0 0 0 x 1 0 0 z 0 0 1
body PROBE_CAM CAM_BLOCK box -40 -3010 -3010 40 20 20
component PROBE_CAM_HOLDER PROBE_CAM -
component PROBE_ARM LINE -
axis PROBE_ARM PROBE_ARM_AXIS rotary origin 0 0 -3000 x 1 0 0 z 0 0 1
body PROBE_ARM ARM box 0 -5 -3010 100 10 20
component PROBE_STOPS LINE -
body PROBE_STOPS UPPER_STOP box 50 40 -3010 100 160 20
body PROBE_STOPS LOWER_STOP box 50 -200 -3010 100 160 20
)";

// The drive axis value that puts the drive's -x face at contact.
double DriveValueForContact(double contact)
{
    return contact - 100.0;
}
// A drive value that keeps the drive out of reach of every travel here.
constexpr double kFarAway = 1000.0;

std::string ReadFile(std::string const& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

/// A controller that only keeps the angle and answers the drive axis value of a function of the angle;
/// it records the angles it was set to.
class RecordingController : public Tarvic::ISimulationController {
public:
    std::function<double(double)> driveAt = [](double) { return kFarAway; };
    std::vector<double> angles;

    void SetCurrentAngle(BaseCycleAngle<360> angle) override
    {
        angles.push_back(angle.GetValue());
        m_angle = angle;
    }
    BaseCycleAngle<360> GetCurrentAngle() const override { return m_angle; }
    void SetCurrentTime(double) override {}
    double GetCurrentTime() const override { return 0.0; }
    void SetStepSize(BaseCycleAngle<360>) override {}
    BaseCycleAngle<360> GetStepSize() const override { return 1.0; }
    BaseCycleAngle<360> GetMaxAngle() const override { return 360.0; }
    BaseCycleAngle<360> GetMaxStepSize() const override { return 1.0; }
    BaseCycleDomain<360> GetSimulationDomain() const override { return BaseCycleDomain<360>(); }
    double GetStrokeRate() const override { return 1.0; }
    AxesValues GetCurrentAxesValues(std::vector<UString> const&) const override { return GetCurrentAxesValues(); }
    AxesValues GetCurrentAxesValues() const override
    {
        return {{UString("PROBE_DRIVE_AXIS"), driveAt(m_angle.GetValue())}};
    }
    std::set<Memory::SharedPtr<Tarvic::IUnitController>> GetUnitController() override { return {}; }

private:
    BaseCycleAngle<360> m_angle = 0.0;
};

VELK_OM_CLASS_ID(RecordingKinematicModel);

/// A kinematic model that hands everything the probe asks to the cloned model and records the values
/// set on the probed axis and how often the valuators were reset.
class RecordingKinematicModel : public Tarvic::KinematicModel {
    VELK_OM_CLASS(RecordingKinematicModel, Tarvic::KinematicModel)
public:
    Tarvic::KinematicModel* inner = nullptr;
    UString recordedAxis;
    std::vector<double> positions;
    std::vector<Tarvic::AxisValueMap> handed;
    int resets = 0;
    int geometryUpdates = 0;

    void Traverse(Tarvic::KinematicComponentPlacementFunction const& visit) const override { inner->Traverse(visit); }
    void ResetValuators() override
    {
        ++resets;
        inner->ResetValuators();
    }
    bool UpdateGeometryComponents() override
    {
        ++geometryUpdates;
        return inner->UpdateGeometryComponents();
    }
    void SetAxesValues(Tarvic::AxisValueMap const& values) override
    {
        if (auto const found = values.find(recordedAxis); found != values.end())
            positions.push_back(found->second);
        handed.push_back(values);
        if (onValues)
            onValues(values);
        inner->SetAxesValues(values);
    }

    std::function<void(Tarvic::AxisValueMap const&)> onValues;  // not an attribute: lives for one test
};

VELK_OM_REGISTER(RecordingKinematicModel, "Velk::Test::RecordingKinematicModel", 1000, 0x0,
                 "Velk::Tarvic::KinematicModel", "Velk::Test::RecordingKinematicModel", 1,
                 VELK_OM_SIZE(RecordingKinematicModel), 46947589u);

/// The sample press line with the probe components, cloned into the root part "line" whose setup
/// holds the clone and a controller.
class CamProbeLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM::ResetSession();
        line = Part::CreatePart("line");
        PART_part* pressModel = Part::CreatePart("press_line");
        std::string const sample =
            ReadFile(std::string(TARVIC_SOURCE_ROOT) + "/examples/press_models/press_line.kin");
        ASSERT_FALSE(sample.empty());
        Tarvic::Tools::BuildPressModel(*pressModel, sample + kProbeComponents);
        SIM_KIM_main* source = SIM_KIM_ask_main_of_part(pressModel->GetTag());
        ASSERT_NE(source, nullptr);

        Part::Context::SetWorkPart(line->GetTag());
        OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
            PART_ask_occ_part_of_part(line->GetTag()), PART_ask_occ_part_of_part(pressModel->GetTag()),
            Math::TransformMatrix{}, "", "press_line", -1, true);
        ASSERT_EQ(ASSY_add_part_to_assembly(data, true), 0);
        tag_t const instance = data->GetCreatedInstanceTag();
        OM_delete_object(data);
        model = Tarvic::QVKimModelFactory::CloneFromSIMKIM(line, *source, instance);
        ASSERT_NE(model, nullptr);
        Tarvic::SimulationSetup* setup = Tarvic::SimulationSetup::GetInstance(*line);
        setup->SetSimulationController(Tarvic::SimulationControllerFactory::Instance(line));
        setup->SetKinematicModel(model);
        UPDATE_do_update();

        recorder = OM::Pattern::CreateObjectOf<RecordingKinematicModel>();
        recorder->init_object(line);
        recorder->inner = model;
        recorder->recordedAxis = UString("PROBE_CAM_AXIS");

        cam = Component("PROBE_CAM");
        drive = Component("PROBE_DRIVE");
        ASSERT_NE(cam, nullptr);
        ASSERT_NE(drive, nullptr);
        ASSERT_NE(cam->GetKinematicAxis(), nullptr);
        ASSERT_EQ(cam->GetKinematicAxis()->GetIDString(), UString("PROBE_CAM_AXIS"));
        ASSERT_EQ(cam->GetGeometry(true).size(), 1u);
        before = MIRE_AskStatistics();
    }

    void TearDown() override
    {
        CCD_set_wqx_faceting_tolerance(0.1);
        SIM_KIM_clear_facet_failure();
        MIRE_Statistics_s const after = MIRE_AskStatistics();
        // Whatever a case did, every probe it made is gone: the toolkit is closed as often as it was
        // opened and holds nothing the probe made.
        EXPECT_EQ(after.initCount, before.initCount);
        EXPECT_EQ(after.liveObjects, before.liveObjects);
        EXPECT_EQ(after.liveFacetLists, before.liveFacetLists);
        int assertions = 0;
        for (std::string const& text : log.Lines())
            if (text.find("ASSERTION:") != std::string::npos)
                ++assertions;
        EXPECT_EQ(assertions, 0) << ::testing::PrintToString(log.Lines());
    }

    KinematicComponent* Component(std::string const& name) const
    {
        for (QV_KIM_component* component : model->GetKinematicMain()->GetKim()->GetComponents())
            if (component->GetNameUtf8() == name)
                return model->GetComponentAdapter(component);
        return nullptr;
    }

    /// A linear probe of the cam block against the drive block over [0, backstop].
    std::vector<double> ProbeLinear(double backstop, BaseCycleDomain<360> domain = BaseCycleDomain<360>())
    {
        CamCollisionHelper probe(controller, *recorder, 0.5);
        probe.SetCamComponent(cam);
        probe.SetDriveComponent(drive);
        probe.SetStartValue(0.0);
        probe.SetBackstopValue(backstop);
        return probe.CalculateControlValues(domain);
    }

    /// A probe of cam against drive over [0, backstop] through the model: the values, and the pairs the
    /// toolkit computed.
    std::pair<std::vector<double>, long> CountedProbe(Tarvic::KinematicModel& probed, KinematicComponent* probedCam,
                                                      KinematicComponent* probedDrive, double backstop)
    {
        long const testsBefore = MIRE_AskStatistics().pairEvaluations;
        CamCollisionHelper probe(controller, probed, 0.5);
        probe.SetCamComponent(probedCam);
        probe.SetDriveComponent(probedDrive);
        probe.SetBackstopValue(backstop);
        std::vector<double> values = probe.CalculateControlValues(BaseCycleDomain<360>());
        return {std::move(values), MIRE_AskStatistics().pairEvaluations - testsBefore};
    }

    /// The cam moved below a second root of the kinematics, with a value of its own: neither the
    /// traversal nor the values by name reach it there, and its own placement follows that value.
    void MoveCamBelowASecondRoot()
    {
        QV_KIM_component* const camHost = static_cast<Tarvic::QVKimComponent*>(cam)->GetKimComponent();
        QV_KIM* kim = model->GetKinematicMain()->GetKim();
        QV_KIM_component* second = QV_KIM_componentFactory::object(kim->GetTag(), false);
        second->SetName("SECOND_ROOT");
        kim->SetRootComponent(kim->AskRootComponentCount(), second);
        camHost->GetParent()->DetachComponent(camHost);
        ASSERT_EQ(second->AttachChild(camHost, 0, 0), 0);
        camHost->GetDegof()->SetValue(30.0);
        ASSERT_EQ(cam->GetPlacement()[3], 30.0);
    }

    System::LogCapture log;
    PART_part* line = nullptr;
    Tarvic::QVKimModel* model = nullptr;
    RecordingKinematicModel* recorder = nullptr;
    RecordingController controller;
    KinematicComponent* cam = nullptr;
    KinematicComponent* drive = nullptr;
    MIRE_Statistics_s before;
};

// Each value is found from the previous one: coarse steps from where the cam was, then fine steps from
// the last free coarse position, so it sits on the grid anchored there and not at the contact itself.
TEST_F(CamProbeLine, ContactFollowsTheDriveOnTheGridOfThePreviousPosition)
{
    controller.driveAt = [](double angle) {
        return angle < 100.0 ? kFarAway : DriveValueForContact(angle < 200.0 ? 30.25 : 45.07);
    };
    std::vector<double> const values = ProbeLinear(50.0);
    ASSERT_EQ(values.size(), 360u);
    for (int degree = 0; degree < 360; ++degree) {
        double const expected = degree < 100 ? 50.0 : degree < 200 ? 30.2 : 45.0;
        EXPECT_NEAR(values[degree], expected, 1e-9) << degree;
    }
    EXPECT_EQ(values[0], 50.0);
    EXPECT_EQ(controller.angles.size(), 953u);
    EXPECT_EQ(recorder->positions.size(), 953u);
    // The first angle of the cycle is 0, probed from the backstop; the angles go forwards by a degree.
    EXPECT_EQ(controller.angles.front(), 0.0);
    EXPECT_EQ(recorder->positions.front(), 50.0);
    EXPECT_EQ(controller.angles.back(), 359.0);
}

// Every step hands the model the controller's values at the step's angle with the probed axis's value
// added, whether or not the step is the first at its angle.
TEST_F(CamProbeLine, EveryStepHandsTheControllersValuesAtItsAngle)
{
    controller.driveAt = [](double angle) { return DriveValueForContact(20.0 + 0.37 * std::fmod(angle * 7.0, 23.0)); };
    ProbeLinear(50.0);
    ASSERT_EQ(recorder->handed.size(), controller.angles.size());
    ASSERT_GT(recorder->handed.size(), 3u * 360u);
    for (std::size_t step = 0; step < recorder->handed.size(); ++step) {
        Tarvic::AxisValueMap const expected{{UString("PROBE_CAM_AXIS"), recorder->positions[step]},
                                            {UString("PROBE_DRIVE_AXIS"), controller.driveAt(controller.angles[step])}};
        ASSERT_EQ(recorder->handed[step], expected) << step;
    }
}

struct TravelCase {
    const char* name;
    double driveValue;
    double expectedValue;
    std::size_t expectedGoTos;
};

class CamProbeTravel : public CamProbeLine, public ::testing::WithParamInterface<TravelCase> {};

// A cam that never touches rests at the backstop with one look per degree; one that collides
// everywhere walks back to the start once (100 coarse steps from 50 plus the first look) and stays.
TEST_P(CamProbeTravel, EndsOfTheTravel)
{
    TravelCase const& travel = GetParam();
    controller.driveAt = [&](double) { return travel.driveValue; };
    std::vector<double> const values = ProbeLinear(50.0);
    ASSERT_EQ(values.size(), 360u);
    for (double const value : values)
        EXPECT_EQ(value, travel.expectedValue);
    EXPECT_EQ(controller.angles.size(), travel.expectedGoTos);
}

INSTANTIATE_TEST_SUITE_P(CamCollisionHelper, CamProbeTravel,
                         ::testing::Values(TravelCase{"NeverTouching", kFarAway, 50.0, 360},
                                           TravelCase{"AlwaysColliding", -150.0, 0.0, 460}),
                         [](auto const& info) { return std::string(info.param.name); });

// The stepping raises a position to the start, then lowers it to the backstop, as fmax and fmin do: of
// two equal positions the bound is taken, so a step that lands on +0.0 at a start of -0.0 gives -0.0.
TEST_F(CamProbeLine, StepsLandOnTheStartItself)
{
    controller.driveAt = [](double) { return -150.0; };
    CamCollisionHelper probe(controller, *recorder, 0.5);
    probe.SetCamComponent(cam);
    probe.SetDriveComponent(drive);
    probe.SetStartValue(-0.0);
    probe.SetBackstopValue(50.0);
    std::vector<double> const values = probe.CalculateControlValues(BaseCycleDomain<360>());
    ASSERT_EQ(values.size(), 360u);
    for (double const value : values)
        ASSERT_TRUE(value == 0.0 && std::signbit(value)) << value;
    // Walked back from 50 in coarse steps of 0.5 at the first angle: the last step's sum is +0.0.
    ASSERT_GE(recorder->positions.size(), 101u);
    EXPECT_EQ(recorder->positions[99], 0.5);
    EXPECT_TRUE(std::signbit(recorder->positions[100]));
}

// Far from zero the ends are reached within the host tolerance of 16 units in the last place (1.8e-12
// near 660, above its floor of 1e-12): walking back from 700 in coarse steps of 0.5 (five fine steps),
// the step onto 660.0 is within it of a start 13 units below, and the walk ends there; at the next
// degree the cam is already at the start within it and is set onto the start itself.
TEST_F(CamProbeLine, FarEndsAreReachedWithinTheirTolerance)
{
    controller.driveAt = [](double) { return 100.0; };
    double const start = 660.0 - 13.0 * std::ldexp(1.0, -43);
    ASSERT_GT(Math::GetULPTolerance(660.0, start), 660.0 - start);
    ASSERT_LT(Math::kULPToleranceFloor, 660.0 - start);
    CamCollisionHelper probe(controller, *recorder, 0.5);
    probe.SetCamComponent(cam);
    probe.SetDriveComponent(drive);
    probe.SetStartValue(start);
    probe.SetBackstopValue(700.0);
    std::vector<double> const values = probe.CalculateControlValues(BaseCycleDomain<360>());
    ASSERT_EQ(values.size(), 360u);
    EXPECT_EQ(values[0], 660.0);
    for (std::size_t degree = 1; degree < values.size(); ++degree)
        ASSERT_EQ(values[degree], start) << degree;
    // The first look at the backstop, 80 coarse steps, then one look a degree.
    EXPECT_EQ(recorder->positions.size(), 1u + 80u + 359u);
}

struct StepCase {
    const char* name;
    double backstop;
    double contact;
    double coarse;
    double fine;
};

class CamProbeSteps : public CamProbeLine, public ::testing::WithParamInterface<StepCase> {};

// The first look is at the backstop; coming out of the collision takes coarse steps back, going in
// again fine steps forward. The coarse step is a hundredth of the travel but never under five fine
// steps.
TEST_P(CamProbeSteps, CoarseAndFineSteps)
{
    StepCase const& steps = GetParam();
    controller.driveAt = [&](double) { return DriveValueForContact(steps.contact); };
    std::vector<double> const values = ProbeLinear(steps.backstop);
    std::vector<double> const& p = recorder->positions;
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[0], steps.backstop);
    EXPECT_NEAR(p[0] - p[1], steps.coarse, 1e-9);
    int coarseSteps = 0;
    while (p[coarseSteps] > steps.contact)
        ++coarseSteps;
    EXPECT_NEAR(p[coarseSteps + 1] - p[coarseSteps], steps.fine, 1e-9);
    EXPECT_LE(values[0], steps.contact);
    EXPECT_GT(values[0] + steps.fine, steps.contact);
}

INSTANTIATE_TEST_SUITE_P(CamCollisionHelper, CamProbeSteps,
                         ::testing::Values(StepCase{"Backstop200", 200.0, 123.45, 2.0, 0.1},
                                           StepCase{"Backstop20", 20.0, 12.33, 0.5, 0.1}),
                         [](auto const& info) { return std::string(info.param.name); });

// The linear fine step is the host's simulation faceting tolerance, not the probe's own tolerance.
TEST_F(CamProbeLine, LinearFineStepIsTheSimulationFacetingTolerance)
{
    CCD_set_wqx_faceting_tolerance(0.25);
    controller.driveAt = [](double) { return DriveValueForContact(12.33); };
    std::vector<double> const values = ProbeLinear(20.0);
    EXPECT_NEAR(recorder->positions[0] - recorder->positions[1], 1.25, 1e-9);
    EXPECT_LE(values[0], 12.33);
    EXPECT_GT(values[0] + 0.25, 12.33);
}

// A rotary probe works in radians: backstop 30 degrees, half-degree fine steps, coarse steps of five
// fine steps (a hundredth of the travel is smaller). The arm's far corner (100, 5) meets a stop at
// |y| = 40, which gives the contact angle.
TEST_F(CamProbeLine, RotaryProbeInRadians)
{
    KinematicComponent* arm = Component("PROBE_ARM");
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->GetKinematicAxis()->GetAxisType(), Tarvic::KINEMATIC_AXIS_ROTARY);
    recorder->recordedAxis = UString("PROBE_ARM_AXIS");
    CamCollisionHelper probe(controller, *recorder, 0.5);
    probe.SetCamComponent(arm);
    probe.SetDriveComponent(Component("PROBE_STOPS"));
    probe.SetStartValue(0.0);
    probe.SetBackstopValue(30.0);
    std::vector<double> const values = probe.CalculateControlValues(BaseCycleDomain<360>());

    double const fine = 0.00872664625997164;
    std::vector<double> const& p = recorder->positions;
    EXPECT_EQ(p[0], 0.5235987755982985);
    EXPECT_NEAR(p[0] - p[1], 0.0436332312998582, 1e-15);
    double const contact = std::asin(40.0 / std::hypot(100.0, 5.0)) - std::atan2(5.0, 100.0);
    ASSERT_EQ(values.size(), 360u);
    EXPECT_LE(values[0], contact);
    EXPECT_GT(values[0] + fine, contact);
    for (double const value : values)
        EXPECT_EQ(value, values[0]);
}

// Two cycles give 720 values over the angles 0 to 719, the first probed from the backstop.
TEST_F(CamProbeLine, TwoCyclesGiveAValuePerDegreeOfBoth)
{
    controller.driveAt = [](double angle) { return DriveValueForContact(angle < 360.0 ? 30.25 : 45.07); };
    std::vector<double> const values = ProbeLinear(50.0, BaseCycleDomain<360>(2));
    ASSERT_EQ(values.size(), 720u);
    EXPECT_EQ(recorder->positions.front(), 50.0);
    EXPECT_EQ(controller.angles.front(), 0.0);
    EXPECT_EQ(controller.angles.back(), 719.0);
    // Out by coarse steps to 30.0, then in by fine ones: 30.1 and 30.2 are free, 30.3 is not.
    EXPECT_NEAR(values[0], 30.2, 1e-9);
    EXPECT_NEAR(values[359], 30.2, 1e-9);
    EXPECT_NEAR(values[719], 45.0, 1e-9);
}

struct RefusalCase {
    const char* name;
    int code;
    const char* text;
    bool modelBuilt;
};

class CamProbeRefusal : public CamProbeLine, public ::testing::WithParamInterface<RefusalCase> {};

// Refusals of the probe's own setting come before anything moves; those of the travel after the
// toolkit model is built. The probe stays valid and is released normally either way.
TEST_P(CamProbeRefusal, RefusedSetting)
{
    RefusalCase const& refusal = GetParam();
    std::string const name = refusal.name;
    CamCollisionHelper probe(controller, *recorder, 0.5);
    probe.SetCamComponent(name == "NoAxisUpTheTree" ? Component("OP10") : cam);
    probe.SetDriveComponent(name == "NoDrive" ? nullptr : drive);
    probe.SetStartValue(name == "NotFinite" ? -std::numeric_limits<double>::infinity() : 10.0);
    probe.SetBackstopValue(name == "NoTravel" ? 10.0 + 1e-11 : 50.0);
    if (name == "FineStepTooSmall")
        CCD_set_wqx_faceting_tolerance(1e-12);
    try {
        probe.CalculateControlValues(BaseCycleDomain<360>());
        ADD_FAILURE() << "not refused";
    } catch (Error::Exception const& failure) {
        EXPECT_EQ(failure.askCode(), refusal.code);
        EXPECT_NE(failure.askText().find(refusal.text), std::string::npos) << failure.askText();
    }
    EXPECT_EQ(probe.AskCamHandle() != nullptr, refusal.modelBuilt);
    EXPECT_EQ(controller.angles.empty(), true);
    EXPECT_TRUE(recorder->positions.empty());
}

INSTANTIATE_TEST_SUITE_P(
    CamCollisionHelper, CamProbeRefusal,
    ::testing::Values(
        RefusalCase{"NoDrive", 690000, "Driver and Cam components must neither be nullptr.", false},
        RefusalCase{"NoAxisUpTheTree", 690000, "Degree of freedom must not be nullptr.", false},
        RefusalCase{"NoTravel", 690000, "Distance to Backstop must not be 0.0.", true},
        RefusalCase{"NotFinite", Tarvic::TVC_CAM_PROBE_TRAVEL_NOT_FINITE, "is not a finite distance", true},
        RefusalCase{"FineStepTooSmall", Tarvic::TVC_CAM_PROBE_STEP_TOO_SMALL, "is too small", true}),
    [](auto const& info) { return std::string(info.param.name); });

// A cam component without an axis of its own is probed along the nearest axis above it.
TEST_F(CamProbeLine, AxisOfTheNearestAncestor)
{
    KinematicComponent* holder = Component("PROBE_CAM_HOLDER");
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->GetKinematicAxis(), nullptr);
    controller.driveAt = [](double) { return DriveValueForContact(12.33); };
    CamCollisionHelper probe(controller, *recorder, 0.5);
    probe.SetCamComponent(holder);
    probe.SetDriveComponent(drive);
    probe.SetBackstopValue(20.0);
    // The holder carries no body: nothing of the cam collides, so the probe rests at the backstop, moving
    // the cam's axis all the same.
    std::vector<double> const values = probe.CalculateControlValues(BaseCycleDomain<360>());
    EXPECT_EQ(values, std::vector<double>(360, 20.0));
    EXPECT_EQ(recorder->positions, std::vector<double>(360, 20.0));
}

// The probe opens the toolkit for its life, builds one model of two components (ids 1 and 2) and a
// geometry per facet list, resets the axes when it is made and when it goes; a copy shares all of it
// and opens the toolkit once more.
TEST_F(CamProbeLine, ToolkitLifecycleAndCopies)
{
    int const opened = MIRE_AskStatistics().initCount;
    {
        CamCollisionHelper probe(controller, *recorder, 0.5);
        EXPECT_EQ(recorder->resets, 1);
        EXPECT_EQ(recorder->geometryUpdates, 1);
        EXPECT_EQ(MIRE_AskStatistics().initCount, opened + 1);
        EXPECT_EQ(probe.AskCamHandle(), nullptr);
        probe.SetCamComponent(cam);
        probe.SetDriveComponent(drive);
        probe.SetBackstopValue(20.0);
        controller.driveAt = [](double) { return DriveValueForContact(12.33); };
        probe.CalculateControlValues(BaseCycleDomain<360>());
        // A model, two components, two geometries; two facet lists.
        EXPECT_EQ(MIRE_AskStatistics().liveObjects, before.liveObjects + 5);
        EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, before.liveFacetLists + 2);
        {
            CamCollisionHelper const copy(probe);
            EXPECT_EQ(MIRE_AskStatistics().initCount, opened + 2);
            EXPECT_EQ(copy.AskCamHandle(), probe.AskCamHandle());
            EXPECT_EQ(copy.GetCamComponent(), cam);
        }
        // The copy is gone, the probe's model is not.
        EXPECT_EQ(MIRE_AskStatistics().initCount, opened + 1);
        EXPECT_EQ(MIRE_AskStatistics().liveObjects, before.liveObjects + 5);

        // Building again replaces the model rather than adding to it.
        probe.CalculateControlValues(BaseCycleDomain<360>());
        EXPECT_EQ(MIRE_AskStatistics().liveObjects, before.liveObjects + 5);
        EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, before.liveFacetLists + 2);
        EXPECT_EQ(recorder->resets, 2);
    }
    EXPECT_EQ(recorder->resets, 3);
    EXPECT_EQ(MIRE_AskStatistics().initCount, opened);
}

// A drive that cannot be faceted takes part without geometry: one note names it, and the cam never
// touches it.
TEST_F(CamProbeLine, UnfacetableDriveNeverCollides)
{
    std::vector<tag_t> const driveBodies = drive->GetGeometry(true);
    ASSERT_EQ(driveBodies.size(), 1u);
    SIM_KIM_set_facet_failure(671099, driveBodies[0]);
    controller.driveAt = [](double) { return -150.0; };
    std::vector<double> const values = ProbeLinear(50.0);
    EXPECT_EQ(values, std::vector<double>(360, 50.0));
    int notes = 0;
    for (std::string const& text : log.Lines())
        if (text.find("Failed to facet PROBE_DRIVE") != std::string::npos &&
            text.find("Component ignored for collision.") != std::string::npos)
            ++notes;
    EXPECT_EQ(notes, 1) << ::testing::PrintToString(log.Lines());
}

// Through the setup: the part's controller and model, the part's cam collision faceting tolerance. The
// controller has no curve for the drive, so the drive stays at 0 (its face at 100), out of reach.
TEST_F(CamProbeLine, ProbeOfTheSetupMovesThePartsController)
{
    Tarvic::SimulationSetup* setup = Tarvic::SimulationSetup::GetInstance(*line);
    Memory::SharedPtr<CamCollisionHelper> const probe = setup->CreateCamCollisionHelper();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(MIRE_AskStatistics().initCount, before.initCount + 1);
    probe->SetCamComponent(cam);
    probe->SetDriveComponent(drive);
    probe->SetBackstopValue(50.0);
    EXPECT_EQ(probe->CalculateControlValues(BaseCycleDomain<360>()), std::vector<double>(360, 50.0));
    // The controller is left at the last probe angle.
    EXPECT_EQ(setup->GetSimulationController()->GetCurrentAngle().GetValue(), 359.0);
}

// Through the line's own controller, whose axes change during the probe at the first steps of some
// angles: every step hands the model the controller's values as at its angle's first step, with the
// probed axis's entry. An axis of a name before, between or after the others comes and goes, and an axis
// of the probed name comes (its value is the probe's) and goes. The values found are those of the
// unchanged controller.
TEST_F(CamProbeLine, EveryStepHandsTheLinesControllerValuesWhileItsAxesChange)
{
    Tarvic::SimulationController* lineController = Tarvic::SimulationControllerFactory::Instance(line);
    Tarvic::ControllerTree* tree = lineController->GetControllerTree();
    Tarvic::ControllerNode* unit = lineController->GetDefaultControllerUnit();
    auto column = [&](char const* name, double first, double slope) {
        Tarvic::AxisControlColumn* made = Tarvic::AxisControlColumnFactory::Create(line);
        std::vector<double> values(360);
        for (std::size_t k = 0; k < values.size(); ++k)
            values[k] = first + slope * static_cast<double>(k);
        made->ResetFromVector(values, 360);
        made->SetReferenceName(UString(name));
        return made;
    };
    ASSERT_TRUE(tree->AddAxis(column("PROBE_DRIVE_AXIS", DriveValueForContact(20.0), 0.07), unit));
    Tarvic::AxisControlColumn* between = column("PROBE_D", 1.0, 1.0);
    ASSERT_TRUE(tree->AddAxis(between, unit));

    auto probe = [&] {
        CamCollisionHelper helper(*lineController, *recorder, 0.5);
        helper.SetCamComponent(cam);
        helper.SetDriveComponent(drive);
        helper.SetBackstopValue(50.0);
        return helper.CalculateControlValues(BaseCycleDomain<360>());
    };
    std::vector<double> const unchanged = probe();

    Tarvic::AxisControlColumn* first = column("A_FIRST", 5.0, -1.0);
    Tarvic::AxisControlColumn* probed = column("PROBE_CAM_AXIS", 7.0, 0.0);
    Tarvic::AxisControlColumn* last = column("Z_LAST", 2.0, 0.5);
    std::map<double, std::function<void()>> const edits{
        {40.0, [&] { ASSERT_TRUE(tree->AddAxis(first, unit)); }},
        {80.0, [&] { ASSERT_TRUE(tree->RemoveAxis(between)); }},
        {120.0, [&] { ASSERT_TRUE(tree->AddAxis(probed, unit)); }},
        {121.0, [&] { ASSERT_TRUE(tree->AddAxis(last, unit)); }},
        {200.0, [&] { ASSERT_TRUE(tree->RemoveAxis(probed)); }},
        {201.0, [&] { ASSERT_TRUE(tree->RemoveAxis(first)); }},
        {300.0, [&] { ASSERT_TRUE(tree->AddAxis(probed, unit)); }},
        {301.0, [&] { ASSERT_TRUE(tree->RemoveAxis(last)); }},
    };
    double angleSeen = -1.0;
    Tarvic::AxisValueMap atAngle;
    std::size_t steps = 0;
    std::size_t differing = 0;
    std::string firstDifference;
    recorder->onValues = [&](Tarvic::AxisValueMap const& values) {
        double const angle = lineController->GetCurrentAngle().GetValue();
        bool const newAngle = angle != angleSeen;
        if (newAngle) {
            atAngle = lineController->GetCurrentAxesValues();
            angleSeen = angle;
        }
        Tarvic::AxisValueMap expected = atAngle;
        auto const position = values.find(UString("PROBE_CAM_AXIS"));
        if (position != values.end())
            expected[UString("PROBE_CAM_AXIS")] = position->second;
        ++steps;
        if (position == values.end() || values != expected) {
            if (differing++ == 0)
                firstDifference = "at " + std::to_string(angle) + ": " + ::testing::PrintToString(values) +
                                  " for " + ::testing::PrintToString(expected);
        }
        if (auto const edit = edits.find(angle); newAngle && edit != edits.end())
            edit->second();
    };
    EXPECT_EQ(probe(), unchanged);
    EXPECT_GT(steps, 2u * 360u);
    EXPECT_EQ(differing, 0u) << firstDifference;
    EXPECT_EQ(angleSeen, 359.0);
    recorder->onValues = nullptr;
}

// Every step places both components from the tree as it stands. Here the cam block hangs on the holder
// below the cam's axis, and the drive hangs below that axis too: the drive moves with every step of the
// cam, its face 10 behind the cam block's, so the two always overlap and every search runs out at the
// start. A drive left where an angle's first step put it would let the cam get free about 10 below the
// backstop.
TEST_F(CamProbeLine, DriveBelowTheCamAxisMovesWithEveryStep)
{
    KinematicComponent* holder = Component("PROBE_CAM_HOLDER");
    ASSERT_NE(holder, nullptr);
    std::vector<tag_t> const camBodies = cam->GetGeometry(false);
    ASSERT_EQ(camBodies.size(), 1u);
    ASSERT_TRUE(cam->RemoveGeometry(camBodies[0]));
    ASSERT_TRUE(holder->AddGeometry(camBodies[0]));
    model->MoveKinematicComponent(*drive, *cam);
    ASSERT_EQ(drive->GetParentComponent(), cam);
    controller.driveAt = [](double) { return -110.0; };
    CamCollisionHelper probe(controller, *recorder, 0.5);
    probe.SetCamComponent(holder);
    probe.SetDriveComponent(drive);
    probe.SetBackstopValue(50.0);
    EXPECT_EQ(probe.CalculateControlValues(BaseCycleDomain<360>()), std::vector<double>(360, 0.0));
}

// The model's own probes, which keep what its traversal reached for the next probe of the model, follow
// every edit of what the traversal reaches and its undo: each finds the values, with as many toolkit
// tests, that a probe through a model of another class (which is traversed at every probe) finds.
TEST_F(CamProbeLine, ProbesOfTheModelFollowEditsOfWhatItsTraversalReaches)
{
    controller.driveAt = [](double angle) { return DriveValueForContact(25.0 + 10.0 * std::sin(angle * 0.05)); };
    auto probeOf = [&](Tarvic::KinematicModel& probed) { return CountedProbe(probed, cam, drive, 50.0); };
    QV_KIM_component* const camHost = static_cast<Tarvic::QVKimComponent*>(cam)->GetKimComponent();
    ASSERT_NE(camHost->GetParent(), nullptr);
    struct Edit {
        const char* what;
        bool changesValues;
        std::function<void()> make;
    };
    std::vector<Edit> const edits = {
        {"nothing", false, [] {}},
        {"the drive hung below the cam", true, [&] { model->MoveKinematicComponent(*drive, *cam); }},
        {"the cam taken off the tree", true, [&] { camHost->GetParent()->DetachComponent(camHost); }},
        {"the cam moved below a second root", true, [&] { MoveCamBelowASecondRoot(); }},
        {"the adapter cache emptied", false, [&] { model->ResetAdapterCache(); }},
    };
    for (Edit const& edit : edits) {
        SCOPED_TRACE(edit.what);
        auto const unchanged = probeOf(*model);
        EXPECT_EQ(probeOf(*model), unchanged);
        UNDO_HM_mark_t const mark = UNDO_HM_set_mark(edit.what);
        edit.make();
        auto const edited = probeOf(*model);
        EXPECT_EQ(edited.first != unchanged.first, edit.changesValues);
        EXPECT_EQ(edited, probeOf(*recorder));
        EXPECT_EQ(probeOf(*model), edited);
        ASSERT_EQ(UNDO_HM_undo_to_mark(mark, edit.what), 0);
        UNDO_HM_delete_mark(mark, edit.what);
        EXPECT_EQ(probeOf(*model), unchanged);
        EXPECT_EQ(probeOf(*recorder), unchanged);
    }
}

// Probes of two cams of the model in turn each find what a traversal finds for their own cam and drive:
// the first cam lies where the traversal does not reach it, the second where it does.
TEST_F(CamProbeLine, ProbesOfTwoCamsOfTheModelInTurnEachKeepTheirOwnTraversal)
{
    controller.driveAt = [](double angle) { return DriveValueForContact(25.0 + 10.0 * std::sin(angle * 0.05)); };
    MoveCamBelowASecondRoot();
    KinematicComponent* arm = Component("PROBE_ARM");
    KinematicComponent* stops = Component("PROBE_STOPS");
    ASSERT_TRUE(arm && stops);
    ASSERT_NE(arm->GetKinematicAxis(), nullptr);  // its adapter made now, not by the first probe of the arm
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(CountedProbe(*model, cam, drive, 50.0), CountedProbe(*recorder, cam, drive, 50.0));
        EXPECT_EQ(CountedProbe(*model, arm, stops, 30.0), CountedProbe(*recorder, arm, stops, 30.0));
    }
}

}  // namespace Velk::Test

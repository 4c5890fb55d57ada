// The kinematic model driver: every move is controller, then model, then observers, once each; the
// sweep over the domain; and a driver over a cloned sample press model and a controller read from the
// example definition file.
#include "fixtures/SamplePressLine.hpp"
#include "fixtures/SignalTestClasses.hpp"
#include "fixtures/TempDirectory.hpp"
#include "simulationcontroller/ControllerTestSupport.hpp"


#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerBuilder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Velk::Test {

// One log for everything the tests watch, in the order it happened.
inline std::vector<std::string> g_events;

VELK_OM_CLASS_ID(RecordingKinematicModel);

/// A kinematic model that only records the axis values it is given.
class RecordingKinematicModel : public Tarvic::KinematicModel {
    VELK_OM_CLASS(RecordingKinematicModel, Tarvic::KinematicModel)
public:
    VELK_OM_FACTORY_METHOD(RecordingKinematicModel, Create, InitCreate)
    void InitCreate(OM::Object* owner) { init_object(owner); }
    void SetAxesValues(Tarvic::AxisValueMap const& values) override
    {
        std::string text = "model";
        for (auto const& [name, value] : values)
            text += " " + name.utf8() + "=" + std::to_string(value);
        g_events.push_back(text);
        last = values;
    }
    Tarvic::AxisValueMap last;
};

VELK_OM_CLASS_ID(DriverObserver);

/// Records each driver notification, and each switch of a signal it observes.
class DriverObserver : public OM::VersionedObject,
                       public Tarvic::IKinematicModelDriverObserver,
                       public Tarvic::ISignalRecordObserver {
    VELK_OM_CLASS(DriverObserver, OM::VersionedObject)
public:
    VELK_OM_FACTORY_METHOD(DriverObserver, Create, InitCreate)
    void InitCreate(OM::Object* owner, const char* name)
    {
        init_object(owner);
        m_name = name;
    }
    VELK_OM_INTERFACES(OM::VersionedObject, Tarvic::IKinematicModelDriverObserver, Tarvic::ISignalRecordObserver)
    VELK_OM_BASE_OBJECT()

    void OnKinematicModelDriverUpdate(Tarvic::KinematicModel const&, Tarvic::SimulationController const& controller) override
    {
        g_events.push_back(m_name + " at " + std::to_string(controller.GetCurrentAngle().GetValue()));
        if (onUpdate)
            onUpdate();
    }
    void OnSignalRecordUpdate(Tarvic::SignalRecord const& signal) override
    {
        g_events.push_back("signal " + signal.GetDisplayName().utf8() + (signal.GetState() ? " on" : " off"));
        if (onSignal)
            onSignal(signal);
    }
    void GetObserverGeometry(std::set<tag_t>&) const override {}

    std::function<void()> onUpdate;
    std::function<void(Tarvic::SignalRecord const&)> onSignal;

private:
    std::string m_name;  // not an attribute: test objects live for one test
};

VELK_OM_REGISTER(RecordingKinematicModel, "Velk::Test::RecordingKinematicModel", 0x80000011, 0x1000,
                 "Velk::Tarvic::KinematicModel", "Velk::Test::RecordingKinematicModel", 0,
                 VELK_OM_SIZE(RecordingKinematicModel), 0);
VELK_OM_REGISTER(DriverObserver, "Velk::Test::DriverObserver", 0x80000012, 0x1000, "Velk::OM::VersionedObject",
                 "Velk::Test::DriverObserver", 0, VELK_OM_SIZE(DriverObserver), 0);

}  // namespace Velk::Test

namespace {

using namespace ControllerTest;
using Velk::Test::DriverObserver;
using Velk::Test::g_events;
using Velk::Test::RecordingKinematicModel;

class KinematicModelDriverTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        g_events.clear();
        model = RecordingKinematicModel::Create(part);
        driver = KinematicModelDriverFactory::CreateFromController(*model, *controller);
        ASSERT_EQ(driver->GetOMPartTag(), part->GetOMTag());
        ControllerNode* unit = controller->GetDefaultControllerUnit();
        ASSERT_TRUE(tree->AddAxis(MakeRamp(tree, "X", 360, 360.0), unit));
        signal = SignalRecordImplFactory::Create(tree, UString("S"));
        signal->SetOnAngle(0.0);
        signal->SetOffAngle(180.0);
        ASSERT_TRUE(tree->AddSignal(signal, unit));
        observer = DriverObserver::Create(part, "observer");
        driver->AddObserver(observer);
        signal->AddObserver(observer);
    }

    RecordingKinematicModel* model = nullptr;
    KinematicModelDriver* driver = nullptr;
    SignalRecordImpl* signal = nullptr;
    DriverObserver* observer = nullptr;
};

// Every move: the controller switches the signals, then the model takes the values, then each observer
// is told once.
TEST_F(KinematicModelDriverTest, EachMoveIsControllerThenModelThenObservers)
{
    controller->SetCurrentAngle(350.0);  // the signal goes on at 0, the first step below
    g_events.clear();
    driver->SetStepSize(10.0);
    driver->StepForward();
    EXPECT_EQ(g_events, (std::vector<std::string>{"signal S on", "model X=0.000000", "observer at 0.000000"}));

    struct Move {
        const char* name;
        std::function<void()> move;
        double angle;
    };
    controller->SetStrokeRate(30.0);
    for (Move const& m : {Move{"forward", [&] { driver->StepForward(); }, 10.0},
                          Move{"to angle", [&] { driver->SetCurrentAngle(725.0); }, 5.0},
                          Move{"backward", [&] { driver->StepBackward(); }, 355.0},
                          Move{"start", [&] { driver->GotoStartAngle(); }, 0.0},
                          Move{"backward from 0", [&] { driver->StepBackward(); }, 350.0},
                          Move{"end", [&] { driver->GotoEndAngle(); }, 0.0},
                          Move{"time", [&] { driver->SetCurrentTime(1.0); }, 180.0},
                          Move{"synchronize", [&] { driver->Synchronize(); }, 180.0}}) {
        g_events.clear();
        m.move();
        EXPECT_DOUBLE_EQ(driver->GetCurrentAngle().GetValue(), m.angle) << m.name;
        ASSERT_GE(g_events.size(), 2u) << m.name;
        EXPECT_EQ(g_events[g_events.size() - 2], "model X=" + std::to_string(m.angle)) << m.name;
        EXPECT_EQ(g_events.back(), "observer at " + std::to_string(m.angle)) << m.name;
        EXPECT_EQ(std::count_if(g_events.begin(), g_events.end(), [](std::string const& e) { return e.rfind("observer", 0) == 0; }), 1)
            << m.name;
    }
}

TEST_F(KinematicModelDriverTest, ObserversAreKeptOnceAndCanLeave)
{
    DriverObserver* second = DriverObserver::Create(part, "second");
    driver->AddObserver(observer);  // already there
    driver->AddObserver(second);
    driver->AddObserver(nullptr);
    EXPECT_EQ(driver->GetObservers(), (std::vector<OM::Object*>{observer, second}));
    driver->SetCurrentAngle(200.0);
    EXPECT_EQ(std::vector<std::string>(g_events.end() - 2, g_events.end()),
              (std::vector<std::string>{"observer at 200.000000", "second at 200.000000"}));

    driver->RemoveObserver(observer);
    g_events.clear();
    driver->SetCurrentAngle(210.0);
    EXPECT_EQ(g_events.back(), "second at 210.000000");
    EXPECT_EQ(g_events.size(), 2u);

    // An observer that is no managed object is refused.
    struct Loose : IKinematicModelDriverObserver {
        OM::Object* GetBaseOMObject() override { return nullptr; }
        OM::Object const* GetBaseOMObject() const override { return nullptr; }
        void OnKinematicModelDriverUpdate(KinematicModel const&, SimulationController const&) override {}
    } loose;
    System::LogCapture log;
    driver->AddObserver(&loose);
    EXPECT_TRUE(log.Contains("allowedObserver == nullptr"));
    EXPECT_EQ(driver->GetObservers().size(), 1u);

    // A deleted observer leaves the set.
    OM_delete_object(second);
    EXPECT_TRUE(driver->GetObservers().empty());
    EXPECT_NO_THROW(driver->StepForward());
}

TEST_F(KinematicModelDriverTest, CloneSharesModelAndControllerButNoObservers)
{
    KinematicModelDriver* clone = KinematicModelDriverFactory::CloneFromKinematicModelDriver(*driver);
    EXPECT_EQ(clone->GetKinematicModel(), model);
    EXPECT_EQ(clone->GetSimulationController(), controller);
    EXPECT_TRUE(clone->GetObservers().empty());
    EXPECT_EQ(clone->GetOMPartTag(), driver->GetOMPartTag());
    clone->SetCurrentAngle(90.0);
    EXPECT_DOUBLE_EQ(driver->GetCurrentAngle().GetValue(), 90.0);  // the state is the controller's
    EXPECT_EQ(g_events.back(), "model X=90.000000");
}

TEST_F(KinematicModelDriverTest, WithoutControllerEverythingIsNeutral)
{
    tag_t const tag = driver->GetTag();
    OM_delete_object(controller);
    ASSERT_NE(OM::TagToPointer(tag), nullptr);
    System::LogCapture log;
    g_events.clear();
    EXPECT_EQ(driver->GetCurrentAngle().GetValue(), 0.0);
    EXPECT_EQ(driver->GetCurrentTime(), 0.0);
    EXPECT_EQ(driver->GetStepSize().GetValue(), 0.0);
    driver->StepForward();
    driver->SetCurrentTime(1.0);
    driver->Synchronize();
    EXPECT_TRUE(driver->CreateDomainCycleSweep(0.0, 90.0, true).empty());
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(log.Contains("Never condition true: controller == nullptr"));
}

TEST_F(KinematicModelDriverTest, NonFiniteAngleChangesNothing)
{
    driver->SetCurrentAngle(40.0);
    g_events.clear();
    EXPECT_THROW(driver->SetCurrentAngle(std::nan("")), Error::Exception);
    EXPECT_THROW(driver->SetCurrentTime(INFINITY), Error::Exception);
    EXPECT_DOUBLE_EQ(driver->GetCurrentAngle().GetValue(), 40.0);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(KinematicModelDriverTest, SweepCoversTheDomainEvenly)
{
    auto sweep = [&](double start, double step, bool forward) {
        std::vector<double> angles;
        for (BaseCycleAngle<360> a : driver->CreateDomainCycleSweep(start, step, forward))
            angles.push_back(a.GetValue());
        return angles;
    };
    EXPECT_EQ(sweep(350, 90, true), (std::vector<double>{350, 80, 170, 260}));
    EXPECT_EQ(sweep(350, 90, false), (std::vector<double>{350, 260, 170, 80}));
    EXPECT_EQ(sweep(350, 100, true), (std::vector<double>{350, 110, 230}));
    for (double step : {400.0, 0.0, -10.0, std::nan("")})
        EXPECT_TRUE(sweep(0, step, true).empty()) << step;
    // The finest step a sweep takes, then steps that would ask for more angles (gigabytes of them, or more
    // than an int counts): refused with the bound in the text, not a failed allocation.
    EXPECT_EQ(sweep(0, 360.0 / KinematicModelDriver::MaxSweepSamples, true).size(),
              static_cast<std::size_t>(KinematicModelDriver::MaxSweepSamples));
    for (double step : {360.0 / (KinematicModelDriver::MaxSweepSamples + 1.0), 1e-300, 5e-324}) {
        try {
            sweep(0, step, true);
            ADD_FAILURE() << "no error for step " << step;
        } catch (Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), TVC_SWEEP_TOO_MANY_SAMPLES) << step;
            EXPECT_NE(error.askText().find("at most 10000000"), std::string::npos) << error.askText();
        }
    }
    g_events.clear();
    controller->SetSimulationDomain(BaseCycleDomain<360>(2));
    EXPECT_EQ(sweep(700, 180, true), (std::vector<double>{700, 160, 340, 520}));
    EXPECT_TRUE(g_events.empty());  // a sweep moves nothing
}

// ---- the sample press model ----------------------------------------------------------------------------

// The sample press model built, saved, loaded as a component of a line part and cloned; the line's
// controller read from the example definition, with ramps standing in for the controller curves.
class SamplePressLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        Velk::Test::ClonedPressModel const cloned =
            Velk::Test::ClonePressModel(directory, Velk::Test::SamplePressLineDescription());
        line = cloned.owner;
        model = cloned.model;

        items = ControlItemManagerFactory::Create(line);
        SimulationControllerBuilder* builder = SimulationControllerBuilderFactory::CreateFromObject(*line, items, nullptr);
        builder->SetSignalHolderManager(SignalHolderManagerFactory::Create(line));
        builder->SetSignalSynchronizerManager(SignalSynchronizerManagerFactory::Create(line));
        builder->SetControllerDefinitionFilePath(
            UString(std::string(TARVIC_SOURCE_ROOT) + "/examples/controller_definitions/press_line.xml"));
        builder->SetReadFromDefinitionFile(true);
        ASSERT_EQ(builder->validate_nothrow(), 0);
        controller = OM::TagCast<SimulationController>(builder->commit());
        ASSERT_EQ(items->GetAxisControlColumns().size(), 4u);
        for (AxisControlColumn* column : items->GetAxisControlColumns()) {
            std::vector<double> ramp(360);
            for (int k = 0; k < 360; ++k)
                ramp[static_cast<std::size_t>(k)] = k;
            column->ResetFromVector(ramp, 360.0);
        }
    }

    Math::TransformMatrix PlacementOf(const char* name) const
    {
        Math::TransformMatrix result;
        model->Traverse([&](KinematicComponent* component, Math::TransformMatrix* placement) {
            if (component->GetIDString() == UString(name))
                result = *placement;
        });
        return result;
    }

    SignalRecordImpl* Signal(const char* name) const
    {
        return items->FindFirstSignal([&](SignalRecordImpl const* s) { return s->GetDisplayName() == UString(name); });
    }

    TempDirectory directory;
    PART_part* line = nullptr;
    QVKimModel* model = nullptr;
    ControlItemManager* items = nullptr;
    SimulationController* controller = nullptr;
};

// Over one cycle: the slides move exactly as their units' axes say, signals switch before the model
// moves, and the observer sees the model at the step's angle, once per step.
TEST_F(SamplePressLine, DriverMovesTheClonedModelStepByStep)
{
    KinematicModelDriver* driver = KinematicModelDriverFactory::CreateFromController(*model, *controller);
    DriverObserver* observer = DriverObserver::Create(line, "observer");
    driver->AddObserver(observer);
    Signal("OP10 clamp")->AddObserver(observer);
    double slideAtSignal = NAN;
    observer->onSignal = [&](SignalRecord const&) { slideAtSignal = -PlacementOf("OP10_SLIDE")(2, 3); };
    int calls = 0;
    observer->onUpdate = [&] {
        ++calls;
        double const master = controller->GetCurrentAngle().GetValue();
        // The slide's axis points down: the plate drops by the axis value, which is the unit's angle.
        EXPECT_NEAR(PlacementOf("OP10_SLIDE")(2, 3), -master, 1e-9) << master;
        EXPECT_NEAR(PlacementOf("OP20_SLIDE")(2, 3), -std::fmod(master - 60.0 + 360.0, 360.0), 1e-9) << master;
        EXPECT_EQ(PlacementOf("OP10_BOLSTER"), Math::TransformMatrix::Identity());
    };
    driver->SetStepSize(30.0);
    driver->GotoStartAngle();
    for (int step = 1; step <= 12; ++step) {
        g_events.clear();
        driver->StepForward();
        EXPECT_EQ(calls, step + 1);
        bool const clampSwitched = step == 5 || step == 7;  // on at 150, off at 210
        EXPECT_EQ(g_events.size(), clampSwitched ? 2u : 1u) << step;
        if (clampSwitched) {  // the controller switched it while the model was still at the last step
            EXPECT_NEAR(slideAtSignal, 30.0 * (step - 1), 1e-9);
        }
    }
    EXPECT_DOUBLE_EQ(driver->GetCurrentAngle().GetValue(), 0.0);
}

// The example's paired clamps: OP20 runs 60 behind OP10, so moving OP10's clamp to 120 moves OP20's to
// 60, and both then close at master angle 120.
TEST_F(SamplePressLine, PairedClampsCloseAtTheSameMasterAngle)
{
    Signal("OP10 clamp")->SetOnAngleSynchronized(120.0);
    EXPECT_DOUBLE_EQ(Signal("OP20 clamp")->GetOnAngle().GetValue(), 60.0);
    KinematicModelDriver* driver = KinematicModelDriverFactory::CreateFromController(*model, *controller);
    for (double master = 100.0; master <= 140.0; master += 5.0) {
        driver->SetCurrentAngle(master);
        EXPECT_EQ(Signal("OP10 clamp")->GetState(), master >= 120.0) << master;
        EXPECT_EQ(Signal("OP20 clamp")->GetState(), master >= 120.0) << master;
    }
}

}  // namespace

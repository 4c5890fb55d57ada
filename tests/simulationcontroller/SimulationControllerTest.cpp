#include "ControllerTestSupport.hpp"

#include "fixtures/OMSnapshot.hpp"
#include "fixtures/SignalTestClasses.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/signal/ind/Tarvic_MountPointSignalHolder.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ConstantAxisData.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_UnitControllerImpl.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <cstdint>
#include <functional>

#include <filesystem>
#include <limits>

namespace Velk::Test {

VELK_OM_CLASS_ID(SignalCallback);

/// An observer of signals that runs a test's function on each switch it is told of.
class SignalCallback : public OM::VersionedObject, public Tarvic::ISignalRecordObserver {
    VELK_OM_CLASS(SignalCallback, OM::VersionedObject)
public:
    VELK_OM_FACTORY_METHOD(SignalCallback, Create, InitCreate)
    void InitCreate(OM::Object* owner) { init_object(owner); }
    VELK_OM_INTERFACES(OM::VersionedObject, Tarvic::ISignalRecordObserver)
    VELK_OM_BASE_OBJECT()

    void OnSignalRecordUpdate(Tarvic::SignalRecord const& signal) override
    {
        if (onSignal)
            onSignal(signal);
    }
    void GetObserverGeometry(std::set<tag_t>&) const override {}

    std::function<void(Tarvic::SignalRecord const&)> onSignal;  // not an attribute: lives for one test
};

VELK_OM_REGISTER(SignalCallback, "Velk::Test::SignalCallback", 0x80000031, 0x1000, "Velk::OM::VersionedObject",
                 "Velk::Test::SignalCallback", 0, VELK_OM_SIZE(SignalCallback), 0);

}  // namespace Velk::Test

using namespace ControllerTest;
using Velk::Test::ObservedCall;
using Velk::Test::RecordingObserver;

namespace {

int CodeOf(auto&& call)
{
    try {
        call();
    } catch (Error::Exception const& e) {
        return e.askCode();
    }
    return 0;
}

// The value table made the slow way from the objects as they are now: every unit's own axes, one by
// one, at the unit's angle from the tree's angle map.
SimulationController::AxisValueTable TableFromTheObjects(SimulationController const& controller)
{
    ControllerTree const* tree = controller.GetControllerTree();
    ControllerTree::CycleAngles const angles =
        tree->GetSynchronizedCycleAngle(controller.GetCurrentAngle(), controller.GetSimulationDomain());
    SimulationController::AxisValueTable table;
    tree->GetRootController()->Traverse([&](ControllerNode const* unit) {
        for (AxisControlData* axis : unit->GetAxesInternal()) {
            table.axes.push_back(axis);
            table.values.push_back(unit->AxisValueAt(*axis, angles.at(const_cast<ControllerNode*>(unit))));
        }
        return true;
    });
    return table;
}

// The part saved to a file of that name, a new session started (its tags begin again at 1) and the file
// loaded: the loaded part.
PART_part* SavedAndLoadedInANewSession(PART_part& part, char const* name)
{
    std::filesystem::path const file = std::filesystem::temp_directory_path() / name;
    Part::SavePart(part, file.string());
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(file.string());
    std::filesystem::remove(file);
    return loaded;
}

}  // namespace

TEST_F(ControllerFixture, NewControllerState)
{
    EXPECT_EQ(controller->GetCurrentAngle().GetValue(), 0.0);
    EXPECT_EQ(controller->GetCurrentTime(), 0.0);
    EXPECT_EQ(controller->GetStepSize().GetValue(), 1.0);
    EXPECT_EQ(controller->GetStrokeRate(), 1.0);
    EXPECT_EQ(static_cast<int>(controller->GetSimulationDomain()), 1);
    EXPECT_EQ(controller->GetMaxAngle().GetValue(), 360.0);
    EXPECT_EQ(controller->GetMaxStepSize().GetValue(), 180.0);
    EXPECT_EQ(tree->GetControllerNodesNumber(), 0);
    EXPECT_TRUE(controller->GetCurrentAxesValues().empty());
    EXPECT_EQ(controller->GetOMPartTag(), part->GetOMTag());
    EXPECT_EQ(tree->GetOMPartTag(), part->GetOMTag());

    // The fixed units come with the first call that needs them, once.
    EXPECT_TRUE(controller->GetUnitController().empty());
    ControllerNode* fallback = controller->GetDefaultControllerUnit();
    ControllerNode* cam = controller->GetCamControllerUnit();
    EXPECT_EQ(fallback->GetDisplayName(), "default");
    EXPECT_EQ(cam->GetDisplayName(), "cam unit");
    EXPECT_EQ(fallback->GetParent(), root);
    EXPECT_EQ(tree->GetControllerNodesNumber(), 2);
    EXPECT_EQ(controller->GetDefaultControllerUnit(), fallback);
}

TEST_F(ControllerFixture, AnglesAreStoredWrappedIntoTheDomain)
{
    struct Case {
        int domain;
        double angle, stored;
    };
    for (Case const c : {Case{2, 725, 5}, Case{1, -10, 350}, Case{1, -720, 0}, Case{1, 360, 0}, Case{3, 1079.5, 1079.5},
                         Case{1, -1e-20, 0}}) {
        controller->SetSimulationDomain(BaseCycleDomain<360>(c.domain));
        controller->SetCurrentAngle(c.angle);
        EXPECT_EQ(controller->GetCurrentAngle().GetValue(), c.stored) << c.angle << " in " << c.domain;
    }
    // A narrower domain wraps the stored angle again; one that still holds it leaves it.
    controller->SetSimulationDomain(BaseCycleDomain<360>(2));
    controller->SetCurrentAngle(500);
    controller->SetSimulationDomain(BaseCycleDomain<360>(1));
    EXPECT_EQ(controller->GetCurrentAngle().GetValue(), 140.0);
    controller->SetCurrentAngle(200);
    controller->SetSimulationDomain(BaseCycleDomain<360>(2));
    EXPECT_EQ(controller->GetCurrentAngle().GetValue(), 200.0);
    EXPECT_EQ(static_cast<int>(controller->GetDefaultControllerUnit()->GetControlDomain()), 2);
    EXPECT_EQ(static_cast<int>(controller->GetCamControllerUnit()->GetControlDomain()), 2);

    // Stepping goes through the same wrap.
    controller->SetSimulationDomain(BaseCycleDomain<360>(1));
    controller->SetStepSize(10.0);
    controller->SetCurrentAngle(355);
    controller->StepForward();
    EXPECT_EQ(controller->GetCurrentAngle().GetValue(), 5.0);
    controller->SetCurrentAngle(0);
    controller->StepBackward();
    EXPECT_EQ(controller->GetCurrentAngle().GetValue(), 350.0);

    // An angle that is no number changes nothing.
    EXPECT_EQ(CodeOf([&] { controller->SetCurrentAngle(std::numeric_limits<double>::infinity()); }), CYCLE_not_finite);
    EXPECT_EQ(controller->GetCurrentAngle().GetValue(), 350.0);
}

TEST_F(ControllerFixture, TimeStrokeRateAndStepBounds)
{
    controller->SetStrokeRate(10.0);
    controller->SetCurrentTime(1.0);
    EXPECT_DOUBLE_EQ(controller->GetCurrentAngle().GetValue(), 60.0);
    EXPECT_DOUBLE_EQ(controller->GetCurrentTime(), 1.0);
    controller->SetStrokeRate(1e-05);
    controller->SetCurrentAngle(180);
    EXPECT_DOUBLE_EQ(controller->GetCurrentTime(), 180.0 / 6e-05);

    EXPECT_EQ(CodeOf([&] { controller->SetStrokeRate(1e-06); }), OM::OM_ATTRIBUTE_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { controller->SetStepSize(-1.0); }), OM::OM_ATTRIBUTE_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { controller->SetStrokeRate(std::numeric_limits<double>::quiet_NaN()); }),
              OM::OM_ATTRIBUTE_OUT_OF_RANGE);
    EXPECT_EQ(controller->GetStrokeRate(), 1e-05);
    EXPECT_EQ(controller->GetStepSize().GetValue(), 1.0);
    controller->SetStepSize(0.0);
    EXPECT_EQ(controller->GetStepSize().GetValue(), 0.0);
}

// Disabled axes give 0.0, axes without a reference name give no entry, and of several axes with one
// name the first enabled one in tree pre-order supplies the value.
TEST_F(ControllerFixture, AxisValuesByName)
{
    ControllerNode* fallback = controller->GetDefaultControllerUnit();
    ControllerNode* late = MakeUnit(*controller, "late", nullptr, 90, 0);
    AxisControlColumn* stale = MakeRamp(part, "slide", 360, 360);
    stale->SetEnable(false);
    AxisControlColumn* live = MakeRamp(part, "slide", 360, 360);
    AxisControlColumn* shadow = MakeRamp(part, "slide", 360, 360);
    AxisControlColumn* nameless = MakeRamp(part, "", 360, 360);
    ConstantAxisData* bolster = ConstantAxisDataFactory::Create(part);
    bolster->SetReferenceName(UString("bolster"));
    bolster->SetValue(12.0);
    AxisControlColumn* off = MakeRamp(part, "cushion", 360, 360);
    off->SetEnable(false);
    ASSERT_TRUE(tree->AddAxis(stale, fallback));
    ASSERT_TRUE(tree->AddAxis(live, late));
    ASSERT_TRUE(tree->AddAxis(shadow, late));
    ASSERT_TRUE(tree->AddAxis(nameless, fallback));
    ASSERT_TRUE(tree->AddAxis(bolster, controller->GetCamControllerUnit()));
    ASSERT_TRUE(tree->AddAxis(off, late));
    shadow->SetReferenceName(UString("slide"));
    shadow->ResetFromVector({5.0, 5.0}, 360);

    controller->SetCurrentAngle(45);
    ISimulationController::AxesValues const values = controller->GetCurrentAxesValues();
    ISimulationController::AxesValues const expected{{UString("bolster"), 12.0}, {UString("cushion"), 0.0},
                                                     {UString("slide"), 135.0}};
    EXPECT_EQ(values, expected);
    EXPECT_EQ(controller->GetCurrentAxesValues({UString("bolster"), UString("nothing")}),
              (ISimulationController::AxesValues{{UString("bolster"), 12.0}}));

    // With every axis of the name disabled, the name reads 0.0.
    live->SetEnable(false);
    shadow->SetEnable(false);
    EXPECT_EQ(controller->GetCurrentAxesValues().at(UString("slide")), 0.0);
    EXPECT_EQ(tree->GetSynchronizedValuesFilteredAt(45, BaseCycleDomain<360>(1), {bolster}).size(), 1u);
}

// A map kept by the caller and filled again at every angle holds what GetCurrentAxesValues gives: names
// come and go at every place of the map's order (before, between and after the kept ones), a shared name
// takes its first enabled axis, and a second controller with other names is served from the same map.
// Entries whose names stay keep their nodes.
TEST_F(ControllerFixture, AssignedValuesAreTheValuesByNameAfterEveryEdit)
{
    ControllerNode* fallback = controller->GetDefaultControllerUnit();
    ControllerNode* late = MakeUnit(*controller, "late", nullptr, 90, 0);
    AxisControlColumn* m = MakeRamp(part, "m", 360, 360);
    AxisControlColumn* staleS = MakeRamp(part, "s", 360, 360);
    staleS->SetEnable(false);
    AxisControlColumn* liveS = MakeRamp(part, "s", 12, 360);
    AxisControlColumn* g = MakeRamp(part, "g", 36, 360);
    ConstantAxisData* k = ConstantAxisDataFactory::Create(part);
    k->SetReferenceName(UString("k"));
    k->SetValue(3.5);
    ASSERT_TRUE(tree->AddAxis(m, late));
    ASSERT_TRUE(tree->AddAxis(staleS, fallback));
    ASSERT_TRUE(tree->AddAxis(liveS, late));
    ASSERT_TRUE(tree->AddAxis(g, late));
    ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "", 360, 360), late));
    ASSERT_TRUE(tree->AddAxis(k, controller->GetCamControllerUnit()));

    PART_part* other = Part::CreatePart("other");
    SimulationController* second = SimulationControllerFactory::Instance(other);
    ASSERT_TRUE(second->GetControllerTree()->AddAxis(MakeRamp(other, "h", 36, 360), second->GetDefaultControllerUnit()));

    // Stale entries before, between and after the controller's names.
    ISimulationController::AxesValues kept{{UString("a"), 1.0}, {UString("j"), 2.0}, {UString("z"), 3.0}};
    auto expectAtEveryAngle = [&](std::string const& when) {
        for (double angle : {45.0, 300.5, 0.0, 45.0}) {
            controller->SetCurrentAngle(angle);
            controller->AssignCurrentAxesValues(kept);
            EXPECT_EQ(kept, controller->GetCurrentAxesValues()) << when << " at " << angle;
        }
    };
    expectAtEveryAngle("at first");
    double const* const mEntry = &kept.at(UString("m"));
    controller->SetCurrentAngle(200.0);
    controller->AssignCurrentAxesValues(kept);
    EXPECT_EQ(&kept.at(UString("m")), mEntry);

    std::vector<std::pair<char const*, std::function<void()>>> const edits{
        {"a name first in order added", [&] { ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "0", 7, 360), late)); }},
        {"a name between added", [&] { ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "h", 7, 360), late)); }},
        {"a name last in order added", [&] { ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "zz", 7, 360), late)); }},
        {"a second axis of a name added first", [&] {
             AxisControlColumn* early = MakeRamp(part, "g", 90, 360);
             ASSERT_TRUE(tree->AddAxis(early, fallback));
         }},
        {"the enabled axis of a shared name disabled", [&] { liveS->SetEnable(false); }},
        {"the first axis of a shared name enabled", [&] { staleS->SetEnable(true); }},
        {"an axis removed", [&] { ASSERT_TRUE(tree->RemoveAxis(g)); }},
        {"the only axis of a name renamed", [&] { m->SetReferenceName(UString("n")); }},
        {"a name cleared", [&] { liveS->SetReferenceName(UString("")); }},
        {"a constant deleted", [&] { OM_delete_object(k); }},
    };
    for (auto const& [what, edit] : edits) {
        UNDO_HM_mark_t const mark = UNDO_HM_set_mark(what);
        edit();
        expectAtEveryAngle(std::string(what) + " changed");
        UNDO_HM_undo_to_mark(mark, what);
        expectAtEveryAngle(std::string(what) + " undone");
        second->SetCurrentAngle(10.0);
        second->AssignCurrentAxesValues(kept);
        EXPECT_EQ(kept, second->GetCurrentAxesValues()) << what;
    }
}

// The value table holds every axis in tree pre-order (units in pre-order, each unit's axes in link order)
// with the value its unit gives it at the unit's angle, also in units whose domain is not the
// simulation's; a table kept by the caller follows the tree's edits and their undo.
TEST_F(ControllerFixture, ValueTableFollowsTheTreeAndItsUndo)
{
    ControllerNode* u1 = MakeUnit(*controller, "U1", nullptr, 90, 30);
    ControllerNode* u2 = MakeUnit(*controller, "U2", u1, 0, 100, 2);
    ControllerNode* u3 = MakeUnit(*controller, "U3", nullptr, 20, 0, 3);
    AxisControlColumn* off = MakeRamp(part, "off", 360, 360);
    off->SetEnable(false);
    AxisControlColumn* b = MakeRamp(part, "b", 360, 360);
    ASSERT_TRUE(tree->AddAxis(off, u2));
    ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "a", 720, 720), u2));
    ASSERT_TRUE(tree->AddAxis(b, u1));
    ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "c", 1080, 1080), u3));
    controller->SetSimulationDomain(BaseCycleDomain<360>(2));

    auto expectTableAt = [&](SimulationController::AxisValueTable const& table) {
        SimulationController::AxisValueTable const expected = TableFromTheObjects(*controller);
        EXPECT_EQ(table.axes, expected.axes);
        EXPECT_EQ(table.values, expected.values);
    };

    SimulationController::AxisValueTable table;
    controller->SetCurrentAngle(650);
    controller->FillCurrentAxesValues(table);
    ASSERT_EQ(table.axes.size(), 4u);
    EXPECT_EQ(table.axes[1], off);
    EXPECT_EQ(table.values[1], 0.0);
    expectTableAt(table);
    SimulationController::AxisValueTable const before = table;

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("move");
    ASSERT_TRUE(tree->MoveAxis(b, u3));
    ASSERT_TRUE(tree->MoveControllerNode(u2, u3));
    controller->SetCurrentAngle(100);
    controller->FillCurrentAxesValues(table);
    expectTableAt(table);

    UNDO_HM_undo_to_mark(mark, "move");
    controller->FillCurrentAxesValues(table);
    expectTableAt(table);
    EXPECT_EQ(table.axes, before.axes);
    EXPECT_EQ(table.values, before.values);
}

// What a step has read of the tree is never used after any of it changed: after each edit, and after
// its undo, the table equals the one made from the objects at angles that go on, go back and jump, and
// a second controller stepped in turn keeps its own.
TEST_F(ControllerFixture, ValueTableFollowsEveryEditOfWhatTheStepReads)
{
    ControllerNode* u1 = MakeUnit(*controller, "U1", nullptr, 90, 30, 2);
    ControllerNode* u2 = MakeUnit(*controller, "U2", u1, 10, 100);
    AxisControlColumn* a = MakeRamp(part, "a", 360, 360);
    AxisControlColumn* b = MakeRamp(part, "b", 12, 720);
    AxisControlColumn* off = MakeRamp(part, "off", 360, 360);
    off->SetEnable(false);
    AxisControlColumn* c = MakeRamp(part, "c", 90, 360);
    ConstantAxisData* k = ConstantAxisDataFactory::Create(part);
    k->SetValue(4.0);
    ASSERT_TRUE(tree->AddAxis(a, u1));
    ASSERT_TRUE(tree->AddAxis(b, u2));
    ASSERT_TRUE(tree->AddAxis(off, u2));
    ASSERT_TRUE(tree->AddAxis(k, u2));
    ASSERT_TRUE(tree->AddAxis(c, controller->GetDefaultControllerUnit()));
    controller->SetSimulationDomain(BaseCycleDomain<360>(2));

    PART_part* other = Part::CreatePart("other");
    SimulationController* second = SimulationControllerFactory::Instance(other);
    ASSERT_TRUE(second->GetControllerTree()->AddAxis(MakeRamp(other, "x", 36, 360), second->GetDefaultControllerUnit()));

    SimulationController::AxisValueTable table;
    auto expectAtEveryAngle = [&](std::string const& when) {
        for (double angle : {650.0, 10.0, 11.0, 359.5, 0.0, 719.999, 100.0, 95.0, 400.0}) {
            for (SimulationController* each : {controller, second}) {
                each->SetCurrentAngle(angle);
                each->FillCurrentAxesValues(table);
                SimulationController::AxisValueTable const expected = TableFromTheObjects(*each);
                EXPECT_EQ(table.axes, expected.axes) << when << " at " << angle;
                EXPECT_EQ(table.values, expected.values) << when << " at " << angle;
            }
        }
    };
    std::vector<std::pair<char const*, std::function<void()>>> const edits{
        {"an entry", [&] { a->SetValue(70, -55.5); }},
        {"the entries and their number", [&] { a->ResetFromVector({1.0, 9.0, -3.0}, 360); }},
        {"the period", [&] { b->SetMaxAngle(300); }},
        {"a column disabled", [&] { b->SetEnable(false); }},
        {"a column enabled", [&] { off->SetEnable(true); }},
        {"a constant", [&] { k->SetValue(-8.0); }},
        {"a column added", [&] { ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "d", 7, 360), u2)); }},
        {"a column removed", [&] { ASSERT_TRUE(tree->RemoveAxis(a)); }},
        {"a column deleted", [&] { OM_delete_object(c); }},
        {"a column moved", [&] { ASSERT_TRUE(tree->MoveAxis(b, u1)); }},
        {"a unit's synchronisation angle", [&] { u2->SetUnitSynchronizationAngle(200); }},
        {"a unit's domain", [&] { u1->SetControlDomain(BaseCycleDomain<360>(3)); }},
        {"a unit moved", [&] { ASSERT_TRUE(tree->MoveControllerNode(u2, nullptr)); }},
        {"a unit removed", [&] { ASSERT_TRUE(tree->RemoveControllerNode(u1)); }},
    };
    expectAtEveryAngle("before");
    for (auto const& [what, edit] : edits) {
        UNDO_HM_mark_t const mark = UNDO_HM_set_mark(what);
        edit();
        expectAtEveryAngle(std::string(what) + " changed");
        UNDO_HM_undo_to_mark(mark, what);
        expectAtEveryAngle(std::string(what) + " undone");
    }

    // A loaded part, in a new session whose tags start again from 1.
    controller->SetCurrentAngle(123);
    SimulationController::AxisValueTable before;
    controller->FillCurrentAxesValues(before);
    PART_part* loaded = SavedAndLoadedInANewSession(*part, "tarvic_controller_step_table.vprt");
    ASSERT_NE(loaded, nullptr);
    BaseTypes::IteratorByClass const controllers(*loaded, SimulationControllerClassId);
    ASSERT_EQ(controllers.size(), 1u);
    auto* again = static_cast<SimulationController*>(controllers.First());
    again->FillCurrentAxesValues(table);
    EXPECT_EQ(table.values, before.values);
    EXPECT_EQ(table.values, TableFromTheObjects(*again).values);
    EXPECT_EQ(table.axes, TableFromTheObjects(*again).axes);
}

// Setting the angle the controller already has changes nothing an undo could see: each mark puts back
// the angle it was set at, whether or not the angle was set again to the same value in between.
TEST_F(ControllerFixture, UndoPutsBackTheAngleAfterTheSameAngleWasSetAgain)
{
    controller->SetCurrentAngle(30);
    UNDO_HM_mark_t const first = UNDO_HM_set_mark("first");
    controller->SetCurrentAngle(390);
    EXPECT_EQ(controller->GetCurrentAngle().GetValue(), 30.0);
    controller->SetCurrentAngle(60);
    UNDO_HM_mark_t const second = UNDO_HM_set_mark("second");
    controller->SetCurrentAngle(60);
    controller->SetCurrentAngle(90);
    UNDO_HM_undo_to_mark(second, "second");
    EXPECT_EQ(controller->GetCurrentAngle().GetValue(), 60.0);
    UNDO_HM_undo_to_mark(first, "first");
    EXPECT_EQ(controller->GetCurrentAngle().GetValue(), 30.0);
}

// An observer told of a switch may set the angle again: that inner step switches every signal for its
// own angle, and the outer step then goes on at its own unit angles with the signals it had taken.
TEST_F(ControllerFixture, AnObserverMaySetTheAngleWhileTold)
{
    ControllerNode* first = MakeUnit(*controller, "first", nullptr, 0, 0);
    ControllerNode* second = MakeUnit(*controller, "second", nullptr, 0, 0);
    auto makeSignal = [&](char const* name, ControllerNode* unit) {
        SignalRecordImpl* signal = SignalRecordImplFactory::Create(part, UString(name));
        signal->SetOnAngle(10);
        signal->SetOffAngle(20);
        EXPECT_TRUE(tree->AddSignal(signal, unit));
        return signal;
    };
    SignalRecordImpl* trigger = makeSignal("trigger", first);
    SignalRecordImpl* early = makeSignal("early", first);
    SignalRecordImpl* late = makeSignal("late", second);
    auto* observer = Velk::Test::SignalCallback::Create(part);
    trigger->AddObserver(observer);
    std::vector<std::string> told;
    observer->onSignal = [&](SignalRecord const& signal) {
        told.push_back(signal.GetDisplayName().utf8() + (signal.GetState() ? " on" : " off"));
        if (told.size() == 1)
            controller->SetCurrentAngle(100);
    };

    controller->SetCurrentAngle(15);
    EXPECT_EQ(told, (std::vector<std::string>{"trigger on", "trigger off"}));
    EXPECT_FALSE(trigger->GetState());
    EXPECT_TRUE(early->GetState());
    EXPECT_TRUE(late->GetState());
    EXPECT_EQ(Update::PendingUpdateCount(), 0u);
}

// An observer told of a switch may delete a signal or a unit the step has taken but not reached yet:
// the step passes over what is gone and switches the rest.
TEST_F(ControllerFixture, AnObserverMayDeleteWhatTheStepHasNotReached)
{
    for (bool deleteUnit : {false, true}) {
        SetUp();
        ControllerNode* first = MakeUnit(*controller, "first", nullptr, 0, 0);
        ControllerNode* second = MakeUnit(*controller, "second", nullptr, 0, 0);
        ControllerNode* third = MakeUnit(*controller, "third", nullptr, 0, 0);
        std::vector<SignalRecordImpl*> signals;
        for (ControllerNode* unit : {first, first, second, third}) {
            signals.push_back(SignalRecordImplFactory::Create(part, UString("s")));
            signals.back()->SetOnAngle(10);
            signals.back()->SetOffAngle(20);
            ASSERT_TRUE(tree->AddSignal(signals.back(), unit));
        }
        auto* observer = Velk::Test::SignalCallback::Create(part);
        signals[0]->AddObserver(observer);
        tag_t const gone = deleteUnit ? second->GetOMTag() : signals[1]->GetOMTag();
        observer->onSignal = [&](SignalRecord const&) { OM_delete_object(OM::TagToPointer(gone)); };

        controller->SetCurrentAngle(15);
        EXPECT_EQ(OM::TagToPointer(gone), nullptr) << deleteUnit;
        EXPECT_TRUE(signals[0]->GetState()) << deleteUnit;
        EXPECT_TRUE(signals[3]->GetState()) << deleteUnit;
        EXPECT_EQ(tree->GetControllerNodes().count(third), 1u);
    }
}

// Signals switch in their own unit's frame: exactly at their angles, across the end of the cycle,
// each change told once, and one host update per step leaves nothing pending.
TEST_F(ControllerFixture, SignalsSwitchAtTheirUnitAngles)
{
    Velk::Test::EnsureSignalTestClasses();
    RecordingObserver::calls.clear();
    ControllerNode* fallback = controller->GetDefaultControllerUnit();
    ControllerNode* shifted = MakeUnit(*controller, "shifted", nullptr, 90, 30);  // unit = simulation + 60
    SignalRecordImpl* wrapping = SignalRecordImplFactory::Create(part, UString("wrapping"));
    wrapping->SetOnAngle(300);
    wrapping->SetOffAngle(60);
    SignalRecordImpl* gripper = SignalRecordImplFactory::Create(part, UString("gripper"));
    gripper->SetOnAngle(30);
    gripper->SetOffAngle(90);
    ASSERT_TRUE(tree->AddSignal(wrapping, fallback));
    ASSERT_TRUE(tree->AddSignal(gripper, shifted));
    auto* mountPoint = Velk::Test::FakeMountPoint::Create(part);
    RecordingObserver* element = RecordingObserver::Create(part);
    for (SignalRecordImpl* signal : {wrapping, gripper}) {
        MountPointSignalHolder* holder = MountPointSignalHolderFactory::Create(part, signal, mountPoint);
        signal->AddObserver(holder);
        holder->AddObserver(element);
    }

    controller->SetStepSize(10.0);
    controller->SetCurrentAngle(280);
    ASSERT_TRUE(RecordingObserver::calls.empty());
    struct Event {
        double angle;
        SignalRecordImpl* signal;
        bool state;
    };
    std::vector<Event> events;
    for (int step = 0; step < 18; ++step) {  // 290, 300, ..., 350, 0, ..., 100
        RecordingObserver::calls.clear();
        controller->StepForward();
        EXPECT_EQ(Update::PendingUpdateCount(), 0u);
        for (ObservedCall const& call : RecordingObserver::calls)
            events.push_back({controller->GetCurrentAngle().GetValue(),
                              static_cast<SignalRecordImpl*>(OM::TagToPointer(call.signal)), call.state});
    }
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].angle, 300.0);  // wrapping on at its on angle
    EXPECT_EQ(events[0].signal, wrapping);
    EXPECT_TRUE(events[0].state);
    EXPECT_EQ(events[1].angle, 330.0);  // gripper on when its unit is at 30
    EXPECT_EQ(events[1].signal, gripper);
    EXPECT_TRUE(events[1].state);
    EXPECT_EQ(events[2].angle, 30.0);   // gripper off when its unit is at 90
    EXPECT_EQ(events[2].signal, gripper);
    EXPECT_FALSE(events[2].state);
    EXPECT_EQ(events[3].angle, 60.0);   // wrapping off at its off angle
    EXPECT_EQ(events[3].signal, wrapping);
    EXPECT_FALSE(events[3].state);

    EXPECT_EQ(controller->GetSignalRecordsForValidation(), (ControllerNode::SignalSet{wrapping, gripper}));
}

TEST_F(ControllerFixture, AxisPlacementThroughTheMotionCurveFace)
{
    IMotionCurveAxisController* face = OM::Pattern::GetInterface<IMotionCurveAxisController>(controller);
    ASSERT_EQ(face, static_cast<IMotionCurveAxisController*>(controller));
    EXPECT_EQ(controller->GetInterfaceByName("Velk::Tarvic::IMotionCurveAxisController"), static_cast<void*>(face));
    EXPECT_NE(controller->GetInterfaceByName("Velk::Tarvic::ISignalValueTranslator"), nullptr);
    EXPECT_NE(controller->GetInterfaceByName("Velk::Tarvic::ISignalRecordsForValidationProvider"), nullptr);
    EXPECT_EQ(controller->GetInterfaceByName("Velk::Tarvic::ISimulationController"), nullptr);

    AxisControlColumn* axis = MakeRamp(part, "cam", 4, 360);
    EXPECT_EQ(face->FindControllerNodeForAxis(axis), controller->GetDefaultControllerUnit());
    EXPECT_EQ(CodeOf([&] { face->AddAxis(axis, root); }), CONTROLLER_unit_not_in_tree);
    ControllerNode* cam = controller->GetCamControllerUnit();
    face->AddAxis(axis, cam);
    EXPECT_EQ(face->FindControllerNodeForAxis(axis), cam);
    ControllerNode* other = MakeUnit(*controller, "other", nullptr, 0, 0);
    face->AddAxis(axis, other);  // moves it
    EXPECT_EQ(tree->FindAxisController(axis), other);
    EXPECT_FALSE(cam->HasAxis(axis));
}

// The translator gives the angle of the second signal's unit at the moment the first signal's unit
// is at the angle.
TEST_F(ControllerFixture, TranslatesBetweenSignalUnits)
{
    ControllerNode* plain = MakeUnit(*controller, "plain", nullptr, 0, 0);
    ControllerNode* ahead = MakeUnit(*controller, "ahead", nullptr, 90, 0);
    SignalRecordImpl* first = SignalRecordImplFactory::Create(part, UString("first"));
    SignalRecordImpl* second = SignalRecordImplFactory::Create(part, UString("second"));
    SignalRecordImpl* loose = SignalRecordImplFactory::Create(part, UString("loose"));
    ASSERT_TRUE(tree->AddSignal(first, plain));
    ASSERT_TRUE(tree->AddSignal(second, ahead));
    ISignalValueTranslator const* translator = OM::Pattern::GetInterface<ISignalValueTranslator>(controller);
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(translator->TranslateToSignalControlUnit(first, second, 10).GetValue(), 100.0);
    EXPECT_EQ(translator->TranslateToSignalControlUnit(second, first, 10).GetValue(), 280.0);
    EXPECT_EQ(translator->TranslateToSignalControlUnit(first, loose, 10).GetValue(), 10.0);
    EXPECT_EQ(translator->TranslateToSignalControlUnit(first, first, 0.1).GetValue(), 0.1);

    // Cross-check: when first's unit is at 10, second's unit really is at the translated angle.
    controller->SetCurrentAngle(10);
    ControllerTree::CycleAngles const angles = tree->GetSynchronizedCycleAngle(controller->GetCurrentAngle(), BaseCycleDomain<360>(1));
    EXPECT_EQ(angles.at(ahead).GetValue(), 100.0);
}

TEST_F(ControllerFixture, UnitViewsLeaveOutTheFixedUnits)
{
    ControllerNode* u1 = MakeUnit(*controller, "U1", nullptr, 90, 30);
    MakeUnit(*controller, "U2", u1, 0, 100, 2);
    std::set<Memory::SharedPtr<IUnitController>> const views = controller->GetUnitController();
    std::map<std::string, std::pair<int, double>> seen;
    for (auto const& view : views)
        seen[view->GetDisplayName().utf8()] = {static_cast<int>(view->GetControlDomain()), view->GetOffsetToRoot().GetValue()};
    EXPECT_EQ(seen, (std::map<std::string, std::pair<int, double>>{{"U1", {1, 60.0}}, {"U2", {2, -40.0}}}));
}

// A part saved with a controller loads into an equal one that answers the same axis values.
TEST_F(ControllerFixture, SaveAndLoadKeepsTheController)
{
    ControllerNode* u1 = MakeUnit(*controller, "U1", nullptr, 90, 30, 2);
    ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "u1", 360, 360), u1));
    ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "fallback", 8, 360), controller->GetDefaultControllerUnit()));
    SignalRecordImpl* signal = SignalRecordImplFactory::Create(part, UString("s"));
    signal->SetOnAngle(10);
    signal->SetOffAngle(20);
    signal->SetDescription(UString("clamp"));
    ASSERT_TRUE(tree->AddSignal(signal, u1));
    Velk::Test::EnsureSignalTestClasses();
    // A real mount point: the loader refuses a reference to an object of another class than the
    // attribute's target class.
    MountPointSignalHolder* holder =
        MountPointSignalHolderFactory::Create(part, signal, MountPointFactory::Create(part->GetOMTag()));
    signal->AddObserver(holder);
    // A transient observer, kept in another part so that the snapshots below see only what is stored.
    holder->AddObserver(RecordingObserver::Create(Part::CreatePart("scratch")));
    controller->SetStrokeRate(12.0);
    controller->SetStepSize(2.5);
    controller->SetSimulationDomain(BaseCycleDomain<360>(2));
    controller->SetCurrentAngle(400);
    ISimulationController::AxesValues const valuesBefore = controller->GetCurrentAxesValues();
    std::string const before = Velk::Test::Snapshot(part->GetOMTag(), false, false);

    PART_part* loaded = SavedAndLoadedInANewSession(*part, "tarvic_controller_roundtrip.vprt");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Velk::Test::Snapshot(loaded->GetOMTag(), false, false), before);
    BaseTypes::IteratorByClass const controllers(*loaded, SimulationControllerClassId);
    ASSERT_EQ(controllers.size(), 1u);
    auto* again = static_cast<SimulationController*>(controllers.First());
    EXPECT_EQ(again->GetCurrentAxesValues(), valuesBefore);
    EXPECT_EQ(again->GetCurrentAngle().GetValue(), 400.0);
    EXPECT_EQ(again->GetStepSize().GetValue(), 2.5);
    EXPECT_EQ(again->GetDefaultControllerUnit()->GetDisplayName(), "default");
    EXPECT_EQ(again->GetControllerTree()->GetControllerNodesNumber(), 3);
    BaseTypes::IteratorByClass const holders(*loaded, MountPointSignalHolderClassId);
    ASSERT_EQ(holders.size(), 1u);
    auto* holderAgain = static_cast<MountPointSignalHolder*>(holders.First());
    EXPECT_TRUE(holderAgain->GetObservers().empty());
    ASSERT_NE(holderAgain->GetSignal(), nullptr);
    EXPECT_EQ(holderAgain->GetSignal()->GetObservers(), (std::vector<OM::Object*>{holderAgain}));
    EXPECT_NE(holderAgain->GetMountPoint(), nullptr);
}

// Setting the angle the controller holds again must still see every change made since it was set: the
// driver's angle moved elsewhere, a signal's angles, state or unit edited, an undo, a curve edited, a
// load. Each case sets the angle, changes something, sets the same angle again and compares the result
// with what a step from another angle gives.
TEST_F(ControllerFixture, SettingTheHeldAngleAgainSeesEveryChangeSince)
{
    struct Case {
        const char* name;
        double angle;
        std::function<void()> change;
    };
    ControllerNode* unit = nullptr;
    SignalRecordImpl* signal = nullptr;
    AxisControlColumn* column = nullptr;
    std::filesystem::path const file = std::filesystem::temp_directory_path() / "tarvic_held_angle.vprt";
    auto build = [&] {
        SetUp();
        unit = MakeUnit(*controller, "unit", nullptr, 0, 0);
        column = MakeRamp(part, "ramp", 360, 360);
        EXPECT_TRUE(tree->AddAxis(column, unit));
        signal = SignalRecordImplFactory::Create(part, UString("s"));
        signal->SetOnAngle(10);
        signal->SetOffAngle(20);
        EXPECT_TRUE(tree->AddSignal(signal, unit));
    };
    // Finds the objects again in the part loaded in place of the first.
    auto reload = [&] {
        controller->SetCurrentAngle(15);
        Part::SavePart(*part, file.string());
        controller->SetCurrentAngle(100);
        OM::ResetSession();
        part = Part::LoadPart(file.string());
        std::filesystem::remove(file);
        ASSERT_NE(part, nullptr);
        controller = static_cast<SimulationController*>(BaseTypes::IteratorByClass(*part, SimulationControllerClassId).First());
        tree = controller->GetControllerTree();
        signal = static_cast<SignalRecordImpl*>(BaseTypes::IteratorByClass(*part, SignalRecordImplClassId).First());
        column = static_cast<AxisControlColumn*>(BaseTypes::IteratorByClass(*part, AxisControlColumnClassId).First());
    };
    std::vector<Case> const cases = {
        {"nothing changed", 15, [] {}},
        {"the time set", 15, [&] { controller->SetCurrentTime(30.0); }},
        {"the signal switched for another angle", 15, [&] { signal->Notify(BaseCycleAngle<360>(100)); }},
        {"the signal's on angle", 15, [&] { signal->SetOnAngle(16); }},
        {"the signal's off angle", 15, [&] { signal->SetOffAngle(12); }},
        {"the unit's synchronisation", 15, [&] { unit->SetParentSynchronizationAngle(10); }},
        {"the signal moved to a shifted unit", 15,
         [&] { EXPECT_TRUE(tree->MoveSignal(signal, MakeUnit(*controller, "shifted", nullptr, 0, 10))); }},
        {"an undo of the angle", 100,
         [&] {
             controller->SetCurrentAngle(15);
             UNDO_HM_mark_t const mark = UNDO_HM_set_mark("angle");
             controller->SetCurrentAngle(100);
             UNDO_HM_undo_to_mark(mark, "angle");
         }},
        {"an undo of a signal edit", 15,
         [&] {
             UNDO_HM_mark_t const mark = UNDO_HM_set_mark("edit");
             signal->SetOnAngle(16);
             controller->SetCurrentAngle(15);
             controller->SetCurrentAngle(17);
             UNDO_HM_undo_to_mark(mark, "edit");
         }},
        {"an undo of a curve edit", 15,
         [&] {
             UNDO_HM_mark_t const mark = UNDO_HM_set_mark("curve");
             column->SetValue(15, -1.0);
             controller->SetCurrentAngle(15);
             UNDO_HM_undo_to_mark(mark, "curve");
         }},
        {"a curve edited", 15, [&] { column->SetValue(15, 150.0); }},
        {"a load", 100, [&] { reload(); }},
    };
    for (Case const& c : cases) {
        // What the controller gives when the angle comes from another one.
        build();
        c.change();
        controller->SetCurrentAngle(200);
        controller->SetCurrentAngle(c.angle);
        bool const expectedState = signal->GetState();
        ISimulationController::AxesValues const expectedValues = controller->GetCurrentAxesValues();

        build();
        controller->SetCurrentAngle(c.angle);
        c.change();
        controller->SetCurrentAngle(c.angle);
        EXPECT_EQ(controller->GetCurrentAngle().GetValue(), c.angle) << c.name;
        EXPECT_EQ(signal->GetState(), expectedState) << c.name;
        EXPECT_EQ(controller->GetCurrentAxesValues(), expectedValues) << c.name;
        EXPECT_EQ(Update::PendingUpdateCount(), 0u) << c.name;
    }
}

// What a step reads of the tree has a stamp of its own: stepping (new angles, signals switched) leaves
// it where it is, so the step table stays; an edit of a curve or a unit and its undo move it, and move
// neither the kinematics' structure stamp nor depend on it.
TEST_F(ControllerFixture, TheStepStructureStampMovesWithEditsOnly)
{
    SignalRecordImpl* signal = SignalRecordImplFactory::Create(part, UString("s"));
    signal->SetOnAngle(10);
    signal->SetOffAngle(20);
    ASSERT_TRUE(tree->AddSignal(signal, controller->GetDefaultControllerUnit()));
    AxisControlColumn* ramp = MakeRamp(part, "ramp", 8, 360);
    ASSERT_TRUE(tree->AddAxis(ramp, controller->GetDefaultControllerUnit()));
    ControllerNode* unit = MakeUnit(*controller, "U", nullptr, 10, 0);
    auto structureStamp = [] { return OM::AskWatchedChangeStamp(kControllerStructureWatchGroup); };

    std::uint64_t const kinematics = QV_KIM_ask_structure_stamp();
    std::uint64_t stamp = structureStamp();
    SimulationController::AxisValueTable table;
    for (double angle : {15.0, 30.0, 400.0, 15.0}) {
        controller->SetCurrentAngle(angle);
        controller->FillCurrentAxesValues(table);
    }
    EXPECT_TRUE(signal->GetState());
    EXPECT_EQ(structureStamp(), stamp);

    std::vector<std::pair<char const*, std::function<void()>>> const edits{
        {"a curve", [&] { ramp->SetValue(2, 5.0); }},
        {"a unit", [&] { unit->SetUnitSynchronizationAngle(20); }},
        {"an axis moved", [&] { ASSERT_TRUE(tree->MoveAxis(ramp, unit)); }},
    };
    for (auto const& [what, edit] : edits) {
        UNDO_HM_mark_t const mark = UNDO_HM_set_mark(what);
        edit();
        EXPECT_GT(structureStamp(), stamp) << what;
        stamp = structureStamp();
        UNDO_HM_undo_to_mark(mark, what);
        EXPECT_GT(structureStamp(), stamp) << what << " undone";
        stamp = structureStamp();
    }
    EXPECT_EQ(QV_KIM_ask_structure_stamp(), kinematics);
    QV_KIM_create(part->GetOMTag());
    EXPECT_EQ(structureStamp(), stamp);
}

// The controller's changes move its own change stamp and leave the kinematics' structure stamp where it
// is (the kinematics caches stay), and the reverse.
TEST_F(ControllerFixture, ControllerChangesMoveOnlyTheControllerStamp)
{
    SignalRecordImpl* signal = SignalRecordImplFactory::Create(part, UString("s"));
    signal->SetOnAngle(10);
    signal->SetOffAngle(20);
    ASSERT_TRUE(tree->AddSignal(signal, controller->GetDefaultControllerUnit()));
    ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "ramp", 8, 360), controller->GetDefaultControllerUnit()));

    std::uint64_t const structure = QV_KIM_ask_structure_stamp();
    std::uint64_t stamp = AskControllerChangeStamp();
    for (double angle : {15.0, 30.0, 15.0}) {
        controller->SetCurrentAngle(angle);
        EXPECT_GT(AskControllerChangeStamp(), stamp) << angle;
        stamp = AskControllerChangeStamp();
    }
    controller->SetCurrentAngle(15.0);
    EXPECT_EQ(AskControllerChangeStamp(), stamp);
    EXPECT_EQ(QV_KIM_ask_structure_stamp(), structure);

    QV_KIM_create(part->GetOMTag());
    EXPECT_GT(QV_KIM_ask_structure_stamp(), structure);
    EXPECT_EQ(AskControllerChangeStamp(), stamp);
    EXPECT_EQ(CodeOf([] { OM::AskWatchedChangeStamp(OM::WatchGroupCount); }), OM::OM_INDEX_OUT_OF_RANGE);
}

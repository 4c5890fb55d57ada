#include "ControllerTestSupport.hpp"

#include "fixtures/OMSnapshot.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "undo/Velk_Undo.hpp"

#include <functional>

using namespace ControllerTest;

namespace {

struct AngleCase {
    int domain;
    double angle;
    double u1, u2, u3;
};

class ControllerTreeAngles : public ControllerFixture, public ::testing::WithParamInterface<AngleCase> {};

}  // namespace

// Units add their offsets down the tree before one wrap into the simulation domain; each axis is then
// evaluated in its own unit's domain. U1: +60 under the root, U2: -100 under U1, U3: +20 under the
// root with two cycles of its own.
TEST_P(ControllerTreeAngles, AxisValuesFollowTheirUnits)
{
    ControllerNode* u1 = MakeUnit(*controller, "U1", nullptr, 90, 30);
    ControllerNode* u2 = MakeUnit(*controller, "U2", u1, 0, 100);
    ControllerNode* u3 = MakeUnit(*controller, "U3", nullptr, 20, 0, 2);
    ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "u1", 360, 360), u1));
    ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "u2", 360, 360), u2));
    ASSERT_TRUE(tree->AddAxis(MakeRamp(part, "u3", 720, 720), u3));

    AngleCase const c = GetParam();
    controller->SetSimulationDomain(BaseCycleDomain<360>(c.domain));
    controller->SetCurrentAngle(c.angle);
    ISimulationController::AxesValues const values = controller->GetCurrentAxesValues();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values.at(UString("u1")), c.u1, 1e-9);
    EXPECT_NEAR(values.at(UString("u2")), c.u2, 1e-9);
    EXPECT_NEAR(values.at(UString("u3")), c.u3, 1e-9);

    // The same angles through the tree's own map, keyed by unit.
    BaseCycleDomain<360> const domain(c.domain);
    ControllerTree::CycleAngles const angles = tree->GetSynchronizedCycleAngle(c.angle, domain);
    ASSERT_EQ(angles.size(), 6u);  // root, default, cam unit, U1, U2, U3
    EXPECT_NEAR(u1->GetAxisAngle(angles.at(u1)).GetValue(), c.u1, 1e-9);
    EXPECT_NEAR(u2->GetAxisAngle(angles.at(u2)).GetValue(), c.u2, 1e-9);
    EXPECT_NEAR(angles.at(u3).GetValue(), c.u3, 1e-9);
    EXPECT_EQ(tree->GetSynchronizedValuesAt(c.angle, domain).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControllerTreeAngles,
                         ::testing::Values(AngleCase{1, 350, 50, 310, 10}, AngleCase{1, 0, 60, 320, 20},
                                           AngleCase{1, -10, 50, 310, 10}, AngleCase{1, 725, 65, 325, 25},
                                           AngleCase{1, 300, 0, 260, 320}, AngleCase{2, 350, 50, 310, 370},
                                           AngleCase{2, 700, 40, 300, 0}, AngleCase{2, -370, 50, 310, 370}));

TEST_F(ControllerFixture, OffsetsAndDomains)
{
    ControllerNode* u1 = MakeUnit(*controller, "U1", nullptr, 90, 30);
    ControllerNode* u2 = MakeUnit(*controller, "U2", u1, 0, 100, 3);
    EXPECT_EQ(u1->GetOffsetToParent().GetValue(), 60.0);
    EXPECT_EQ(u2->GetOffsetToRoot().GetValue(), -40.0);
    EXPECT_EQ(u2->GetAxisAngle(1090.0).GetValue(), 10.0);
    EXPECT_EQ(static_cast<int>(u2->GetControlDomain()), 3);
    // A stored domain below 1 (only a damaged part has one) is refused when read.
    OM::SetScalarValue(u2, ControllerNode::m_controlDomainAttId, 0.0);
    try {
        u2->GetAxisAngle(10.0);
        ADD_FAILURE() << "nothing raised";
    } catch (Error::Exception const& e) {
        EXPECT_EQ(e.askCode(), 80000135);
    }
}

TEST_F(ControllerFixture, MembershipAndRefusals)
{
    EXPECT_FALSE(tree->HasControllerNode(root));
    ControllerNode* a = MakeUnit(*controller, "A", nullptr, 0, 0);
    ControllerNode* a1 = MakeUnit(*controller, "A1", a, 0, 0);
    ControllerNode* loose = ControllerNodeFactory::Create(tree);
    EXPECT_TRUE(tree->HasControllerNode(a1));
    EXPECT_FALSE(tree->HasControllerNode(loose));
    EXPECT_FALSE(tree->HasControllerNode(nullptr));

    EXPECT_FALSE(tree->AddControllerNode(loose, root));  // the root is never an explicit target
    EXPECT_FALSE(tree->AddControllerNode(a, nullptr));   // already in the tree
    EXPECT_FALSE(tree->AddControllerNode(root, nullptr));
    EXPECT_FALSE(tree->AddControllerNode(nullptr, nullptr));
    EXPECT_FALSE(tree->MoveControllerNode(a, a1));       // onto its own descendant
    EXPECT_FALSE(tree->MoveControllerNode(a, a));
    EXPECT_FALSE(tree->MoveControllerNode(loose, a));
    EXPECT_FALSE(tree->MoveControllerNode(a1, loose));
    EXPECT_FALSE(tree->RemoveControllerNode(loose));
    EXPECT_FALSE(tree->RemoveControllerNode(root));

    AxisControlColumn* x = MakeRamp(part, "x", 4, 360);
    EXPECT_FALSE(tree->AddAxis(x, root));
    EXPECT_FALSE(tree->MoveAxis(x, a));  // no unit controls it
    EXPECT_FALSE(tree->RemoveAxis(x));
    EXPECT_TRUE(tree->AddAxis(x, a1));
    EXPECT_FALSE(tree->AddAxis(x, a));   // controlled already
    EXPECT_EQ(tree->FindAxisController(x), a1);
    EXPECT_TRUE(tree->MoveAxis(x, a1));  // already there
    EXPECT_TRUE(tree->MoveAxis(x, a));
    EXPECT_EQ(tree->FindAxisController(x), a);
    EXPECT_EQ(tree->FindAxis([](AxisControlData* axis) { return axis->GetReferenceName() == "x"; }), x);
    EXPECT_TRUE(tree->RemoveAxis(x));
    EXPECT_EQ(tree->FindAxisController(x), nullptr);

    SignalRecordImpl* s = SignalRecordImplFactory::Create(part, UString("s"));
    EXPECT_TRUE(tree->AddSignal(s, a1));
    EXPECT_FALSE(tree->AddSignal(s, a));
    EXPECT_TRUE(tree->MoveSignal(s, a));
    EXPECT_EQ(tree->FindSignalController(s), a);
    EXPECT_EQ(tree->FindSignal([](SignalRecord* signal) { return signal->GetDisplayName() == "s"; }), s);
    EXPECT_TRUE(tree->RemoveSignal(s));
    EXPECT_EQ(tree->GetControllerNodesNumber(), 2);
    EXPECT_EQ(tree->GetDisplayName(), "master");
}

// Removing a unit hands its children, in order, to its parent; the unit keeps its axes.
TEST_F(ControllerFixture, RemovedUnitHandsItsChildrenToItsParent)
{
    ControllerNode* a = MakeUnit(*controller, "A", nullptr, 0, 0);
    ControllerNode* b = MakeUnit(*controller, "B", a, 0, 0);
    MakeUnit(*controller, "C1", b, 0, 0);
    MakeUnit(*controller, "C2", b, 0, 0);
    AxisControlColumn* x = MakeRamp(part, "x", 4, 360);
    ASSERT_TRUE(tree->AddAxis(x, b));
    ASSERT_TRUE(tree->RemoveControllerNode(b));
    EXPECT_EQ(Outline(*tree), "master <>\nA <master>\nC1 <A>\nC2 <A>\n");
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_TRUE(b->GetChildren().empty());
    EXPECT_TRUE(b->HasAxis(x));

    // Brought back, the unit's axes leave whichever unit of the tree took them meanwhile.
    ControllerNode* c1 = tree->FindControllerNode([](ControllerNode* unit) { return unit->GetDisplayName() == "C1"; });
    ASSERT_TRUE(tree->AddAxis(x, c1));
    ASSERT_TRUE(tree->AddControllerNode(b, nullptr));
    EXPECT_EQ(Outline(*tree), "master <>\nA <master>\nC1 <A>\nC2 <A>\nB <master> a:x\n");
}

// A unit that brings a signal already controlled in the tree takes it over, as with axes, so no signal
// is switched twice in one step.
TEST_F(ControllerFixture, AddedUnitTakesOverItsSignals)
{
    ControllerNode* a = MakeUnit(*controller, "A", nullptr, 0, 0);
    ControllerNode* b = MakeUnit(*controller, "B", nullptr, 180, 0);
    SignalRecordImpl* s = SignalRecordImplFactory::Create(part, UString("s"));
    ASSERT_TRUE(tree->AddSignal(s, b));
    ASSERT_TRUE(tree->RemoveControllerNode(b));
    ASSERT_TRUE(tree->AddSignal(s, a));
    ASSERT_TRUE(tree->AddControllerNode(b, a));
    EXPECT_EQ(Outline(*tree), "master <>\nA <master>\nB <A> s:s\n");
}

namespace {


// root: A (axis x, child A1 with axis y), B (signal s); N was removed and carries axis z, which A
// controls too.
struct EditScene {
    ControllerNode *a, *a1, *b, *n;
    AxisControlColumn *x, *z;
    SignalRecordImpl* s;
};

EditScene BuildScene(SimulationController& controller, PART_part* part)
{
    ControllerTree* tree = controller.GetControllerTree();
    EditScene scene{};
    scene.a = MakeUnit(controller, "A", nullptr, 10, 0);
    scene.a1 = MakeUnit(controller, "A1", scene.a, 20, 0);
    scene.b = MakeUnit(controller, "B", nullptr, 30, 0);
    scene.n = MakeUnit(controller, "N", nullptr, 40, 0);
    scene.x = MakeRamp(part, "x", 4, 360);
    scene.z = MakeRamp(part, "z", 4, 360);
    scene.s = SignalRecordImplFactory::Create(part, UString("s"));
    EXPECT_TRUE(tree->AddAxis(scene.x, scene.a));
    EXPECT_TRUE(tree->AddAxis(MakeRamp(part, "y", 4, 360), scene.a1));
    EXPECT_TRUE(tree->AddSignal(scene.s, scene.b));
    EXPECT_TRUE(tree->AddAxis(scene.z, scene.n));
    EXPECT_TRUE(tree->RemoveControllerNode(scene.n));
    EXPECT_TRUE(tree->AddAxis(scene.z, scene.a));
    return scene;
}

}  // namespace

// Each marked edit, failed at each of its changes in turn, leaves the part exactly as before and its
// mark deleted; run to the end it succeeds and keeps its mark.
TEST_F(ControllerFixture, FailedEditsRollBackAtEveryStep)
{
    using Edit = std::function<bool(ControllerTree&, EditScene const&)>;
    struct Case {
        const char* name;
        Edit edit;
        const char* outlineAfter;
    };
    std::vector<Case> const cases{
        {"add", [](ControllerTree& t, EditScene const& s) { return t.AddControllerNode(s.n, s.b); },
         "master <>\nA <master> a:x\nA1 <A> a:y\nB <master> s:s\nN <B> a:z\n"},
        {"move", [](ControllerTree& t, EditScene const& s) { return t.MoveControllerNode(s.a, s.b); },
         "master <>\nB <master> s:s\nA <B> a:x a:z\nA1 <A> a:y\n"},
        {"remove", [](ControllerTree& t, EditScene const& s) { return t.RemoveControllerNode(s.a); },
         "master <>\nB <master> s:s\nA1 <master> a:y\n"},
        {"move axis", [](ControllerTree& t, EditScene const& s) { return t.MoveAxis(s.x, s.b); },
         "master <>\nA <master> a:z\nA1 <A> a:y\nB <master> a:x s:s\n"},
        {"move signal", [](ControllerTree& t, EditScene const& s) { return t.MoveSignal(s.s, s.a1); },
         "master <>\nA <master> a:x a:z\nA1 <A> a:y s:s\nB <master>\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EditScene const scene = BuildScene(*controller, part);
        std::string const before = Velk::Test::Snapshot(part->GetOMTag());
        int const marksBefore = Undo::OpenMarkCount();
        int failures = 0;
        for (int n = 1;; ++n) {
            ControllerTreeTesting::FailAtChange(n);
            bool succeeded = false;
            try {
                succeeded = c.edit(*tree, scene);
            } catch (Error::Exception const& e) {
                ++failures;
                EXPECT_TRUE(e.isSevere());
                EXPECT_NE(e.askText().find("Injected failure"), std::string::npos);
                EXPECT_EQ(Velk::Test::Snapshot(part->GetOMTag()), before) << "failed at change " << n;
                EXPECT_EQ(Undo::OpenMarkCount(), marksBefore);
                continue;
            }
            EXPECT_TRUE(succeeded);
            EXPECT_EQ(failures, n - 1);
            EXPECT_EQ(ControllerTreeTesting::ChangesCounted(), n - 1);
            break;
        }
        ControllerTreeTesting::FailAtChange(0);
        EXPECT_GE(failures, 2);
        EXPECT_EQ(Outline(*tree), c.outlineAfter);
        EXPECT_EQ(Undo::OpenMarkCount(), marksBefore + 1);
    }
}

// A refused edit sets no mark.
TEST_F(ControllerFixture, RefusedEditSetsNoMark)
{
    ControllerNode* a = MakeUnit(*controller, "A", nullptr, 0, 0);
    int const marks = Undo::OpenMarkCount();
    EXPECT_FALSE(tree->MoveControllerNode(a, a));
    EXPECT_FALSE(tree->RemoveControllerNode(root));
    EXPECT_EQ(Undo::OpenMarkCount(), marks);
}

// Signal synchronisation: the synchronised setters carry an angle along chains of signals across
// control units, refuse a chain that comes back disagreeing, and undo everything it changed.
#include "fixtures/SignalTestClasses.hpp"
#include "simulationcontroller/ControllerTestSupport.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace ControllerTest;
using Velk::Test::ObservedCall;
using Velk::Test::RecordingObserver;

enum class Angle { On, Off };

class SignalSynchronizerTest : public ControllerFixture {
protected:
    SignalRecordImpl* MakeSignal(char const* name, ControllerNode* unit, double on, double off)
    {
        SignalRecordImpl* signal = SignalRecordImplFactory::Create(tree, UString(name));
        signal->SetOnAngle(on);
        signal->SetOffAngle(off);
        EXPECT_TRUE(tree->AddSignal(signal, unit));
        return signal;
    }

    SignalSynchronizerRule* MakeRule(Angle kind, ISignalValueTranslator const* translator)
    {
        if (kind == Angle::On)
            return SignalSynchronizerEqualToOnAngleFactory::Create(controller, translator);
        return SignalSynchronizerEqualToOffAngleFactory::Create(controller, translator);
    }

    // dependent's angle `kind` follows observed's angle `watched`.
    SignalSynchronizer* Follow(SignalRecordImpl& observed, Angle watched, SignalRecordImpl& dependent, Angle kind,
                               bool withTranslator = true)
    {
        SignalSynchronizerRule* rule = MakeRule(kind, withTranslator ? controller : nullptr);
        SignalSynchronizer* synchronizer = SignalSynchronizerFactory::Create(controller, observed, dependent, *rule);
        if (watched == Angle::On)
            observed.AddChangeOnObserver(synchronizer);
        else
            observed.AddChangeOffObserver(synchronizer);
        return synchronizer;
    }

    // The units "press" (offset 0) and "transfer" (offset +90), with signal A in the first and B in the
    // second.
    struct TwoUnits {
        ControllerNode* press;
        ControllerNode* transfer;
        SignalRecordImpl* a;
        SignalRecordImpl* b;
    };
    TwoUnits SignalsInTwoUnits(double onA, double offA, double onB, double offB)
    {
        ControllerNode* press = MakeUnit(*controller, "press", nullptr, 0.0, 0.0);
        ControllerNode* transfer = MakeUnit(*controller, "transfer", nullptr, 120.0, 30.0);
        return {press, transfer, MakeSignal("A", press, onA, offA), MakeSignal("B", transfer, onB, offB)};
    }

    // The pair the definition reader makes: A's angle eA and B's angle eB kept equal both ways.
    void Pair(SignalRecordImpl& a, Angle eA, SignalRecordImpl& b, Angle eB)
    {
        Follow(a, eA, b, eB);
        Follow(b, eB, a, eA);
    }
};

// A change crosses units by the master angle: B's on angle is the angle of B's unit at which A's unit
// is at A's new on angle, so both signals switch at the same master angle.
TEST_F(SignalSynchronizerTest, PairAcrossUnitsSwitchesAtTheSameMasterAngle)
{
    auto [press, transfer, a, b] = SignalsInTwoUnits(0.0, 50.0, 0.0, 140.0);
    Pair(*a, Angle::On, *b, Angle::On);
    int const marks = Undo::OpenMarkCount();

    a->SetOnAngleSynchronized(10.0);

    EXPECT_DOUBLE_EQ(a->GetOnAngle().GetValue(), 10.0);
    EXPECT_DOUBLE_EQ(b->GetOnAngle().GetValue(), 100.0);
    EXPECT_EQ(Undo::OpenMarkCount(), marks + 1);  // the mark stays after success
    for (double master = 0.0; master < 60.0; master += 1.0) {
        controller->SetCurrentAngle(master);
        EXPECT_EQ(a->GetState(), b->GetState()) << "master angle " << master;
        EXPECT_EQ(a->GetState(), master >= 10.0 && master < 50.0) << "master angle " << master;
    }

    // And back the other way, through the off angles of a second pair.
    Pair(*b, Angle::Off, *a, Angle::Off);
    b->SetOffAngleSynchronized(150.0);
    EXPECT_DOUBLE_EQ(a->GetOffAngle().GetValue(), 60.0);
}

// A chain through the units' offsets and back rounds; the way back must still count as agreeing.
TEST_F(SignalSynchronizerTest, RoundTripThroughUnequalOffsetsEndsTheChain)
{
    ControllerNode* u1 = MakeUnit(*controller, "u1", nullptr, 90.3, 0.0);
    ControllerNode* u2 = MakeUnit(*controller, "u2", nullptr, 0.0, 90.3);
    SignalRecordImpl* a = MakeSignal("A", u1, 0.0, 0.0);
    SignalRecordImpl* b = MakeSignal("B", u2, 0.0, 0.0);
    Pair(*a, Angle::On, *b, Angle::On);

    for (double angle : {0.1, 17.3, 200.7, 359.9}) {
        EXPECT_NO_THROW(a->SetOnAngleSynchronized(angle)) << angle;
        EXPECT_DOUBLE_EQ(a->GetOnAngle().GetValue(), angle);
        EXPECT_NEAR(b->GetOnAngle().GetValue(), std::fmod(angle - 180.6 + 720.0, 360.0), 1e-9);
    }
}

// A chain that comes back to a synchronizer with a disagreeing angle raises 80000149, and every angle
// it had changed is back; the mark of the failed change is gone.
TEST_F(SignalSynchronizerTest, ChainThatComesBackDisagreeingIsUndone)
{
    auto [press, transfer, a, b] = SignalsInTwoUnits(0.0, 90.0, 0.0, 90.0);
    SignalRecordImpl* c = MakeSignal("C", transfer, 5.0, 90.0);
    // B's way back to A is translated by the controller of another part, which knows neither unit: A at
    // 10 makes B 100, and B sets A to 100, so the pair's first synchronizer sees its own event again.
    SimulationController* stranger = SimulationControllerFactory::Instance(Part::CreatePart("other line"));
    Follow(*a, Angle::On, *b, Angle::On);
    SignalSynchronizerRule* back = MakeRule(Angle::On, stranger);
    b->AddChangeOnObserver(SignalSynchronizerFactory::Create(controller, *b, *a, *back));
    Follow(*b, Angle::On, *c, Angle::On);
    int const marks = Undo::OpenMarkCount();

    try {
        a->SetOnAngleSynchronized(10.0);
        FAIL() << "no error";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), SIGNAL_SYNCHRONIZER_event_repeated);
        EXPECT_TRUE(error.isSevere());
    }
    EXPECT_DOUBLE_EQ(a->GetOnAngle().GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(b->GetOnAngle().GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(c->GetOnAngle().GetValue(), 5.0);
    EXPECT_EQ(Undo::OpenMarkCount(), marks);

    // The same synchronizers take an agreeing change afterwards: their memory of the failed event went
    // with the undo, and the new event is a new id.
    b->RemoveChangeOnObserver(dynamic_cast<ISignalAngleValueChangeObserver*>(b->GetChangeOnObservers().front()));
    a->SetOnAngleSynchronized(40.0);
    EXPECT_DOUBLE_EQ(b->GetOnAngle().GetValue(), 130.0);
    EXPECT_DOUBLE_EQ(c->GetOnAngle().GetValue(), 130.0);
}

// A user's angle outside the domain (360, -10, beyond a second cycle) is wrapped as the pair wraps the
// angles it hands on, so the pair agrees on it instead of refusing it as a repeated event; inside the
// simulation domain (400 of two cycles) it stays as given. On and off angles alike.
TEST_F(SignalSynchronizerTest, AngleOutsideTheDomainIsWrappedAsThePairWrapsIt)
{
    auto [press, transfer, a, b] = SignalsInTwoUnits(20.0, 50.0, 110.0, 140.0);
    Pair(*a, Angle::On, *b, Angle::On);
    Pair(*a, Angle::Off, *b, Angle::Off);
    struct Case {
        int domain;
        double given, storedOnA, storedOnB;
    };
    const Case cases[] = {
        {1, 360.0, 0.0, 90.0}, {1, -10.0, 350.0, 80.0}, {1, 725.0, 5.0, 95.0},
        {2, 400.0, 400.0, 490.0}, {2, 800.0, 80.0, 170.0}, {2, -10.0, 710.0, 80.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "domain " << c.domain << ", angle " << c.given);
        controller->SetSimulationDomain(BaseCycleDomain<360>(c.domain));
        ASSERT_NO_THROW(a->SetOnAngleSynchronized(c.given));
        EXPECT_DOUBLE_EQ(a->GetOnAngle().GetValue(), c.storedOnA);
        EXPECT_DOUBLE_EQ(b->GetOnAngle().GetValue(), c.storedOnB);
        ASSERT_NO_THROW(a->SetOffAngleSynchronized(c.given));
        EXPECT_DOUBLE_EQ(a->GetOffAngle().GetValue(), c.storedOnA);
        EXPECT_DOUBLE_EQ(b->GetOffAngle().GetValue(), c.storedOnB);
        a->SetOnAngleSynchronized(20.0);
        a->SetOffAngleSynchronized(50.0);
    }
    // A signal without synchronizers has nothing to agree with and stores the angle as given.
    SignalRecordImpl* alone = MakeSignal("alone", press, 0.0, 0.0);
    alone->SetOnAngleSynchronized(360.0);
    EXPECT_DOUBLE_EQ(alone->GetOnAngle().GetValue(), 360.0);
}

// Every synchronised edit leaves its mark, yet a long session keeps the undo history bounded: the oldest
// marks go, the journal stops growing, and undo to any mark still kept restores both signals exactly.
TEST_F(SignalSynchronizerTest, LongEditingSessionKeepsTheUndoHistoryBounded)
{
    auto [press, transfer, a, b] = SignalsInTwoUnits(0.0, 50.0, 0.0, 140.0);
    Pair(*a, Angle::On, *b, Angle::On);

    struct Kept {
        UNDO_HM_mark_t mark;
        double onA, onB;
    };
    std::vector<Kept> history;
    int const edits = 10000;
    std::size_t journalAfterWarmUp = 0;
    for (int edit = 0; edit < edits; ++edit) {
        history.push_back({UNDO_HM_set_mark("\"Edit\""), a->GetOnAngle().GetValue(), b->GetOnAngle().GetValue()});
        a->SetOnAngleSynchronized(std::fmod(edit * 7.25, 359.0) + 0.5);
        if (edit == 2000)
            journalAfterWarmUp = Undo::JournalSize();
    }
    EXPECT_EQ(Undo::OpenMarkCount(), static_cast<int>(Undo::MarkLimit()));
    EXPECT_EQ(Undo::JournalSize(), journalAfterWarmUp);

    // Each edit takes two marks (the test's and the setter's): the newest MarkLimit() / 2 test marks stay.
    std::size_t const oldestKept = history.size() - Undo::MarkLimit() / 2;
    EXPECT_EQ(UNDO_HM_undo_to_mark(history[oldestKept - 1].mark, "\"Edit\""), 1);
    for (std::size_t k : {history.size() - 1, history.size() - 250, oldestKept}) {
        ASSERT_EQ(UNDO_HM_undo_to_mark(history[k].mark, "\"Edit\""), 0) << k;
        EXPECT_EQ(a->GetOnAngle().GetValue(), history[k].onA) << k;
        EXPECT_EQ(b->GetOnAngle().GetValue(), history[k].onB) << k;
    }
}

// Setting the angle a signal already has tells nobody, yet the user's change keeps its mark.
TEST_F(SignalSynchronizerTest, UnchangedAngleTellsNoObserver)
{
    Velk::Test::EnsureSignalTestClasses();
    SignalRecordImpl* a = MakeSignal("A", controller->GetDefaultControllerUnit(), 30.0, 60.0);
    RecordingObserver* observer = RecordingObserver::Create(part);
    a->AddChangeOnObserver(observer);
    a->AddChangeOffObserver(observer);
    RecordingObserver::calls.clear();
    int const marks = Undo::OpenMarkCount();

    a->SetOnAngleSynchronized(30.0 + 1e-14);
    a->SetOffAngleSynchronized(60.0);
    EXPECT_TRUE(RecordingObserver::calls.empty());
    EXPECT_EQ(Undo::OpenMarkCount(), marks + 2);

    a->SetOffAngleSynchronized(70.0);
    ASSERT_EQ(RecordingObserver::calls.size(), 1u);
    EXPECT_EQ(RecordingObserver::calls[0].what, "angle");
    EXPECT_DOUBLE_EQ(RecordingObserver::calls[0].angle, 70.0);
    EXPECT_NE(RecordingObserver::calls[0].eventId, 0);
}

TEST_F(SignalSynchronizerTest, RuleWithoutTranslatorChangesNothing)
{
    ControllerNode* unit = controller->GetDefaultControllerUnit();
    SignalRecordImpl* a = MakeSignal("A", unit, 0.0, 90.0);
    SignalRecordImpl* b = MakeSignal("B", unit, 0.0, 90.0);
    Follow(*a, Angle::On, *b, Angle::On, /*withTranslator=*/false);
    a->SetOnAngleSynchronized(25.0);
    EXPECT_DOUBLE_EQ(a->GetOnAngle().GetValue(), 25.0);
    EXPECT_DOUBLE_EQ(b->GetOnAngle().GetValue(), 0.0);
}

TEST_F(SignalSynchronizerTest, AbstractRuleApplyRaises)
{
    SignalRecordImpl* a = MakeSignal("A", controller->GetDefaultControllerUnit(), 0.0, 90.0);
    SignalSynchronizerRule* rule = SignalSynchronizerEqualToOnAngleFactory::Create(controller, controller, UString("keep"));
    EXPECT_EQ(rule->GetName().utf8(), "keep");
    try {
        rule->SignalSynchronizerRule::Apply(a, a, 0.0, 1);
        FAIL() << "no error";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), 580203);
        EXPECT_NE(error.askText().find("SignalSynchronizerRule::Apply"), std::string::npos);
    }
}

// A synchronizer cannot outlive either of its signals; undoing the deletion brings it back.
TEST_F(SignalSynchronizerTest, DeletingASignalDeletesItsSynchronizers)
{
    ControllerNode* unit = controller->GetDefaultControllerUnit();
    SignalRecordImpl* a = MakeSignal("A", unit, 0.0, 90.0);
    SignalRecordImpl* b = MakeSignal("B", unit, 0.0, 90.0);
    SignalRecordImpl* c = MakeSignal("C", unit, 0.0, 90.0);
    tag_t const ab = Follow(*a, Angle::On, *b, Angle::On)->GetTag();
    tag_t const ba = Follow(*b, Angle::On, *a, Angle::On)->GetTag();
    tag_t const ac = Follow(*a, Angle::On, *c, Angle::On)->GetTag();

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("test");
    OM_delete_object(b);
    EXPECT_EQ(OM::TagToPointer(ab), nullptr);
    EXPECT_EQ(OM::TagToPointer(ba), nullptr);
    ASSERT_NE(OM::TagToPointer(ac), nullptr);
    a->SetOnAngleSynchronized(12.0);
    EXPECT_DOUBLE_EQ(c->GetOnAngle().GetValue(), 12.0);

    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "test"), 0);
    EXPECT_NE(OM::TagToPointer(ab), nullptr);
    EXPECT_NE(OM::TagToPointer(ba), nullptr);
    EXPECT_DOUBLE_EQ(c->GetOnAngle().GetValue(), 0.0);
    EXPECT_EQ(UNDO_HM_delete_mark(mark, "test"), 0);
}

// Reset drops the manager's synchronizers and their rules at the next update; the signals stay and no
// longer follow each other.
TEST_F(SignalSynchronizerTest, ManagerResetDeletesSynchronizersAndRules)
{
    ControllerNode* unit = controller->GetDefaultControllerUnit();
    SignalRecordImpl* a = MakeSignal("A", unit, 0.0, 90.0);
    SignalRecordImpl* b = MakeSignal("B", unit, 0.0, 90.0);
    SignalSynchronizerManager* manager = SignalSynchronizerManagerFactory::Create(part);
    SignalSynchronizer* ab = Follow(*a, Angle::On, *b, Angle::On);
    SignalSynchronizer* ba = Follow(*b, Angle::On, *a, Angle::On);
    EXPECT_TRUE(manager->AddSynchronizer(ab));
    EXPECT_FALSE(manager->AddSynchronizer(ab));
    EXPECT_TRUE(manager->AddSynchronizer(ba));
    EXPECT_EQ(manager->GetSynchronizers(), (std::vector<SignalSynchronizer*>{ab, ba}));
    std::vector<tag_t> const gone = {ab->GetTag(), ba->GetTag(), ab->GetRule()->GetTag(), ba->GetRule()->GetTag()};

    manager->Reset();
    EXPECT_TRUE(manager->GetSynchronizers().empty());
    EXPECT_EQ(ab->GetObservedSignal(), nullptr);
    EXPECT_EQ(ab->GetDependentSignal(), nullptr);
    UPDATE_do_update();
    for (tag_t tag : gone)
        EXPECT_EQ(OM::TagToPointer(tag), nullptr);
    a->SetOnAngleSynchronized(33.0);
    EXPECT_DOUBLE_EQ(b->GetOnAngle().GetValue(), 0.0);
}

// Event ids never repeat by chance and are never 0 (the transient "last event" of a loaded
// synchronizer).
TEST(SignalRecordImpl, EventIdsAreNewEveryTime)
{
    std::set<int> seen;
    for (int i = 0; i < 100000; ++i) {
        int const id = SignalRecordImpl::GenerateEventId();
        EXPECT_GT(id, 0);
        EXPECT_TRUE(seen.insert(id).second) << id;
    }
}

}  // namespace

// The collision engine and its trackers on the cloned sample press line: faceting only what is out
// of date, trackers shared by engines of different tolerances, crashes named after the pair whatever
// order the toolkit lists the bodies in, elements switched off and on, elements that cannot be
// faceted, and what an engine leaves behind when it goes.
#include "collisionengine/CollisionTestLine.hpp"

#include "collision/Velk_Mire.hpp"
#include "kinematics/Velk_Faceting.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionEngine.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionTracker.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "undo/Velk_Undo.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Velk::Test {

VELK_OM_CLASS_ID(FailingTraversalModel);

/// A kinematic model whose traversal raises after the first component, as a host failure inside a
/// toolkit step would.
class FailingTraversalModel : public Tarvic::KinematicModel {
    VELK_OM_CLASS(FailingTraversalModel, Tarvic::KinematicModel)
public:
    VELK_OM_FACTORY_METHOD(FailingTraversalModel, Create, InitCreate)
    void InitCreate(OM::Object* owner, Tarvic::KinematicModel const* real)
    {
        init_object(owner);
        m_real = real;
    }
    void Traverse(Tarvic::KinematicComponentPlacementFunction const& visit) const override
    {
        int visited = 0;
        m_real->Traverse([&](Tarvic::KinematicComponent* component, Math::TransformMatrix* placement) {
            if (++visited == 3)
                throw std::runtime_error("traversal failed");
            visit(component, placement);
        });
    }

private:
    Tarvic::KinematicModel const* m_real = nullptr;  // not an attribute: lives for one test
};

VELK_OM_REGISTER(FailingTraversalModel, "Velk::Test::FailingTraversalModel", 0x80000023, 0x1000,
                 "Velk::Tarvic::KinematicModel", "Velk::Test::FailingTraversalModel", 0,
                 VELK_OM_SIZE(FailingTraversalModel), 0);

}  // namespace Velk::Test

namespace CollisionTest {

namespace {

class CollisionEngineTest : public CollisionTestLine {
protected:
    void TearDown() override { SIM_KIM_clear_facet_failure(); }

    /// The crashes of one engine step at the angle (the driver moves the model, nothing observes it).
    std::vector<CollisionCrash*> CrashesAt(CollisionEngine& engine, double angle)
    {
        driver->SetCurrentAngle(angle);
        return engine.ComputeCrashes(*model);
    }

    static std::vector<CollisionPair*> PairsOf(std::vector<CollisionCrash*> const& crashes)
    {
        std::vector<CollisionPair*> pairs;
        for (CollisionCrash const* crash : crashes)
            pairs.push_back(crash->GetCollisionPair());
        return pairs;
    }

    /// At 180 degrees the upper die (moved with the slide) meets the OP10 bolster (at the identity): each
    /// crash holds the die's placement as the first element's when dieFirst, as the second's otherwise.
    static void ExpectDieOnBolster(std::vector<CollisionCrash*> const& crashes, bool dieFirst)
    {
        for (CollisionCrash const* crash : crashes) {
            Math::TransformMatrix first;
            Math::TransformMatrix second;
            crash->GetFirstElementMatrix(first);
            crash->GetSecondElementMatrix(second);
            EXPECT_DOUBLE_EQ((dieFirst ? first : second)(2, 3), -1500.0);
            EXPECT_EQ(dieFirst ? second : first, Math::TransformMatrix::Identity());
        }
    }

    CollisionEngine* EngineOf(std::vector<CollisionPair*> const& pairs, double tolerance)
    {
        CollisionEngine* engine = CollisionEngineFactory::Create(collisionModel, tolerance);
        for (CollisionPair* pair : pairs)
            EXPECT_TRUE(engine->AddCollisionPair(pair));
        engine->ResetFacetModel();
        return engine;
    }
};

// A reset faces only what is out of date: nothing again at the same tolerance, every element at another
// one, only the changed element after a geometry change.
TEST_F(CollisionEngineTest, ResetFacetsOnlyWhatIsOutOfDate)
{
    SIM_KIM_reset_facet_statistics();
    CollisionEngine* engine = EngineOf({die10, slide20Pair}, 0.5);
    EXPECT_EQ(SIM_KIM_ask_facet_statistics().calls, 4);
    CollisionTracker const* dieTracker = CollisionElementFacets::FindCollisionTracker(*upperDie);
    ASSERT_NE(dieTracker, nullptr);
    EXPECT_TRUE(CollisionElementFacets::IsFacetRepresentationUpToDate(*upperDie, 0.5));
    EXPECT_FALSE(CollisionElementFacets::IsFacetRepresentationUpToDate(*upperDie, 0.25));
    EXPECT_EQ(dieTracker->GetGeometryCount(), 1u);

    SIM_KIM_reset_facet_statistics();
    engine->ResetFacetModel();
    EXPECT_EQ(SIM_KIM_ask_facet_statistics().calls, 0);

    upperDie->OnGeometryChanged();
    EXPECT_FALSE(CollisionElementFacets::IsFacetRepresentationUpToDate(*upperDie, 0.5));
    engine->ResetFacetModel();
    EXPECT_EQ(SIM_KIM_ask_facet_statistics().calls, 1);
    EXPECT_EQ(SIM_KIM_ask_facet_statistics().tagsPassed, 1);

    SIM_KIM_reset_facet_statistics();
    CollisionEngine* fine = EngineOf({die10, slide20Pair}, 0.25);
    EXPECT_EQ(SIM_KIM_ask_facet_statistics().calls, 4);
    EXPECT_EQ(fine->GetFacetingTolerance(), 0.25);
    // Each tracker keeps its id through every faceting.
    EXPECT_EQ(engine->FindTrackerOfHandleID(dieTracker->GetHandleID()), dieTracker);
    EXPECT_EQ(engine->FindTrackerOfKinematicComponent(Component("OP10_UD")), dieTracker);
    EXPECT_EQ(engine->FindCollisionElementOfTracker(dieTracker), upperDie);
}

// Trackers are shared: when an engine of another tolerance faces them again, the first engine's toolkit
// pairs would be gone with the old components; both engines still see every crash after each reset.
TEST_F(CollisionEngineTest, EnginesOfTwoTolerancesShareTrackersAndBothSeeTheCrashes)
{
    System::LogCapture log;
    CollisionEngine* coarse = EngineOf({die10, slide20Pair}, 0.5);
    CollisionEngine* fine = EngineOf({die10, slide20Pair}, 0.25);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(PairsOf(CrashesAt(*coarse, 210.0)), (std::vector<CollisionPair*>{die10, slide20Pair}));
        EXPECT_EQ(PairsOf(CrashesAt(*fine, 210.0)), (std::vector<CollisionPair*>{die10, slide20Pair}));
        EXPECT_TRUE(CrashesAt(*coarse, 90.0).empty());
        EXPECT_TRUE(CrashesAt(*fine, 90.0).empty());
        coarse->ResetFacetModel();
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// An engine that finds the model where it was at its last step still sees the trackers where the model
// puts them when another engine sharing them has placed them elsewhere in between.
TEST_F(CollisionEngineTest, PlacementsOfAnotherEngineBetweenTwoStepsAreTakenBack)
{
    CollisionEngine* first = EngineOf({die10, slide20Pair}, 0.5);
    CollisionEngine* second = EngineOf({die10, slide20Pair}, 0.5);
    auto matrices = [](std::vector<CollisionCrash*> const& crashes) {
        std::vector<Math::TransformMatrix> all;
        for (CollisionCrash const* crash : crashes) {
            Math::TransformMatrix a, b;
            crash->GetFirstElementMatrix(a);
            crash->GetSecondElementMatrix(b);
            all.push_back(a);
            all.push_back(b);
        }
        return all;
    };
    std::vector<CollisionCrash*> const before = CrashesAt(*first, 210.0);
    ASSERT_EQ(PairsOf(before), (std::vector<CollisionPair*>{die10, slide20Pair}));
    EXPECT_TRUE(CrashesAt(*second, 90.0).empty());
    driver->SetCurrentAngle(210.0);
    std::vector<CollisionCrash*> const again = first->ComputeCrashes(*model);
    EXPECT_EQ(PairsOf(again), PairsOf(before));
    EXPECT_EQ(matrices(again), matrices(before));
    // The same for the second engine, whose last placements the first has since replaced.
    EXPECT_TRUE(CrashesAt(*second, 90.0).empty());
}

// Steps of one engine in a row place its trackers without reading what they last handed on; a tracker
// placed so and then moved back to its earlier placement by another engine must still reach the toolkit
// there, and the first engine must find the bodies where it put them afterwards.
TEST_F(CollisionEngineTest, PlacementsOfStepsInARowAreHandedOnWhenAnotherEngineMovesBack)
{
    CollisionEngine* first = EngineOf({die10, slide20Pair}, 0.5);
    CollisionEngine* second = EngineOf({die10, slide20Pair}, 0.5);
    std::vector<CollisionPair*> const both{die10, slide20Pair};
    ASSERT_EQ(PairsOf(CrashesAt(*first, 210.0)), both);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(CrashesAt(*first, 90.0).empty());
        EXPECT_EQ(PairsOf(CrashesAt(*second, 210.0)), both);
        EXPECT_TRUE(CrashesAt(*first, 90.0).empty());
        EXPECT_EQ(PairsOf(CrashesAt(*first, 210.0)), both);
    }
}

// Steps in a row after another engine's step: the first places the shared trackers in full, so the
// next one must forget that placement again, or the other engine, moving them back there, would leave
// them where that next step put them.
TEST_F(CollisionEngineTest, PlacementsOfStepsInARowAfterAnotherEnginesStepAreHandedOn)
{
    CollisionEngine* first = EngineOf({die10, slide20Pair}, 0.5);
    CollisionEngine* second = EngineOf({die10, slide20Pair}, 0.5);
    std::vector<CollisionPair*> const both{die10, slide20Pair};
    EXPECT_TRUE(CrashesAt(*first, 90.0).empty());
    EXPECT_TRUE(CrashesAt(*first, 100.0).empty());
    EXPECT_TRUE(CrashesAt(*second, 100.0).empty());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(PairsOf(CrashesAt(*first, 210.0)), both);
        EXPECT_TRUE(CrashesAt(*first, 90.0).empty());
        EXPECT_EQ(PairsOf(CrashesAt(*second, 210.0)), both);
    }
}

// A tracker whose deletion is undone before the next step comes back without its toolkit component:
// that step pairs the element again, though no pair, element or recorded tracker changed in between.
TEST_F(CollisionEngineTest, TrackerDeletedAndRestoredBetweenStepsIsPairedAgain)
{
    System::LogCapture log;
    CollisionEngine* engine = EngineOf({die10, slide20Pair}, 0.5);
    ASSERT_EQ(PairsOf(CrashesAt(*engine, 210.0)), (std::vector<CollisionPair*>{die10, slide20Pair}));
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Delete Tracker\"");
    OM_delete_object(CollisionElementFacets::FindCollisionTracker(*upperDie));
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Delete Tracker\""), 0);
    ASSERT_EQ(UNDO_HM_delete_mark(mark, "\"Delete Tracker\""), 0);
    ASSERT_EQ(CollisionElementFacets::FindCollisionTracker(*upperDie)->GetFacetObjectHandle(), nullptr);
    EXPECT_EQ(PairsOf(CrashesAt(*engine, 210.0)), (std::vector<CollisionPair*>{die10, slide20Pair}));
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// Trackers made by a reset whose undo step is undone after some steps go with it: the next steps face
// the elements again and see the same crashes.
TEST_F(CollisionEngineTest, TrackersOfAnUndoneResetAreMadeAgain)
{
    System::LogCapture log;
    CollisionEngine* engine = CollisionEngineFactory::Create(collisionModel, 0.5);
    ASSERT_TRUE(engine->AddCollisionPair(die10));
    ASSERT_EQ(CollisionElementFacets::FindCollisionTracker(*upperDie), nullptr);
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Reset\"");
    engine->ResetFacetModel();
    ASSERT_NE(CollisionElementFacets::FindCollisionTracker(*upperDie), nullptr);
    for (double const angle : {210.0, 200.0})
        ASSERT_EQ(PairsOf(CrashesAt(*engine, angle)), std::vector<CollisionPair*>{die10});
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Reset\""), 0);
    ASSERT_EQ(UNDO_HM_delete_mark(mark, "\"Reset\""), 0);
    ASSERT_EQ(CollisionElementFacets::FindCollisionTracker(*upperDie), nullptr);
    for (double const angle : {210.0, 200.0, 90.0})
        EXPECT_EQ(PairsOf(CrashesAt(*engine, angle)), angle > 100.0 ? std::vector<CollisionPair*>{die10} : std::vector<CollisionPair*>{});
    EXPECT_NE(CollisionElementFacets::FindCollisionTracker(*upperDie), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// A tracker changed between two steps without any object written (its element's geometry changed, or it
// was faced again at another tolerance, as another engine does): the next step faces or pairs it again,
// however many steps found everything as it was before.
TEST_F(CollisionEngineTest, TrackerChangedBetweenStepsWithoutAWriteIsCheckedAgain)
{
    struct Case {
        char const* name;
        void (*change)(CollisionElement& element, CollisionTracker& tracker);
        int facetings;  // at the next step
    };
    Case const cases[] = {
        {"geometry changed", [](CollisionElement& element, CollisionTracker&) { element.OnGeometryChanged(); }, 1},
        {"faced again", [](CollisionElement& element, CollisionTracker& tracker) { tracker.Reset(element.GetGeometry(), 0.25); }, 0},
    };
    System::LogCapture log;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionEngine* engine = EngineOf({die10, slide20Pair}, 0.5);
        for (int step = 0; step < 3; ++step)
            ASSERT_EQ(PairsOf(CrashesAt(*engine, 210.0)), (std::vector<CollisionPair*>{die10, slide20Pair}));
        CollisionTracker* tracker = CollisionElementFacets::FindCollisionTracker(*upperDie);
        ASSERT_NE(tracker, nullptr);
        unsigned const generation = tracker->GetGeneration();
        c.change(*upperDie, *tracker);
        SIM_KIM_reset_facet_statistics();
        EXPECT_EQ(PairsOf(CrashesAt(*engine, 210.0)), (std::vector<CollisionPair*>{die10, slide20Pair}));
        EXPECT_EQ(SIM_KIM_ask_facet_statistics().calls, c.facetings);
        EXPECT_TRUE(tracker->IsValid());
        EXPECT_EQ(tracker->GetGeneration(), generation + 1);
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// Two pairs over the same elements, the second in the other order: the toolkit lists both, the second
// with the bodies the other way round; both crashes name the first pair, with its first element's
// placement first.
TEST_F(CollisionEngineTest, CrashesNameTheFirstPairOverTheirElementsInItsOrder)
{
    CollisionPair* reversed = CollisionPairFactory::PairFromTwoElements(bolster10, upperDie);
    CollisionEngine* engine = EngineOf({die10, reversed}, 0.5);
    std::vector<CollisionCrash*> const crashes = CrashesAt(*engine, 180.0);
    ASSERT_EQ(PairsOf(crashes), (std::vector<CollisionPair*>{die10, die10}));
    ExpectDieOnBolster(crashes, true);
    for (CollisionCrash const* crash : crashes)
        EXPECT_EQ(crash->GetCrashID(), die10->GetTag());

    // Through a checker the two crashes are one pair: no change on the next step with both again.
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionPair(*reversed, 0.5);
    checker->GetCollisionEngine()->AddCollisionPair(die10);
    checker->Reset();
    driver->AddObserver(checker);
    driver->SetCurrentAngle(180.0);
    EXPECT_EQ(checker->GetCollisionCrashes().size(), 2u);
    EXPECT_TRUE(checker->HasCollisionCrashesChanged());
    driver->SetCurrentAngle(180.0);
    EXPECT_FALSE(checker->HasCollisionCrashesChanged());
}

// The pair a crash names is the first over its elements as the pairs are at that step: the first one
// deleted between two steps, the crashes name the second; its deletion undone, the first again.
TEST_F(CollisionEngineTest, CrashesNameTheFirstPairLeftAfterADeletionAndItsUndo)
{
    System::LogCapture log;
    CollisionPair* reversed = CollisionPairFactory::PairFromTwoElements(bolster10, upperDie);
    CollisionEngine* engine = EngineOf({die10, reversed, slide20Pair}, 0.5);
    for (int step = 0; step < 2; ++step)
        ASSERT_EQ(PairsOf(CrashesAt(*engine, 210.0)), (std::vector<CollisionPair*>{die10, die10, slide20Pair}));
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Delete Pair\"");
    OM_delete_object(die10);
    // The toolkit still has both pairs over the elements until the next reset.
    EXPECT_EQ(PairsOf(CrashesAt(*engine, 210.0)), (std::vector<CollisionPair*>{reversed, reversed, slide20Pair}));
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Delete Pair\""), 0);
    ASSERT_EQ(UNDO_HM_delete_mark(mark, "\"Delete Pair\""), 0);
    EXPECT_EQ(PairsOf(CrashesAt(*engine, 210.0)), (std::vector<CollisionPair*>{die10, die10, slide20Pair}));
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// Trackers whose ids lie far apart (made at different times, many others made and gone in between) are
// found by id without the table of close ids: the crashes still name the first pair left over their
// elements, with that pair's first element's placement first.
TEST_F(CollisionEngineTest, CrashesOfTrackersWithIdsFarApartNameTheFirstPairInItsOrder)
{
    CollisionPair* reversed = CollisionPairFactory::PairFromTwoElements(bolster10, upperDie);
    CollisionElementFacets::RecalculateFacetRepresentation(*upperDie, 0.5);
    for (int i = 0; i < 200; ++i)
        OM_delete_object(CollisionTrackerFactory::Create(collisionModel));
    CollisionEngine* engine = EngineOf({die10, reversed}, 0.5);
    int const dieId = CollisionElementFacets::FindCollisionTracker(*upperDie)->GetHandleID();
    ASSERT_GT(CollisionElementFacets::FindCollisionTracker(*bolster10)->GetHandleID() - dieId, 200);
    auto const expect = [&](CollisionPair* pair, bool dieFirst) {
        std::vector<CollisionCrash*> const crashes = CrashesAt(*engine, 180.0);
        ASSERT_EQ(PairsOf(crashes), (std::vector<CollisionPair*>{pair, pair}));
        ExpectDieOnBolster(crashes, dieFirst);
    };
    for (int step = 0; step < 2; ++step)
        expect(die10, true);
    OM_delete_object(die10);
    expect(reversed, false);
}

// An element switched off takes its pairs out; switching one element on brings a pair back only when
// its partner is on too.
TEST_F(CollisionEngineTest, SwitchedOffElementsTakeTheirPairsOut)
{
    CollisionEngine* engine = EngineOf({die10, slide20Pair}, 0.5);
    auto const at210 = [&] { return PairsOf(CrashesAt(*engine, 210.0)); };
    ASSERT_EQ(at210(), (std::vector<CollisionPair*>{die10, slide20Pair}));
    bolster10->SetSystemEnabled(false);
    EXPECT_EQ(at210(), std::vector<CollisionPair*>{slide20Pair});
    upperDie->SetSystemEnabled(false);
    upperDie->SetSystemEnabled(true);  // the bolster is still off
    EXPECT_EQ(at210(), std::vector<CollisionPair*>{slide20Pair});
    bolster10->SetSystemEnabled(true);
    bolster10->SetSystemEnabled(true);  // told twice: still one toolkit pair
    std::vector<CollisionPair*> const back = at210();
    EXPECT_EQ(std::count(back.begin(), back.end(), die10), 1);
    EXPECT_EQ(back.size(), 2u);
}

// What an engine checks does not depend on what another engine did: an element switched off before the
// reset (which pairs every pair) and one switched off after it give the same crashes before and after an
// engine of another tolerance faced the shared trackers again.
TEST_F(CollisionEngineTest, AnotherEnginesFacetingChangesNoAnswer)
{
    bolster10->SetSystemEnabled(false);
    CollisionEngine* coarse = EngineOf({die10, slide20Pair}, 0.5);
    std::vector<CollisionPair*> const atReset = PairsOf(CrashesAt(*coarse, 210.0));
    EXPECT_EQ(atReset, (std::vector<CollisionPair*>{die10, slide20Pair}));
    EngineOf({die10, slide20Pair}, 0.25);
    EXPECT_EQ(PairsOf(CrashesAt(*coarse, 210.0)), atReset);

    bolster20->SetSystemEnabled(false);
    EXPECT_EQ(PairsOf(CrashesAt(*coarse, 210.0)), std::vector<CollisionPair*>{die10});
    EngineOf({die10, slide20Pair}, 0.5);
    EngineOf({die10, slide20Pair}, 0.125);
    EXPECT_EQ(PairsOf(CrashesAt(*coarse, 210.0)), std::vector<CollisionPair*>{die10});
}

// Two elements on one component both move with it.
TEST_F(CollisionEngineTest, ElementsSharingAComponentBothMove)
{
    TVCDataCollisionElementAdapter* secondDie = Element("OP10_UD");
    ASSERT_TRUE(collisionModel->AddCollisionPair(secondDie, bolster10));
    CollisionPair* second = PairOf(secondDie, bolster10);
    CollisionEngine* engine = EngineOf({die10, second}, 0.5);
    EXPECT_EQ(PairsOf(CrashesAt(*engine, 180.0)), (std::vector<CollisionPair*>{die10, second}));
    EXPECT_TRUE(CrashesAt(*engine, 0.0).empty());
}

// A body that cannot be faceted leaves its element out of collision checking with a note; everything
// else is checked as before, and the next reset tries again.
TEST_F(CollisionEngineTest, ElementThatCannotBeFacetedIsLeftOutWithANote)
{
    System::LogCapture log;
    SIM_KIM_set_facet_failure(671003, bolster10->GetGeometry().front());
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    EXPECT_TRUE(log.Contains("Failed to facet OP10_BOLSTER: "));
    EXPECT_TRUE(log.Contains("Component ignored for collision."));
    EXPECT_FALSE(log.Contains("Never condition true"));
    driver->AddObserver(checker);
    driver->SetCurrentAngle(210.0);
    EXPECT_EQ(checker->GetCollisionCrashes().size(), 1u);
    EXPECT_EQ(checker->GetCollisionCrashes().at(0)->GetCollisionPair(), slide20Pair);

    SIM_KIM_clear_facet_failure();
    checker->Reset();
    driver->SetCurrentAngle(210.0);
    EXPECT_EQ(checker->GetCollisionCrashes().size(), 2u);
}

// An engine that goes releases its toolkit model and stops observing its elements; the trackers stay
// with their elements for the next engine.
TEST_F(CollisionEngineTest, DeletedEngineLeavesNoToolkitModelNorObserverLinks)
{
    long const before = MIRE_AskStatistics().liveObjects;
    CollisionEngine* engine = EngineOf({die10, slide20Pair}, 0.5);
    long const withTrackers = MIRE_AskStatistics().liveObjects;
    EXPECT_GT(withTrackers, before);
    EXPECT_EQ(upperDie->GetObservers(), std::vector<OM::Object*>{engine});
    OM_delete_object(engine);
    EXPECT_TRUE(upperDie->GetObservers().empty());
    EXPECT_EQ(MIRE_AskStatistics().liveObjects, withTrackers - 1);  // the model
    OM_delete_object(upperDie);
    EXPECT_EQ(MIRE_AskStatistics().liveObjects, withTrackers - 3);  // its component and geometry
}

}  // namespace

}  // namespace CollisionTest

namespace CollisionTest {
namespace {

// An element deleted between steps takes its pairs out of checking; the other pairs go on, and the
// toolkit model is rebuilt once, not at every later step.
TEST_F(CollisionEngineTest, DeletedElementLeavesTheOtherPairsChecked)
{
    System::LogCapture log;
    CollisionEngine* engine = EngineOf({die10, slide20Pair}, 0.5);
    ASSERT_EQ(CrashesAt(*engine, 210.0).size(), 2u);
    OM_delete_object(slide20);
    EXPECT_EQ(PairsOf(CrashesAt(*engine, 210.0)), std::vector<CollisionPair*>{die10});
    MIRE_Handle_t const rebuilt = engine->GetMireCollisionModelHandle();
    EXPECT_EQ(PairsOf(CrashesAt(*engine, 180.0)), std::vector<CollisionPair*>{die10});
    EXPECT_EQ(engine->GetMireCollisionModelHandle(), rebuilt);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

}  // namespace
}  // namespace CollisionTest

namespace CollisionTest {
namespace {

// A failure inside a step leaves the toolkit's process-wide move closed: the next step of any engine
// runs as usual.
TEST_F(CollisionEngineTest, FailureInsideAStepClosesTheToolkitMove)
{
    CollisionEngine* engine = EngineOf({die10, slide20Pair}, 0.5);
    auto* failing = Velk::Test::FailingTraversalModel::Create(line, model);
    driver->SetCurrentAngle(210.0);
    EXPECT_THROW(engine->ComputeCrashes(*failing), std::runtime_error);
    try {
        MIRE_EndMove();
        ADD_FAILURE() << "a move was left open";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), 960002);
    }
    EXPECT_EQ(CrashesAt(*engine, 210.0).size(), 2u);
}

}  // namespace
}  // namespace CollisionTest

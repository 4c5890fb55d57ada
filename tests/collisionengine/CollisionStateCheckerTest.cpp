// The collision state checker on the cloned sample press line, driven through a cycle: crash records
// at the angles where the bodies meet, the changed flag, the observers, the geometry of current and
// stopped crashes, and the pairs a checker watches.
#include "collisionengine/CollisionTestLine.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_ObjectMap.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "undo/Velk_Undo.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionEngine.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionTracker.hpp"
#include "tarvicmod/signal/ind/Tarvic_MountPointSignalHolder.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace Velk::Test {

VELK_OM_CLASS_ID(CheckerObserver);

/// Counts the checker's notifications and runs onUpdate (if set) at each.
class CheckerObserver : public OM::VersionedObject, public Tarvic::ICollisionStateCheckerObserver {
    VELK_OM_CLASS(CheckerObserver, OM::VersionedObject)
public:
    VELK_OM_FACTORY_METHOD(CheckerObserver, Create, InitCreate)
    void InitCreate(OM::Object* owner) { init_object(owner); }
    VELK_OM_INTERFACES(OM::VersionedObject, Tarvic::ICollisionStateCheckerObserver)
    VELK_OM_BASE_OBJECT()
    void OnCollisionStateCheckerUpdate(Tarvic::CollisionStateChecker& checker) override
    {
        ++told;
        if (onUpdate)
            onUpdate(checker);
    }
    int told = 0;
    std::function<void(Tarvic::CollisionStateChecker&)> onUpdate;
};

VELK_OM_CLASS_ID(DeafObserver);

/// An object-manager object that answers no observer interface.
class DeafObserver : public OM::VersionedObject, public Tarvic::ICollisionStateCheckerObserver {
    VELK_OM_CLASS(DeafObserver, OM::VersionedObject)
public:
    VELK_OM_FACTORY_METHOD(DeafObserver, Create, InitCreate)
    void InitCreate(OM::Object* owner) { init_object(owner); }
    VELK_OM_BASE_OBJECT()
    void OnCollisionStateCheckerUpdate(Tarvic::CollisionStateChecker&) override { ++told; }
    int told = 0;
};

VELK_OM_REGISTER(CheckerObserver, "Velk::Test::CheckerObserver", 0x80000021, 0x1000, "Velk::OM::VersionedObject",
                 "Velk::Test::CheckerObserver", 0, VELK_OM_SIZE(CheckerObserver), 0);
VELK_OM_REGISTER(DeafObserver, "Velk::Test::DeafObserver", 0x80000022, 0x1000, "Velk::OM::VersionedObject",
                 "Velk::Test::DeafObserver", 0, VELK_OM_SIZE(DeafObserver), 0);

}  // namespace Velk::Test

namespace CollisionTest {

namespace {

using Velk::Test::CheckerObserver;
using Velk::Test::DeafObserver;

std::vector<tag_t> PairTagsOf(std::vector<CollisionCrash*> const& crashes)
{
    std::vector<tag_t> tags;
    for (CollisionCrash const* crash : crashes)
        tags.push_back(crash->GetCrashID());
    return tags;
}

std::vector<tag_t> SortedUnion(std::vector<tag_t> a, std::vector<tag_t> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

class CollisionStateCheckerTest : public CollisionTestLine {};

// One cycle in 30 degree steps: crashes exactly where the bodies meet, with the pairs' ids and the
// elements' placements; the flag changes only when the set of colliding pairs does; the observer is
// told at every step.
TEST_F(CollisionStateCheckerTest, CycleGivesCrashesWhereTheBodiesMeet)
{
    System::LogCapture log;
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetOMPartTag(), collisionModel->GetOMPartTag());
    driver->AddObserver(checker);
    CheckerObserver* observer = CheckerObserver::Create(line);
    checker->AddObserver(observer);

    struct Step {
        double angle;
        std::vector<CollisionPair*> pairs;
        bool changed;
    };
    std::vector<Step> const expected{
        {0, {}, false},          {30, {}, false},    {60, {}, false},          {90, {}, false},
        {120, {}, false},        {150, {die10}, true}, {180, {die10}, false},  {210, {die10, slide20Pair}, true},
        {240, {slide20Pair}, true}, {270, {slide20Pair}, false}, {300, {}, true}, {330, {}, false},
    };
    driver->GotoStartAngle();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i > 0)
            driver->StepForward();
        Step const& step = expected[i];
        SCOPED_TRACE(step.angle);
        EXPECT_DOUBLE_EQ(driver->GetCurrentAngle().GetValue(), step.angle);
        EXPECT_EQ(observer->told, static_cast<int>(i) + 1);
        std::vector<tag_t> wanted;
        for (CollisionPair const* pair : step.pairs)
            wanted.push_back(pair->GetTag());
        EXPECT_EQ(PairTagsOf(checker->GetCollisionCrashes()), wanted);
        EXPECT_EQ(checker->HasCollisionCrashesChanged(), step.changed);

        std::vector<tag_t> geometry;
        for (CollisionPair const* pair : step.pairs)
            geometry = SortedUnion(geometry, pair->GetGeometry());
        EXPECT_EQ(checker->GetCurrentCrashGeometry(), geometry);
    }
    // 150: the die hangs 1399.5 down with the slide, the bolster stands still; both as the elements' own.
    driver->SetCurrentAngle(150.0);
    CollisionCrash* crash = checker->FindCollisionByCrashID(die10->GetTag());
    ASSERT_NE(crash, nullptr);
    EXPECT_EQ(crash->GetCollisionPair(), die10);
    EXPECT_EQ(crash->GetDistance(), 0.0);
    Math::TransformMatrix first;
    Math::TransformMatrix second;
    crash->GetFirstElementMatrix(first);
    crash->GetSecondElementMatrix(second);
    EXPECT_NEAR(first(2, 3), -750.0 * (1.0 - std::cos(150.0 * M_PI / 180.0)), 1e-9);
    EXPECT_EQ(second, Math::TransformMatrix::Identity());
    EXPECT_EQ(crash->GetCrashName(), std::make_pair(UString("OP10_UD"), UString("OP10_BOLSTER")));
    EXPECT_EQ(crash->GetCrashGeometry(), die10->GetGeometry());
    EXPECT_EQ(checker->FindCollisionByCrashID(slide20Pair->GetTag()), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// A signal on the bolster's object switches its element through the cycle: the die meets the bolster
// from 150 to 210, but the clamp signal (on 150, off 210) leaves the bolster checked only from 150 up
// to 210, so the crash ends one step early, and comes back with the signal in the next cycle.
TEST_F(CollisionStateCheckerTest, SignalSwitchesAnElementThroughTheCycle)
{
    SignalRecordImpl* clamp = items->FindFirstSignal([](SignalRecordImpl const* s) { return s->GetDisplayName() == UString("OP10 clamp"); });
    ASSERT_NE(clamp, nullptr);
    MountPointSignalHolder* holder = MountPointSignalHolderFactory::Create(line, clamp, bolster10->GetTarget());
    clamp->AddObserver(holder);
    holder->AddObserver(bolster10);
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    driver->AddObserver(checker);
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (double angle : {120.0, 150.0, 180.0, 210.0, 240.0}) {
            SCOPED_TRACE(angle);
            driver->SetCurrentAngle(angle);
            bool const on = angle >= 150.0 && angle < 210.0;
            EXPECT_EQ(clamp->GetState(), on);
            EXPECT_EQ(checker->FindCollisionByCrashID(die10->GetTag()) != nullptr, on);
            EXPECT_EQ(checker->FindCollisionByCrashID(slide20Pair->GetTag()) != nullptr, angle >= 210.0);
        }
    }
}

// Steps made under an undo mark and undone: the checker is back at the crashes it had before them,
// readable, and goes on stepping as before.
TEST_F(CollisionStateCheckerTest, UndoneStepsLeaveTheEarlierCrashes)
{
    System::LogCapture log;
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    driver->AddObserver(checker);
    driver->SetCurrentAngle(150.0);
    driver->SetCurrentAngle(180.0);
    std::vector<tag_t> const current = PairTagsOf(checker->GetCollisionCrashes());
    std::vector<CollisionCrash*> const crashes = checker->GetCollisionCrashes();
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Steps\"");
    for (double angle : {210.0, 240.0, 270.0})
        driver->SetCurrentAngle(angle);
    EXPECT_EQ(UNDO_HM_undo_to_mark(mark, "\"Steps\""), 0);
    EXPECT_EQ(checker->GetCollisionCrashes(), crashes);
    EXPECT_EQ(PairTagsOf(checker->GetCollisionCrashes()), current);
    EXPECT_EQ(checker->GetOldCollisionCrashes().size(), 1u);
    driver->SetCurrentAngle(210.0);
    EXPECT_EQ(PairTagsOf(checker->GetCollisionCrashes()), (std::vector<tag_t>{die10->GetTag(), slide20Pair->GetTag()}));
    EXPECT_TRUE(checker->HasCollisionCrashesChanged());
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// Undo puts objects back, not what they held in the collision toolkit: an element whose deletion is
// undone, and a checker whose own deletion is undone, are checked again at the next step, with the
// crashes the restored line has.
TEST_F(CollisionStateCheckerTest, UndoneDeletionsAreCheckedAgain)
{
    System::LogCapture log;
    std::vector<tag_t> const both = {die10->GetTag(), slide20Pair->GetTag()};
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    driver->AddObserver(checker);
    driver->SetCurrentAngle(210.0);
    ASSERT_EQ(PairTagsOf(checker->GetCollisionCrashes()), both);

    UNDO_HM_mark_t mark = UNDO_HM_set_mark("\"Delete Element\"");
    OM_delete_object(slide20);
    driver->SetCurrentAngle(210.0);
    EXPECT_EQ(PairTagsOf(checker->GetCollisionCrashes()), std::vector<tag_t>{die10->GetTag()});
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Delete Element\""), 0);
    ASSERT_EQ(UNDO_HM_delete_mark(mark, "\"Delete Element\""), 0);
    driver->SetCurrentAngle(210.0);
    EXPECT_EQ(PairTagsOf(checker->GetCollisionCrashes()), both);

    tag_t const checkerTag = checker->GetTag();
    mark = UNDO_HM_set_mark("\"Delete Checker\"");
    OM_delete_object(checker);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Delete Checker\""), 0);
    ASSERT_EQ(UNDO_HM_delete_mark(mark, "\"Delete Checker\""), 0);
    checker = static_cast<CollisionStateChecker*>(OM::TagToPointer(checkerTag));
    ASSERT_NE(checker, nullptr);
    checker->UpdateCrashes(*model);
    EXPECT_EQ(PairTagsOf(checker->GetCollisionCrashes()), both);
    driver->SetCurrentAngle(90.0);
    checker->UpdateCrashes(*model);
    EXPECT_TRUE(checker->GetCollisionCrashes().empty());
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// The engine reads the toolkit's bodies through its two maps (handle id to tracker, tracker to element):
// entries changed between two steps, an entry going with its key object, and undo of both, are read at
// the next step, with the crash's placement from the tracker the maps now give.
TEST_F(CollisionStateCheckerTest, MapEntriesChangedBetweenStepsAreReadAtTheNextStep)
{
    System::LogCapture log;
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    driver->AddObserver(checker);
    auto* engine = static_cast<CollisionEngine*>(OM::AskReferencedObject(checker, CollisionStateChecker::m_collisionEngineAttId));
    auto* elements = static_cast<OM_object_map*>(OM::AskReferencedObject(engine, CollisionEngine::m_trackerToElementMapAttId));
    auto* trackers = static_cast<OM_int_object_map*>(OM::AskReferencedObject(engine, CollisionEngine::m_handleIDToTrackerMapAttId));
    ASSERT_NE(elements, nullptr);
    ASSERT_NE(trackers, nullptr);
    driver->SetCurrentAngle(210.0);
    CollisionTracker* dieTracker = CollisionElementFacets::FindCollisionTracker(*upperDie);
    ASSERT_NE(dieTracker, nullptr);
    CollisionTracker* other = CollisionTrackerFactory::Create(line);
    Math::TransformMatrix const dieAt210 = dieTracker->GetTransformMatrix();
    ASSERT_NE(dieAt210, other->GetTransformMatrix());

    UNDO_HM_mark_t mark = 0;
    struct Step {
        const char* what;
        std::function<void()> change;
        CollisionTracker* dieCrashTracker;  // whose placement the die's crash has; null: no such crash
    };
    std::vector<Step> const steps{
        {"as made", [] {}, dieTracker},
        {"another element", [&] { mark = UNDO_HM_set_mark("\"Maps\""); elements->set_value(dieTracker, slide20); }, nullptr},
        {"undone", [&] { ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Maps\""), 0); }, dieTracker},
        {"another tracker", [&] { trackers->set_value(dieTracker->GetHandleID(), other); }, nullptr},
        {"its element entered", [&] { elements->insert(other, upperDie); }, other},
        {"key object deleted", [&] { mark = UNDO_HM_set_mark("\"Maps\""); OM_delete_object(other); }, nullptr},
        {"deletion undone", [&] { ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Maps\""), 0); }, other},
        {"entry removed", [&] { elements->remove_key(other); }, nullptr},
        {"same entry back", [&] { elements->set_value(other, upperDie); }, other},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        driver->SetCurrentAngle(210.0);
        std::vector<tag_t> wanted{die10->GetTag(), slide20Pair->GetTag()};
        if (step.dieCrashTracker == nullptr)
            wanted.erase(wanted.begin());
        ASSERT_EQ(PairTagsOf(checker->GetCollisionCrashes()), wanted);
        if (step.dieCrashTracker != nullptr) {
            CollisionCrash* crash = checker->FindCollisionByCrashID(die10->GetTag());
            ASSERT_NE(crash, nullptr);
            Math::TransformMatrix first;
            crash->GetFirstElementMatrix(first);
            EXPECT_EQ(first, step.dieCrashTracker == dieTracker ? dieAt210 : other->GetTransformMatrix());
        }
    }
    UNDO_HM_delete_mark(mark, "\"Maps\"");
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// A pair refuses an infinite clearance, which the toolkit cannot measure. A checker whose creation fails
// (over a pair that holds one anyway, as a part written elsewhere may) leaves nothing in the part.
TEST_F(CollisionStateCheckerTest, InfiniteClearanceIsRefusedAndAFailedCreationLeavesNothing)
{
    double const infinite = std::numeric_limits<double>::infinity();
    double const clearance = die10->GetClearance();
    for (double refused : {infinite, -infinite}) {
        try {
            die10->SetClearance(refused);
            ADD_FAILURE() << refused << " accepted";
        } catch (Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), OM::OM_ATTRIBUTE_OUT_OF_RANGE);
        }
        EXPECT_EQ(die10->GetClearance(), clearance);
        EXPECT_THROW(collisionModel->AddCollisionPair(upperDie, bolster20, refused), Error::Exception);
        EXPECT_FALSE(collisionModel->HasCollisionPair(upperDie, bolster20));
    }

    OM::SetScalarValue(die10, CollisionPair::m_clearanceAttId, infinite);
    auto made = [&] {
        std::size_t count = 0;
        for (int classId : {CollisionStateCheckerClassId, CollisionEngineClassId, OM_object_mapClassId,
                            OM_int_object_mapClassId})
            count += OM::ObjectsOfClass(line->GetTag(), classId).size();
        return count;
    };
    std::size_t const before = made();
    EXPECT_THROW(CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5), Error::Exception);
    EXPECT_EQ(made(), before);
}

// A step where one pair stops and another goes on: the stopped geometry is the stopped pair's, the
// current geometry the other's; the step's crashes are the old ones of the next step.
TEST_F(CollisionStateCheckerTest, StoppedGeometryIsThatOfPairsNoLongerColliding)
{
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    driver->AddObserver(checker);
    driver->SetCurrentAngle(210.0);
    std::vector<CollisionCrash*> const at210 = checker->GetCollisionCrashes();
    ASSERT_EQ(at210.size(), 2u);
    EXPECT_TRUE(checker->GetStoppedCrashGeometry().empty());
    driver->SetCurrentAngle(240.0);
    EXPECT_TRUE(checker->HasCollisionCrashesChanged());
    EXPECT_EQ(checker->GetOldCollisionCrashes(), at210);
    EXPECT_EQ(checker->GetStoppedCrashGeometry(), die10->GetGeometry());
    EXPECT_EQ(checker->GetCurrentCrashGeometry(), slide20Pair->GetGeometry());
    EXPECT_TRUE(at210[0]->HasSameCollisionPair(checker->GetOldCollisionCrashes()[0]));
    EXPECT_FALSE(at210[0]->HasSameCollisionPair(at210[1]));
    EXPECT_FALSE(at210[0]->HasSameCollisionPair(nullptr));

    // A reset forgets both steps.
    checker->Reset();
    EXPECT_TRUE(checker->GetCollisionCrashes().empty());
    EXPECT_TRUE(checker->GetOldCollisionCrashes().empty());
    EXPECT_FALSE(checker->HasCollisionCrashesChanged());
}

// Crashes live for their step and the next (as old crashes); older ones are deleted unless something
// still refers to them, so a long run does not pile up objects.
TEST_F(CollisionStateCheckerTest, CrashesOlderThanTheLastStepAreDeletedUnlessReferenced)
{
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    driver->AddObserver(checker);
    driver->SetCurrentAngle(180.0);
    tag_t const first = checker->GetCollisionCrashes().at(0)->GetTag();
    driver->SetCurrentAngle(180.0);
    tag_t const second = checker->GetCollisionCrashes().at(0)->GetTag();
    EXPECT_NE(OM::TagToPointer(first), nullptr);  // the old crash of this step
    // Something else (an analyzer, say) holds the second step's crash.
    OM_object_mapFactory::create(line)->set_value(OM::TagToPointer(second), line);
    driver->SetCurrentAngle(180.0);
    EXPECT_EQ(OM::TagToPointer(first), nullptr);
    driver->SetCurrentAngle(180.0);
    EXPECT_NE(OM::TagToPointer(second), nullptr);
    std::size_t const live = OM::LiveObjectCount();
    for (int k = 0; k < 20; ++k)
        driver->SetCurrentAngle(180.0);
    EXPECT_EQ(OM::LiveObjectCount(), live);
}

// A disabled pair takes no part in its model's checker; a checker made from the pair watches it.
TEST_F(CollisionStateCheckerTest, DisabledPairIsWatchedOnlyByItsOwnChecker)
{
    die10->SetEnabled(false);
    CollisionStateChecker* fromModel = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    CollisionStateChecker* fromPair = CollisionStateCheckerFactory::CreateFromCollisionPair(*die10, 0.5);
    EXPECT_EQ(fromModel->GetCollisionEngine()->GetCollisionPairs(), std::vector<CollisionPair*>{slide20Pair});
    EXPECT_EQ(fromPair->GetCollisionEngine()->GetCollisionPairs(), std::vector<CollisionPair*>{die10});
    driver->AddObserver(fromModel);
    driver->AddObserver(fromPair);
    driver->SetCurrentAngle(210.0);
    EXPECT_EQ(PairTagsOf(fromModel->GetCollisionCrashes()), std::vector<tag_t>{slide20Pair->GetTag()});
    EXPECT_EQ(PairTagsOf(fromPair->GetCollisionCrashes()), std::vector<tag_t>{die10->GetTag()});
}

// Observers: kept once however often added, told in order at every step; an object without the
// interface is skipped; one that is no object-manager object is refused; a removed one is not told.
TEST_F(CollisionStateCheckerTest, ObserversAreToldOnceEachStepInOrder)
{
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    driver->AddObserver(checker);
    CheckerObserver* a = CheckerObserver::Create(line);
    CheckerObserver* b = CheckerObserver::Create(line);
    DeafObserver* deaf = DeafObserver::Create(line);
    std::vector<CheckerObserver*> order;
    a->onUpdate = [&](CollisionStateChecker& told) { EXPECT_EQ(&told, checker); order.push_back(a); };
    b->onUpdate = [&](CollisionStateChecker&) { order.push_back(b); };
    checker->AddObserver(a);
    checker->AddObserver(deaf);
    checker->AddObserver(b);
    checker->AddObserver(a);
    checker->AddObserver(nullptr);
    driver->SetCurrentAngle(0.0);
    driver->SetCurrentAngle(0.0);  // nothing changed: told all the same
    EXPECT_EQ(order, (std::vector<CheckerObserver*>{a, b, a, b}));
    EXPECT_EQ(deaf->told, 0);
    checker->RemoveObserver(a);
    driver->SetCurrentAngle(30.0);
    EXPECT_EQ(a->told, 2);
    EXPECT_EQ(b->told, 3);

    struct Loose : ICollisionStateCheckerObserver {
        OM::Object* GetBaseOMObject() override { return nullptr; }
        OM::Object const* GetBaseOMObject() const override { return nullptr; }
        void OnCollisionStateCheckerUpdate(CollisionStateChecker&) override {}
    } loose;
    System::LogCapture log;
    checker->AddObserver(&loose);
    EXPECT_TRUE(log.Contains("allowedObserver == nullptr"));
}

// A checker stepped through a cycle that makes and deletes crashes leaves the stamps of the other
// caches where they are: the kinematics' and the controller's step table are not made again at every
// step because collision objects changed.
TEST_F(CollisionStateCheckerTest, SteppingLeavesTheKinematicsAndControllerStampsAlone)
{
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    ASSERT_NE(checker, nullptr);
    driver->AddObserver(checker);
    driver->GotoStartAngle();
    driver->StepForward();
    std::uint64_t const kinematics = OM::AskWatchedChangeStamp();
    std::uint64_t const tableStamp = OM::AskWatchedChangeStamp(kControllerStructureWatchGroup);
    std::uint64_t collision = OM::AskWatchedChangeStamp(kCollisionWatchGroup);
    int crashSteps = 0;
    for (int step = 0; step < 12; ++step) {
        driver->StepForward();
        crashSteps += checker->GetCollisionCrashes().empty() ? 0 : 1;
        EXPECT_EQ(OM::AskWatchedChangeStamp(), kinematics) << step;
        EXPECT_EQ(OM::AskWatchedChangeStamp(kControllerStructureWatchGroup), tableStamp) << step;
    }
    EXPECT_GT(crashSteps, 0);
    // and the other way round: a controller edit leaves the collision stamp alone.
    collision = OM::AskWatchedChangeStamp(kCollisionWatchGroup);
    controller->GetControllerTree()->GetRootController()->SetDescription(UString("edited"));
    EXPECT_NE(OM::AskWatchedChangeStamp(kControllerStructureWatchGroup), tableStamp);
    EXPECT_EQ(OM::AskWatchedChangeStamp(kCollisionWatchGroup), collision);
}

}  // namespace

}  // namespace CollisionTest

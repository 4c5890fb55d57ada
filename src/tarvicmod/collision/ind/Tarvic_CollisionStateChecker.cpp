/*
 * Keeps the crashes of the current and the previous simulation step and works out what changed
 * between them. The factory creates a checker, gives it an engine filled with pairs and resets it;
 * after that each driver update runs UpdateCrashes, which shifts the crash sets, asks the engine
 * for new crashes, sets the changed flag and notifies observers. Steps are compared by the tags of
 * the colliding pairs, not by the crash objects, which are new records. The geometry queries read
 * the same two crash sets.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionEngine.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <span>

namespace Velk::Tarvic {

VELK_OM_REGISTER(CollisionStateChecker, "Velk::Tarvic::CollisionStateChecker", 0x80000006, 0x1000,
                 "Velk::OM::TaggedObject", "Velk::Tarvic::CollisionStateChecker", 0,
                 VELK_OM_SIZE(CollisionStateChecker), 0,
                 VELK_OM_ATT(CollisionStateChecker, m_collisionEngine, 0x80000000, 0x804001, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionEngine", nullptr),
                 VELK_OM_ATT(CollisionStateChecker, m_collisionCrashes, 0x80000001, 0x804001, 0x12, 0x10000,
                             "Velk::Tarvic::CollisionCrash", nullptr),
                 VELK_OM_ATT(CollisionStateChecker, m_oldCollisionCrashes, 0x80000002, 0x804001, 0x12, 0x10000,
                             "Velk::Tarvic::CollisionCrash", nullptr),
                 VELK_OM_ATT(CollisionStateChecker, m_collisionCrashesChanged, 0x80000003, 0x1, 0x0, 0x0, nullptr,
                             nullptr),
                 VELK_OM_ATT(CollisionStateChecker, m_observers, 0x80000004, 0x404001, 0x12, 0x10000,
                             "Velk::OM::Object", nullptr));

namespace {

// Several crashes of one pair collapse into one tag, and a crash without a pair is left out.
std::set<tag_t> PairTags(std::vector<CollisionCrash*> const& crashes)
{
    std::set<tag_t> tags;
    for (CollisionCrash const* crash : crashes)
        if (CollisionPair const* pair = crash->GetCollisionPair())
            tags.insert(pair->GetTag());
    return tags;
}

/// Room for one value per crash of a step: on the stack for the usual few, on the heap beyond.
template <class T>
class StepRoom {
public:
    // With 32 values or fewer the array is used; 33 make the vector grow and supply the storage.
    // Array elements are not initialised for plain types such as tags, so write a value before
    // reading it.
    explicit StepRoom(std::size_t n) : m_data(n <= m_few.size() ? m_few.data() : (m_many.resize(n), m_many.data())) {}
    // A copy's m_data could still point into the array of the source, so copying is ruled out.
    StepRoom(StepRoom const&) = delete;
    StepRoom& operator=(StepRoom const&) = delete;
    T* data() const { return m_data; }

private:
    // Both buffers must stay declared before m_data: members are initialised in declaration order,
    // and the constructor takes m_data from one of them.
    std::array<T, 32> m_few;
    std::vector<T> m_many;
    T* m_data;
};

/// PairTags of a crash set as a sorted list without duplicates, in room: two steps collide in the same
/// pairs when these lists are equal.
std::span<tag_t> SortedPairTags(OM::LinkSet const& crashes, StepRoom<tag_t> const& room)
{
    // The room needs space for crashes.size() tags. The returned span points into it, so the room
    // must outlive the span.
    tag_t* const first = room.data();
    tag_t* last = first;
    for (CollisionCrash const* crash : OM::Pattern::Range<CollisionCrash>(crashes))
        if (OM::Object const* pair = crash->GetCollisionPairObject())
            *last++ = pair->GetOMTag();
    // Sorting has to come first, since unique removes only neighbouring duplicates: 7, 3, 7
    // becomes 3, 7, 7 and then 3, 7.
    std::sort(first, last);
    return {first, std::unique(first, last)};
}

// A tag that no longer leads to a collision pair is skipped. The set merges bodies shared by
// several pairs and yields them in ascending order.
std::vector<tag_t> GeometryOfPairs(std::set<tag_t> const& pairTags)
{
    std::set<tag_t> geometry;
    for (tag_t tag : pairTags)
        if (auto const* pair = dynamic_cast<CollisionPair const*>(OM::TagToPointer(tag)))
            for (tag_t body : pair->GetGeometry())
                geometry.insert(body);
    return {geometry.begin(), geometry.end()};
}

template <class Owner>
CollisionStateChecker* CreateChecker(Owner& owner, double facetingTolerance, std::vector<CollisionPair*> const& pairs)
{
    // Created outside the try block: if this call throws, there is no checker or engine yet to
    // clean up.
    CollisionStateChecker* checker = Detail::CreateTaggedInOwnerPart<CollisionStateChecker>(&owner);
    CollisionEngine* engine = nullptr;
    try {
        engine = CollisionEngineFactory::Create(&owner, facetingTolerance);
        OM::SetReferencedObject(checker, CollisionStateChecker::m_collisionEngineAttId, engine);
        for (CollisionPair* pair : pairs)
            engine->AddCollisionPair(pair);
        // Comes last, because Reset finds the engine through the reference set above and rebuilds
        // its model, which needs the pairs in place.
        checker->Reset();
    } catch (...) {
        // A creation that fails leaves nothing: the engine's maps, the engine and the checker go (none
        // of them owns the next).
        if (engine != nullptr) {
            // The maps are reached through the engine's references, so they must go before the
            // engine does. If creating the engine failed, the pointer is still null and only the
            // checker is deleted.
            for (OM::AttributeId map : {CollisionEngine::m_trackerToElementMapAttId,
                                        CollisionEngine::m_kinematicComponentToTrackerMapAttId,
                                        CollisionEngine::m_handleIDToTrackerMapAttId})
                OM_delete_object(OM::AskReferencedObject(engine, map));
            OM_delete_object(engine);
        }
        OM_delete_object(checker);
        throw;
    }
    return checker;
}

}  // namespace

CollisionStateChecker* CollisionStateCheckerFactory::CreateFromCollisionModel(CollisionModel& model, double facetingTolerance)
{
    // The enabled state is read once, here; switching a pair on or off later does not alter the
    // list given to this engine.
    std::vector<CollisionPair*> enabled;
    for (CollisionPair* pair : model.GetCollisionPairsRange())
        if (pair->IsEnabled())
            enabled.push_back(pair);
    return CreateChecker(model, facetingTolerance, enabled);
}

CollisionStateChecker* CollisionStateCheckerFactory::CreateFromCollisionPair(CollisionPair& pair, double facetingTolerance)
{
    // The pair serves both as the owner and as the only pair watched.
    return CreateChecker(pair, facetingTolerance, {&pair});
}

CollisionEngine* CollisionStateChecker::GetCollisionEngine() const
{
    return OM::Pattern::GetReference<CollisionEngine>(m_collisionEngine);
}

void CollisionStateChecker::Reset()
{
    // Both sets are emptied, so the next step compares against nothing: it reports a change if any
    // crash with a pair turns up, and none otherwise.
    ClearCollisionCrashes();
    ClearOldCollisionCrashes();
    m_collisionCrashesChanged = false;
    CollisionEngine* engine = GetCollisionEngine();
    // Without an engine the crashes and the flag are already cleared at this point; only the
    // rebuild is left out.
    if (ERROR_NEVER(nullptr == engine))
        return;
    engine->ResetFacetModel();
}

void CollisionStateChecker::DropCrashes(OM::AttributeId crashSet)
{
    // Any id other than that of the current crashes selects the old ones, so pass only these two.
    OM::LinkSet const& crashes = crashSet == m_collisionCrashesAttId ? m_collisionCrashes : m_oldCollisionCrashes;
    if (crashes.empty())
        return;
    // Crashes are records of one step that nobody else keeps, unless an analyzer refers to one.
    StepRoom<tag_t> const room(crashes.size());
    // The tags are copied out first because crashes refers to the live set, which is emptied
    // below.
    std::span<tag_t> const tags(room.data(), crashes.size());
    std::transform(crashes.begin(), crashes.end(), tags.begin(), [](OM::Object const* crash) { return crash->GetOMTag(); });
    // Unlinking comes before the reference test, so that the checker's own link cannot keep a
    // crash alive.
    OM_remove_all_links(this, crashSet);
    // A deletion may take others with it: each crash is found again by its tag. Tags are never given
    // twice, so a tag that still finds an object finds that crash.
    for (tag_t tag : tags) {
        OM::Object* crash = OM::TagToPointer(tag);
        if (crash != nullptr && !OM::HasReferencingObjects(crash))
            OM_delete_object(crash);
    }
}

void CollisionStateChecker::ClearCollisionCrashes()
{
    DropCrashes(m_collisionCrashesAttId);
}

void CollisionStateChecker::ClearOldCollisionCrashes()
{
    DropCrashes(m_oldCollisionCrashesAttId);
}

void CollisionStateChecker::UpdateCrashes(KinematicModel const& model)
{
    CollisionEngine* engine = GetCollisionEngine();
    // Without an engine the step ends before anything moves: crash sets and flag keep their values
    // and no observer is called.
    if (ERROR_NEVER(engine == nullptr))
        return;
    // The old set must be emptied before the move, or crashes from two steps would mix in it. In
    // step 3 the crashes of step 1 are dropped, those of step 2 become old, and the current set is
    // free for the new ones.
    ClearOldCollisionCrashes();
    OM_move_all_links(this, m_collisionCrashesAttId, m_oldCollisionCrashesAttId);
    StepRoom<tag_t> const oldRoom(m_oldCollisionCrashes.size());
    std::span<tag_t> const oldPairs = SortedPairTags(m_oldCollisionCrashes, oldRoom);
    std::vector<CollisionCrash*> const crashes = engine->ComputeCrashes(model);
    OM_add_links(this, m_collisionCrashesAttId, {crashes.begin(), crashes.end()});
    // Only the pairs count: old tags 7, 9 against new crashes on 9, 7, 7 give equal lists and no
    // change, although there is one crash more.
    StepRoom<tag_t> const newRoom(m_collisionCrashes.size());
    // The flag is a step's state, not an edit: written without undo, like the crashes' matrices.
    m_collisionCrashesChanged = !std::ranges::equal(oldPairs, SortedPairTags(m_collisionCrashes, newRoom));

    // Observers come last, so the current crashes, the old crashes and the flag all describe this
    // step when they query the checker.
    Detail::ForEachObserver<ICollisionStateCheckerObserver>(
        m_observers, [&](ICollisionStateCheckerObserver& observer) { observer.OnCollisionStateCheckerUpdate(*this); });
}

void CollisionStateChecker::OnKinematicModelDriverUpdate(KinematicModel const& model, SimulationController const&)
{
    UpdateCrashes(model);
}

std::vector<CollisionCrash*> CollisionStateChecker::GetCollisionCrashes() const
{
    return OM::Pattern::List<CollisionCrash>(m_collisionCrashes);
}

OM::LinkSetIterator<CollisionCrash> CollisionStateChecker::GetCollisionCrashesRange() const
{
    return OM::Pattern::Range<CollisionCrash>(m_collisionCrashes);
}

std::vector<CollisionCrash*> CollisionStateChecker::GetOldCollisionCrashes() const
{
    return OM::Pattern::List<CollisionCrash>(m_oldCollisionCrashes);
}

OM::LinkSetIterator<CollisionCrash> CollisionStateChecker::GetOldCollisionCrashesRange() const
{
    return OM::Pattern::Range<CollisionCrash>(m_oldCollisionCrashes);
}

CollisionCrash* CollisionStateChecker::FindCollisionByCrashID(tag_t crashID) const
{
    // A linear search over the current crashes only; a pair that has stopped colliding is not
    // found, even while its old crash is still readable.
    for (CollisionCrash* crash : GetCollisionCrashesRange())
        if (crash->GetCrashID() == crashID)
            return crash;
    return nullptr;
}

std::vector<tag_t> CollisionStateChecker::GetCurrentCrashGeometry() const
{
    return GeometryOfPairs(PairTags(GetCollisionCrashes()));
}

std::vector<tag_t> CollisionStateChecker::GetStoppedCrashGeometry() const
{
    // Both sets are ordered, as set_difference requires. Old pairs 3, 7 and current pairs 7, 9
    // leave 3 as stopped.
    std::set<tag_t> const current = PairTags(GetCollisionCrashes());
    std::set<tag_t> const old = PairTags(GetOldCollisionCrashes());
    std::set<tag_t> stopped;
    std::set_difference(old.begin(), old.end(), current.begin(), current.end(), std::inserter(stopped, stopped.end()));
    // The difference is taken over pairs, not bodies: a body of a stopped pair is listed even if
    // another pair still has it in collision.
    return GeometryOfPairs(stopped);
}

void CollisionStateChecker::AddObserver(ICollisionStateCheckerObserver const* observer)
{
    Detail::AddObserverLink(this, m_observersAttId, observer);
}

void CollisionStateChecker::RemoveObserver(ICollisionStateCheckerObserver const* observer)
{
    Detail::RemoveObserverLink(this, m_observersAttId, observer);
}

}  // namespace Velk::Tarvic

/*
 * Finds the collisions between paired elements while a kinematic model moves them, with the MIRE
 * toolkit doing the geometry. A reset facets the elements, fills the look-up maps and gives the
 * toolkit its pairs; before the first reset a step returns no crashes. Each step then checks that
 * the toolkit still matches the document, moves the trackers to their components' placements,
 * updates the toolkit and turns its collisions into crash objects. The caches in
 * om_non_undoable_atts carry much of this from step to step, and are compared by stamps,
 * generations and counts before they are used again.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionEngine.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <tuple>
#include <unordered_set>

namespace Velk::Tarvic {

VELK_OM_REGISTER(CollisionEngine, "Velk::Tarvic::CollisionEngine", 0x80000006, 0x1000, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::CollisionEngine", 0, VELK_OM_SIZE(CollisionEngine), 0,
                 VELK_OM_ATT(CollisionEngine, m_facetingTolerance, 0x80000000, 0x1, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionEngine, m_collisionPairs, 0x80000001, 0x204001, 0x12, 0x10000,
                             "Velk::Tarvic::CollisionPair", nullptr),
                 VELK_OM_ATT(CollisionEngine, m_trackerToElementMap, 0x80000002, 0x804001, 0x4, 0x10000,
                             "Velk::OM_object_map", nullptr),
                 VELK_OM_ATT(CollisionEngine, m_kinematicComponentToTrackerMap, 0x80000003, 0x804001, 0x4, 0x10000,
                             "Velk::OM_object_map", nullptr),
                 VELK_OM_ATT(CollisionEngine, m_handleIDToTrackerMap, 0x80000004, 0x804001, 0x4, 0x10000,
                             "Velk::OM_int_object_map", nullptr),
                 VELK_OM_SYSTEM_ATT(CollisionEngine, "m_mireCollisionModelHandle", 0x80000005, 0x1, 0x13, 0x0, nullptr),
                 VELK_OM_NON_UNDOABLE_BLOCK(CollisionEngine, om_non_undoable_atts, 0xC1000006));

namespace {

/// Whether two placements are the same bit for bit. The origin's words are compared first: a placement
/// that moved differs there in most cases, without reading the rotation before it.
bool SamePlacement(Math::TransformMatrix const& a, Math::TransformMatrix const& b)
{
    // Words are compared as bits, not with ==, so 0.0 and -0.0 count as different. Such a
    // difference costs one redundant move and nothing else.
    for (std::size_t const i : {3u, 7u, 11u})
        if (std::memcmp(&a.values[i], &b.values[i], sizeof(double)) != 0)
            return false;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The toolkit's move is process-wide and has no model argument: whatever leaves a step, the move is
// closed again, or every later step of every engine would run inside a move left open.
class MoveBracket {
public:
    // Opens the move for the scope of one step; End closes it on the normal way out, the
    // destructor on any other.
    MoveBracket() { MIRE_StartMove(); }
    // Does something only when the scope is left before End, for instance by an exception during
    // the traverse. A destructor must not throw, hence the catch around the close.
    ~MoveBracket()
    {
        if (m_open)
            try {
                MIRE_EndMove();
            } catch (...) {  // only raised when no move is open: nothing to close then
            }
    }
    void End()
    {
        // Cleared before the call: if MIRE_EndMove throws, the destructor must not try to close
        // the same move again.
        m_open = false;
        MIRE_EndMove();
    }
    // A copy would close the move a second time.
    MoveBracket(MoveBracket const&) = delete;
    MoveBracket& operator=(MoveBracket const&) = delete;

private:
    bool m_open = true;
};

// Key of an unordered pair of elements: tags 12 and 7 give (7, 12) whichever comes first. Neither
// element may be null. std::minmax returns references to its arguments, so the result has to stay
// a pair of values.
std::pair<tag_t, tag_t> ElementKey(CollisionElement const* a, CollisionElement const* b)
{
    return std::minmax(a->GetTag(), b->GetTag());
}

/// How many collisions ahead of the crash being made the trackers of a later one are fetched: making a
/// crash takes long enough for the fetch of the next but one to land.
constexpr std::size_t kFetchAhead = 2;

// Unchecked cast of a map attribute. Null stays null, which is why Clear and the look-ups test the
// result before using it.
OM_object_map* ObjectMap(OM::Object* map)
{
    return static_cast<OM_object_map*>(map);
}

OM_int_object_map* IntObjectMap(OM::Object* map)
{
    return static_cast<OM_int_object_map*>(map);
}

}  // namespace

CollisionEngine* CollisionEngineFactory::Create(OM::Object* owner, double facetingTolerance)
{
    // The three maps are created with the new engine as their owner and set as its references
    // while it is being made, so the engine this returns already has them.
    auto* engine = Detail::CreateTaggedInOwnerPart<CollisionEngine>(owner, [&](CollisionEngine& made) {
        made.m_facetingTolerance = facetingTolerance;
        OM::SetReferencedObject(&made, CollisionEngine::m_trackerToElementMapAttId, OM_object_mapFactory::create(&made));
        OM::SetReferencedObject(&made, CollisionEngine::m_kinematicComponentToTrackerMapAttId,
                                OM_object_mapFactory::create(&made));
        OM::SetReferencedObject(&made, CollisionEngine::m_handleIDToTrackerMapAttId,
                                OM_int_object_mapFactory::create(&made));
    });
    // Opened only once the engine exists, so a failed creation leaves no opening behind. The flag
    // lets cascade_destroy give back exactly the opening this engine holds.
    MIRE_InitLib();
    engine->om_non_undoable_atts.m_libraryOpen = true;
    return engine;
}

bool CollisionEngine::AddCollisionPair(CollisionPair* pair)
{
    // Only a link that was really made goes on; a null pair or a refused link leaves the engine as
    // it was.
    if (pair == nullptr || !OM::Pattern::AddLink(this, m_collisionPairsAttId, pair))
        return false;
    // The record describes the old list of pairs, so the next step has to check in full.
    om_non_undoable_atts.m_checked.valid = false;
    // The pair can be looked up from now on but is not yet in the toolkit model. A reset puts it
    // there, or a property change of one of its elements; a rebuild within a step leaves it out,
    // since it was not in m_toolkitPairs.
    IndexPair(*pair);
    return true;
}

std::vector<CollisionPair*> CollisionEngine::GetCollisionPairs() const
{
    return OM::Pattern::List<CollisionPair>(m_collisionPairs);
}

void CollisionEngine::Initialize()
{
    // Starts an empty model. Assigning the handle gives up the one held before.
    om_non_undoable_atts.m_mireCollisionModelHandle = MakeMireHandle(MIRE_CreateCollModel());
}

// Forgets everything derived from the pairs, but not the pairs themselves, nor m_toolkitPairs and
// m_wasReset: a rebuild within a step still needs to know which pairs the model had.
void CollisionEngine::Clear()
{
    CollisionEngine_NU& state = om_non_undoable_atts;
    state.m_mireCollisionModelHandle.reset();
    // Elements are remembered by tag because one may have been deleted since; a tag that no longer
    // leads to a collision element is passed over.
    for (tag_t tag : state.m_observedElements)
        if (auto* element = dynamic_cast<CollisionElement*>(OM::TagToPointer(tag)))
            element->RemoveObserver(this);
    state.m_observedElements.clear();
    state.m_trackersOfComponent.clear();
    // Visits point into m_trackersOfComponent, so the two have to be emptied together.
    state.m_visitOrder.clear();
    state.m_pairedGenerations.clear();
    state.m_firstPairOfElements.clear();
    state.m_unfacetedElements.clear();
    state.m_checked = CheckedState{};
    // The maps are references that may be null, so each is tested before it is emptied.
    if (OM_object_map* map = ObjectMap(m_trackerToElementMap))
        map->remove_all();
    if (OM_object_map* map = ObjectMap(m_kinematicComponentToTrackerMap))
        map->remove_all();
    if (OM_int_object_map* map = IntObjectMap(m_handleIDToTrackerMap))
        map->remove_all();
}

std::set<CollisionElement*> CollisionEngine::GetCollisionElements() const
{
    // An element that takes part in several pairs appears once. A pair without one of its elements
    // contributes a null pointer, which Rebuild has to skip.
    std::set<CollisionElement*> elements;
    for (CollisionPair* pair : OM::Pattern::Range<CollisionPair>(m_collisionPairs)) {
        elements.insert(pair->GetFirstElement());
        elements.insert(pair->GetSecondElement());
    }
    return elements;
}

void CollisionEngine::ResetFacetModel()
{
    // Rebuild only adds to this set, so a full reset empties it first. The null argument then
    // admits pairs without regard to what the model held before.
    om_non_undoable_atts.m_toolkitPairs.clear();
    Rebuild(nullptr);
}

// Makes the toolkit state anew. The order matters: the library must be open before a model is
// created, the elements must be faceted and entered in the maps before they can be paired, and the
// pairs come last because they need the component handles. With kept given, only the pairs whose
// tags are in it enter the model.
void CollisionEngine::Rebuild(std::set<tag_t> const* kept)
{
    CollisionEngine_NU& state = om_non_undoable_atts;
    // An engine whose deletion was undone closed its opening of the library.
    if (!state.m_libraryOpen) {
        MIRE_InitLib();
        state.m_libraryOpen = true;
    }
    // From here on ComputeCrashes does real work instead of returning an empty list.
    state.m_wasReset = true;
    Clear();
    Initialize();

    // By tag, not by address, so that faceting and the maps are filled in the same order on every run.
    std::set<CollisionElement*> const found = GetCollisionElements();
    std::vector<CollisionElement*> elements(found.begin(), found.end());
    std::sort(elements.begin(), elements.end(), [](CollisionElement const* a, CollisionElement const* b) {
        // A null element sorts as tag 0 and is skipped in the loop below.
        return (a ? a->GetTag() : 0) < (b ? b->GetTag() : 0);
    });
    for (CollisionElement* collisionElement : elements) {
        if (ERROR_NEVER(collisionElement == nullptr))
            continue;
        // Trackers belong to elements, not to this engine, so a facet copy that already fits this
        // tolerance is taken as it is.
        if (!CollisionElementFacets::IsFacetRepresentationUpToDate(*collisionElement, m_facetingTolerance)) {
            // A body the faceting cannot handle must not stop the checking of everything else.
            try {
                CollisionElementFacets::RecalculateFacetRepresentation(*collisionElement, m_facetingTolerance);
            } catch (std::exception const& caught) {
                // An exception of the host's own type keeps its error code; any other is converted
                // first so that it has a code to report.
                auto const* hostError = dynamic_cast<Error::Exception const*>(&caught);
                Error::Exception error = hostError ? *hostError : Error::Severe::Convert(caught);
                int const code = error.askCode();
                VELK_NOTE("Failed to facet %s: %s (%d). Component ignored for collision.",
                          collisionElement->GetDisplayName().utf8().c_str(), ERROR_decode(code).c_str(), code);
                // Remembered so that its pairs are left out quietly and LostToolkitState does not
                // take the missing facets for a loss, which would facet the same failing body
                // again at every step.
                om_non_undoable_atts.m_unfacetedElements.insert(collisionElement->GetTag());
                continue;
            }
        }
        AddCollisionElement(*collisionElement);
    }
    AddToolkitPairs(kept);
}

// Enters a faceted element in the maps and records. Returns its component handle, or null, with
// nothing entered, when the element has no tracker or the tracker has no facet object.
MIRE_Handle_t CollisionEngine::AddCollisionElement(CollisionElement& element)
{
    CollisionTracker* tracker = CollisionElementFacets::FindCollisionTracker(element);
    MIRE_Handle_t const component = tracker ? tracker->GetFacetObjectHandle() : nullptr;
    if (component == nullptr)
        return nullptr;
    // set_value here, since a tracker stands for one element; insert for the component map further
    // down, since one component may move several trackers.
    ObjectMap(m_trackerToElementMap)->set_value(tracker, &element);
    IntObjectMap(m_handleIDToTrackerMap)->set_value(tracker->GetHandleID(), tracker);
    // Makes CollisionElementPropertyChanged reach this engine. The tag recorded next is what Clear
    // uses to take the observer off again.
    element.AddObserver(this);
    om_non_undoable_atts.m_observedElements.push_back(element.GetTag());
    // The generation as paired. If another engine facets this tracker again, its generation moves
    // on and RepairStaleComponents sees the difference.
    om_non_undoable_atts.m_pairedGenerations[tracker->GetTag()] = tracker->GetGeneration();
    if (KinematicComponent* kinematicComponent = element.GetKinematicComponent()) {
        ObjectMap(m_kinematicComponentToTrackerMap)->insert(kinematicComponent, tracker);
        om_non_undoable_atts.m_trackersOfComponent[kinematicComponent->GetTag()].push_back({tracker->GetTag(), tracker});
        // A visit copies its component's first tracker and whether there are several, so a tracker
        // added here makes the remembered visits wrong.
        om_non_undoable_atts.m_visitOrder.clear();
    }
    return component;
}

MIRE_Handle_t CollisionEngine::GetCollisionElementHandle(CollisionElement const* element) const
{
    // Null for a null element, for one without a tracker and for a tracker without a facet object;
    // callers have to test the handle before they pair it.
    CollisionTracker const* tracker = element ? CollisionElementFacets::FindCollisionTracker(*element) : nullptr;
    return tracker ? tracker->GetFacetObjectHandle() : nullptr;
}

void CollisionEngine::IndexPair(CollisionPair const& pair)
{
    CollisionElement const* first = pair.GetFirstElement();
    CollisionElement const* second = pair.GetSecondElement();
    // emplace keeps what is already there, so the first pair in link order wins. With P1 over
    // elements 7 and 12 and P2 over 12 and 7, both have the key (7, 12) and P1 stays.
    if (first != nullptr && second != nullptr)
        om_non_undoable_atts.m_firstPairOfElements.emplace(ElementKey(first, second),
                                                           std::pair{pair.GetTag(), const_cast<CollisionPair*>(&pair)});
}

// Gives the current model its pairs and notes in m_toolkitPairs which ones it got. The elements
// must have been through AddCollisionElement, or their handles are missing.
void CollisionEngine::AddToolkitPairs(std::set<tag_t> const* kept)
{
    MIRE_Handle_t const model = GetMireCollisionModelHandle();
    std::set<tag_t> const& unfaceted = om_non_undoable_atts.m_unfacetedElements;
    for (CollisionPair* pair : OM::Pattern::Range<CollisionPair>(m_collisionPairs)) {
        CollisionElement const* firstElement = pair->GetFirstElement();
        CollisionElement const* secondElement = pair->GetSecondElement();
        if (ERROR_NEVER(firstElement == nullptr || secondElement == nullptr))
            continue;
        // Indexed before the filters below, so that a look-up by elements finds the first pair in
        // link order even if that pair stays out of the model.
        IndexPair(*pair);
        if (unfaceted.count(firstElement->GetTag()) || unfaceted.count(secondElement->GetTag()))
            continue;  // noted at the faceting
        // A rebuild within a step restores only what the model had; a pair it did not hold stays
        // out.
        if (kept != nullptr && kept->count(pair->GetTag()) == 0)
            continue;
        MIRE_Handle_t const componentFacetsHandle1 = GetCollisionElementHandle(firstElement);
        MIRE_Handle_t const componentFacetsHandle2 = GetCollisionElementHandle(secondElement);
        if (ERROR_NEVER(componentFacetsHandle1 == nullptr || componentFacetsHandle2 == nullptr))
            continue;
        MIRE_AddCollisionPair(model, componentFacetsHandle1, componentFacetsHandle2, pair->GetClearance());
        om_non_undoable_atts.m_toolkitPairs.insert(pair->GetTag());
    }
}

// Tells whether the toolkit state is beyond repair and needs Rebuild: the model is gone, or a
// paired element has no usable tracker. A tracker that was merely faceted again does not count
// here; RepairStaleComponents deals with that.
bool CollisionEngine::LostToolkitState() const
{
    CollisionEngine_NU const& state = om_non_undoable_atts;
    if (state.m_mireCollisionModelHandle == nullptr)
        return true;
    // Every element of every pair (an element of several pairs is asked once for each).
    auto const lost = [&](CollisionElement const* element) {
        // Unfaceted elements have no component to lose. Counting them would force a rebuild at
        // every step.
        if (element == nullptr || state.m_unfacetedElements.count(element->GetTag()))
            return false;
        CollisionTracker const* tracker = CollisionElementFacets::FindCollisionTracker(*element);
        // The last test catches a tracker that is sound in itself but was made after the last
        // rebuild, so this engine's maps do not know it.
        return tracker == nullptr || tracker->GetFacetObjectHandle() == nullptr || !tracker->IsValid() ||
               state.m_pairedGenerations.count(tracker->GetTag()) == 0;
    };
    for (CollisionPair const* pair : OM::Pattern::Range<CollisionPair>(m_collisionPairs))
        if (lost(pair->GetFirstElement()) || lost(pair->GetSecondElement()))
            return true;
    return false;
}

// Pairs the components again in a fresh model when a recorded tracker was faceted again or
// deleted. ComputeCrashes calls it after LostToolkitState has had its chance to rebuild, so a
// model exists by then.
void CollisionEngine::RepairStaleComponents()
{
    CollisionEngine_NU& state = om_non_undoable_atts;
    // The record holds tags, so a deleted tracker shows as a tag that leads nowhere and a faceted
    // one as another generation.
    bool const stale = std::any_of(state.m_pairedGenerations.begin(), state.m_pairedGenerations.end(), [](auto const& entry) {
        auto const* tracker = dynamic_cast<CollisionTracker const*>(OM::TagToPointer(entry.first));
        return tracker == nullptr || tracker->GetGeneration() != entry.second;
    });
    if (!stale)
        return;
    // Another engine faced a shared tracker again and its old component left this model with all its
    // pairs. Pair the current components without facing anything here (that would take the tracker
    // back to this engine's tolerance and make the two engines face each other's elements at every
    // step). The collision pairs are those the model had (invariant 2), so that what this engine reports
    // does not depend on what another engine did.
    MIRE_Handle_t const model = (state.m_mireCollisionModelHandle = MakeMireHandle(MIRE_CreateCollModel())).get();
    // A recorded tracker may be gone: no visit may name it any more.
    state.m_visitOrder.clear();
    // Trackers deleted with their elements leave the record, or every later step would rebuild.
    for (auto entry = state.m_pairedGenerations.begin(); entry != state.m_pairedGenerations.end();) {
        auto const* tracker = dynamic_cast<CollisionTracker const*>(OM::TagToPointer(entry->first));
        if (tracker == nullptr) {
            // erase returns the next entry, so the loop goes on without ++entry.
            entry = state.m_pairedGenerations.erase(entry);
            continue;
        }
        // Taking over the current generation ends the staleness; otherwise the next step would
        // make a new model again.
        entry->second = tracker->GetGeneration();
        ++entry;
    }
    for (CollisionPair* pair : OM::Pattern::Range<CollisionPair>(m_collisionPairs)) {
        CollisionElement const* first = pair->GetFirstElement();
        CollisionElement const* second = pair->GetSecondElement();
        // m_toolkitPairs is read and not changed here, so the new model gets no pair the old one
        // did not have.
        if (first == nullptr || second == nullptr || state.m_toolkitPairs.count(pair->GetTag()) == 0)
            continue;
        if (state.m_unfacetedElements.count(first->GetTag()) || state.m_unfacetedElements.count(second->GetTag()))
            continue;
        // A handle may be null here without being an error: the pair is just left out of the new
        // model.
        MIRE_Handle_t const handle1 = GetCollisionElementHandle(first);
        MIRE_Handle_t const handle2 = GetCollisionElementHandle(second);
        if (handle1 != nullptr && handle2 != nullptr)
            MIRE_AddCollisionPair(model, handle1, handle2, pair->GetClearance());
    }
}

// Tells cheaply whether the last full check still holds. Equal stamps answer at once; if a stamp
// moved, the recorded pairs, elements and trackers are compared one by one. A false answer makes
// ComputeCrashes check in full, so doubt always ends in more work, not in a stale model.
bool CollisionEngine::ToolkitStateAsChecked()
{
    CollisionEngine_NU& state = om_non_undoable_atts;
    CheckedState& checked = state.m_checked;
    if (!checked.valid || state.m_mireCollisionModelHandle == nullptr)
        return false;
    // Read before the comparison, so that the values stored at the end are no newer than the state
    // that was compared.
    std::uint64_t const collisionStamp = OM::AskWatchedChangeStamp(kCollisionWatchGroup);
    std::uint64_t const trackerStructure = CollisionTracker::StructureCount();
    if (checked.collisionStamp == collisionStamp && checked.trackerStructure == trackerStructure)
        return true;
    // Has to come before the loop below: an equal member list is what makes elementsOfPairs match
    // the pairs by position.
    if (m_collisionPairs.members() != checked.pairs)
        return false;
    // The link set holds live pairs, and a pair's references live elements: the same addresses are the same
    // objects, since only this engine links pairs here (which forgets the record).
    std::size_t index = 0;
    for (CollisionPair const* pair : OM::Pattern::Range<CollisionPair>(m_collisionPairs)) {
        auto const& [first, second] = checked.elementsOfPairs[index++];
        if (pair->GetFirstElement() != first || pair->GetSecondElement() != second)
            return false;
    }
    // A referenced tracker is live, and its tag tells whether it is the one recorded.
    for (CheckedState::Element const& entry : checked.elements) {
        // The element can be followed because the pairs just compared still refer to it. The
        // recorded tracker was not null, so a missing one fails the first test before anything is
        // read through it.
        CollisionTracker const* tracker = CollisionElementFacets::FindCollisionTracker(*entry.element);
        if (tracker != entry.tracker || tracker->GetTag() != entry.trackerTag || tracker->GetFacetObjectHandle() == nullptr ||
            !tracker->IsValid())
            return false;
    }
    for (CheckedState::Paired const& entry : checked.paired) {
        OM::Object const* object = OM::TagToPointer(entry.tag);
        // The addresses are compared first; only a tag that still leads to the recorded tracker
        // makes the cast and the generation meaningful.
        if (object != entry.tracker || static_cast<CollisionTracker const*>(object)->GetGeneration() != entry.generation)
            return false;
    }
    // Something in the watched group changed, but nothing that matters here. Storing the new
    // stamps lets the next step take the short way again.
    checked.collisionStamp = collisionStamp;
    checked.trackerStructure = trackerStructure;
    return true;
}

// Writes down what ToolkitStateAsChecked compares. It runs after the rebuild and repair, so it
// describes the state they left.
void CollisionEngine::RecordCheckedState()
{
    CollisionEngine_NU& state = om_non_undoable_atts;
    CheckedState& checked = state.m_checked;
    // Emptied first, so each early return leaves valid unset and the next step checks in full.
    checked = CheckedState{};
    // An element may still lack a usable tracker after a rebuild. Past this point the trackers
    // read below are known to exist.
    if (LostToolkitState())
        return;
    checked.pairs = m_collisionPairs.members();
    std::unordered_set<CollisionElement const*> seen;
    for (CollisionPair const* pair : OM::Pattern::Range<CollisionPair>(m_collisionPairs)) {
        // Pairs with a null element are recorded too, or the positions would no longer match the
        // link list.
        checked.elementsOfPairs.emplace_back(pair->GetFirstElement(), pair->GetSecondElement());
        for (CollisionElement const* element : {pair->GetFirstElement(), pair->GetSecondElement()}) {
            // seen admits each element once, however many pairs share it.
            if (element == nullptr || state.m_unfacetedElements.count(element->GetTag()) || !seen.insert(element).second)
                continue;
            CollisionTracker const* tracker = CollisionElementFacets::FindCollisionTracker(*element);
            checked.elements.push_back({element, tracker, tracker->GetTag()});
        }
    }
    for (auto const& [tag, generation] : state.m_pairedGenerations) {
        OM::Object const* tracker = OM::TagToPointer(tag);
        // A recorded tracker that is gone, or faced again, is stale: RepairStaleComponents has just
        // mended that, so this cannot happen; without a record every step checks in full.
        if (tracker == nullptr || static_cast<CollisionTracker const*>(tracker)->GetGeneration() != generation)
            return;
        checked.paired.push_back({tag, tracker, generation});
    }
    checked.collisionStamp = OM::AskWatchedChangeStamp(kCollisionWatchGroup);
    checked.trackerStructure = CollisionTracker::StructureCount();
    // Set last, when the stamps and lists are complete.
    checked.valid = true;
}

// Runs one step in a fixed order: bring the toolkit state up to date, move the trackers, update
// the toolkit, read the collisions, close the move. The visits remembered in m_visitOrder let
// components that did not move, or whose single tracker is known, skip most of the work.
std::vector<CollisionCrash*> CollisionEngine::ComputeCrashes(KinematicModel const& model)
{
    if (!om_non_undoable_atts.m_wasReset)
        return {};
    if (!ToolkitStateAsChecked()) {
        if (LostToolkitState()) {
            // Only the pairs the model held come back, so a rebuild in mid-run does not change
            // which collisions are reported.
            std::set<tag_t> const kept = om_non_undoable_atts.m_toolkitPairs;
            Rebuild(&kept);
        }
        RepairStaleComponents();
        RecordCheckedState();
    }
    // Opened after the rebuild and repair, so that faceting and pairing take place outside the
    // move.
    MoveBracket move;
    CollisionEngine_NU& state = om_non_undoable_atts;
    std::vector<CollisionEngine_NU::Visit>& order = state.m_visitOrder;
    std::size_t reached = 0;
    bool sameOrder = true;
    // True when no tracker has changed since the end of the last step's moves. Only then may a
    // remembered placement or component handle be relied on.
    bool const untouched = state.m_trackerChangesSeen == CollisionTracker::ChangeCount();
    model.Traverse([&](KinematicComponent* component, Math::TransformMatrix* transform) {
        // Such a component takes no place in the visit order, so it does not upset the comparison
        // with the last step.
        if (component == nullptr || transform == nullptr)
            return;
        tag_t const tag = component->GetTag();
        // While the traverse repeats the last one, remembered visits are used again. At the first
        // difference the rest is cut off and rebuilt: with A, B, C remembered and A, C traversed,
        // the list is cut to A and C is appended as a new visit.
        if (!sameOrder || reached >= order.size() || order[reached].component != tag) {
            if (sameOrder) {
                order.resize(reached);
                sameOrder = false;
            }
            auto const found = state.m_trackersOfComponent.find(tag);
            CollisionEngine_NU::Visit& added = order.emplace_back();
            added.component = tag;
            if (found != state.m_trackersOfComponent.end() && !found->second.empty()) {
                // Points into m_trackersOfComponent, so whatever changes that map has to clear
                // m_visitOrder too.
                added.trackers = &found->second;
                added.first = found->second.front();
                added.several = found->second.size() > 1;
            }
        }
        // Taken only after a possible emplace_back, which may move the visits in memory.
        CollisionEngine_NU::Visit& visit = order[reached++];
        // A component that moves no element of this engine still keeps its place, so that the
        // order can be compared next time.
        if (visit.trackers == nullptr)
            return;
        // Moving them again would write the same placement over the same one.
        if (untouched && visit.placed && SamePlacement(visit.placedAt, *transform))
            return;
        // Its tracker is the live one placed there, with the same component (a tracker deleted or faced
        // since moves the count; one gone otherwise, by an undone creation or a closed part, leaves the
        // state check above rebuilding or repairing, which forgets the visits): only the new placement
        // is handed on. What it handed on before is forgotten once this visit moved it so, and stays
        // forgotten while no tracker changes between steps.
        if (untouched && visit.firstPlaced) {
            // The first shortened move uses the plain call; the following ones use the Again
            // variant, because what the tracker had handed on is already forgotten.
            if (visit.firstForgotten)
                visit.first.tracker->MoveFacetObjectElsewhereAgain(*transform, visit.firstComponent);
            else
                visit.first.tracker->MoveFacetObjectElsewhere(*transform, visit.firstComponent);
            visit.firstForgotten = true;
            visit.placedAt = *transform;
            return;
        }
        // The flags are dropped before the move. If it throws, the next step does not take this
        // visit for placed.
        visit.placed = false;
        visit.firstPlaced = false;
        visit.firstForgotten = false;
        // The short way above is open only to components with a single tracker; those with several
        // have each tracker moved in full whenever the placement changes.
        if (!visit.several) {
            // The pointer is compared with what the tag leads to before it is followed, so a
            // tracker that is gone is not touched.
            if (OM::TagToPointer(visit.first.tag) == visit.first.tracker) {
                visit.first.tracker->MoveFacetObject(*transform);
                // Kept for the shortened move, which hands the component to the tracker instead of
                // asking for it again.
                visit.firstComponent = visit.first.tracker->GetFacetObjectHandle();
                visit.firstPlaced = true;
            }
        } else {
            for (TrackerRef const& ref : *visit.trackers)
                if (OM::TagToPointer(ref.tag) == ref.tracker)
                    ref.tracker->MoveFacetObject(*transform);
        }
        visit.placedAt = *transform;
        visit.placed = true;
    });
    // Drops the remembered visits a shorter traverse did not reach.
    order.resize(reached);
    // Read after the moves, so whatever they did to the count is not taken for a change from
    // outside at the next step.
    state.m_trackerChangesSeen = CollisionTracker::ChangeCount();
    // The collisions read next belong to the placements set above, so the update has to stand
    // between the two.
    MIRE_Update();
    std::vector<CollisionCrash*> crashes = CreateCrashesList();
    // Closed explicitly so that an error in closing reaches the caller; the destructor would
    // swallow it.
    move.End();
    return crashes;
}

// Turns the toolkit's collisions into crashes, in the toolkit's order. It first resolves all ids
// and pairs, then makes the crashes, fetching memory ahead. Collisions whose ids or elements lead
// to no pair yield no crash, so the result may be shorter than the count.
std::vector<CollisionCrash*> CollisionEngine::CreateCrashesList()
{
    MIRE_Handle_t const model = GetMireCollisionModelHandle();
    int const count = MIRE_GetCollisionCount(model);
    std::vector<CollisionCrash*> crashes;
    if (count <= 0)
        return crashes;
    crashes.reserve(static_cast<std::size_t>(count));
    struct Collision {
        int a = 0;
        int b = 0;
        double distance = 0.0;
        CollisionEngine_NU::Resolved const* foundA = nullptr;
        CollisionEngine_NU::Resolved const* foundB = nullptr;
        CollisionEngine_NU::Partner const* partner = nullptr;
    };
    std::vector<Collision> collisions(static_cast<std::size_t>(count));
    // The toolkit numbers collisions from 1 and the vector from 0, so collision 1 goes to slot 0.
    // The call returns the distance and fills in the two handle ids.
    for (int i = 1; i <= count; ++i) {
        Collision& collision = collisions[static_cast<std::size_t>(i - 1)];
        collision.distance = MIRE_GetCollision(model, i, &collision.a, &collision.b);
    }
    // Without the maps there are no tables to resolve from, and each collision goes through the
    // single look-ups, which cope with a missing map.
    if (!ResolveHandleIDs()) {
        for (Collision const& collision : collisions)
            if (CollisionCrash* crash = CreateCrashFromFacetHandleIDs(collision.a, collision.b, collision.distance))
                crashes.push_back(crash);
        return crashes;
    }
    // Every collision's trackers and pair first: the look-ups do not wait for each other.
    bool const partners = UpdatePartners();
    for (Collision& collision : collisions) {
        collision.foundA = FindResolved(collision.a);
        collision.foundB = FindResolved(collision.b);
        // Found partners point into m_partners, which must not be refilled before the crashes
        // below are made.
        if (partners && collision.foundA != nullptr && collision.foundB != nullptr)
            collision.partner = FindPartner(*collision.foundA, *collision.foundB);
    }
    // The crash reads both trackers' matrices and writes to its pair, which lie apart from everything else
    // a crash reads.
    auto const fetch = [&](std::size_t index) {
        Collision const& collision = collisions[index];
        for (CollisionEngine_NU::Resolved const* found : {collision.foundA, collision.foundB})
            if (found != nullptr)
                found->tracker->FetchTransformMatrix();
        // Touches the pair once per 64 bytes; the 1 asks for the memory with a write in mind.
        if (collision.partner != nullptr)
            for (std::size_t at = 0; at < sizeof(CollisionPair); at += 64)
                __builtin_prefetch(reinterpret_cast<char const*>(collision.partner->pair) + at, 1);
    };
    // The first ones are fetched here and the loop fetches the rest. With five collisions, 0 and 1
    // are fetched here, 2 to 4 in rounds 0 to 2, and the last two rounds fetch nothing.
    for (std::size_t i = 0; i < std::min(kFetchAhead, collisions.size()); ++i)
        fetch(i);
    for (std::size_t i = 0; i < collisions.size(); ++i) {
        if (i + kFetchAhead < collisions.size())
            fetch(i + kFetchAhead);
        Collision const& collision = collisions[i];
        CollisionCrash* crash = nullptr;
        // Without the dense table there are no partner lists, so the pair is searched for each
        // collision instead.
        if (!partners)
            crash = CreateCrash(collision.a, collision.b, collision.distance);
        else if (collision.partner != nullptr)
            crash = MakeCrash(*collision.partner->pair, *collision.foundA->tracker, *collision.foundB->tracker,
                              collision.partner->first, collision.distance);
        if (crash != nullptr)
            crashes.push_back(crash);
    }
    return crashes;
}

// Lists for each element the elements it is paired with, so that FindPartner needs only a short
// binary search. Returns false when ResolveHandleIDs built no dense table, since the ranges are
// stored in that table.
bool CollisionEngine::UpdatePartners()
{
    CollisionEngine_NU& state = om_non_undoable_atts;
    if (state.m_resolvedDense.empty())
        return false;
    std::uint64_t const stamp = OM::AskWatchedChangeStamp(kCollisionWatchGroup);
    if (state.m_partnersStamp == stamp)
        return true;
    // Every pair from each of its elements, with its place in link order: sorted by element, other
    // element and place, the first of each element's entries with one other element is the first pair
    // in link order over the two.
    struct Entry {
        tag_t element = 0;
        std::size_t link = 0;
        CollisionEngine_NU::Partner partner;
    };
    std::vector<Entry> entries;
    // At most two entries per pair, one from either element.
    entries.reserve(2 * m_collisionPairs.size());
    std::size_t link = 0;
    for (CollisionPair* pair : OM::Pattern::Range<CollisionPair>(m_collisionPairs)) {
        ++link;
        CollisionElement const* first = pair->GetFirstElement();
        CollisionElement const* second = pair->GetSecondElement();
        if (first == nullptr || second == nullptr)
            continue;
        tag_t const firstTag = first->GetTag();
        tag_t const secondTag = second->GetTag();
        // A pair P over 7 and 12 gives element 7 the partner 12 with first set, and element 12 the
        // partner 7 with first unset. A pair of an element with itself gives one entry.
        entries.push_back({firstTag, link, {secondTag, true, pair}});
        if (secondTag != firstTag)
            entries.push_back({secondTag, link, {firstTag, false, pair}});
    }
    std::sort(entries.begin(), entries.end(), [](Entry const& x, Entry const& y) {
        return std::tie(x.element, x.partner.elementTag, x.link) < std::tie(y.element, y.partner.elementTag, y.link);
    });
    // unique keeps the first of each run, which after the sort is the pair with the lowest link
    // place.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](Entry const& x, Entry const& y) {
                                  return x.element == y.element && x.partner.elementTag == y.partner.elementTag;
                              }),
                  entries.end());
    state.m_partners.clear();
    state.m_partners.reserve(entries.size());
    // Copied in the order of entries, so that a position in entries is also the position in
    // m_partners.
    for (Entry const& entry : entries)
        state.m_partners.push_back(entry.partner);
    for (CollisionEngine_NU::Resolved& resolved : state.m_resolvedDense) {
        // Gaps in the table and trackers without an element get an empty range, whatever stood
        // there before.
        resolved.partnersAt = resolved.partnerCount = 0;
        if (resolved.element == nullptr)
            continue;
        auto const from = std::lower_bound(entries.begin(), entries.end(), resolved.elementTag,
                                           [](Entry const& entry, tag_t tag) { return entry.element < tag; });
        auto to = from;
        while (to != entries.end() && to->element == resolved.elementTag)
            ++to;
        // If the sorted entries belong to elements 7, 7 and 12, element 7 gets start 0 and count
        // 2, element 12 start 2 and count 1.
        resolved.partnersAt = static_cast<std::uint32_t>(from - entries.begin());
        resolved.partnerCount = static_cast<std::uint32_t>(to - from);
    }
    // Stored only when lists and ranges are both filled, so an interrupted update is done again.
    state.m_partnersStamp = stamp;
    return true;
}

// Returns the first pair in link order over the two elements, seen from a: its first flag tells
// whether a is the pair's first element. Null when either has no element or the two are not
// paired.
CollisionEngine::CollisionEngine_NU::Partner const* CollisionEngine::FindPartner(CollisionEngine_NU::Resolved const& a,
                                                                              CollisionEngine_NU::Resolved const& b) const
{
    if (a.element == nullptr || b.element == nullptr)
        return nullptr;
    CollisionEngine_NU::Partner const* const from = om_non_undoable_atts.m_partners.data() + a.partnersAt;
    CollisionEngine_NU::Partner const* const to = from + a.partnerCount;
    // Works because a's range is sorted by partner tag. lower_bound gives the first tag not below
    // b's, so the end and the tag itself still have to be tested.
    CollisionEngine_NU::Partner const* const found =
        std::lower_bound(from, to, b.elementTag, [](CollisionEngine_NU::Partner const& partner, tag_t tag) {
            return partner.elementTag < tag;
        });
    return found != to && found->elementTag == b.elementTag ? found : nullptr;
}

// Joins the two maps into one table from handle id to tracker, element and tag, so that a
// collision needs one look-up instead of two. Returns false only when a map is missing; the table
// is built again only when the entries really changed.
bool CollisionEngine::ResolveHandleIDs()
{
    OM_object_map const* elements = ObjectMap(m_trackerToElementMap);
    OM_int_object_map const* trackers = IntObjectMap(m_handleIDToTrackerMap);
    CollisionEngine_NU& state = om_non_undoable_atts;
    if (elements == nullptr || trackers == nullptr) {
        // Nothing remembered may outlive the maps, so tables, entries and stamps are dropped
        // together.
        state.m_resolvedIds.clear();
        state.m_resolvedDense.clear();
        state.m_elementEntriesSeen.clear();
        state.m_trackerEntriesSeen.clear();
        state.m_elementStampSeen = state.m_trackerStampSeen = 0;
        state.m_partners.clear();
        state.m_partnersStamp = 0;
        return false;
    }
    // Live entries hold live objects (an entry goes with its key or value), so the same entries give the
    // same answers. The same stamps mean the same maps with the same entries.
    std::uint64_t const elementStamp = elements->ask_change_stamp();
    std::uint64_t const trackerStamp = trackers->ask_change_stamp();
    if (elementStamp == state.m_elementStampSeen && trackerStamp == state.m_trackerStampSeen)
        return true;
    // The stamps moved but the entries are the same, as after entries were removed and put back.
    // The table stays, and only the new stamps are noted.
    if (elements->has_entries(state.m_elementEntriesSeen) && trackers->has_entries(state.m_trackerEntriesSeen)) {
        state.m_elementStampSeen = elementStamp;
        state.m_trackerStampSeen = trackerStamp;
        return true;
    }
    auto elementEntries = elements->ask_entries();
    auto trackerEntries = trackers->ask_entries();
    state.m_resolvedIds.clear();
    std::unordered_map<OM::Object const*, OM::Object*> elementOf;
    for (auto const& [tracker, element] : elementEntries)
        elementOf.emplace(tracker, element);  // the first entry of a key, as the map's look-up finds it
    for (auto const& [id, object] : trackerEntries) {
        auto* tracker = static_cast<CollisionTracker*>(object);
        auto const found = elementOf.find(tracker);
        CollisionElement* element = found == elementOf.end() ? nullptr : static_cast<CollisionElement*>(found->second);
        // A tracker without an element stays in the table with a null element and tag 0; such a
        // collision makes no crash.
        state.m_resolvedIds.emplace(id, CollisionEngine_NU::Resolved{tracker, element, element ? element->GetTag() : 0});
    }
    state.m_resolvedDense.clear();
    state.m_partners.clear();
    // The partner ranges live in the dense table being replaced, so UpdatePartners has to fill
    // them again even if no pair changed.
    state.m_partnersStamp = 0;
    if (!state.m_resolvedIds.empty()) {
        auto const [low, high] = std::minmax_element(state.m_resolvedIds.begin(), state.m_resolvedIds.end(),
                                                     [](auto const& x, auto const& y) { return x.first < y.first; });
        // Counted in 64 bits, since the distance between two int ids may not fit an int.
        std::int64_t const span = std::int64_t{high->first} - low->first + 1;
        // A plain array is used when the ids lie close together. Ids 100, 101 and 130 span 31
        // slots, within 4 * 3 + 64 = 76, and id 130 goes to slot 30. Ids 1 and 1000 span 1000
        // against a limit of 72 and stay in the hash map.
        if (span <= 4 * static_cast<std::int64_t>(state.m_resolvedIds.size()) + 64) {
            state.m_resolvedLow = low->first;
            state.m_resolvedDense.assign(static_cast<std::size_t>(span), CollisionEngine_NU::Resolved{});
            for (auto const& [id, resolved] : state.m_resolvedIds)
                state.m_resolvedDense[static_cast<std::size_t>(id - state.m_resolvedLow)] = resolved;
        }
    }
    // Kept for the comparison at the next call. The moves come last because the loops above still
    // read these entries.
    state.m_elementEntriesSeen = std::move(elementEntries);
    state.m_trackerEntriesSeen = std::move(trackerEntries);
    state.m_elementStampSeen = elementStamp;
    state.m_trackerStampSeen = trackerStamp;
    return true;
}

CollisionTracker* CollisionEngine::FindTrackerOfHandleID(int id) const
{
    OM_int_object_map const* map = IntObjectMap(m_handleIDToTrackerMap);
    return map ? static_cast<CollisionTracker*>(map->find_value(id)) : nullptr;
}

CollisionTracker* CollisionEngine::FindTrackerOfKinematicComponent(KinematicComponent const* component) const
{
    OM_object_map const* map = ObjectMap(m_kinematicComponentToTrackerMap);
    // Gives one tracker even when the component moves several; a step uses m_trackersOfComponent
    // to reach them all.
    return map && component ? static_cast<CollisionTracker*>(map->find_value(component)) : nullptr;
}

CollisionElement* CollisionEngine::FindCollisionElementOfTracker(CollisionTracker const* tracker) const
{
    OM_object_map const* map = ObjectMap(m_trackerToElementMap);
    // Accepts a null tracker, so that the result of FindTrackerOfHandleID can be passed on
    // untested.
    return map && tracker ? static_cast<CollisionElement*>(map->find_value(tracker)) : nullptr;
}

// Puts a small cache in front of the search. An answer holds as long as the watch group's stamp
// does not change, and "no pair" is remembered like any other answer.
CollisionPair* CollisionEngine::FindCollisionPairOfElements(CollisionElement const* a, tag_t tagA, CollisionElement const* b,
                                                            tag_t tagB) const
{
    std::uint64_t const stamp = OM::AskWatchedChangeStamp(kCollisionWatchGroup);
    // Tags come in steps of a few: mixed, so that the pairs of neighbouring elements take different slots.
    std::uint32_t const mixed = ((std::uint32_t{tagA} * 0x9E3779B1u) ^ std::uint32_t{tagB}) * 0x85EBCA77u;
    // The top 7 of 32 bits choose the slot, 0 to 127, so the table must have at least 128. The
    // order of the tags counts: (7, 12) and (12, 7) are kept as separate entries.
    CollisionEngine_NU::FoundPair& last = om_non_undoable_atts.m_foundPairs[mixed >> 25];
    if (last.stamp == stamp && last.tagA == tagA && last.tagB == tagB)
        return last.pair;
    CollisionPair* const pair = SearchCollisionPairOfElements(a, tagA, b, tagB);
    // Simply replaces whatever used the slot; an entry pushed out costs one more search.
    last = {tagA, tagB, pair, stamp};
    return pair;
}

// Tries the index first, then the links one after another. Both ways look for the first pair in
// link order over the two elements, in either order.
CollisionPair* CollisionEngine::SearchCollisionPairOfElements(CollisionElement const* a, tag_t tagA,
                                                              CollisionElement const* b, tag_t tagB) const
{
    auto const& index = om_non_undoable_atts.m_firstPairOfElements;
    auto const found = index.find(std::minmax(tagA, tagB));
    if (found != index.end()) {
        auto const [tag, pair] = found->second;
        // The tag is resolved before the pointer is followed, since the pair may be deleted.
        // IsEqual then makes sure that it still joins these two elements.
        if (OM::TagToPointer(tag) == pair && pair->IsEqual(a, b))
            return pair;
    }
    // The indexed pair is gone (deleted since): the first one left in link order.
    for (CollisionPair* pair : OM::Pattern::Range<CollisionPair>(m_collisionPairs))
        if (pair->IsEqual(a, b))
            return pair;
    return nullptr;
}

CollisionCrash* CollisionEngine::CreateCrashFromFacetHandleIDs(int a, int b, double distance)
{
    // An unknown id gives a null tracker, that a null element, and CreateCrashOfTrackers then
    // returns null, so no test is needed between the steps.
    CollisionTracker const* trackerA = FindTrackerOfHandleID(a);
    CollisionTracker const* trackerB = FindTrackerOfHandleID(b);
    CollisionElement const* elementA = FindCollisionElementOfTracker(trackerA);
    CollisionElement const* elementB = FindCollisionElementOfTracker(trackerB);
    return CreateCrashOfTrackers(trackerA, elementA, elementA ? elementA->GetTag() : 0, trackerB, elementB,
                                 elementB ? elementB->GetTag() : 0, distance);
}

// Reads the array when ResolveHandleIDs built one, otherwise the hash map. The pointer returned is
// good only until the tables are built again.
CollisionEngine::CollisionEngine_NU::Resolved const* CollisionEngine::FindResolved(int id) const
{
    CollisionEngine_NU const& state = om_non_undoable_atts;
    if (state.m_resolvedDense.empty()) {
        auto const found = state.m_resolvedIds.find(id);
        return found == state.m_resolvedIds.end() ? nullptr : &found->second;
    }
    // Subtracted in 64 bits so that an id far from the lowest one cannot overflow; the bounds test
    // then rejects it.
    std::int64_t const index = std::int64_t{id} - state.m_resolvedLow;
    if (index < 0 || index >= static_cast<std::int64_t>(state.m_resolvedDense.size()))
        return nullptr;
    CollisionEngine_NU::Resolved const& resolved = state.m_resolvedDense[static_cast<std::size_t>(index)];
    // An array slot whose id belongs to no tracker is a gap, and counts as not found.
    return resolved.tracker == nullptr ? nullptr : &resolved;
}

CollisionCrash* CollisionEngine::CreateCrash(int a, int b, double distance)
{
    CollisionEngine_NU::Resolved const* foundA = FindResolved(a);
    CollisionEngine_NU::Resolved const* foundB = FindResolved(b);
    // An id without an entry belongs to no tracker in the map; the collision is dropped.
    if (foundA == nullptr || foundB == nullptr)
        return nullptr;
    return CreateCrashOfTrackers(foundA->tracker, foundA->element, foundA->elementTag, foundB->tracker, foundB->element,
                                 foundB->elementTag, distance);
}

CollisionCrash* CollisionEngine::CreateCrashOfTrackers(CollisionTracker const* trackerA, CollisionElement const* elementA,
                                                       tag_t tagA, CollisionTracker const* trackerB,
                                                       CollisionElement const* elementB, tag_t tagB, double distance)
{
    // Testing the elements covers the trackers too: callers find an element only through its
    // tracker, so both trackers exist when they are dereferenced below.
    if (elementA == nullptr || elementB == nullptr)
        return nullptr;
    CollisionPair* pair = FindCollisionPairOfElements(elementA, tagA, elementB, tagB);
    if (pair == nullptr)
        return nullptr;
    // The toolkit may name the elements in either order. The comparison tells whether tracker A
    // belongs to the pair's first element.
    return MakeCrash(*pair, *trackerA, *trackerB, pair->GetFirstElement() == elementA, distance);
}

CollisionCrash* CollisionEngine::MakeCrash(CollisionPair& pair, CollisionTracker const& trackerA,
                                           CollisionTracker const& trackerB, bool sameOrder, double distance)
{
    CollisionCrash* crash = CollisionCrashFactory::CreateFromPair(pair, distance);
    // The matrices are those the trackers hold at this step; sameOrder lets the crash assign them
    // to the pair's first and second element.
    crash->SetTransformMatrices(trackerA.GetTransformMatrix(), trackerB.GetTransformMatrix(), sameOrder);
    return crash;
}

// Brings the toolkit pairs of one element in line with its system-enabled state, without faceting
// or rebuilding anything. AddCollisionElement links the engine as observer, so this is called for
// elements entered there.
void CollisionEngine::CollisionElementPropertyChanged(CollisionElement& element)
{
    MIRE_Handle_t const model = GetMireCollisionModelHandle();
    if (model == nullptr)
        return;  // not reset yet: the first reset pairs everything
    for (CollisionPair* pair : OM::Pattern::Range<CollisionPair>(m_collisionPairs)) {
        CollisionElement const* first = pair->GetFirstElement();
        CollisionElement const* second = pair->GetSecondElement();
        if (first == nullptr || second == nullptr || (first != &element && second != &element))
            continue;
        std::set<tag_t> const& unfaceted = om_non_undoable_atts.m_unfacetedElements;
        // Such a pair was never given to the toolkit and has no handles to remove.
        if (unfaceted.count(first->GetTag()) || unfaceted.count(second->GetTag()))
            continue;
        MIRE_Handle_t const componentFacetsHandle1 = GetCollisionElementHandle(first);
        MIRE_Handle_t const componentFacetsHandle2 = GetCollisionElementHandle(second);
        if (ERROR_NEVER(componentFacetsHandle1 == nullptr || componentFacetsHandle2 == nullptr))
            continue;
        // Removing first keeps one toolkit pair per collision pair however often the state is told.
        // Both elements must be on: a pair with a switched-off partner stays out.
        MIRE_RemoveCollisionPair(model, componentFacetsHandle1, componentFacetsHandle2);
        // m_toolkitPairs has to follow the model, since a later rebuild or repair restores exactly
        // the pairs named there.
        om_non_undoable_atts.m_toolkitPairs.erase(pair->GetTag());
        // If B is off and A reports that it was switched on, the pair is removed and stays out; it
        // returns when B reports in turn.
        if (first->IsSystemEnabled() && second->IsSystemEnabled()) {
            MIRE_AddCollisionPair(model, componentFacetsHandle1, componentFacetsHandle2, pair->GetClearance());
            om_non_undoable_atts.m_toolkitPairs.insert(pair->GetTag());
        }
    }
}

void CollisionEngine::cascade_destroy()
{
    // Comes first, while the library is still open and the maps and observed elements can still be
    // reached: it gives up the toolkit model and takes this engine off its elements.
    Clear();
    if (om_non_undoable_atts.m_libraryOpen) {
        // The flag pairs each opening with one close: a second call closes nothing, and Rebuild
        // sees that it has to open the library again.
        om_non_undoable_atts.m_libraryOpen = false;
        MIRE_CloseLib();
    }
    OM::TaggedObject::cascade_destroy();
}

}  // namespace Velk::Tarvic

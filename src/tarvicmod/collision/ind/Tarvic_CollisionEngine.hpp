// Turns a set of collision pairs into one model of the collision toolkit and tells, for a state of the
// kinematic model, which pairs collide.
//
// Invariants between resets (ResetFacetModel):
//  1. Every element of a pair that could be faceted has a tracker with a toolkit component, entered in
//     the tracker-to-element and id-to-tracker maps, and this engine observes the element.
//  2. The toolkit model holds one pair per collision pair whose two components exist, in the pairs'
//     link order, with the pair's clearance; an element whose system-enabled state was switched off
//     since has its pairs removed (and they come back when both elements are on again).
//  3. The components paired are those of the trackers' generations recorded at the reset. Trackers are
//     shared by every engine that checks their element; when another engine faces one again (another
//     tolerance, or a geometry change) the old component is gone from this model, and the next
//     ComputeCrashes pairs the new one before it moves anything, for the same collision pairs as
//     before (the record of invariant 2), whatever the elements' states.
//  4. Undo restores the engine's and the trackers' attributes, not their toolkit objects (an undone
//     deletion finds them released). The next ComputeCrashes after a reset finds an engine without
//     toolkit model, or a tracker of one of its elements without component, and builds the model again
//     for the recorded collision pairs, facing what has no component.
//  5. A tracker invalidated since (its element's geometry changed, as when a loaded line's geometry
//     trees are first built) is lost state as well: the next ComputeCrashes builds the model again the
//     same way, facing that element's current geometry.
#pragma once

#include "tarvicmod/collision/ind/Tarvic_CollisionTracker.hpp"
#include "tarvicmod/collision/ind/Tarvic_ICollisionElementObserver.hpp"

#include "om/Velk_ObjectMap.hpp"
#include "om/Velk_PersistentClass.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velk::Tarvic {

class CollisionCrash;
class CollisionElement;
class CollisionPair;
class KinematicComponent;
class KinematicModel;

VELK_OM_CLASS_ID(CollisionEngine);

class CollisionEngine : public OM::TaggedObject, public ICollisionElementObserver {
    VELK_OM_CLASS(CollisionEngine, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_facetingTolerance);
    VELK_OM_ATTRIBUTE_ID(m_collisionPairs);
    VELK_OM_ATTRIBUTE_ID(m_trackerToElementMap);
    VELK_OM_ATTRIBUTE_ID(m_kinematicComponentToTrackerMap);
    VELK_OM_ATTRIBUTE_ID(m_handleIDToTrackerMap);

    VELK_OM_INTERFACES(OM::TaggedObject, ICollisionElementObserver)
    VELK_OM_BASE_OBJECT()

    /// A tracker by tag and address: the address is used only while the tag still finds that object.
    struct TrackerRef {
        tag_t tag = 0;
        CollisionTracker* tracker = nullptr;
    };
    struct ElementPairHash {
        std::size_t operator()(std::pair<tag_t, tag_t> const& key) const noexcept
        {
            return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(key.first) << 32 | key.second);
        }
    };
    /// What the last full check of the toolkit state (LostToolkitState, then RepairStaleComponents) looked
    /// at, when it left nothing to rebuild or repair. While all of it is as recorded, both checks would
    /// find the same again, so a step skips them (ToolkitStateAsChecked).
    struct CheckedState {
        bool valid = false;
        /// The collision pairs' link set.
        std::vector<OM::Object*> pairs;
        /// Each pair's two elements, in link order.
        std::vector<std::pair<CollisionElement const*, CollisionElement const*>> elementsOfPairs;
        /// Each element of a pair that is not left out as unfaceted, once, with its tracker, whose
        /// component existed.
        struct Element {
            CollisionElement const* element = nullptr;
            OM::Object const* tracker = nullptr;
            tag_t trackerTag = 0;
        };
        std::vector<Element> elements;
        /// The recorded generations (invariant 3), with each tracker's address.
        struct Paired {
            tag_t tag = 0;
            OM::Object const* tracker = nullptr;
            unsigned generation = 0;
        };
        std::vector<Paired> paired;
        /// The collision classes' watched stamp and CollisionTracker::StructureCount when all of the above
        /// was last found as recorded: while both are the same, nothing of it can have changed.
        std::uint64_t collisionStamp = 0;
        std::uint64_t trackerStructure = 0;
    };

    struct CollisionEngine_NU : OM::NonUndoableAttributesBase {
        MireHandle m_mireCollisionModelHandle;
        /// The trackers of every kinematic component, by the component's tag: two elements on one
        /// component both move.
        std::unordered_map<tag_t, std::vector<TrackerRef>> m_trackersOfComponent;
        /// The components the last step's traversal reached, in order, each with its entry of
        /// m_trackersOfComponent (null: none) and the placement its trackers were last given here: a
        /// step that reaches them in the same order again finds each one's trackers without a look-up.
        /// Forgotten whenever m_trackersOfComponent changes.
        struct Visit {
            tag_t component = 0;
            std::vector<TrackerRef> const* trackers = nullptr;
            /// The entry's first tracker, kept here: most components carry one, which a step then finds
            /// without reading the entry.
            TrackerRef first;
            bool several = false;
            bool placed = false;
            /// The single tracker was live when placed at placedAt, and its component was
            /// firstComponent.
            bool firstPlaced = false;
            /// The single tracker's placement last handed on was forgotten by this visit's
            /// MoveFacetObjectElsewhere in the step before.
            bool firstForgotten = false;
            MIRE_Handle_t firstComponent = nullptr;
            Math::TransformMatrix placedAt;
        };
        std::vector<Visit> m_visitOrder;
        /// CollisionTracker::ChangeCount when the last step ended: while it is the same at the next step,
        /// no tracker was placed or changed in between, so a component at the very placement it had
        /// (bit for bit) needs its trackers moved no more.
        std::uint64_t m_trackerChangesSeen = 0;
        /// Each paired tracker's generation at the reset (invariant 3).
        std::map<tag_t, unsigned> m_pairedGenerations;
        /// The first pair in link order over two elements (the lower element tag first), with its
        /// address.
        std::unordered_map<std::pair<tag_t, tag_t>, std::pair<tag_t, CollisionPair*>, ElementPairHash> m_firstPairOfElements;
        /// FindCollisionPairOfElements' last answers, by the elements' tags as given, with the collision
        /// classes' change stamp (kCollisionWatchGroup) they were found at: while the stamp is the same, no
        /// pair, element or engine was made, written, deleted or touched by undo, so the answer stands.
        struct FoundPair {
            tag_t tagA = 0;
            tag_t tagB = 0;
            CollisionPair* pair = nullptr;
            std::uint64_t stamp = 0;  // no stamp is 0
        };
        static constexpr std::size_t kFoundPairs = 128;  // FindCollisionPairOfElements takes 7 bits of a mix
        mutable std::array<FoundPair, kFoundPairs> m_foundPairs{};
        /// Elements whose faceting failed at the last reset: left out without further assertions.
        std::set<tag_t> m_unfacetedElements;
        /// The elements this engine observes, by tag: unregistered at the next reset and at deletion,
        /// when the maps may be gone already.
        std::vector<tag_t> m_observedElements;
        /// The collision pairs that have a toolkit pair (invariant 2), kept through the engine's
        /// deletion so that an undone deletion pairs the same again.
        std::set<tag_t> m_toolkitPairs;
        CheckedState m_checked;
        /// The handle-id and tracker-to-element maps' entries as last read, and what they give for each
        /// handle id: the tracker (FindTrackerOfHandleID) and its element (FindCollisionElementOfTracker).
        /// Made again whenever the maps' entries differ from those read; the entries are compared only
        /// when a map's change stamp moved since (OM_object_map::ask_change_stamp).
        struct Resolved {
            CollisionTracker* tracker = nullptr;
            CollisionElement* element = nullptr;
            /// The element's tag, kept here: a crash's pair is found without reading the element.
            tag_t elementTag = 0;
            /// The element's entries in m_partners (partnerCount from partnersAt), while m_partnersStamp
            /// is the collision classes' stamp.
            std::uint32_t partnersAt = 0;
            std::uint32_t partnerCount = 0;
        };
        /// One pair of an element of m_resolvedDense: the other element's tag, the first pair in link
        /// order over the two, and whether the element is the pair's first.
        struct Partner {
            tag_t elementTag = 0;
            bool first = false;
            CollisionPair* pair = nullptr;
        };
        std::vector<std::pair<OM::Object*, OM::Object*>> m_elementEntriesSeen;
        std::vector<std::pair<int, OM::Object*>> m_trackerEntriesSeen;
        std::uint64_t m_elementStampSeen = 0;  // no map has stamp 0
        std::uint64_t m_trackerStampSeen = 0;
        std::unordered_map<int, Resolved> m_resolvedIds;
        /// The same by id - m_resolvedLow, when the ids lie close together (as the ids of trackers made
        /// together do); a null tracker where m_resolvedIds has no entry. Empty otherwise.
        int m_resolvedLow = 0;
        std::vector<Resolved> m_resolvedDense;
        /// The partners of the elements of m_resolvedDense, each element's sorted by the other's tag: a
        /// crash finds its pair there, beside its trackers, instead of in m_firstPairOfElements. Made for
        /// the collision classes' stamp m_partnersStamp (0: not made for the resolution held); while the
        /// stamp is the same no pair, element or engine changed, so the first pairs are the same.
        std::vector<Partner> m_partners;
        std::uint64_t m_partnersStamp = 0;
        /// A reset has run: from then on ComputeCrashes answers.
        bool m_wasReset = false;
        /// The engine holds one opening of the toolkit library (closed at deletion).
        bool m_libraryOpen = false;
    };

    /// Links the pair; true when it was new. Takes effect in the toolkit at the next reset.
    bool AddCollisionPair(CollisionPair* pair);
    std::vector<CollisionPair*> GetCollisionPairs() const;
    double GetFacetingTolerance() const { return m_facetingTolerance; }

    /// Builds the toolkit model afresh from the pairs, facing again the elements whose trackers are
    /// invalid, missing or faceted with another tolerance. An element whose faceting fails is written
    /// as a note and left out of collision checking, with its pairs.
    void ResetFacetModel();
    /// One toolkit step at the model's current placements: the crashes of the colliding pairs, in the
    /// toolkit's order (new objects in the pairs' part). Nothing before the first reset.
    std::vector<CollisionCrash*> ComputeCrashes(KinematicModel const& model);

    /// An element's system-enabled state changed: its toolkit pairs are removed, and added again where
    /// both elements are enabled.
    void CollisionElementPropertyChanged(CollisionElement& element) override;

    void cascade_destroy() override;

    CollisionTracker* FindTrackerOfKinematicComponent(KinematicComponent const* component) const;
    CollisionTracker* FindTrackerOfHandleID(int id) const;
    CollisionElement* FindCollisionElementOfTracker(CollisionTracker const* tracker) const;
    MIRE_Handle_t GetMireCollisionModelHandle() const { return om_non_undoable_atts.m_mireCollisionModelHandle.get(); }

private:
    friend class CollisionEngineFactory;

    void Initialize();
    void Clear();
    std::set<CollisionElement*> GetCollisionElements() const;
    MIRE_Handle_t AddCollisionElement(CollisionElement& element);
    MIRE_Handle_t GetCollisionElementHandle(CollisionElement const* element) const;
    /// The toolkit model afresh: elements faced where out of date, then one toolkit pair per collision
    /// pair, or, with kept, only for the collision pairs in it.
    void Rebuild(std::set<tag_t> const* kept);
    void AddToolkitPairs(std::set<tag_t> const* kept);
    /// Whether undo left the engine without toolkit model, or an element's tracker without component
    /// (invariant 4), or an element's tracker was invalidated (invariant 5).
    bool LostToolkitState() const;
    void RepairStaleComponents();
    /// Whether everything the last full check recorded is as it was then: the toolkit model, the pairs,
    /// their elements, the elements' trackers and their components, and the recorded trackers and
    /// generations. Pointers are compared only where a tag or a live reference vouches for the object.
    /// Compares nothing while no pair, element, tracker or engine changed since it last answered true.
    bool ToolkitStateAsChecked();
    /// Records what ToolkitStateAsChecked compares, when the state needs no rebuild; otherwise forgets it.
    void RecordCheckedState();
    void IndexPair(CollisionPair const& pair);
    /// The first pair in link order over the two elements, whose tags are given.
    CollisionPair* FindCollisionPairOfElements(CollisionElement const* a, tag_t tagA, CollisionElement const* b,
                                               tag_t tagB) const;
    /// The same from the index and the pairs, without the last answers.
    CollisionPair* SearchCollisionPairOfElements(CollisionElement const* a, tag_t tagA, CollisionElement const* b,
                                                 tag_t tagB) const;
    std::vector<CollisionCrash*> CreateCrashesList();
    CollisionCrash* CreateCrashFromFacetHandleIDs(int a, int b, double distance);
    /// m_resolvedIds for the maps' current entries; false (and nothing kept) when a map is missing.
    bool ResolveHandleIDs();
    /// What m_resolvedIds holds for the id, or null.
    CollisionEngine_NU::Resolved const* FindResolved(int id) const;
    /// CreateCrashFromFacetHandleIDs from m_resolvedIds.
    CollisionCrash* CreateCrash(int a, int b, double distance);
    /// m_partners for the collision classes' current stamp, made again when it moved; false (and nothing
    /// made) without m_resolvedDense.
    bool UpdatePartners();
    /// The partner of the two resolved ids' elements from m_partners, or null for no pair.
    CollisionEngine_NU::Partner const* FindPartner(CollisionEngine_NU::Resolved const& a,
                                                   CollisionEngine_NU::Resolved const& b) const;
    /// A crash of the pair at the distance, with the trackers' matrices (a's as the pair's first
    /// element's when sameOrder).
    static CollisionCrash* MakeCrash(CollisionPair& pair, CollisionTracker const& trackerA, CollisionTracker const& trackerB,
                                     bool sameOrder, double distance);
    /// The crash of the pair of the two elements, given with their tags (none without both elements or
    /// without a pair).
    CollisionCrash* CreateCrashOfTrackers(CollisionTracker const* trackerA, CollisionElement const* elementA, tag_t tagA,
                                          CollisionTracker const* trackerB, CollisionElement const* elementB, tag_t tagB,
                                          double distance);

    double m_facetingTolerance = 0.0;
    OM::LinkSet m_collisionPairs;
    OM::Object* m_trackerToElementMap = nullptr;
    OM::Object* m_kinematicComponentToTrackerMap = nullptr;
    OM::Object* m_handleIDToTrackerMap = nullptr;
    CollisionEngine_NU om_non_undoable_atts;
};

class CollisionEngineFactory {
public:
    /// An engine in the owner's part with the tolerance and empty maps, without toolkit model.
    static CollisionEngine* Create(OM::Object* owner, double facetingTolerance);
};

}  // namespace Velk::Tarvic

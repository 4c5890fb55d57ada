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
#pragma once

#include "tarvicmod/collision/ind/Tarvic_CollisionTracker.hpp"
#include "tarvicmod/collision/ind/Tarvic_ICollisionElementObserver.hpp"

#include "om/Velk_ObjectMap.hpp"
#include "om/Velk_PersistentClass.hpp"

#include <map>
#include <set>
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

    struct CollisionEngine_NU : OM::NonUndoableAttributesBase {
        MireHandle m_mireCollisionModelHandle;
        /// The trackers of every kinematic component, by tags: two elements on one component both move.
        std::map<tag_t, std::vector<tag_t>> m_trackersOfComponent;
        /// Each paired tracker's generation at the reset (invariant 3).
        std::map<tag_t, unsigned> m_pairedGenerations;
        /// The first pair in link order over two elements (the lower element tag first).
        std::map<std::pair<tag_t, tag_t>, tag_t> m_firstPairOfElements;
        /// Elements whose faceting failed at the last reset: left out without further assertions.
        std::set<tag_t> m_unfacetedElements;
        /// The elements this engine observes, by tag: unregistered at the next reset and at deletion,
        /// when the maps may be gone already.
        std::vector<tag_t> m_observedElements;
        /// The collision pairs that have a toolkit pair (invariant 2), kept through the engine's
        /// deletion so that an undone deletion pairs the same again.
        std::set<tag_t> m_toolkitPairs;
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
    /// (invariant 4).
    bool LostToolkitState() const;
    void RepairStaleComponents();
    void IndexPair(CollisionPair const& pair);
    CollisionPair* FindCollisionPairOfElements(CollisionElement const* a, CollisionElement const* b) const;
    std::vector<CollisionCrash*> CreateCrashesList();
    CollisionCrash* CreateCrashFromFacetHandleIDs(int a, int b, double distance);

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

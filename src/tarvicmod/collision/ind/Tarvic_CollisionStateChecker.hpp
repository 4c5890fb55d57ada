// The module's collision result for other host modules. A checker made for a collision model or a
// single pair owns a collision engine; the host adds it to a kinematic model driver, and at every
// driver step it recomputes the crashes, records whether the set of colliding pairs changed since the
// step before, and tells its own observers, changed or not.
//
// Crashes of earlier steps: the previous step's crashes stay readable as the old crashes for one more
// step; the crashes before those are deleted unless something else (a crash analyzer) still refers to
// them, so a long simulation does not pile up one object per crash and step.
#pragma once

#include "tarvicmod/collision/ind/Tarvic_ICollisionStateCheckerObserver.hpp"
#include "tarvicmod/simulation/ind/Tarvic_IKinematicModelDriverObserver.hpp"

#include "om/Velk_PersistentClass.hpp"

#include <vector>

namespace Velk::Tarvic {

class CollisionCrash;
class CollisionEngine;
class CollisionModel;
class CollisionPair;

VELK_OM_CLASS_ID(CollisionStateChecker);

class CollisionStateChecker : public OM::TaggedObject, public IKinematicModelDriverObserver {
    VELK_OM_CLASS(CollisionStateChecker, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_collisionEngine);
    VELK_OM_ATTRIBUTE_ID(m_collisionCrashes);
    VELK_OM_ATTRIBUTE_ID(m_oldCollisionCrashes);
    VELK_OM_ATTRIBUTE_ID(m_collisionCrashesChanged);
    VELK_OM_ATTRIBUTE_ID(m_observers);

    VELK_OM_INTERFACES(OM::TaggedObject, IKinematicModelDriverObserver)
    VELK_OM_BASE_OBJECT()

    CollisionEngine* GetCollisionEngine() const;

    /// Forgets every crash, clears the changed flag and rebuilds the engine's toolkit model (facing
    /// what is out of date).
    void Reset();
    /// One step: the current crashes become the old ones, the engine computes the new ones at the
    /// model's placements, the changed flag compares the two sets of pairs, and every observer is told.
    void UpdateCrashes(KinematicModel const& model);
    /// The driver observer: UpdateCrashes with the model; the controller is not needed.
    void OnKinematicModelDriverUpdate(KinematicModel const& model, SimulationController const& controller) override;

    /// False only when the last step's crashes cover the same pairs as the step before.
    bool HasCollisionCrashesChanged() const { return m_collisionCrashesChanged; }
    /// Valid until the next step or reset.
    std::vector<CollisionCrash*> GetCollisionCrashes() const;
    OM::LinkSetIterator<CollisionCrash> GetCollisionCrashesRange() const;
    std::vector<CollisionCrash*> GetOldCollisionCrashes() const;
    OM::LinkSetIterator<CollisionCrash> GetOldCollisionCrashesRange() const;
    void ClearCollisionCrashes();
    void ClearOldCollisionCrashes();
    /// The first current crash with that id (its pair's tag), or null.
    CollisionCrash* FindCollisionByCrashID(tag_t crashID) const;
    /// The geometry of the current crashes' pairs, sorted, without duplicates.
    std::vector<tag_t> GetCurrentCrashGeometry() const;
    /// The geometry of the pairs that collided in the step before and no longer do, sorted, without
    /// duplicates.
    std::vector<tag_t> GetStoppedCrashGeometry() const;

    /// Keeps the observer's object once; null is ignored, an observer that is no object-manager object
    /// is refused with the assertion "allowedObserver == nullptr".
    void AddObserver(ICollisionStateCheckerObserver const* observer);
    void RemoveObserver(ICollisionStateCheckerObserver const* observer);

private:
    friend class CollisionStateCheckerFactory;
    void SetCollisionEngine(CollisionEngine* engine);
    /// Empties one of the two crash sets and deletes its crashes that nothing else refers to.
    void DropCrashes(OM::AttributeId crashSet);

    OM::Object* m_collisionEngine = nullptr;
    OM::LinkSet m_collisionCrashes;
    OM::LinkSet m_oldCollisionCrashes;
    bool m_collisionCrashesChanged = false;
    OM::LinkSet m_observers;
};

class CollisionStateCheckerFactory {
public:
    /// A checker in the model's part watching every enabled pair of the model (the elements'
    /// system-enabled states are not looked at), reset once.
    static CollisionStateChecker* CreateFromCollisionModel(CollisionModel& model, double facetingTolerance);
    /// A checker in the pair's part watching the pair, enabled or not, reset once.
    static CollisionStateChecker* CreateFromCollisionPair(CollisionPair& pair, double facetingTolerance);
};

}  // namespace Velk::Tarvic

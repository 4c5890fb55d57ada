// What a collision pair joins: something with geometry, a kinematic component that moves it, and a
// system-enabled state that signals may switch. Elements tell their observers (collision engines) when
// that state changes.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/collision/ind/Tarvic_ICollisionElementObserver.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IGeometryChangedObserver.hpp"

#include <vector>

namespace Velk::Tarvic {

class KinematicComponent;

VELK_OM_CLASS_ID(CollisionElement);

class CollisionElement : public OM::TaggedObject, public IGeometryChangedObserver {
    VELK_OM_CLASS(CollisionElement, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_observers);
    VELK_OM_ATTRIBUTE_ID(m_collisionTracker);

    VELK_OM_INTERFACES(OM::TaggedObject, IGeometryChangedObserver)
    VELK_OM_BASE_OBJECT()

    // Each of the seven raises 580203 on a class that does not override it.
    virtual KinematicComponent* GetKinematicComponent() const;
    virtual bool HasGeometry() const;
    virtual bool FindGeometry(tag_t geometry) const;
    virtual std::vector<tag_t> GetGeometry() const;
    virtual UString GetDisplayName() const;
    virtual bool IsSystemEnabled() const;
    /// Whether the element can take part in a pair.
    virtual bool IsValid() const;

    /// Links the observer's object once. A null observer is ignored; one that is no object-manager
    /// object is refused with the assertion "allowedObserver == nullptr". Observers are transient: they
    /// are not stored with the part.
    void AddObserver(ICollisionElementObserver const* observer);
    void RemoveObserver(ICollisionElementObserver const* observer);
    std::vector<OM::Object*> GetObservers() const { return OM::Pattern::List<OM::Object>(m_observers); }

    /// The element's geometry changed: its faceted copy (the collision tracker, when there is one) is
    /// invalidated. The tracker is made and faceted through CollisionElementFacets
    /// (Tarvic_CollisionTracker.hpp).
    void OnGeometryChanged() override;
    /// The transient tracker reference as stored (see CollisionElementFacets::FindCollisionTracker).
    OM::Object* GetCollisionTrackerReference() const { return m_collisionTracker; }

protected:
    /// Tells every observer that answers ICollisionElementObserver, in link order.
    void OnPropertyChanged();

private:
    OM::LinkSet m_observers;
    OM::Object* m_collisionTracker = nullptr;
};

}  // namespace Velk::Tarvic

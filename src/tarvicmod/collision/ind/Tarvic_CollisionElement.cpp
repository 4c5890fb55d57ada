#include "tarvicmod/collision/ind/Tarvic_CollisionElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionTracker.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(CollisionElement, "Velk::Tarvic::CollisionElement", 1000, 0x1, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::CollisionElement", 1, nullptr, 46947589u,
                 VELK_OM_ATT(CollisionElement, m_observers, 0x80000000, 0x404001, 0x12, 0x10000, "Velk::OM::Object",
                             nullptr),
                 VELK_OM_ATT(CollisionElement, m_collisionTracker, 0x80000001, 0x1c04001, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionTracker", nullptr));

// This and the six queries below are bodies for the object manager's abstract methods: reaching
// one raises an error instead of returning a value, so a concrete element has to override
// whichever of them its users call.
KinematicComponent* CollisionElement::GetKinematicComponent() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionElement, GetKinematicComponent);
}

bool CollisionElement::HasGeometry() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionElement, HasGeometry);
}

bool CollisionElement::FindGeometry(tag_t) const
{
    VELK_OM_ABSTRACT_METHOD(CollisionElement, FindGeometry);
}

std::vector<tag_t> CollisionElement::GetGeometry() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionElement, GetGeometry);
}

UString CollisionElement::GetDisplayName() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionElement, GetDisplayName);
}

bool CollisionElement::IsSystemEnabled() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionElement, IsSystemEnabled);
}

bool CollisionElement::IsValid() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionElement, IsValid);
}

void CollisionElement::AddObserver(ICollisionElementObserver const* observer)
{
    // The link is made through the attribute id rather than by writing to m_observers, so the
    // object manager handles the change.
    Detail::AddObserverLink(this, m_observersAttId, observer);
}

void CollisionElement::RemoveObserver(ICollisionElementObserver const* observer)
{
    Detail::RemoveObserverLink(this, m_observersAttId, observer);
}

void CollisionElement::OnGeometryChanged()
{
    // The faceted copy is stale: the next engine reset or step faces it again. The pairs themselves
    // follow the geometry at the collision manager's next update.
    if (CollisionTracker* tracker = CollisionElementFacets::FindCollisionTracker(*this))
        tracker->Invalidate();
}

void CollisionElement::OnPropertyChanged()
{
    // Observers get the element itself, not the new state, and have to ask it for what they need.
    Detail::ForEachObserver<ICollisionElementObserver>(
        m_observers, [this](ICollisionElementObserver& observer) { observer.CollisionElementPropertyChanged(*this); });
}

}  // namespace Velk::Tarvic

/*
 * Supplies the base that both kinds of rule side build on: storing a name and setting up ownership
 * is shared, while the matching and clearance queries only mark themselves as abstract. A derived
 * class has to override each query that callers will use on it. Callers can therefore hold
 * components without knowing which kind they have.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterComponent.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(CollisionPairFilterComponent, "Velk::Tarvic::CollisionPairFilterComponent", 100, 0x1,
                 "Velk::OM::VersionedObject", "Velk::Tarvic::CollisionPairFilterComponent", 1, nullptr, 4020554441u,
                 VELK_OM_ATT(CollisionPairFilterComponent, m_name, 101, 0x10000200, 0x10, 0x0, nullptr, nullptr));

void CollisionPairFilterComponent::InitComponent(OM::Object const* owner, UString const& name)
{
    // The object is initialised in its owner first, because SetName then writes through the
    // attribute layer on this object.
    init_object(const_cast<OM::Object*>(owner));
    SetName(name);
}

std::vector<CollisionPairFilterElement*> CollisionPairFilterComponent::GetCollisionPairElements() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionPairFilterComponent, GetCollisionPairElements);
}

bool CollisionPairFilterComponent::QualifiesForCollisionPair(ICollisionClassificator const&) const
{
    VELK_OM_ABSTRACT_METHOD(CollisionPairFilterComponent, QualifiesForCollisionPair);
}

double CollisionPairFilterComponent::GetClearance() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionPairFilterComponent, GetClearance);
}

double CollisionPairFilterComponent::GetElementMinClearance() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionPairFilterComponent, GetElementMinClearance);
}

double CollisionPairFilterComponent::GetElementMaxClearance() const
{
    VELK_OM_ABSTRACT_METHOD(CollisionPairFilterComponent, GetElementMaxClearance);
}

}  // namespace Velk::Tarvic

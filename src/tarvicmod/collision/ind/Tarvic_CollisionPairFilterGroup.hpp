// A set of rule sides (elements and other groups) with a clearance of its own, as a side of a collision
// pair rule.
#pragma once

#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterComponent.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(CollisionPairFilterGroup);

class CollisionPairFilterGroup : public CollisionPairFilterComponent {
    VELK_OM_CLASS(CollisionPairFilterGroup, CollisionPairFilterComponent)
public:
    VELK_OM_ATTRIBUTE_ID(m_clearance);
    VELK_OM_ATTRIBUTE_ID(m_collisionElements);
    VELK_OM_ATTRIBUTE_ID(m_stationClass);

    /// The kind of station a group describes. Stored and handed back; no rule reads it.
    enum StationClass : int { Press = 0, Transfer = 1, CommonTransfer = 2, Destacker = 3, PartRemoval = 4, Other = 5 };

    /// A new group in the part of owner, named name, with the members linked in vector order (null
    /// members are left out).
    void InitCreate(OM::Object const* owner, UString const& name,
                    std::vector<CollisionPairFilterComponent*> const& members);

    /// The members' elements, concatenated in link order.
    std::vector<CollisionPairFilterElement*> GetCollisionPairElements() const override;
    /// Whether some member qualifies the object; false for an empty group.
    bool QualifiesForCollisionPair(ICollisionClassificator const& object) const override;
    /// The group's own clearance.
    double GetClearance() const override { return m_clearance; }
    /// The smallest member element-min clearance; positive infinity for an empty group.
    double GetElementMinClearance() const override;
    /// The largest member element-max clearance, starting from 0.0.
    double GetElementMaxClearance() const override;

    /// @throws the attribute-out-of-range error (640101) below 0 or for NaN.
    void SetClearance(double clearance) { OM::Pattern::SetValue(this, m_clearanceAttId, m_clearance, clearance); }
    int GetStationClass() const { return m_stationClass; }
    void SetStationClass(int stationClass)
    {
        OM::Pattern::SetValue(this, m_stationClassAttId, m_stationClass, stationClass);
    }
    std::vector<CollisionPairFilterComponent*> GetMembers() const
    {
        return OM::Pattern::List<CollisionPairFilterComponent>(m_collisionElements);
    }
    bool AddMember(CollisionPairFilterComponent* member)
    {
        return OM::Pattern::AddLink(this, m_collisionElementsAttId, member);
    }

private:
    double m_clearance = 0.0;
    OM::LinkSet m_collisionElements;
    int m_stationClass = 0;
};

class CollisionPairFilterGroupFactory {
public:
    VELK_OM_FACTORY_METHOD(CollisionPairFilterGroup, Create, InitCreate)
};

}  // namespace Velk::Tarvic

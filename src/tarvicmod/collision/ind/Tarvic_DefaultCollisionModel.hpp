// A collision model whose pairs follow from rules: every ordered pair of press-line objects that some
// rule of the model qualifies becomes a pair (the collision manager generates them).
#pragma once

#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"

namespace Velk::Tarvic {

class CollisionPairFilter;
class ICollisionClassificator;

VELK_OM_CLASS_ID(DefaultCollisionModel);

class DefaultCollisionModel : public CollisionModel {
    VELK_OM_CLASS(DefaultCollisionModel, CollisionModel)
public:
    VELK_OM_ATTRIBUTE_ID(m_collisionPairFilters);

    /// Whether some rule, in link order, qualifies (a, b); false without rules.
    bool QualifiesForCollisionPair(ICollisionClassificator const& a, ICollisionClassificator const& b) const;
    /// The clearance of the first rule that qualifies (a, b); 0.0 when none does.
    double GetClearance(ICollisionClassificator const& a, ICollisionClassificator const& b) const;

    bool AddCollisionPairFilter(CollisionPairFilter* filter);
    bool RemoveCollisionPairFilter(CollisionPairFilter* filter);
    void ClearCollisionPairFilters();
    std::vector<CollisionPairFilter*> GetCollisionPairFilters() const;
    OM::LinkSetIterator<CollisionPairFilter> GetCollisionPairFiltersRange() const;

private:
    OM::LinkSet m_collisionPairFilters;
};

class DefaultCollisionModelFactory {
public:
    /// A new model in the part of owner, enabled, without pairs.
    static DefaultCollisionModel* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

/*
 * Answers whether two press-line objects form a collision pair, and with what clearance, by asking
 * the model's linked rules in link order. Both queries walk the same range and stop at the first
 * rule that qualifies the pair, so the order of the links decides the clearance. The add, remove
 * and clear methods change that one link set through the object manager, by attribute id. The
 * factory makes a model with no rules, which qualifies no pair until some are added.
 */
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionModel.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilter.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(DefaultCollisionModel, "Velk::Tarvic::DefaultCollisionModel", 100, 0x0,
                 "Velk::Tarvic::CollisionModel", "Velk::Tarvic::DefaultCollisionModel", 2,
                 VELK_OM_SIZE(DefaultCollisionModel), 403119079u,
                 VELK_OM_ATT(DefaultCollisionModel, m_collisionPairFilters, 101, 0x804000, 0x12, 0x10000,
                             "Velk::Tarvic::CollisionPairFilter", nullptr));

bool DefaultCollisionModel::QualifiesForCollisionPair(ICollisionClassificator const& a,
                                                      ICollisionClassificator const& b) const
{
    for (CollisionPairFilter const* filter : GetCollisionPairFiltersRange()) {
        if (filter->QualifiesForCollisionPair(a, b))
            return true;
    }
    return false;
}

// With two qualifying rules of clearance 5.0 and 2.0, linked in that order, the result is 5.0, not
// the smaller or larger value by choice. A result of 0.0 can also come from a rule whose clearance
// is 0.0, so use QualifiesForCollisionPair to tell whether the pair qualifies.
double DefaultCollisionModel::GetClearance(ICollisionClassificator const& a, ICollisionClassificator const& b) const
{
    for (CollisionPairFilter const* filter : GetCollisionPairFiltersRange()) {
        if (filter->QualifiesForCollisionPair(a, b))
            return filter->GetClearance();
    }
    return 0.0;
}

bool DefaultCollisionModel::AddCollisionPairFilter(CollisionPairFilter* filter)
{
    return OM::Pattern::AddLink(this, m_collisionPairFiltersAttId, filter);
}

bool DefaultCollisionModel::RemoveCollisionPairFilter(CollisionPairFilter* filter)
{
    return OM::Pattern::RemoveLink(this, m_collisionPairFiltersAttId, filter);
}

void DefaultCollisionModel::ClearCollisionPairFilters()
{
    OM_remove_all_links(this, m_collisionPairFiltersAttId);
}

std::vector<CollisionPairFilter*> DefaultCollisionModel::GetCollisionPairFilters() const
{
    return OM::Pattern::List<CollisionPairFilter>(m_collisionPairFilters);
}

OM::LinkSetIterator<CollisionPairFilter> DefaultCollisionModel::GetCollisionPairFiltersRange() const
{
    return OM::Pattern::Range<CollisionPairFilter>(m_collisionPairFilters);
}

DefaultCollisionModel* DefaultCollisionModelFactory::Create(OM::Object const* owner)
{
    return Detail::CreateTaggedInOwnerPart<DefaultCollisionModel>(owner, [](DefaultCollisionModel&) {});
}

}  // namespace Velk::Tarvic

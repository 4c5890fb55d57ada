/*
 * Answers for a whole set of rule sides by asking each linked member and combining the replies. A
 * member may be a group itself, so the queries recurse until they reach elements. The group's own
 * clearance stays apart: it takes no part in matching or in the element minimum and maximum.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterGroup.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterElement.hpp"

#include <algorithm>
#include <limits>

namespace Velk::Tarvic {

namespace {
constexpr double kClearanceDefaultAndLimit[] = {0.0, 0.0};
}  // namespace

VELK_OM_REGISTER(CollisionPairFilterGroup, "Velk::Tarvic::CollisionPairFilterGroup", 1000, 0x0,
                 "Velk::Tarvic::CollisionPairFilterComponent", "Velk::Tarvic::CollisionPairFilterGroup", 1,
                 VELK_OM_SIZE(CollisionPairFilterGroup), 3641012569u,
                 VELK_OM_ATT(CollisionPairFilterGroup, m_clearance, 1001, 0x0, 0x6, 0x3, nullptr,
                             kClearanceDefaultAndLimit),
                 VELK_OM_ATT(CollisionPairFilterGroup, m_collisionElements, 1002, 0x804000, 0x12, 0x10000,
                             "Velk::Tarvic::CollisionPairFilterComponent", nullptr),
                 VELK_OM_ATT(CollisionPairFilterGroup, m_stationClass, 1003, 0x0, 0x3, 0x0, nullptr, nullptr));

void CollisionPairFilterGroup::InitCreate(OM::Object const* owner, UString const& name,
                                          std::vector<CollisionPairFilterComponent*> const& members)
{
    InitComponent(owner, name);
    for (CollisionPairFilterComponent* member : members) {
        if (member != nullptr)
            AddMember(member);
    }
}

std::vector<CollisionPairFilterElement*> CollisionPairFilterGroup::GetCollisionPairElements() const
{
    std::vector<CollisionPairFilterElement*> elements;
    for (CollisionPairFilterComponent* member : OM::Pattern::Range<CollisionPairFilterComponent>(m_collisionElements)) {
        // A nested group returns its list already flattened. The recursion ends at elements and
        // empty groups, so member links must not form a cycle.
        std::vector<CollisionPairFilterElement*> const more = member->GetCollisionPairElements();
        elements.insert(elements.end(), more.begin(), more.end());
    }
    return elements;
}

bool CollisionPairFilterGroup::QualifiesForCollisionPair(ICollisionClassificator const& object) const
{
    for (CollisionPairFilterComponent* member : OM::Pattern::Range<CollisionPairFilterComponent>(m_collisionElements)) {
        // The first match decides, so the order of members affects the cost but not the result.
        // One member of type any makes the group accept every object.
        if (member->QualifiesForCollisionPair(object))
            return true;
    }
    return false;
}

double CollisionPairFilterGroup::GetElementMinClearance() const
{
    // Infinity is the neutral start: members with 5 and 2 give 2, and an empty nested group adds
    // infinity without changing that.
    double smallest = std::numeric_limits<double>::infinity();
    for (CollisionPairFilterComponent* member : OM::Pattern::Range<CollisionPairFilterComponent>(m_collisionElements))
        smallest = std::min(smallest, member->GetElementMinClearance());
    return smallest;
}

double CollisionPairFilterGroup::GetElementMaxClearance() const
{
    // Zero can serve as the start because clearances below 0 are refused when set. For an empty
    // group the minimum is infinity and the maximum 0, so callers can't assume that minimum <=
    // maximum.
    double largest = 0.0;
    for (CollisionPairFilterComponent* member : OM::Pattern::Range<CollisionPairFilterComponent>(m_collisionElements))
        largest = std::max(largest, member->GetElementMaxClearance());
    return largest;
}

}  // namespace Velk::Tarvic

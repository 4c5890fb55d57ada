/*
 * Decides whether two classified objects form a collision pair, and separately which clearance
 * such a pair gets. Qualification runs the station test on the operation indexes first and then
 * asks the two components about the objects in both roles. The clearance depends on the components
 * and the selector alone, not on the objects. A component reference that resolves to null makes
 * the rule match nothing and yield 0.0.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilter.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterComponent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_ICollisionClassificator.hpp"

#include <cmath>

namespace Velk::Tarvic {

namespace {
// Default and lower limit are both 0, so a new rule starts with groupMin. There is no upper limit
// here, which lets the value 4 be stored.
constexpr int kSelectorDefaultAndLimit[] = {0, 0};
}  // namespace

// The station offset is registered without a limit array, unlike the selector, because -1 is a
// meaningful value for it.
VELK_OM_REGISTER(CollisionPairFilter, "Velk::Tarvic::CollisionPairFilter", 100, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::CollisionPairFilter", 1, VELK_OM_SIZE(CollisionPairFilter), 543855272u,
                 VELK_OM_ATT(CollisionPairFilter, m_fisrtComponent, 101, 0xa04000, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionPairFilterComponent", nullptr),
                 VELK_OM_ATT(CollisionPairFilter, m_secondComponent, 102, 0x1a04000, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionPairFilterComponent", nullptr),
                 VELK_OM_ATT(CollisionPairFilter, m_clearanceSelector, 103, 0x0, 0x3, 0x3, nullptr,
                             kSelectorDefaultAndLimit),
                 VELK_OM_ATT(CollisionPairFilter, m_stationOffset, 104, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionPairFilter, m_description, 105, 0x10000200, 0x10, 0x0, nullptr, nullptr));

void CollisionPairFilter::InitCreate(OM::Object const* owner, CollisionPairFilterComponent* first,
                                     CollisionPairFilterComponent* second)
{
    // The object is initialised before its references are set. The cast is there because the owner
    // arrives as const.
    init_object(const_cast<OM::Object*>(owner));
    OM::Pattern::SetReference(this, m_fisrtComponentAttId, first);
    OM::Pattern::SetReference(this, m_secondComponentAttId, second);
}

CollisionPairFilterComponent* CollisionPairFilter::GetFisrtComponent() const
{
    return OM::Pattern::GetReference<CollisionPairFilterComponent>(m_fisrtComponent);
}

CollisionPairFilterComponent* CollisionPairFilter::GetSecondComponent() const
{
    return OM::Pattern::GetReference<CollisionPairFilterComponent>(m_secondComponent);
}

bool CollisionPairFilter::PassesStationTest(int indexA, int indexB) const
{
    // The raw indexes are compared here, so an object outside every operation differs from one
    // inside: -1 and 3 pass, -1 and -1 do not.
    if (m_stationOffset == -1)
        return indexA != indexB;
    // An object outside every operation is taken as standing in the other's operation.
    int const difference = (indexA >= 0 && indexB >= 0) ? indexA - indexB : 0;
    // With offset 2, the indexes 5 and 3 pass (difference 2), and so do 3 and 5 (difference -2,
    // negated). When one index is negative the difference is 0, so only offset 0 passes.
    return difference == m_stationOffset || -difference == m_stationOffset;
}

bool CollisionPairFilter::QualifiesForCollisionPair(ICollisionClassificator const& a, ICollisionClassificator const& b) const
{
    if (!PassesStationTest(a.AskOperationIndex(), b.AskOperationIndex()))
        return false;
    CollisionPairFilterComponent const* first = GetFisrtComponent();
    CollisionPairFilterComponent const* second = GetSecondComponent();
    if (first == nullptr || second == nullptr)
        return false;
    // The caller's order of a and b carries no meaning, so both assignments are tried. Each
    // component needs its own object: if a fits both components and b fits neither, the pair
    // fails.
    return (first->QualifiesForCollisionPair(a) && second->QualifiesForCollisionPair(b)) ||
           (first->QualifiesForCollisionPair(b) && second->QualifiesForCollisionPair(a));
}

double CollisionPairFilter::GetClearance() const
{
    CollisionPairFilterComponent const* c1 = GetFisrtComponent();
    CollisionPairFilterComponent const* c2 = GetSecondComponent();
    if (c1 == nullptr || c2 == nullptr)
        return 0.0;
    double clearance = 0.0;
    // With group clearances 2 and 5, groupMin gives 2 and groupMax gives 5. The element cases
    // compare the extremes that each component reports over its elements.
    switch (m_clearanceSelector) {
    case groupMin: {
        double const v1 = c1->GetClearance(), v2 = c2->GetClearance();
        clearance = v1 < v2 ? v1 : v2;
        break;
    }
    case groupMax: {
        double const v1 = c1->GetClearance(), v2 = c2->GetClearance();
        clearance = v2 > v1 ? v2 : v1;
        break;
    }
    // One empty group does no harm here: infinity against 3 gives 3. Only when both are empty does
    // the result stay infinite, and the final check turns it into 0.0.
    case elementMin: {
        double const v1 = c1->GetElementMinClearance(), v2 = c2->GetElementMinClearance();
        clearance = v1 < v2 ? v1 : v2;
        break;
    }
    case elementMax: {
        double const v1 = c1->GetElementMaxClearance(), v2 = c2->GetElementMaxClearance();
        clearance = v2 > v1 ? v2 : v1;
        break;
    }
    // Takes noClearance and any value outside the enumeration.
    default: return 0.0;
    }
    // The element-min of an empty group is infinite; as a pair clearance it would make the pair collide
    // at every step.
    return std::isfinite(clearance) ? clearance : 0.0;
}

}  // namespace Velk::Tarvic

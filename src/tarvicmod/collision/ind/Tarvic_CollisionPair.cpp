/*
 * Holds two references to collision elements plus a clearance and an enabled flag, and answers
 * questions about the pair by resolving both references again on each call. The factory creates
 * the object and sets both references in one step, but the queries still reckon with a reference
 * that resolves to null. Comparison is by object identity and ignores which element is first; only
 * the geometry lookup gives the first element precedence.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"

#include "system/Velk_Error.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Velk::Tarvic {

namespace {
// The first value is the default, the second the lower limit: 0.0 is accepted, -0.5 is refused.
constexpr double kClearanceDefaultAndLimit[] = {0.0, 0.0};
constexpr bool kTrue[] = {true};
}  // namespace

// The defaults registered here repeat the member initialisers in the header (0.0 and true), so
// change both together.
VELK_OM_REGISTER(CollisionPair, "Velk::Tarvic::CollisionPair", 1000, 0x0, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::CollisionPair", 1, VELK_OM_SIZE(CollisionPair), 1918141514u,
                 VELK_OM_ATT(CollisionPair, m_clearance, 1001, 0x0, 0x6, 0x3, nullptr, kClearanceDefaultAndLimit),
                 VELK_OM_ATT(CollisionPair, m_enabled, 1002, 0x0, 0x0, 0x1, nullptr, kTrue),
                 VELK_OM_ATT(CollisionPair, m_firstElement, 1003, 0xa04000, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionElement", nullptr),
                 VELK_OM_ATT(CollisionPair, m_secondElement, 1004, 0xa04000, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionElement", nullptr));

CollisionPair* CollisionPairFactory::PairFromTwoElements(CollisionElement* first, CollisionElement* second)
{
    // The first element acts as owner. If setting either reference raises, the helper deletes the
    // half-built pair, so no pair with one side is left behind.
    return Detail::CreateTaggedInOwnerPart<CollisionPair>(first, [&](CollisionPair& pair) {
        OM::Pattern::SetReference(&pair, CollisionPair::m_firstElementAttId, first);
        OM::Pattern::SetReference(&pair, CollisionPair::m_secondElementAttId, second);
    });
}

void CollisionPair::SetClearance(double clearance)
{
    // Positive infinity lies above the lower limit of 0, so the limit check in SetValue would not
    // stop it; it needs its own test.
    if (std::isinf(clearance))
        ThrowAttributeOutOfRange(m_clearanceAttId, clearance);
    OM::Pattern::SetValue(this, m_clearanceAttId, m_clearance, clearance);
}

CollisionElement* CollisionPair::GetFirstElement() const
{
    return OM::Pattern::GetReference<CollisionElement>(m_firstElement);
}

CollisionElement* CollisionPair::GetSecondElement() const
{
    return OM::Pattern::GetReference<CollisionElement>(m_secondElement);
}

bool CollisionPair::HasElement(CollisionElement const* element) const
{
    // Without the null test, a pair with an unset side would claim to contain a null element.
    return element != nullptr && (GetFirstElement() == element || GetSecondElement() == element);
}

bool CollisionPair::IsEqual(CollisionElement const* a, CollisionElement const* b) const
{
    CollisionElement const* first = GetFirstElement();
    CollisionElement const* second = GetSecondElement();
    // Both sides must match: for a pair (A, B), the arguments (B, A) match but (A, A) do not. Null
    // is compared like any other value here.
    return (first == a && second == b) || (first == b && second == a);
}

bool CollisionPair::IsEqual(CollisionPair const& other) const
{
    return IsEqual(other.GetFirstElement(), other.GetSecondElement());
}

bool CollisionPair::IsValid() const
{
    CollisionElement const* first = GetFirstElement();
    CollisionElement const* second = GetSecondElement();
    return first != nullptr && second != nullptr && first->IsValid() && second->IsValid();
}

void CollisionPair::CollectCollisionElements(CollisionElementSet& elements) const
{
    // The set is added to and not cleared, so calls on several pairs accumulate; a shared element
    // appears once.
    if (CollisionElement* first = GetFirstElement())
        elements.insert(first);
    if (CollisionElement* second = GetSecondElement())
        elements.insert(second);
}

CollisionElement* CollisionPair::GetElementOfGeometry(tag_t geometry) const
{
    // Geometry that belongs to both elements is credited to the first, and the second is then not
    // searched.
    CollisionElement* first = GetFirstElement();
    if (first != nullptr && first->FindGeometry(geometry))
        return first;
    CollisionElement* second = GetSecondElement();
    if (second != nullptr && second->FindGeometry(geometry))
        return second;
    return nullptr;
}

std::vector<tag_t> CollisionPair::GetGeometry() const
{
    CollisionElement const* firstElement = GetFirstElement();
    CollisionElement const* secondElement = GetSecondElement();
    if (ERROR_NEVER(firstElement == nullptr || secondElement == nullptr))
        return {};
    std::vector<tag_t> first = firstElement->GetGeometry();
    std::vector<tag_t> second = secondElement->GetGeometry();
    // set_union requires sorted input. The sort works on local vectors.
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    std::vector<tag_t> merged;
    std::set_union(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(merged));
    // set_union keeps repeats that occur within one list: {5, 5, 7} and {5, 9} give {5, 5, 7, 9},
    // which this step reduces to {5, 7, 9}.
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

}  // namespace Velk::Tarvic

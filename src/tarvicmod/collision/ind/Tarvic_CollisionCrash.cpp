/*
 * Records one clash between two collision elements as a transient object: a reference to the pair,
 * the distance and the placement of both elements. The factory fills in pair and distance first;
 * the matrices stay at the identity until SetTransformMatrices is called. Identity, names and
 * geometry are not stored here but read from the pair at each call, so they follow the pair's
 * present state and depend on its still being there.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"

#include "system/Velk_Error.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(CollisionCrash, "Velk::Tarvic::CollisionCrash", 0x80000004, 0x1000, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::CollisionCrash", 0, VELK_OM_SIZE(CollisionCrash), 0,
                 VELK_OM_ATT(CollisionCrash, m_collisionPair, 0x80000000, 0x4001, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionPair", nullptr),
                 VELK_OM_ATT(CollisionCrash, m_distance, 0x80000001, 0x1, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionCrash, m_firstElementMatrix, 0x80000002, 0x1, 0x100006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionCrash, m_secondElementMatrix, 0x80000003, 0x1, 0x100006, 0x0, nullptr, nullptr));

CollisionCrash* CollisionCrashFactory::CreateFromPair(CollisionPair& pair, double distance)
{
    // The callback completes the new crash before the pointer reaches the caller, so no caller
    // sees one without its pair.
    return Detail::CreateTaggedInOwnerPart<CollisionCrash>(&pair, [&](CollisionCrash& crash) {
        OM::Pattern::SetReference(&crash, CollisionCrash::m_collisionPairAttId, &pair);
        crash.m_distance = distance;
    });
}

CollisionPair* CollisionCrash::GetCollisionPair() const
{
    return OM::Pattern::GetReference<CollisionPair>(m_collisionPair);
}

void CollisionCrash::SetTransformMatrices(Math::TransformMatrix const& a, Math::TransformMatrix const& b, bool sameOrder)
{
    // A crash is a record of one step, written once by the engine that made it: not an edit to undo.
    m_firstElementMatrix = sameOrder ? a.values : b.values;
    // Both lines must test the flag the same way, or one placement is stored twice. With sameOrder
    // false, a at x = 10 and b at x = 20 give the first element 20 and the second 10.
    m_secondElementMatrix = sameOrder ? b.values : a.values;
}

tag_t CollisionCrash::GetCrashID() const
{
    CollisionPair const* pair = GetCollisionPair();
    if (ERROR_NEVER(pair == nullptr))
        return 0;
    return pair->GetTag();
}

std::pair<UString, UString> CollisionCrash::GetCrashName() const
{
    CollisionPair const* pair = GetCollisionPair();
    if (ERROR_NEVER(pair == nullptr))
        return {};
    CollisionElement const* firstElement = pair->GetFirstElement();
    CollisionElement const* secondElement = pair->GetSecondElement();
    // One missing element empties both names, so a caller never gets half a pair.
    if (ERROR_NEVER(firstElement == nullptr || secondElement == nullptr))
        return {};
    return {firstElement->GetDisplayName(), secondElement->GetDisplayName()};
}

std::vector<tag_t> CollisionCrash::GetCrashGeometry() const
{
    CollisionPair const* pair = GetCollisionPair();
    // A missing pair is an ordinary empty result here, without the assertion that GetCrashID and
    // GetCrashName raise.
    return pair ? pair->GetGeometry() : std::vector<tag_t>{};
}

bool CollisionCrash::HasSameCollisionPair(CollisionCrash const* other) const
{
    // This compares object pointers, not elements or geometry; two crashes that both hold no pair
    // compare equal too.
    return other != nullptr && other->m_collisionPair == m_collisionPair;
}

}  // namespace Velk::Tarvic

/*
 * Keeps the pairs of a collision model as a link set without duplicates and answers questions
 * about them. An addition first tests that the model has no pair of the same two elements, then
 * links either a pair made in LinkNewPair or the pair it was given. A run of additions can pass a
 * KnownPairs, which replaces the scan of the link set by a lookup. RemoveInvalidCollisionPairs
 * takes pairs out again and leaves their deletion to the next update.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"
#include "update/Velk_Update.hpp"

#include <functional>

namespace Velk::Tarvic {

namespace {
constexpr bool kTrue[] = {true};

// Orders the two addresses so that (a, b) and (b, a) give one key, which makes the lookup
// independent of the order of the elements. std::less is used because the built-in < guarantees no
// order for pointers to unrelated objects.
std::pair<CollisionElement const*, CollisionElement const*> ElementPairKey(CollisionElement const* a, CollisionElement const* b)
{
    return std::less<>{}(a, b) ? std::pair{a, b} : std::pair{b, a};
}
}  // namespace

VELK_OM_REGISTER(CollisionModel, "Velk::Tarvic::CollisionModel", 1000, 0x0, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::CollisionModel", 3, VELK_OM_SIZE(CollisionModel), 3967496345u,
                 VELK_OM_ATT(CollisionModel, m_enabled, 1001, 0x0, 0x0, 0x1, nullptr, kTrue),
                 VELK_OM_OPTIONAL_ATT(CollisionModel, m_collisionPairs, 1002, 0x5a0c200, 0xffff0004, 0x10000,
                                      "Velk::Tarvic::CollisionPair", nullptr),
                 VELK_OM_ATT(CollisionModel, m_collisionPairSet, 1003, 0x1a04000, 0x12, 0x10000,
                             "Velk::Tarvic::CollisionPair", nullptr),
                 VELK_OM_ATT(CollisionModel, m_displayName, 1004, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionModel, m_description, 1005, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_SYSTEM_ATT(CollisionModel, "om_opt_att_values", 0xC00003E8, 0x10000, 0x4, 0x10000,
                                    "Velk::OM::OptAttValue"));

CollisionModel* CollisionModelFactory::Create(OM::Object const* owner)
{
    return Detail::CreateTaggedInOwnerPart<CollisionModel>(owner, [](CollisionModel&) {});
}

bool CollisionModel::AddCollisionPair(CollisionElement* first, CollisionElement* second, double clearance)
{
    if (first == second || HasCollisionPair(first, second))
        return false;
    LinkNewPair(first, second, clearance);
    return true;
}

bool CollisionModel::AddCollisionPair(CollisionElement* first, CollisionElement* second, double clearance,
                                      KnownPairs& known)
{
    // The flag, not an empty set, tells that the scan is done, so a model without pairs is not
    // scanned again. One KnownPairs must serve one model, since its keys do not name the model.
    if (!known.filled) {
        for (CollisionPair const* pair : GetCollisionPairsRange())
            known.pairs.insert(ElementPairKey(pair->GetFirstElement(), pair->GetSecondElement()));
        known.filled = true;
    }
    auto const key = ElementPairKey(first, second);
    if (first == second || known.pairs.count(key) != 0)
        return false;
    LinkNewPair(first, second, clearance);
    // Recorded after the link, so that known still matches the model if LinkNewPair throws.
    known.pairs.insert(key);
    return true;
}

void CollisionModel::LinkNewPair(CollisionElement* first, CollisionElement* second, double clearance)
{
    CollisionPair* pair = CollisionPairFactory::PairFromTwoElements(first, second);
    // The pair is not linked yet, so when SetClearance refuses the value, deleting the pair leaves
    // the model as it was.
    try {
        pair->SetClearance(clearance);
    } catch (...) {
        OM_delete_object(pair);
        throw;
    }
    OM::Pattern::AddLink(this, m_collisionPairSetAttId, pair);
}

bool CollisionModel::AddCollisionPair(CollisionPair* pair)
{
    if (pair == nullptr || HasCollisionPair(*pair))
        return false;
    return OM::Pattern::AddLink(this, m_collisionPairSetAttId, pair);
}

bool CollisionModel::HasCollisionPair(CollisionElement const* first, CollisionElement const* second) const
{
    for (CollisionPair const* pair : GetCollisionPairsRange()) {
        if (pair->IsEqual(first, second))
            return true;
    }
    return false;
}

bool CollisionModel::HasCollisionPair(CollisionPair const& pair) const
{
    return HasCollisionPair(pair.GetFirstElement(), pair.GetSecondElement());
}

void CollisionModel::CollectCollisionElements(CollisionElementSet& elements) const
{
    for (CollisionPair const* pair : GetCollisionPairsRange())
        pair->CollectCollisionElements(elements);
}

bool CollisionModel::RemoveInvalidCollisionPairs()
{
    // Collected first, so that the link set is not changed while the range runs over it.
    std::vector<CollisionPair*> invalid;
    for (CollisionPair* pair : GetCollisionPairsRange()) {
        if (!pair->IsValid())
            invalid.push_back(pair);
    }
    for (CollisionPair* pair : invalid)
        UPDATE_log_object_to_delete(pair);
    for (CollisionPair* pair : invalid)
        OM::Pattern::RemoveLink(this, m_collisionPairSetAttId, pair);
    return !invalid.empty();
}

}  // namespace Velk::Tarvic

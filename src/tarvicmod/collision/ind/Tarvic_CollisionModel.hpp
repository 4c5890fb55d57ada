// A set of collision pairs that is checked as a whole. The collision manager's current model is the
// one enabled model.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"

#include <set>
#include <utility>
#include <vector>

namespace Velk::Tarvic {

class CollisionElement;

VELK_OM_CLASS_ID(CollisionModel);

class CollisionModel : public OM::TaggedObject {
    VELK_OM_CLASS(CollisionModel, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_enabled);
    VELK_OM_ATTRIBUTE_ID(m_collisionPairs);
    VELK_OM_ATTRIBUTE_ID(m_collisionPairSet);
    VELK_OM_ATTRIBUTE_ID(m_displayName);
    VELK_OM_ATTRIBUTE_ID(m_description);

    /// The pairs in link order. Valid until the next structural edit of the part.
    std::vector<CollisionPair*> GetCollisionPairs() const { return OM::Pattern::List<CollisionPair>(m_collisionPairSet); }
    OM::LinkSetIterator<CollisionPair> GetCollisionPairsRange() const
    {
        return OM::Pattern::Range<CollisionPair>(m_collisionPairSet);
    }
    int GetCollisionPairCount() const { return static_cast<int>(m_collisionPairSet.size()); }

    /// Creates and links a pair of the two elements with the clearance, unless first and second are the
    /// same element or the model already has a pair of them in either order. Returns whether it added.
    /// @throws the attribute-out-of-range error (640101) for a negative clearance or NaN; nothing is
    ///         created then.
    bool AddCollisionPair(CollisionElement* first, CollisionElement* second, double clearance);
    bool AddCollisionPair(CollisionElement* first, CollisionElement* second) { return AddCollisionPair(first, second, 0.0); }
    /// The element pairs of a model (lower address first), for a run of additions.
    struct KnownPairs {
        bool filled = false;
        std::set<std::pair<CollisionElement const*, CollisionElement const*>> pairs;
    };
    /// AddCollisionPair within a run of additions to this model that nothing else changes the pairs of:
    /// the model's element pairs are gathered into known at the first call and kept up to date, so that
    /// an addition does not scan every pair. Same answers and the same objects as AddCollisionPair.
    bool AddCollisionPair(CollisionElement* first, CollisionElement* second, double clearance, KnownPairs& known);
    /// Links an existing pair unless the model has one of the same elements.
    bool AddCollisionPair(CollisionPair* pair);
    bool HasCollisionPair(CollisionElement const* first, CollisionElement const* second) const;
    bool HasCollisionPair(CollisionPair const& pair) const;
    /// Adds both elements of every pair.
    void CollectCollisionElements(CollisionElementSet& elements) const;
    /// Logs every pair that is not valid for deletion and unlinks it. Returns whether any went.
    bool RemoveInvalidCollisionPairs();

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { OM::Pattern::SetValue(this, m_enabledAttId, m_enabled, enabled); }
    UString GetDisplayName() const { return m_displayName.GetUString(); }
    void SetDisplayName(UString const& name) { OM::Pattern::SetUtf8(this, m_displayNameAttId, name); }
    UString GetDescription() const { return m_description.GetUString(); }
    void SetDescription(UString const& text) { OM::Pattern::SetUtf8(this, m_descriptionAttId, text); }

private:
    /// Creates and links the pair: the part of AddCollisionPair after the duplicate test.
    void LinkNewPair(CollisionElement* first, CollisionElement* second, double clearance);

    bool m_enabled = true;
    // m_collisionPairs is an optional attribute that lives in the optional-attribute holder; stored parts
    // may carry it, and nothing reads or writes it: the pairs are the link set.
    OM::LinkSet m_collisionPairSet;
    OM::Utf8String m_displayName;
    OM::Utf8String m_description;
};

class CollisionModelFactory {
public:
    /// A new model in the part of owner, enabled, without pairs.
    static CollisionModel* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

// Two collision elements that are checked against each other, with the clearance below which they count
// as colliding.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

#include <set>
#include <vector>

namespace Velk::Tarvic {

class CollisionElement;

/// Elements in the order of their tags (creation order), the same on every run and after a reload.
using CollisionElementSet = std::set<CollisionElement*, Detail::ByTag>;

VELK_OM_CLASS_ID(CollisionPair);

class CollisionPair : public OM::TaggedObject {
    VELK_OM_CLASS(CollisionPair, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_clearance);
    VELK_OM_ATTRIBUTE_ID(m_enabled);
    VELK_OM_ATTRIBUTE_ID(m_firstElement);
    VELK_OM_ATTRIBUTE_ID(m_secondElement);

    CollisionElement* GetFirstElement() const;
    CollisionElement* GetSecondElement() const;
    double GetClearance() const { return m_clearance; }
    /// @throws the attribute-out-of-range error (640101) for a negative, infinite or NaN clearance; the
    /// collision toolkit measures no infinite distance.
    void SetClearance(double clearance);
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { OM::Pattern::SetValue(this, m_enabledAttId, m_enabled, enabled); }

    bool HasElement(CollisionElement const* element) const;
    /// Whether the pair joins a and b, in either order, by identity.
    bool IsEqual(CollisionElement const* a, CollisionElement const* b) const;
    bool IsEqual(CollisionPair const& other) const;
    /// Both elements are set and valid.
    bool IsValid() const;
    /// Adds both elements (those that are set).
    void CollectCollisionElements(CollisionElementSet& elements) const;
    /// The first element when it has the geometry, else the second when it has it, else null.
    CollisionElement* GetElementOfGeometry(tag_t geometry) const;
    /// Both elements' geometry, sorted, without duplicates; empty (with an assertion) when an element
    /// is missing.
    std::vector<tag_t> GetGeometry() const;

private:
    friend class CollisionPairFactory;
    double m_clearance = 0.0;
    bool m_enabled = true;
    OM::Object* m_firstElement = nullptr;
    OM::Object* m_secondElement = nullptr;
};

class CollisionPairFactory {
public:
    /// A new pair in the first element's part, enabled, with clearance 0.
    static CollisionPair* PairFromTwoElements(CollisionElement* first, CollisionElement* second);
};

}  // namespace Velk::Tarvic

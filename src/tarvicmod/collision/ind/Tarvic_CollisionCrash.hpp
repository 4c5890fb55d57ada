// One colliding pair of one simulation step: the toolkit's distance and where both elements stood.
// Crashes are transient and made fresh at every step; a crash's id is its pair's tag, so the crashes
// of one pair have the same id in every step.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"

#include <utility>
#include <vector>

namespace Velk::Tarvic {

class CollisionPair;

VELK_OM_CLASS_ID(CollisionCrash);

class CollisionCrash : public OM::TaggedObject {
    VELK_OM_CLASS(CollisionCrash, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_collisionPair);
    VELK_OM_ATTRIBUTE_ID(m_distance);
    VELK_OM_ATTRIBUTE_ID(m_firstElementMatrix);
    VELK_OM_ATTRIBUTE_ID(m_secondElementMatrix);

    CollisionPair* GetCollisionPair() const;
    /// The toolkit's distance, unchanged: 0 for touching, intersecting or contained bodies, else the
    /// separation of a clearance violation.
    double GetDistance() const { return m_distance; }
    /// The placement of the pair's first (second) element in the step.
    void GetFirstElementMatrix(Math::TransformMatrix& matrix) const { matrix.values = m_firstElementMatrix; }
    void GetSecondElementMatrix(Math::TransformMatrix& matrix) const { matrix.values = m_secondElementMatrix; }
    /// a goes to the first element and b to the second when sameOrder, the other way round otherwise.
    void SetTransformMatrices(Math::TransformMatrix const& a, Math::TransformMatrix const& b, bool sameOrder);

    /// The tag of the pair; 0 with the assertion "pair == nullptr" without a pair.
    tag_t GetCrashID() const;
    /// The display names of the pair's first and second elements; two empty texts (with an assertion)
    /// when the pair or an element is missing.
    std::pair<UString, UString> GetCrashName() const;
    /// The pair's geometry, sorted and free of duplicates.
    std::vector<tag_t> GetCrashGeometry() const;
    /// True when other refers to the same pair object; false for no crash.
    bool HasSameCollisionPair(CollisionCrash const* other) const;
    /// The pair as the object manager holds it (null when none): the object GetCollisionPair returns, for
    /// comparisons that need no more of it.
    OM::Object const* GetCollisionPairObject() const { return m_collisionPair; }

private:
    friend class CollisionCrashFactory;

    OM::Object* m_collisionPair = nullptr;
    double m_distance = 0.0;
    OM::FixedArray<double, 16> m_firstElementMatrix = Math::TransformMatrix::Identity().values;
    OM::FixedArray<double, 16> m_secondElementMatrix = Math::TransformMatrix::Identity().values;
};

class CollisionCrashFactory {
public:
    /// A crash in the pair's part for the pair and the distance, both matrices at the identity.
    static CollisionCrash* CreateFromPair(CollisionPair& pair, double distance);
};

}  // namespace Velk::Tarvic

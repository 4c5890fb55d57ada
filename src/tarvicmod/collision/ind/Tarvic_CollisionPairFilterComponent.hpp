// One side of a collision pair rule: either one class of press-line objects (an element) or a set of
// such sides (a group). Components are shared: one component serves every rule and group that names it.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"

#include <vector>

namespace Velk::Tarvic {

class ICollisionClassificator;
class CollisionPairFilterElement;

VELK_OM_CLASS_ID(CollisionPairFilterComponent);

class CollisionPairFilterComponent : public OM::VersionedObject {
    VELK_OM_CLASS(CollisionPairFilterComponent, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_name);

    /// The elements this component stands for (an element itself; a group its members', nested groups
    /// included, an element reached twice listed twice).
    /// @throws 580203 on a class that does not override it (as every method below).
    virtual std::vector<CollisionPairFilterElement*> GetCollisionPairElements() const;
    /// Whether the object belongs to this side of a rule.
    virtual bool QualifiesForCollisionPair(ICollisionClassificator const& object) const;
    /// The component's own clearance.
    virtual double GetClearance() const;
    /// The smallest element clearance below the component.
    virtual double GetElementMinClearance() const;
    /// The largest element clearance below the component.
    virtual double GetElementMaxClearance() const;

    /// The component's ID in the definition it was read from.
    UString GetName() const { return m_name.GetUString(); }
    void SetName(UString const& name) { OM::Pattern::SetUtf8(this, m_nameAttId, name); }

protected:
    void InitComponent(OM::Object const* owner, UString const& name);

private:
    OM::Utf8String m_name;
};

}  // namespace Velk::Tarvic

// A collision pair rule: two rule sides, the distance in operations between the two objects, and which
// clearance the pair gets.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"

namespace Velk::Tarvic {

class CollisionPairFilterComponent;
class ICollisionClassificator;

VELK_OM_CLASS_ID(CollisionPairFilter);

class CollisionPairFilter : public OM::VersionedObject {
    VELK_OM_CLASS(CollisionPairFilter, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_fisrtComponent);
    VELK_OM_ATTRIBUTE_ID(m_secondComponent);
    VELK_OM_ATTRIBUTE_ID(m_clearanceSelector);
    VELK_OM_ATTRIBUTE_ID(m_stationOffset);
    VELK_OM_ATTRIBUTE_ID(m_description);

    /// Which clearance a qualifying pair gets; any other stored value (the reader stores 4) gives none.
    enum ClearanceSelector : int { groupMin = 0, groupMax = 1, elementMin = 2, elementMax = 3, noClearance = 4 };

    /// A new rule in the part of owner over the two components.
    void InitCreate(OM::Object const* owner, CollisionPairFilterComponent* first, CollisionPairFilterComponent* second);

    /// The station test, then the components in either role: the first side takes a and the second b,
    /// or the first takes b and the second a. Station offset -1 asks for objects of different operations;
    /// any other offset s for operation indexes that differ by s in either direction, where an object
    /// without an operation counts as a difference of 0. A rule with a missing component qualifies
    /// nothing.
    bool QualifiesForCollisionPair(ICollisionClassificator const& a, ICollisionClassificator const& b) const;
    /// The station test alone, on the two objects' operation indexes.
    bool PassesStationTest(int indexA, int indexB) const;
    /// The clearance the selector picks from the two components. Never infinite: an element-min over
    /// an empty group gives 0.0, as does a missing component.
    double GetClearance() const;

    CollisionPairFilterComponent* GetFisrtComponent() const;
    CollisionPairFilterComponent* GetSecondComponent() const;
    int GetClearanceSelector() const { return m_clearanceSelector; }
    /// @throws the attribute-out-of-range error (640101) below 0.
    void SetClearanceSelector(int selector)
    {
        OM::Pattern::SetValue(this, m_clearanceSelectorAttId, m_clearanceSelector, selector);
    }
    int GetStationOffset() const { return m_stationOffset; }
    void SetStationOffset(int offset) { OM::Pattern::SetValue(this, m_stationOffsetAttId, m_stationOffset, offset); }
    UString GetDescription() const { return m_description.GetUString(); }
    void SetDescription(UString const& text) { OM::Pattern::SetUtf8(this, m_descriptionAttId, text); }

private:
    OM::Object* m_fisrtComponent = nullptr;  // the misspelling is the stored attribute's name
    OM::Object* m_secondComponent = nullptr;
    int m_clearanceSelector = 0;
    int m_stationOffset = 0;
    OM::Utf8String m_description;
};

class CollisionPairFilterFactory {
public:
    VELK_OM_FACTORY_METHOD(CollisionPairFilter, Create, InitCreate)
};

}  // namespace Velk::Tarvic

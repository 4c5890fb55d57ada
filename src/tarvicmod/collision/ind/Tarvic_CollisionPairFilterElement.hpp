// One class of press-line objects, with a subtype, as a side of a collision pair rule.
#pragma once

#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterComponent.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(CollisionPairFilterElement);

class CollisionPairFilterElement : public CollisionPairFilterComponent {
    VELK_OM_CLASS(CollisionPairFilterElement, CollisionPairFilterComponent)
public:
    VELK_OM_ATTRIBUTE_ID(m_className);
    VELK_OM_ATTRIBUTE_ID(m_clearance);
    VELK_OM_ATTRIBUTE_ID(m_objectTypeFilter);
    VELK_OM_ATTRIBUTE_ID(m_objectSubTypeFilter);

    /// The object classes a rule can name, as stored (0, which no class has, matches nothing).
    enum TVCDataType : int {
        any = 1,
        PressGeometry = 2,
        MountPoint = 3,
        MachineAdjustment = 4,
        Linear = 5,
        Rotary = 6,
        HydraulicLifter = 7,
        UserMotion = 8,
    };
    /// The subtypes a rule can name, as stored. They are the rule's own numbering; GetTVCSubType turns
    /// them into the objects' component and mount types.
    enum TVCDataSubType : int {
        None = 1,
        Slide = 2,
        Bolster = 3,
        LowerDie = 4,
        UpperDie = 5,
        LowerCushion = 6,
        UpperCushion = 7,
        DestackerPart = 8,
        DestackerTooling = 9,
        PressStationPartIn = 10,
        PressStationPartOut = 11,
        IntermediateStationPart = 12,
        IntermediateStationTooling = 13,
        PartRemovalStationPart = 14,
        PartRemovalStationTooling = 15,
        TransferPart = 16,
        TransferTooling = 17,
    };

    /// A new element in the part of owner, named name, matching nothing until its type is set.
    void InitCreate(OM::Object const* owner, UString const& name) { InitComponent(owner, name); }

    /// Itself.
    std::vector<CollisionPairFilterElement*> GetCollisionPairElements() const override;
    /// Type any: every object. Otherwise the object's class id is GetTVCType and its subtype GetTVCSubType.
    bool QualifiesForCollisionPair(ICollisionClassificator const& object) const override;
    /// The three clearances are the element's own.
    double GetClearance() const override { return m_clearance; }
    double GetElementMinClearance() const override { return m_clearance; }
    double GetElementMaxClearance() const override { return m_clearance; }

    /// The object-manager class id of the class the type names, looked up when asked, so that classes
    /// registered by modules loaded later are found; 0 for any, for an unknown type, and while the class
    /// is not registered.
    int GetTVCType() const;
    /// The object's own subtype number the stored subtype stands for: a press component type for Slide
    /// and Bolster, a mount type for the mount kinds, 0 for None and any other value.
    int GetTVCSubType() const;
    /// The same two mappings for a stored value.
    static int ClassIdOfType(int type);
    static int ObjectSubTypeOf(int subType);

    /// The class text of the definition ("MountPoint:LowerDie").
    UString GetClassName() const { return m_className.GetUString(); }
    void SetClassName(UString const& text) { OM::Pattern::SetUtf8(this, m_classNameAttId, text); }
    /// @throws the attribute-out-of-range error (640101) below 0 or for NaN (as the two setters below,
    ///         below 0).
    void SetClearance(double clearance) { OM::Pattern::SetValue(this, m_clearanceAttId, m_clearance, clearance); }
    int GetObjectTypeFilter() const { return m_objectTypeFilter; }
    void SetObjectTypeFilter(int type) { OM::Pattern::SetValue(this, m_objectTypeFilterAttId, m_objectTypeFilter, type); }
    int GetObjectSubTypeFilter() const { return m_objectSubTypeFilter; }
    void SetObjectSubTypeFilter(int subType)
    {
        OM::Pattern::SetValue(this, m_objectSubTypeFilterAttId, m_objectSubTypeFilter, subType);
    }

private:
    OM::Utf8String m_className;
    double m_clearance = 0.0;
    int m_objectTypeFilter = 0;
    int m_objectSubTypeFilter = 0;
};

class CollisionPairFilterElementFactory {
public:
    VELK_OM_FACTORY_METHOD(CollisionPairFilterElement, Create, InitCreate)
};

}  // namespace Velk::Tarvic

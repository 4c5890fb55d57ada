// A slide or bolster of the press model. Several operations may share one: each lists it among its
// press geometries, and the press geometry lists each of them as a parent.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_ContainerObject.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IPressGeometryParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelTypes.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(PressGeometry);

class PressGeometry : public ContainerObject {
    VELK_OM_CLASS(PressGeometry, ContainerObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_componentType);
    VELK_OM_ATTRIBUTE_ID(m_parents);

    /// A new press geometry in the work part (PressGeometryFactory::Create with tag 0).
    virtual PressGeometry* create_object() const;
    /// 0x801 ("TVC_SYS" and "TVC_COMP").
    std::uint64_t GetDefaultClassifications() const override;
    /// The component type.
    int GetSubType() const override { return m_componentType; }

    TVC_PressComponentTypes_t GetComponentType() const { return static_cast<TVC_PressComponentTypes_t>(m_componentType); }
    void SetComponentType(TVC_PressComponentTypes_t type)
    {
        OM::Pattern::SetValue(this, m_componentTypeAttId, m_componentType, static_cast<int>(type));
    }

    /// Links the parent's object once. Null is ignored; a parent that is no object-manager object is
    /// refused with an assertion.
    void AddParent(IPressGeometryParent const* parent);
    void RemoveParent(IPressGeometryParent const* parent);
    /// The parents in link order.
    std::vector<OM::MethodicObject*> GetParents() const;
    OM::LinkSetIterator<OM::MethodicObject> GetParentsRange() const;

private:
    int m_componentType = 0;
    OM::LinkSet m_parents;
};

class PressGeometryFactory {
public:
    /// A new press geometry in the part (mask 0x801, type NONE, no component).
    VELK_OM_FACTORY_METHOD(PressGeometry, Create, InitCreate)
};

}  // namespace Velk::Tarvic

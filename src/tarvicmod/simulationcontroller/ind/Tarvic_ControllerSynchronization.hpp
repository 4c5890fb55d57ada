// The two synchronisation angles of a control unit: the unit's angle that coincides with its parent's
// synchronisation angle.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(ControllerSynchronization);

class ControllerSynchronization : public OM::VersionedObject {
    VELK_OM_CLASS(ControllerSynchronization, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_unitSynchronizationAngle);
    VELK_OM_ATTRIBUTE_ID(m_parentSynchronizationAngle);

    BaseCycleAngle<360> GetUnitSynchronizationAngle() const { return m_unitSynchronizationAngle; }
    // Stores through SetValue with the attribute id, not by plain assignment; ControllerNode's
    // setters rely on this for undo logging.
    void SetUnitSynchronizationAngle(BaseCycleAngle<360> angle)
    {
        OM::Pattern::SetValue(this, m_unitSynchronizationAngleAttId, m_unitSynchronizationAngle, angle.GetValue());
    }
    BaseCycleAngle<360> GetParentSynchronizationAngle() const { return m_parentSynchronizationAngle; }
    void SetParentSynchronizationAngle(BaseCycleAngle<360> angle)
    {
        OM::Pattern::SetValue(this, m_parentSynchronizationAngleAttId, m_parentSynchronizationAngle, angle.GetValue());
    }

private:
    // Only the difference of the two angles moves a unit. With 30 here and 100 for the parent, the
    // offset is 30 - 100 = -70, so the unit stands at 30 when its parent stands at 100. Adding the
    // same amount to both changes nothing in the tree's angles.
    double m_unitSynchronizationAngle = 0.0;
    double m_parentSynchronizationAngle = 0.0;
};

class ControllerSynchronizationFactory {
public:
    /// Both angles 0.0.
    static ControllerSynchronization* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

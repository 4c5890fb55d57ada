// What gives one kinematic axis its value over the press cycle angle. The controller only ever calls
// GetValueAt; AxisControlColumn, ConstantAxisData and AxisControlDataDummy implement it.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"

#include <string>

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(AxisControlData);

class AxisControlData : public OM::VersionedObject {
    VELK_OM_CLASS(AxisControlData, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_displayName);
    VELK_OM_ATTRIBUTE_ID(m_enabled);
    VELK_OM_ATTRIBUTE_ID(m_external);
    VELK_OM_ATTRIBUTE_ID(m_referenceName);
    VELK_OM_ATTRIBUTE_ID(m_description);

    /// The name shown to the user.
    UString GetDisplayName() const { return m_displayName.GetUString(); }
    void SetDisplayName(UString const& name) { OM::Pattern::SetUtf8(this, m_displayNameAttId, name); }
    /// The name of the kinematic axis that this object drives: the key of the controller's value map.
    UString GetReferenceName() const { return m_referenceName.GetUString(); }
    std::string const& GetReferenceNameText() const noexcept { return m_referenceName.utf8(); }
    void SetReferenceName(UString const& name) { OM::Pattern::SetUtf8(this, m_referenceNameAttId, name); }
    UString GetDescription() const { return m_description.GetUString(); }
    void SetDescription(UString const& text) { OM::Pattern::SetUtf8(this, m_descriptionAttId, text); }
    /// A disabled axis is driven with 0.0.
    bool IsEnabled() const { return m_enabled; }
    void SetEnable(bool enabled) { OM::Pattern::SetValue(this, m_enabledAttId, m_enabled, enabled); }
    bool IsExternal() const { return m_external; }
    void SetExternal(bool external) { OM::Pattern::SetValue(this, m_externalAttId, m_external, external); }

    /// The value at angle, in degrees as given (the caller wraps it into the unit's domain).
    /// Abstract here: raises 580203.
    virtual double GetValueAt(BaseCycleAngle<360> angle) const;

    /// A new copy of the automation class name, freed by the caller with SM_free.
    virtual char* ask_journal_class_name() const;

private:
    OM::Utf8String m_displayName;
    bool m_enabled = true;
    bool m_external = false;
    OM::Utf8String m_referenceName;
    OM::Utf8String m_description;
};

}  // namespace Velk::Tarvic

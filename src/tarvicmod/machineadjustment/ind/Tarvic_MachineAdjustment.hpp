// An adjustable axis of the press line that keeps one value through the cycle (the shut height of a
// slide, for example): its default value, the range offered for it and the value last committed, all in
// the unit of the adjusted axis.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_InterfaceObject.hpp"

#include <vector>

namespace Velk::Tarvic {

class IMachineAdjustmentParent;

VELK_OM_CLASS_ID(MachineAdjustment);

class MachineAdjustment : public InterfaceObject {
    VELK_OM_CLASS(MachineAdjustment, InterfaceObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_defaultHeight);
    VELK_OM_ATTRIBUTE_ID(m_minOffset);
    VELK_OM_ATTRIBUTE_ID(m_maxOffset);
    VELK_OM_ATTRIBUTE_ID(m_currentHeightOffset);
    VELK_OM_ATTRIBUTE_ID(m_parents);

    /// A new machine adjustment in the work part (MachineAdjustmentFactory::Create with tag 0).
    virtual MachineAdjustment* create_object() const;
    /// "TVC_SYS" and "TVC_ADJ" (513).
    std::uint64_t GetDefaultClassifications() const override;
    /// "Machine Adjustment", localised (key "AskObjectTypeName_MachineAdjustment", context
    /// "Tarvic::MachineAdjustment").
    UString AskObjectTypeName() const override;

    double GetDefaultHeight() const { return m_defaultHeight; }
    void SetDefaultHeight(double value) { OM::Pattern::SetValue(this, m_defaultHeightAttId, m_defaultHeight, value); }
    double GetMinOffset() const { return m_minOffset; }
    void SetMinOffset(double value) { OM::Pattern::SetValue(this, m_minOffsetAttId, m_minOffset, value); }
    double GetMaxOffset() const { return m_maxOffset; }
    void SetMaxOffset(double value) { OM::Pattern::SetValue(this, m_maxOffsetAttId, m_maxOffset, value); }
    double GetCurrentHeightOffset() const { return m_currentHeightOffset; }
    void SetCurrentHeightOffset(double value)
    {
        OM::Pattern::SetValue(this, m_currentHeightOffsetAttId, m_currentHeightOffset, value);
    }

    /// Adds the object that carries the parent interface (the press model root or an operation). Null
    /// does nothing; a parent that is no object-manager object is refused with an assertion.
    void AddParent(IMachineAdjustmentParent const* parent);
    void RemoveParent(IMachineAdjustmentParent const* parent);
    /// The parents in set order (those that answer the interface).
    std::vector<IMachineAdjustmentParent*> GetParents() const;
    OM::LinkSetIterator<OM::Object> GetParentsRange() const { return OM::Pattern::Range<OM::Object>(m_parents); }

    /// The name of the adjusted axis: the ID string of the kinematic component's axis; empty without a
    /// component or when the component has no axis.
    UString GetAxisName() const;

private:
    double m_defaultHeight = 0.0;
    double m_minOffset = 0.0;
    double m_maxOffset = 0.0;
    double m_currentHeightOffset = 0.0;
    OM::LinkSet m_parents;
};

class MachineAdjustmentFactory {
public:
    /// A new machine adjustment in the part of the tag (mask 513, all values 0, no component).
    VELK_OM_FACTORY_METHOD(MachineAdjustment, Create, InitCreate)
};

}  // namespace Velk::Tarvic

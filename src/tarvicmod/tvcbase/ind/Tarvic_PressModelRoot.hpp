// The root of a part's press model: the line components (operations) and the machine adjustments of the
// line.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_ContainerObject.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_ILineComponentParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IMachineAdjustmentParent.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(PressModelRoot);

class PressModelRoot : public ContainerObject, public ILineComponentParent, public IMachineAdjustmentParent {
    VELK_OM_CLASS(PressModelRoot, ContainerObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_description);
    VELK_OM_ATTRIBUTE_ID(m_lineComponents);
    VELK_OM_ATTRIBUTE_ID(m_machineAdjustments);

    VELK_OM_INTERFACES(ContainerObject, ILineComponentParent, IMachineAdjustmentParent)
    VELK_OM_BASE_OBJECT()

    /// A new press model root in the work part (PressModelRootFactory::Create with tag 0).
    virtual PressModelRoot* create_object() const;

    /// The line components, then the machine adjustments, each in link order.
    std::vector<TVCData*> GetChildren() const override;

    std::vector<Operation*> GetLineComponents() const override;
    OM::LinkSetIterator<Operation> GetLineComponentsRange() const override;
    bool AddLineComponent(Operation const* operation) override;
    bool RemoveLineComponent(Operation const* operation) override;

    std::vector<MachineAdjustment*> GetMachineAdjustments() const override;
    OM::LinkSetIterator<MachineAdjustment> GetMachineAdjustmentsRange() const override;
    bool AddMachineAdjustment(MachineAdjustment const* adjustment) override;
    bool RemoveMachineAdjustment(MachineAdjustment const* adjustment) override;

    UString GetDescription() const { return m_description.GetUString(); }
    void SetDescription(UString const& text) { OM::Pattern::SetUtf8(this, m_descriptionAttId, text); }

private:
    OM::Utf8String m_description;
    OM::LinkSet m_lineComponents;
    OM::LinkSet m_machineAdjustments;
};

class PressModelRootFactory {
public:
    /// A new press model root in the part (mask 0x1, no component).
    VELK_OM_FACTORY_METHOD(PressModelRoot, Create, InitCreate)
};

}  // namespace Velk::Tarvic

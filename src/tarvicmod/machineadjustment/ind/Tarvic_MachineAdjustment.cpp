/*
 * Stores the values of one adjustable press axis and the links to the objects that use it as
 * parents. Parents come in and go out as interface pointers but are kept as links to their
 * underlying objects, so adding, removing and listing each convert between the two. The axis name
 * is not stored; it is looked up through the kinematic component at each call.
 */
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_L10N.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicAxis.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IMachineAdjustmentParent.hpp"

namespace Velk::Tarvic {

// The five members listed here are the ones the header gives attribute ids. The setters and the
// link calls address them through those ids, so a new persistent member needs an entry in both
// places.
VELK_OM_REGISTER(MachineAdjustment, "Velk::Tarvic::MachineAdjustment", 1000, 0x0, "Velk::Tarvic::InterfaceObject",
                 "Velk::Tarvic::MachineAdjustment", 2, VELK_OM_SIZE(MachineAdjustment), 1026311273u,
                 VELK_OM_ATT(MachineAdjustment, m_defaultHeight, 1001, 0x0, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MachineAdjustment, m_minOffset, 1002, 0x0, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MachineAdjustment, m_maxOffset, 1003, 0x0, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MachineAdjustment, m_currentHeightOffset, 1004, 0x0, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MachineAdjustment, m_parents, 1005, 0x404000, 0x12, 0x10000, "Velk::OM::MethodicObject",
                             nullptr));

MachineAdjustment* MachineAdjustment::create_object() const
{
    return MachineAdjustmentFactory::Create(tag_t{0});
}

std::uint64_t MachineAdjustment::GetDefaultClassifications() const
{
    return Classification::SYS | Classification::ADJ;
}

UString MachineAdjustment::AskObjectTypeName() const
{
    return System::L10N::Localize(__FILE__, "AskObjectTypeName_MachineAdjustment", "Machine Adjustment",
                                  "Tarvic::MachineAdjustment");
}

void MachineAdjustment::AddParent(IMachineAdjustmentParent const* parent)
{
    if (parent == nullptr)
        return;
    // The link set holds object-manager objects, not interface pointers, so the interface is
    // resolved to its object first. The const_cast is needed because the link call takes a
    // non-const object.
    OM::Object const* const realParent = parent->GetBaseOMObject();
    if (ERROR_ALWAYS(nullptr != realParent))
        return;
    OM_add_link(this, m_parentsAttId, const_cast<OM::Object*>(realParent));
}

void MachineAdjustment::RemoveParent(IMachineAdjustmentParent const* parent)
{
    if (parent == nullptr)
        return;
    // Resolves the parent the same way as AddParent, so that the link sought is the one that was
    // added. Without an underlying object there is nothing to unlink.
    if (OM::Object const* const realParent = parent->GetBaseOMObject())
        OM_remove_link(this, m_parentsAttId, const_cast<OM::Object*>(realParent));
}

std::vector<IMachineAdjustmentParent*> MachineAdjustment::GetParents() const
{
    std::vector<IMachineAdjustmentParent*> parents;
    for (OM::Object* object : m_parents) {
        // Goes the opposite way to AddParent: from the linked object back to its interface.
        if (auto* parent = OM::Pattern::GetInterface<IMachineAdjustmentParent>(object))
            parents.push_back(parent);
    }
    return parents;
}

UString MachineAdjustment::GetAxisName() const
{
    KinematicComponent const* const component = GetKinematicComponent();
    // MachineAdjustmentBuilder uses this ID string as the key for the axis data in the controller,
    // so a change to how it is formed also changes which entry a commit replaces.
    KinematicAxis* const axis = component ? component->GetKinematicAxis() : nullptr;
    return axis ? axis->GetIDString() : UString();
}

}  // namespace Velk::Tarvic

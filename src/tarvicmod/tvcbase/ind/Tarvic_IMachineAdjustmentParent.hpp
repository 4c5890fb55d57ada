// Children of a press model container, without knowing the container's class. Implemented by the
// press model root and operations: their machine adjustments, kept in an owned link set of the container.
#pragma once

#include "om/Velk_Object.hpp"

#include <vector>

namespace Velk::Tarvic {

class MachineAdjustment;

class IMachineAdjustmentParent : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IMachineAdjustmentParent";

    /// The children in link order (a copy).
    virtual std::vector<MachineAdjustment*> GetMachineAdjustments() const = 0;
    /// The children in link order; valid until the set changes.
    virtual OM::LinkSetIterator<MachineAdjustment> GetMachineAdjustmentsRange() const = 0;
    /// True when the child was added (false when it was there already). Sets no back link on the child.
    virtual bool AddMachineAdjustment(MachineAdjustment const* child) = 0;
    /// True when the child was removed.
    virtual bool RemoveMachineAdjustment(MachineAdjustment const* child) = 0;
};

}  // namespace Velk::Tarvic

// Children of a press model container, without knowing the container's class. Implemented by the
// press model root: the line components (operations), kept in an owned link set of the container.
#pragma once

#include "om/Velk_Object.hpp"

#include <vector>

namespace Velk::Tarvic {

class Operation;

class ILineComponentParent : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::ILineComponentParent";

    /// The children in link order (a copy).
    virtual std::vector<Operation*> GetLineComponents() const = 0;
    /// The children in link order; valid until the set changes.
    virtual OM::LinkSetIterator<Operation> GetLineComponentsRange() const = 0;
    /// True when the child was added (false when it was there already). Sets no back link on the child.
    virtual bool AddLineComponent(Operation const* child) = 0;
    /// True when the child was removed.
    virtual bool RemoveLineComponent(Operation const* child) = 0;
};

}  // namespace Velk::Tarvic

// What owns child motions: a motion (the motions that ride on it) or a mount point (the motions mounted
// there). The children live in an owned link set of the parent; the child's m_parent points back.
#pragma once

#include "om/Velk_Object.hpp"

#include <vector>

namespace Velk::Tarvic {

class Motion;

class IMotionParent : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IMotionParent";

    /// The child motions in link order (a copy).
    virtual std::vector<Motion*> GetChildMotions() const = 0;
    /// The child motions in link order; valid until the set changes.
    virtual OM::LinkSetIterator<Motion> GetChildMotionsRange() const = 0;
    /// True when the child was added (false when it was there already). Sets no back link on the child.
    virtual bool AddChildMotion(Motion const* child) = 0;
    /// True when the child was removed. The child itself stays: unlinking deletes nothing.
    virtual bool RemoveChildMotion(Motion const* child) = 0;
};

}  // namespace Velk::Tarvic

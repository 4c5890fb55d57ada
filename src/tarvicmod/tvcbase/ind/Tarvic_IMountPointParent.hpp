// Children of a press model container, without knowing the container's class. Implemented by the
// operations: their mount points, kept in an owned link set of the container.
#pragma once

#include "om/Velk_Object.hpp"

#include <vector>

namespace Velk::Tarvic {

class MountPoint;

class IMountPointParent : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IMountPointParent";

    /// The children in link order (a copy).
    virtual std::vector<MountPoint*> GetMountPoints() const = 0;
    /// The children in link order; valid until the set changes.
    virtual OM::LinkSetIterator<MountPoint> GetMountPointsRange() const = 0;
    /// True when the child was added (false when it was there already). Sets no back link on the child.
    virtual bool AddMountPoint(MountPoint const* child) = 0;
    /// True when the child was removed.
    virtual bool RemoveMountPoint(MountPoint const* child) = 0;
};

}  // namespace Velk::Tarvic

// Where the signal classes meet the mount points, which are built in a module folder above this one.
//
// A mount-point signal holder reports the geometry that its mount point carries
// (TVCData::GetAssociatedGeometry(false)). Mount points are press-line objects the signal folder must
// not depend on, so the mount point side installs the function that answers it. Until one is installed,
// asking raises SIGNAL_not_available rather than answering an empty set that would look like a mount
// point without geometry.
#pragma once

#include "om/Velk_Object.hpp"

#include <set>

namespace Velk::Tarvic {

enum SignalMessages : int {
    /// "Not available: %s": a piece of the press line that this build does not provide yet.
    SIGNAL_not_available = 80000190,
};

namespace Seam {

/// The tags of the geometry associated with the mount point (a Velk::Tarvic::MountPoint).
using AssociatedGeometryFunction = std::set<tag_t> (*)(OM::Object const& mountPoint);

/// Installs the function (null uninstalls it) and returns the one installed before.
AssociatedGeometryFunction SetAssociatedGeometryFunction(AssociatedGeometryFunction function);

/// @throws SIGNAL_not_available while no function is installed.
std::set<tag_t> AssociatedGeometryOf(OM::Object const& mountPoint);

}  // namespace Seam

}  // namespace Velk::Tarvic

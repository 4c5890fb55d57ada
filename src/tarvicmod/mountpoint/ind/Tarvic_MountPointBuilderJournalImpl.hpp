// The hand-written automation members of "VornOpen.Tarvic.MountPointBuilder".
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {
class MountPointBuilder;
}

namespace Velk::Tarvic::MountPointBuilderJournalImpl {

/// The caller's copy of the display name of the mount point's operation (empty without one).
int GetLineComponentName(MountPointBuilder* builder, char** name);
/// The caller's copy of the mount point's display name.
int GetMountPointName(MountPointBuilder* builder, char** name);
/// The mounted bodies in the builder's order, as an SM_alloc array also when there is none; 80000151 with
/// count 0 and a null array when it cannot be allocated.
int GetMountedGeometry(MountPointBuilder* builder, int* count, tag_t** geometries);
/// Whether the body was recorded as mounted (MountPointBuilder::MountGeometry).
int MountGeometry(MountPointBuilder* builder, tag_t geometry, bool* success);
/// Whether the body was recorded as taken off (MountPointBuilder::UnMountGeometry).
int UnMountGeometry(MountPointBuilder* builder, tag_t geometry, bool* success);

}  // namespace Velk::Tarvic::MountPointBuilderJournalImpl

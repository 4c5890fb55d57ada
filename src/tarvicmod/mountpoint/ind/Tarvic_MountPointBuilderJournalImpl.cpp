// The hand-written automation members of "VornOpen.Tarvic.MountPointBuilder".
#include "tarvicmod/mountpoint/ind/kr_tarvic_mount_point_builder_korr.hpp"

#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/utilities/ind/Tarvic_AutomationResults.hpp"

namespace Velk::Tarvic {

int MountPointBuilderJournalImpl::GetLineComponentName(MountPointBuilder* builder, char** name)
{
    *name = builder->GetLineComponentName().copy();
    // The status is 0 even when the builder has no operation to name.
    return 0;
}

int MountPointBuilderJournalImpl::GetMountPointName(MountPointBuilder* builder, char** name)
{
    *name = builder->GetMountPointName().copy();
    return 0;
}

int MountPointBuilderJournalImpl::GetMountedGeometry(MountPointBuilder* builder, int* count, tag_t** geometries)
{
    // Asking is not a pure read: the builder first drops from its mounted cache the bodies that
    // the map no longer assigns to its mount point. The status comes from the hand-out, so it can
    // be non-zero.
    return Automation::HandOutArray(builder->GetMountedGeometry(), Automation::Allocation::AllocEvenEmpty, count,
                                    geometries);
}

int MountPointBuilderJournalImpl::MountGeometry(MountPointBuilder* builder, tag_t geometry, bool* success)
{
    *success = builder->MountGeometry(geometry);
    // A refused body is no error: the status stays 0 and only success tells the caller, for
    // example false for an operation's body.
    return 0;
}

int MountPointBuilderJournalImpl::UnMountGeometry(MountPointBuilder* builder, tag_t geometry, bool* success)
{
    *success = builder->UnMountGeometry(geometry);
    return 0;
}

}  // namespace Velk::Tarvic

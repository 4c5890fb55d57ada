// The automation members of "VornOpen.Tarvic.ImportPartBuilder". A null builder answers 0 and changes
// nothing (a getter leaves its result as the wrapper set it); the coordinate systems come as the host's
// numeric structs, a 3 x 3 matrix of nine doubles and an origin, and are stored as one placement.
#include "tarvicmod/importpart/ind/kr_tarvic_import_part_builder_korr.hpp"

#include "geometry/Velk_Math.hpp"
#include "tarvicmod/importpart/ind/Tarvic_ImportPartBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/utilities/ind/Tarvic_AutomationResults.hpp"

namespace Velk::Tarvic {

namespace {

/// The placement with the matrix's rows as its rotation and the origin as its translation: m0 m1 m2 x /
/// m3 m4 m5 y / m6 m7 m8 z / 0 0 0 1.
Math::TransformMatrix PlacementOf(Korr::Matrix3x3 const& matrix, Korr::Point3d const& origin)
{
    Math::Matrix3 rotation;
    for (std::size_t i = 0; i < 9; ++i)
        rotation[i] = matrix.m[i];
    return Math::TransformMatrix::FromRotationAndOrigin(rotation, Math::Point3{origin.x, origin.y, origin.z});
}

}  // namespace

int ImportPartBuilderJournalImpl::SetImportReferenceCoordinateSystem(ImportPartBuilder* builder,
                                                                     Korr::Matrix3x3 const* matrix,
                                                                     Korr::Point3d const* origin)
{
    if (builder == nullptr || matrix == nullptr || origin == nullptr)
        return 0;
    builder->SetImportReferenceCoordinateSystem(PlacementOf(*matrix, *origin));
    return 0;
}

int ImportPartBuilderJournalImpl::SetMountCoordinateSystem(ImportPartBuilder* builder, Korr::Matrix3x3 const* matrix,
                                                           Korr::Point3d const* origin)
{
    if (builder == nullptr || matrix == nullptr || origin == nullptr)
        return 0;
    builder->SetMountCoordinateSystem(PlacementOf(*matrix, *origin));
    return 0;
}

int ImportPartBuilderJournalImpl::SetImportPart(ImportPartBuilder* builder, PART_part* part)
{
    if (builder != nullptr)
        builder->SetImportPart(part);
    return 0;
}

int ImportPartBuilderJournalImpl::GetImportPart(ImportPartBuilder* builder, PART_part** part)
{
    if (builder != nullptr)
        *part = builder->GetImportPart();
    return 0;
}

// The property owner hands over the object of a tag whatever its class: anything but a mount point is
// refused rather than stored as one.
int ImportPartBuilderJournalImpl::SetMountPoint(ImportPartBuilder* builder, OM::Object* mountPoint)
{
    if (builder == nullptr)
        return 0;
    if (mountPoint != nullptr && !mountPoint->IsOfClass(MountPointClassId))
        return Automation::TVC_AUTOMATION_NULL_ARGUMENT;
    builder->SetMountPoint(static_cast<MountPoint*>(mountPoint));
    return 0;
}

int ImportPartBuilderJournalImpl::GetMountPoint(ImportPartBuilder* builder, OM::Object** mountPoint)
{
    if (builder != nullptr)
        *mountPoint = builder->GetMountPoint();
    return 0;
}

}  // namespace Velk::Tarvic

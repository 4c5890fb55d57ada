/*
 * Presents a kinematic junction as a coordinate system by passing each query on to the junction at
 * the time of the call. InitCreate stores the reference, and GetName, GetOrigin and
 * GetRotationMatrix fetch it again through GetJunction and give a neutral value when it is null.
 * No name, origin or axis is kept here, so an answer reflects the junction as it is when asked.
 */
#include "tarvicmod/utilities/ind/Tarvic_QVKimJunctionCoordinateSystemAdapter.hpp"

#include "part/Velk_Entity.hpp"
#include "system/Velk_Error.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(QVKimJunctionCoordinateSystemAdapter, "Velk::Tarvic::QVKimJunctionCoordinateSystemAdapter",
                 0x80000001, 0x1000, "Velk::OM::TaggedObject", "Velk::Tarvic::QVKimJunctionCoordinateSystemAdapter",
                 0, VELK_OM_SIZE(QVKimJunctionCoordinateSystemAdapter), 0,
                 VELK_OM_ATT(QVKimJunctionCoordinateSystemAdapter, m_kinematicJunction, 0x80000000, 0x404001, 0x4,
                             0x10000, "Velk::QV_KIM_junction", nullptr));

void QVKimJunctionCoordinateSystemAdapter::InitCreate(QV_KIM_junction* junction)
{
    ERROR_CHECK(junction != nullptr);
    Part::BindToPartOf(this, junction);
    SetJunction(junction);
}

UString QVKimJunctionCoordinateSystemAdapter::GetName()
{
    QV_KIM_junction const* junction = GetJunction();
    return junction != nullptr ? junction->GetName() : UString();
}

Math::Point3 QVKimJunctionCoordinateSystemAdapter::GetOrigin() const
{
    QV_KIM_junction const* junction = GetJunction();
    return junction != nullptr ? junction->GetOrigin() : Math::Point3{};
}

Math::Matrix3 QVKimJunctionCoordinateSystemAdapter::GetRotationMatrix() const
{
    QV_KIM_junction const* junction = GetJunction();
    // With the axes as columns, the matrix times (1, 0, 0) gives the frame's first axis; the
    // untransposed orientation would give the first component of each axis.
    return junction != nullptr ? junction->GetOrientation().Transposed() : Math::Matrix3::Identity();
}

}  // namespace Velk::Tarvic

#include "tarvicmod/geometry/ind/Tarvic_GeometryAdapter.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(GeometryAdapter, "Velk::Tarvic::GeometryAdapter", 0x80000000, 0x1000, "Velk::Tarvic::GeometryComponent",
                 "Velk::Tarvic::GeometryAdapter", 0, VELK_OM_SIZE(GeometryAdapter), 0);

void GeometryAdapter::CollectGeometry(std::set<tag_t>& geometry) const
{
    if (GetGeometry() != 0)
        geometry.insert(GetGeometry());
}

std::vector<tag_t> GeometryAdapter::GetGeometryResolved()
{
    if (GetGeometry() == 0)
        return {};
    return {GetGeometry()};
}

}  // namespace Velk::Tarvic

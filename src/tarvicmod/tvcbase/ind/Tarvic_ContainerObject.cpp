#include "tarvicmod/tvcbase/ind/Tarvic_ContainerObject.hpp"

namespace Velk::Tarvic {

// The first class of the container schema: PressModelRoot, Operation and PressGeometry follow it.
VELK_OM_REGISTER(ContainerObject, "Velk::Tarvic::ContainerObject", 1000, 0x1, "Velk::Tarvic::TVCData",
                 "Velk::Tarvic::ContainerObject", 2, nullptr, OM::LayoutWithoutAttributes);

std::uint64_t ContainerObject::GetDefaultClassifications() const
{
    return Classification::SYS;
}

}  // namespace Velk::Tarvic

// The abstract base of the press model containers: the press model root, operations, press geometries.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_TVCData.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(ContainerObject);

class ContainerObject : public TVCData {
    VELK_OM_CLASS(ContainerObject, TVCData)
public:
    /// 0x1 ("TVC_SYS").
    std::uint64_t GetDefaultClassifications() const override;
};

}  // namespace Velk::Tarvic

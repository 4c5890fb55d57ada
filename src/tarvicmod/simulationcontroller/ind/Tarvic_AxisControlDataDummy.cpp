/*
 * Registers the zero-valued axis source, which adds no attributes to those of its base, and
 * creates instances of it in the part of a given owner.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlDataDummy.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(AxisControlDataDummy, "Velk::Tarvic::AxisControlDataDummy", 100, 0x0,
                 "Velk::Tarvic::AxisControlData", "Velk::Tarvic::AxisControlDataDummy", 1,
                 VELK_OM_SIZE(AxisControlDataDummy), 46947589u);

AxisControlDataDummy* AxisControlDataDummyFactory::Create(OM::Object const* owner)
{
    // Nothing to initialise: the inherited member defaults already apply.
    return Detail::CreateInOwnerPart<AxisControlDataDummy>(owner, [](AxisControlDataDummy&) {});
}

}  // namespace Velk::Tarvic

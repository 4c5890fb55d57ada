/*
 * Registers the constant axis source with its one stored value and creates instances in the part
 * of an owner; a new one yields 0.0 until SetValue is called.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_ConstantAxisData.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"

namespace Velk::Tarvic {

namespace {
// Same default as the initialiser of m_value; keep the two equal.
constexpr double kValueDefault[] = {0.0};
}  // namespace

VELK_OM_REGISTER(ConstantAxisData, "Velk::Tarvic::ConstantAxisData", 100, 0x0, "Velk::Tarvic::AxisControlData",
                 "Velk::Tarvic::ConstantAxisData", 1, VELK_OM_SIZE(ConstantAxisData), 3467881611u,
                 VELK_OM_ATT(ConstantAxisData, m_value, 101, 0x0, 0x6, 0x1, nullptr, kValueDefault));

ConstantAxisData* ConstantAxisDataFactory::Create(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<ConstantAxisData>(owner, [](ConstantAxisData&) {});
}

}  // namespace Velk::Tarvic

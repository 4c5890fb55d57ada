/*
 * Registers the attributes shared by the interface objects and answers two questions about their
 * type. The classification is IFC for subclasses that do not override it, whereas the type name
 * has no usable default here.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_InterfaceObject.hpp"

namespace Velk::Tarvic {

namespace {
// Must agree with the member initializer in the class, which is false too.
constexpr bool kIsSlaveDefault[] = {false};
}  // namespace

// Registered concrete (flags 0) but without an object-size function: only its subclasses are made.
VELK_OM_REGISTER(InterfaceObject, "Velk::Tarvic::InterfaceObject", 1000, 0x0, "Velk::Tarvic::TVCData",
                 "Velk::Tarvic::InterfaceObject", 1, nullptr, 2050498076u,
                 VELK_OM_ATT(InterfaceObject, m_isSlaveInterfaceObject, 1001, 0x0, 0x0, 0x1, nullptr, kIsSlaveDefault),
                 VELK_OM_ATT(InterfaceObject, m_signalAngles, 1002, 0x200, 0xffff0003, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(InterfaceObject, m_signals, 1003, 0x200, 0xffff0016, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(InterfaceObject, m_statusBits, 1004, 0x0, 0x16, 0x0, nullptr, nullptr));

std::uint64_t InterfaceObject::GetDefaultClassifications() const
{
    return Classification::IFC;
}

UString InterfaceObject::AskObjectTypeName() const
{
    // Raises an error, so a subclass whose name is asked must override this.
    VELK_OM_ABSTRACT_METHOD(InterfaceObject, AskObjectTypeName);
}

}  // namespace Velk::Tarvic

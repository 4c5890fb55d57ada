/*
 * Registers the common base of the axis value sources with its five stored attributes and gives
 * its two virtual methods their base bodies. A class that does not override the journal name, such
 * as ConstantAxisData, reports the base name.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"

#include "system/Velk_Memory.hpp"

namespace Velk::Tarvic {

namespace {
constexpr bool kTrue[] = {true};
constexpr bool kFalse[] = {false};
}  // namespace

// The nullptr after the version stands where the concrete classes pass VELK_OM_SIZE.
VELK_OM_REGISTER(AxisControlData, "Velk::Tarvic::AxisControlData", 100, 0x1, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::AxisControlData", 3, nullptr, 3690993238u,
                 VELK_OM_ATT(AxisControlData, m_displayName, 101, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(AxisControlData, m_enabled, 102, 0x0, 0x0, 0x1, nullptr, kTrue),
                 VELK_OM_ATT(AxisControlData, m_external, 103, 0x0, 0x0, 0x1, nullptr, kFalse),
                 VELK_OM_ATT(AxisControlData, m_referenceName, 104, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(AxisControlData, m_description, 105, 0x10000200, 0x10, 0x0, nullptr, nullptr));

double AxisControlData::GetValueAt(BaseCycleAngle<360>) const
{
    VELK_OM_ABSTRACT_METHOD(AxisControlData, GetValueAt);
}

char* AxisControlData::ask_journal_class_name() const
{
    // Copied because the caller frees the result, which a string literal would not survive.
    return SM_string_copy("VornOpen.Tarvic.AxisControlData");
}

}  // namespace Velk::Tarvic

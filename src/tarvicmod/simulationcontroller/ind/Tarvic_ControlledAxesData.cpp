/*
 * Registers the abstract base for access to axis control data by axis name and gives each method a
 * body that only raises the abstract-method error. No state is read or changed here, so a concrete
 * class has to supply its own version of whatever its callers use.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlledAxesData.hpp"

namespace Velk::Tarvic {

// Registered without attributes, and with nullptr in place of an object size, as for
// AxisControlData.
VELK_OM_REGISTER(ControlledAxesData, "Velk::Tarvic::ControlledAxesData", 1000, 0x1, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::ControlledAxesData", 1, nullptr, 46947589u);

IAxisControlData* ControlledAxesData::GetAxisControlData(UString const&)
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, GetAxisControlData);
}

std::vector<UString> ControlledAxesData::GetControlledAxisNames() const
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, GetControlledAxisNames);
}

double ControlledAxesData::GetSynchronizedAxisValue(UString const&, double) const
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, GetSynchronizedAxisValue);
}

// Raising keeps a caller from taking a placeholder 0.0 for a real angle.
double ControlledAxesData::GetMaxAngle() const
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, GetMaxAngle);
}

std::uint64_t ControlledAxesData::GetNumberOfCycles() const
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, GetNumberOfCycles);
}

// Even this query raises instead of answering false, so it cannot serve as a harmless probe on the
// base.
bool ControlledAxesData::HasAxisControlData(UString const&) const
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, HasAxisControlData);
}

void ControlledAxesData::DeleteAxisControlData(UString const&)
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, DeleteAxisControlData);
}

// Raises rather than doing nothing, so a caller cannot believe that data was deleted.
void ControlledAxesData::DeleteAllAxisControlData()
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, DeleteAllAxisControlData);
}

IAxisControlData* ControlledAxesData::CreateAxisControlData(UString const&)
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, CreateAxisControlData);
}

IAxisControlData* ControlledAxesData::CloneAxisControlData(UString const&, UString const&)
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, CloneAxisControlData);
}

IAxisControlData* ControlledAxesData::MoveAxisControlData(UString const&, UString const&)
{
    VELK_OM_ABSTRACT_METHOD(ControlledAxesData, MoveAxisControlData);
}

}  // namespace Velk::Tarvic

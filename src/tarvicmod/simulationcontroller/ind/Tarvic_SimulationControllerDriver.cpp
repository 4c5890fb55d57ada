/*
 * Keeps the state of a simulation with the angle as its one stored position: a time is computed
 * from the angle and the stroke rate when asked for, and setting a time becomes setting an angle.
 * SetCurrentSimulationAngle does the writing for both, so the wrap into the domain covers times
 * and domain changes too.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerDriver.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilTime.hpp"

#include <cmath>

namespace Velk::Tarvic {

namespace {
constexpr double kAngleDefault[] = {0.0};
constexpr int kDomainDefault[] = {1};
// The first entry is the default, the second the lowest value the attribute accepts.
constexpr double kStrokeRateDefaultAndLimit[] = {1.0, 1e-05};
constexpr double kStepSizeDefaultAndLimit[] = {1.0, 0.0};
}  // namespace

VELK_OM_REGISTER(SimulationControllerDriver, "Velk::Tarvic::SimulationControllerDriver", 100, 0x0,
                 "Velk::OM::VersionedObject", "Velk::Tarvic::SimulationControllerDriver", 1,
                 VELK_OM_SIZE(SimulationControllerDriver), 1591432536u,
                 VELK_OM_ATT(SimulationControllerDriver, m_currentSimulationAngle, 101, 0x0, 0x6, 0x1, nullptr, kAngleDefault),
                 VELK_OM_ATT(SimulationControllerDriver, m_simulationDomain, 102, 0x0, 0x3, 0x1, nullptr, kDomainDefault),
                 VELK_OM_ATT(SimulationControllerDriver, m_strokeRate, 103, 0x0, 0x6, 0x3, nullptr, kStrokeRateDefaultAndLimit),
                 VELK_OM_ATT(SimulationControllerDriver, m_stepSize, 104, 0x0, 0x6, 0x3, nullptr, kStepSizeDefaultAndLimit));

void SimulationControllerDriver::SetCurrentSimulationAngle(BaseCycleAngle<360> angle)
{
    // Wrapping comes before the comparison, so in domain 1 an angle of 390 wraps to 30 and writes
    // nothing when 30 is already stored. A wrap that throws leaves the stored angle alone.
    BaseCycleAngle<360> const wrapped = WrapCycleAngle(angle, GetSimulationDomain());
    // The angle it already has, bit for bit, is not written again (an undo would put back the same value).
    if (wrapped.GetValue() == m_currentSimulationAngle &&
        std::signbit(wrapped.GetValue()) == std::signbit(m_currentSimulationAngle))
        return;
    OM::Pattern::SetValue(this, m_currentSimulationAngleAttId, m_currentSimulationAngle, wrapped.GetValue());
}

// Since only the angle is stored, a new stroke rate changes this time while the angle stays. A
// time set beyond the end of the domain reads back as the shorter time of the wrapped angle.
double SimulationControllerDriver::GetCurrentSimulationTime() const
{
    return Util::ConvertAngleToTime(m_currentSimulationAngle, m_strokeRate);
}

void SimulationControllerDriver::SetCurrentSimulationTime(double seconds)
{
    SetCurrentSimulationAngle(Util::ConvertTimeToAngle(seconds, m_strokeRate));
}

void SimulationControllerDriver::SetSimulationDomain(BaseCycleDomain<360> const& domain)
{
    // The domain is stored first because SetCurrentSimulationAngle wraps with the stored one.
    // Going from domain 2 to 1 with the angle at 500, the limit becomes 360 and the angle 140;
    // going back to 2 leaves it at 140.
    OM::Pattern::SetValue(this, m_simulationDomainAttId, m_simulationDomain, static_cast<int>(domain));
    if (m_currentSimulationAngle < 0.0 || !(m_currentSimulationAngle < domain.GetMaxDomainAngle().GetValue()))
        SetCurrentSimulationAngle(m_currentSimulationAngle);
}

SimulationControllerDriver* SimulationControllerDriverFactory::Create(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<SimulationControllerDriver>(owner, [](SimulationControllerDriver&) {});
}

}  // namespace Velk::Tarvic

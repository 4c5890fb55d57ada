// The simulation state of a controller: current angle, simulation domain, stroke rate and step size.
// Every public setter stores the angle wrapped into [0, domain x 360).
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(SimulationControllerDriver);

class SimulationControllerDriver : public OM::VersionedObject {
    VELK_OM_CLASS(SimulationControllerDriver, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_currentSimulationAngle);
    VELK_OM_ATTRIBUTE_ID(m_simulationDomain);
    VELK_OM_ATTRIBUTE_ID(m_strokeRate);
    VELK_OM_ATTRIBUTE_ID(m_stepSize);

    BaseCycleAngle<360> GetCurrentSimulationAngle() const { return m_currentSimulationAngle; }
    /// Stores angle wrapped into the domain. @throws 80000180 for an angle that is not finite (nothing
    /// stored), 80000135 for a stored domain below 1.
    void SetCurrentSimulationAngle(BaseCycleAngle<360> angle);
    /// The time of the current angle at the stroke rate (0.0 for a standing press).
    double GetCurrentSimulationTime() const;
    /// The angle turned through in seconds at the stroke rate, wrapped. @throws 80000180.
    void SetCurrentSimulationTime(double seconds);

    /// @throws 80000135 when the stored domain is below 1.
    BaseCycleDomain<360> GetSimulationDomain() const { return BaseCycleDomain<360>(m_simulationDomain); }
    /// Stores the domain and wraps the stored angle again when it falls outside it.
    void SetSimulationDomain(BaseCycleDomain<360> const& domain);

    BaseCycleAngle<360> GetStepSize() const { return m_stepSize; }
    /// @throws the attribute-out-of-range error below 0.0 (and for NaN); nothing stored.
    void SetStepSize(BaseCycleAngle<360> const& step) { OM::Pattern::SetValue(this, m_stepSizeAttId, m_stepSize, step.GetValue()); }
    /// Strokes per minute.
    double GetStrokeRate() const { return m_strokeRate; }
    /// @throws the attribute-out-of-range error below 1e-05 (and for NaN); nothing stored.
    void SetStrokeRate(double strokesPerMinute) { OM::Pattern::SetValue(this, m_strokeRateAttId, m_strokeRate, strokesPerMinute); }

    /// The angle plus (minus) the step; no signal is switched.
    void StepForward() { SetCurrentSimulationAngle(m_currentSimulationAngle + m_stepSize); }
    void StepBackward() { SetCurrentSimulationAngle(m_currentSimulationAngle - m_stepSize); }

private:
    double m_currentSimulationAngle = 0.0;
    int m_simulationDomain = 1;
    double m_strokeRate = 1.0;
    double m_stepSize = 1.0;
};

class SimulationControllerDriverFactory {
public:
    /// Every attribute at its default: angle 0, domain 1, stroke rate 1, step 1.
    static SimulationControllerDriver* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

// The object through which the host runs the simulation: it binds one kinematic model to one simulation
// controller. Every move is three steps, always in this order:
//  1. the controller takes the angle (wrapped into the simulation domain; every signal is switched at its
//     unit's angle and one host update runs);
//  2. the kinematic model takes the controller's axis values, by kinematic axis name (names the model
//     does not know are skipped);
//  3. every registered observer is called once with the model and the controller.
//
// The driver holds no simulation state of its own: angle, step size, stroke rate and domain are the
// controller's. It is a transient object of the model's part; nothing in the module creates one.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"
#include "tarvicmod/simulation/ind/Tarvic_IKinematicModelDriverObserver.hpp"

#include <vector>

namespace Velk::Tarvic {

class KinematicModel;
class SimulationController;

/// Raised by KinematicModelDriver::CreateDomainCycleSweep for a step that asks for more samples than a
/// sweep may hold.
inline constexpr int TVC_SWEEP_TOO_MANY_SAMPLES = 80000335;

VELK_OM_CLASS_ID(KinematicModelDriver);

class KinematicModelDriver : public OM::TaggedObject {
    VELK_OM_CLASS(KinematicModelDriver, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_kinematicModel);
    VELK_OM_ATTRIBUTE_ID(m_simulationController);
    VELK_OM_ATTRIBUTE_ID(m_observers);

    KinematicModel* GetKinematicModel() const;
    SimulationController* GetSimulationController() const;

    /// Keeps the object that implements observer once; null is ignored, an observer that is no
    /// object-manager object is refused with the assertion "allowedObserver == nullptr".
    void AddObserver(IKinematicModelDriverObserver const* observer);
    void RemoveObserver(IKinematicModelDriverObserver const* observer);
    /// The observer objects, in the order they were added.
    std::vector<OM::Object*> GetObservers() const { return OM::Pattern::List<OM::Object>(m_observers); }

    // The controller's state. Without a controller each reports the assertion "controller == nullptr"
    // and answers 0 (or does nothing).
    BaseCycleAngle<360> GetCurrentAngle() const;
    double GetCurrentTime() const;
    BaseCycleAngle<360> GetMaxAngle() const;
    BaseCycleAngle<360> GetStepSize() const;
    double GetStrokeRate() const;
    /// @throws the attribute-out-of-range error for a negative step; nothing stored.
    void SetStepSize(BaseCycleAngle<360> step);

    // Moves (see the file comment). The controller's errors (80000135, 80000180) and the model's pass
    // through; an angle that is not finite changes nothing.
    void SetCurrentAngle(BaseCycleAngle<360> angle);
    /// The controller turns to the time at its stroke rate; then as SetCurrentAngle at that angle (so the
    /// signals are switched twice, the observers are called once).
    void SetCurrentTime(double seconds);
    void StepForward();
    /// Stepping back from 0 lands near the end of the domain.
    void StepBackward();
    void GotoStartAngle();
    /// The maximum angle wraps to 0: the end shows the state of the start.
    void GotoEndAngle();
    /// Steps 2 and 3 only, at the controller's current angle.
    void Synchronize();

    /// The most angles one sweep holds (80 MB of angles): a finer step is a mistake, not a sweep.
    static constexpr int MaxSweepSamples = 10'000'000;

    /// The angles of one sweep over the simulation domain from start (wrapped), forwards or backwards:
    /// n = domain x 360 / step angles (truncated), evenly spaced by domain x 360 / n. Empty for a step
    /// that is not positive or larger than the domain. Moves nothing.
    /// @throws TVC_SWEEP_TOO_MANY_SAMPLES when n would exceed MaxSweepSamples; nothing is allocated.
    std::vector<BaseCycleAngle<360>> CreateDomainCycleSweep(BaseCycleAngle<360> start, BaseCycleAngle<360> step,
                                                            bool forward) const;

private:
    friend class KinematicModelDriverFactory;
    void SetKinematicModel(KinematicModel* model);
    void SetSimulationController(SimulationController* controller);
    void NotifyObservers(KinematicModel const& model, SimulationController const& controller) const;

    OM::Object* m_kinematicModel = nullptr;
    OM::Object* m_simulationController = nullptr;
    OM::LinkSet m_observers;
};

class KinematicModelDriverFactory {
public:
    /// A driver in the model's part for the model and the controller, without observers.
    static KinematicModelDriver* CreateFromController(KinematicModel& model, SimulationController& controller);
    /// A driver in other's part with other's model and controller; the observers are not copied.
    static KinematicModelDriver* CloneFromKinematicModelDriver(KinematicModelDriver& other);
};

}  // namespace Velk::Tarvic

/*
 * Moves a simulation by handing each request to the controller, then copying the resulting axis
 * values to the model and telling the observers. Time changes, single steps and jumps to either
 * end all pass through SetCurrentAngle, which finishes with Synchronize. The controller and the
 * model are references that are fetched and tested at each use, since they are not owned here. The
 * factories bind both before a driver is handed out. Sweep creation stands apart: it only computes
 * a list of angles from the controller's domain and moves nothing.
 */
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"

#include "system/Velk_Error.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "tarvicmod/signal/ind/Tarvic_TaggedObjectCreation.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"

#include <cmath>

namespace Velk::Tarvic {

namespace {

// The constant exists for its initialiser: running it registers the message text during static
// initialisation, so that the text is known when CreateDomainCycleSweep raises the error.
const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_SWEEP_TOO_MANY_SAMPLES, "The sweep step is too small: the sweep would hold too many angles.");
    return true;
}();

}  // namespace

// Observers are registered as plain Velk::OM::Object because they share an interface, not a class.
VELK_OM_REGISTER(KinematicModelDriver, "Velk::Tarvic::KinematicModelDriver", 0x80000004, 0x1000,
                 "Velk::OM::TaggedObject", "Velk::Tarvic::KinematicModelDriver", 0, VELK_OM_SIZE(KinematicModelDriver),
                 0,
                 VELK_OM_ATT(KinematicModelDriver, m_kinematicModel, 0x80000000, 0x4001, 0x4, 0x10000,
                             "Velk::Tarvic::KinematicModel", nullptr),
                 VELK_OM_ATT(KinematicModelDriver, m_simulationController, 0x80000001, 0x4001, 0x4, 0x10000,
                             "Velk::Tarvic::SimulationController", nullptr),
                 VELK_OM_ATT(KinematicModelDriver, m_observers, 0x80000002, 0x404001, 0x12, 0x10000, "Velk::OM::Object",
                             nullptr));

KinematicModel* KinematicModelDriver::GetKinematicModel() const
{
    return OM::Pattern::GetReference<KinematicModel>(m_kinematicModel);
}

SimulationController* KinematicModelDriver::GetSimulationController() const
{
    return OM::Pattern::GetReference<SimulationController>(m_simulationController);
}

// Private, like the controller's setter: the factories call both once on a new driver, and no
// other method of the driver binds it to a different pair.
void KinematicModelDriver::SetKinematicModel(KinematicModel* model)
{
    OM::Pattern::SetReference(this, m_kinematicModelAttId, model);
}

void KinematicModelDriver::SetSimulationController(SimulationController* controller)
{
    OM::Pattern::SetReference(this, m_simulationControllerAttId, controller);
}

void KinematicModelDriver::AddObserver(IKinematicModelDriverObserver const* observer)
{
    Detail::AddObserverLink(this, m_observersAttId, observer);
}

void KinematicModelDriver::RemoveObserver(IKinematicModelDriverObserver const* observer)
{
    Detail::RemoveObserverLink(this, m_observersAttId, observer);
}

BaseCycleAngle<360> KinematicModelDriver::GetCurrentAngle() const
{
    SimulationController const* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return 0.0;
    return controller->GetCurrentAngle();
}

double KinematicModelDriver::GetCurrentTime() const
{
    SimulationController const* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return 0.0;
    return controller->GetCurrentTime();
}

BaseCycleAngle<360> KinematicModelDriver::GetMaxAngle() const
{
    SimulationController const* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return 0.0;
    return controller->GetMaxAngle();
}

BaseCycleAngle<360> KinematicModelDriver::GetStepSize() const
{
    SimulationController const* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return 0.0;
    return controller->GetStepSize();
}

double KinematicModelDriver::GetStrokeRate() const
{
    SimulationController const* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return 0.0;
    return controller->GetStrokeRate();
}

void KinematicModelDriver::SetStepSize(BaseCycleAngle<360> step)
{
    SimulationController* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return;
    // No Synchronize follows, because the current angle stays the same. The new step counts from
    // the next StepForward or StepBackward.
    controller->SetStepSize(step);
}

void KinematicModelDriver::SetCurrentAngle(BaseCycleAngle<360> angle)
{
    SimulationController* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return;
    // The controller has to move first, since Synchronize reads the axis values from it. If it
    // raises, the model and the observers are not reached.
    controller->SetCurrentAngle(angle);
    Synchronize();
}

void KinematicModelDriver::SetCurrentTime(double seconds)
{
    SimulationController* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return;
    controller->SetCurrentTime(seconds);
    // The controller has turned the time into an angle, which is read back and sent through the
    // ordinary move. Without this line the model would keep its old axis values and no observer
    // would hear of the change.
    SetCurrentAngle(controller->GetCurrentAngle());
}

void KinematicModelDriver::StepForward()
{
    // The sum may pass the end of the domain; the controller wraps it. In a domain of one cycle,
    // 350 with a step of 20 is sent as 370 and becomes 10.
    SetCurrentAngle(GetCurrentAngle().GetValue() + GetStepSize().GetValue());
}

void KinematicModelDriver::StepBackward()
{
    // The difference may be negative and is wrapped as well: from 0 with a step of 5, -5 is sent,
    // which becomes 355 in a domain of one cycle and 715 in a domain of two.
    SetCurrentAngle(GetCurrentAngle().GetValue() - GetStepSize().GetValue());
}

void KinematicModelDriver::GotoStartAngle()
{
    SetCurrentAngle(0.0);
}

void KinematicModelDriver::GotoEndAngle()
{
    SetCurrentAngle(GetMaxAngle());
}

void KinematicModelDriver::Synchronize()
{
    SimulationController* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return;
    // Both references are tested before anything is written, so a driver without a model notifies
    // nobody, although SetCurrentAngle has already moved the controller by then.
    KinematicModel* model = GetKinematicModel();
    if (ERROR_NEVER(model == nullptr))
        return;
    // The model is updated before the observers are called, because they are given this same model
    // and expect it to show the new angle.
    model->SetAxesValues(controller->GetCurrentAxesValues());
    NotifyObservers(*model, *controller);
}

void KinematicModelDriver::NotifyObservers(KinematicModel const& model, SimulationController const& controller) const
{
    // Both arguments are passed as const, so an observer can read the state through them but not
    // start another move.
    Detail::ForEachObserver<IKinematicModelDriverObserver>(
        m_observers, [&](IKinematicModelDriverObserver& observer) { observer.OnKinematicModelDriverUpdate(model, controller); });
}

std::vector<BaseCycleAngle<360>> KinematicModelDriver::CreateDomainCycleSweep(BaseCycleAngle<360> start,
                                                                              BaseCycleAngle<360> step,
                                                                              bool forward) const
{
    SimulationController const* controller = GetSimulationController();
    if (ERROR_NEVER(controller == nullptr))
        return {};
    BaseCycleDomain<360> const domain = controller->GetSimulationDomain();
    // The whole part of the quotient is the number of samples. One cycle with a step of 7 gives
    // 51.43, hence 51 angles spaced 360 / 51, about 7.06, apart: the spacing is stretched so that
    // the samples fill the domain evenly. The bound is tested against the maximum plus one because
    // 10000000.5 still truncates to an allowed count.
    double const quotient = domain.GetMaxDomainAngle().GetValue() / step.GetValue();
    // A positive step so fine that its count passes the bound (an infinite quotient included) is refused
    // before anything is allocated; the bound lies below the int range, so the conversion below is
    // always defined. A step of 0 (an infinite quotient too) or below, or one that is not a number, gives
    // no sample.
    if (step.GetValue() > 0.0 && quotient >= static_cast<double>(MaxSweepSamples) + 1.0)
        ERROR_raise(__FILE__, __LINE__, TVC_SWEEP_TOO_MANY_SAMPLES,
                    "The sweep step %.17g over %d cycles would give %.17g angles; a sweep holds at most %d.",
                    step.GetValue(), static_cast<int>(domain), quotient, MaxSweepSamples);
    // Over one cycle, a step of 400 gives 0.9 and a step of -5 gives -72, both below 1. A step of
    // 0 gets past the positive-step test above and is caught here as not finite.
    if (!std::isfinite(quotient) || quotient < 1.0)
        return {};
    return CreateCycleAngleSamples(start, static_cast<int>(domain), static_cast<int>(quotient), forward);
}

KinematicModelDriver* KinematicModelDriverFactory::CreateFromController(KinematicModel& model,
                                                                        SimulationController& controller)
{
    KinematicModelDriver* driver = Detail::CreateTaggedInOwnerPart<KinematicModelDriver>(&model);
    try {
        driver->SetKinematicModel(&model);
        driver->SetSimulationController(&controller);
    } catch (...) {
        // A driver with only one of its references set must not stay behind in the part, so it is
        // deleted before the same exception travels on.
        OM_delete_object(driver);
        throw;
    }
    return driver;
}

KinematicModelDriver* KinematicModelDriverFactory::CloneFromKinematicModelDriver(KinematicModelDriver& other)
{
    KinematicModel* model = other.GetKinematicModel();
    SimulationController* controller = other.GetSimulationController();
    // Both references are checked before the new object is created, so a source driver that has
    // lost one of them leaves nothing to clean up.
    ERROR_CHECK(model != nullptr);
    ERROR_CHECK(controller != nullptr);
    KinematicModelDriver* driver = Detail::CreateTaggedInOwnerPart<KinematicModelDriver>(&other);
    try {
        // The clone shares the model and the controller with its source. Moving either driver
        // changes the angle both report, but only the observers of the driver that was moved are
        // called.
        driver->SetKinematicModel(model);
        driver->SetSimulationController(controller);
    } catch (...) {
        OM_delete_object(driver);
        throw;
    }
    return driver;
}

}  // namespace Velk::Tarvic

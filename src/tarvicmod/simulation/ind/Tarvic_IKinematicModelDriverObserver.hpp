// What the observers of a kinematic model driver offer (the collision state checkers among them).
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

class KinematicModel;
class SimulationController;

class IKinematicModelDriverObserver : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IKinematicModelDriverObserver";

    /// The driver has moved: the controller is at its new angle (signals switched) and the model shows
    /// the axis values of that angle.
    virtual void OnKinematicModelDriverUpdate(KinematicModel const& model, SimulationController const& controller) = 0;
};

}  // namespace Velk::Tarvic

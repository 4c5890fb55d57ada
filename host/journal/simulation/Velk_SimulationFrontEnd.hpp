// The host's simulation front end, "Velk.Simulation": drives a press line set up by the module the way
// the host's simulation application does, through the module's exported classes, journalled like any
// automation class, so that a journal can run the press cycle and its recorded results make it a
// regression test.
//
//   CreateDriver(setup) -> driver                a kinematic model driver for the setup's model and controller
//   AddCollisionChecker(driver, modelName, tolerance) -> checker
//                                                a collision state checker for the collision model of that
//                                                display name, observing the driver (tolerance <= 0: the
//                                                part's customer default)
//   SetStepSize(driver, step)
//   SetAngle(driver, angle) -> state, StepForward(driver) -> state
//     state: axisNames, axisValues (by name), crashes ("first|second" per crash of every checker of the
//     driver, in checker and crash order) and changed (whether the crashes of some checker changed)
//
// This library links the module; the host library never does. It registers its automation class at load.
#pragma once

#include "journal/Velk_Korr.hpp"

namespace Velk::Tarvic {
class CollisionStateChecker;
class KinematicModelDriver;
class SimulationSetup;
}  // namespace Velk::Tarvic

namespace Velk::Korr {

inline constexpr const char* SimulationClassName = "Velk.Simulation";
inline constexpr const char* SimulationDriverClassName = "Velk.SimulationDriver";
inline constexpr const char* CollisionCheckerClassName = "Velk.CollisionChecker";

/// No collision model of that display name in the setup's collision manager.
inline constexpr int SIMULATION_NO_COLLISION_MODEL = 1900020;
/// The angle or step is not a finite number.
inline constexpr int SIMULATION_NOT_FINITE = 1900021;
/// The setup has no kinematic model or no controller.
inline constexpr int SIMULATION_NOT_SET_UP = 1900022;

/// What a move answers. The arrays are allocated with SM_alloc (strings with SM_string_copy); the caller
/// frees them with FreeSimulationState.
struct SimulationState {
    int axisCount = 0;
    char** axisNames = nullptr;
    int valueCount = 0;
    double* axisValues = nullptr;
    int crashCount = 0;
    char** crashes = nullptr;
    bool changed = false;
};
void FreeSimulationState(SimulationState& state);

class ISimulationInterface : public IKRInterface {
public:
    static constexpr std::uint32_t Hash = 0x4B52B010u;
    virtual int CreateDriver(Tarvic::SimulationSetup* setup, Tarvic::KinematicModelDriver** driver) const = 0;
    virtual int AddCollisionChecker(Tarvic::KinematicModelDriver* driver, const char* modelName, double tolerance,
                                    Tarvic::CollisionStateChecker** checker) const = 0;
    virtual int SetStepSize(Tarvic::KinematicModelDriver* driver, double step) const = 0;
    virtual int SetAngle(Tarvic::KinematicModelDriver* driver, double angle, SimulationState* state) const = 0;
    virtual int StepForward(Tarvic::KinematicModelDriver* driver, SimulationState* state) const = 0;

protected:
    ~ISimulationInterface() = default;
};

/// Makes sure the front end is linked in and registered.
void EnsureSimulationFrontEnd();

}  // namespace Velk::Korr

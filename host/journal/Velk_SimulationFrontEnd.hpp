// The host's simulation front end: the automation classes through which scripts and journals run the
// press cycle of a part's simulation setup.
//
//   "VornOpen.Simulation"        CreateDriver(setup "VornOpen.Tarvic.SimulationSetup") -> driver
//   "VornOpen.SimulationDriver"  AddCollisionStateChecker(collision model name; empty: the current model),
//                                SetStepSize(degrees), SetAngle(degrees), Delete(), and
//                                Step() -> "angle", "axisnames" + "axisvalues", "crashes", "changed"
//
// The host does not know the simulation objects: the module that owns them registers a provider when it
// is loaded and withdraws it when it is unloaded. Without a provider every member answers
// KORR_NO_SIMULATION_PROVIDER.
#pragma once

#include "journal/Velk_Korr.hpp"

#include <string>
#include <vector>

namespace Velk::OM {
class Object;
}

namespace Velk::Korr {

inline constexpr const char* SimulationClassName = "VornOpen.Simulation";
inline constexpr const char* SimulationDriverClassName = "VornOpen.SimulationDriver";
inline constexpr const char* SimulationSetupClassName = "VornOpen.Tarvic.SimulationSetup";

/// No module that provides the simulation is loaded.
inline constexpr int KORR_NO_SIMULATION_PROVIDER = 1900020;
/// The tag is no driver of the front end.
inline constexpr int KORR_NOT_A_DRIVER = 1900021;
/// The setup has no collision model of that name.
inline constexpr int KORR_NO_SUCH_COLLISION_MODEL = 1900022;
/// The setup has no kinematic model or no simulation controller yet.
inline constexpr int KORR_SETUP_NOT_READY = 1900023;
/// A result array that cannot be allocated (nothing is handed out).
inline constexpr int KORR_RESULT_NOT_ALLOCATED = 1900024;

/// What one step leaves: the angle in degrees, every axis by name (sorted by name), the colliding pairs
/// of every checker of the driver ("first / second"), and whether any checker's pairs changed.
struct SimulationStepState {
    double angle = 0.0;
    std::vector<std::string> axisNames;
    std::vector<double> axisValues;
    std::vector<std::string> crashes;
    bool changed = false;
};

/// The module's side of the front end. Drivers are object-manager objects named by their tags.
class ISimulationProvider {
public:
    /// A driver of the setup's kinematic model and controller, at the start angle.
    virtual int CreateDriver(OM::Object* setup, tag_t* driver) const = 0;
    virtual int AddCollisionStateChecker(tag_t driver, const char* collisionModel) const = 0;
    virtual int SetStepSize(tag_t driver, double degrees) const = 0;
    /// Moves to the angle (the checkers are told).
    virtual int SetAngle(tag_t driver, double degrees) const = 0;
    /// One step forward by the step size.
    virtual int Step(tag_t driver, SimulationStepState& state) const = 0;
    /// Deletes the driver and its checkers.
    virtual int Delete(tag_t driver) const = 0;

protected:
    ~ISimulationProvider() = default;
};

/// Registers the provider (the last registration holds); Withdraw forgets it if it is the one registered.
void RegisterSimulationProvider(ISimulationProvider const* provider);
void WithdrawSimulationProvider(ISimulationProvider const* provider);

/// "VornOpen.Simulation" and "VornOpen.SimulationDriver" as one interface (ClassInitializer under
/// SimulationDriverClassName). Step's arrays belong to the caller (SM_free each text, then the arrays).
class ISimulationDriverInterface : public IKRInterface {
public:
    static constexpr std::uint32_t Hash = 0x4B52B010u;
    virtual int CreateDriver(OM::Object* setup, tag_t* driver) const = 0;
    virtual int AddCollisionStateChecker(tag_t driver, const char* collisionModel) const = 0;
    virtual int SetStepSize(tag_t driver, double degrees) const = 0;
    virtual int SetAngle(tag_t driver, double degrees) const = 0;
    virtual int Step(tag_t driver, double* angle, int* axisCount, char*** axisNames, int* valueCount, double** axisValues,
                     int* crashCount, char*** crashes, bool* changed) const = 0;
    virtual int Delete(tag_t driver) const = 0;

protected:
    ~ISimulationDriverInterface() = default;
};

}  // namespace Velk::Korr

// The one place where the cams ask the cam collision probe for their curve. The probe (the cam collision
// helper that the simulation setup makes) moves the press through its cycle and, at each angle, pushes
// the cam out of the drive; the values are the cam's axis value at each degree of the control domain.
// The default probe makes the helper through SimulationSetup::CreateCamCollisionHelper; tests may put
// another probe in place with SetCamProbe.
#pragma once

#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace Velk::Tarvic {

class DrivenCam;
class KinematicComponent;
class SimulationSetup;

/// What one recalculation hands the probe.
struct CamProbeRequest {
    KinematicComponent* camComponent = nullptr;
    KinematicComponent* driveComponent = nullptr;
    /// The cam's own faceting tolerance; none keeps the helper's (the part's customer default).
    std::optional<double> facetingTolerance;
    double startValue = 0.0;
    /// As the cam stores it: a length for a linear axis, degrees for a rotary one (the probe converts
    /// both the start and the backstop of a rotary axis into radians).
    double backstopValue = 0.0;
    BaseCycleDomain<360> domain;
};

using CamProbe = std::function<std::vector<double>(SimulationSetup& setup, CamProbeRequest const& request)>;

/// The values of the probe now in place: one per degree of request.domain.
/// @throws 80000138, 80000139 (no controller, no kinematic model), 690000 (probe refusals)
std::vector<double> ProbeCamCurve(SimulationSetup& setup, CamProbeRequest const& request);

/// Puts probe in place (an empty one restores the default) and hands back the one it replaced.
CamProbe SetCamProbe(CamProbe probe);

/// The recalculation every probed cam shares: an inactive cam (no bodies, no drive, or a drive without
/// bodies) loses its axis control data; an active one gets the probed values between start 0 and
/// backstopValue over its control domain. Then the cam and its drive are no longer out of date.
/// @throws as ProbeCamCurve and Motion::ResetAxisControlData; the flags then stay
void RecalculateProbedCam(DrivenCam& cam, std::optional<double> facetingTolerance, double backstopValue);

}  // namespace Velk::Tarvic

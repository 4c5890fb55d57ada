/*
 * Obtains a cam's axis curve from a probe and stores it on the cam. RecalculateProbedCam packs the
 * cam's components, tolerance and limits into a request, ProbeCamCurve hands it to the probe in
 * place, and the values go back into the cam. The probe is one shared function object, so a swap
 * affects later recalculations of all probed cams until the next swap.
 */
#include "tarvicmod/linearcam/ind/Tarvic_CamProbe.hpp"

#include "tarvicmod/utilities/ind/Tarvic_CamCollisionHelper.hpp"

#include "system/Velk_Error.hpp"
#include "part/Velk_Part.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCam.hpp"

namespace Velk::Tarvic {

namespace {

// The cam collision probe of the part's simulation setup (which refuses without a controller or a
// kinematic model).
std::vector<double> HelperProbe(SimulationSetup& setup, CamProbeRequest const& request)
{
    Memory::SharedPtr<CamCollisionHelper> const helper = setup.CreateCamCollisionHelper();
    helper->SetCamComponent(request.camComponent);
    helper->SetDriveComponent(request.driveComponent);
    if (request.facetingTolerance)
        helper->SetFacetingTolerance(*request.facetingTolerance);
    helper->SetStartValue(request.startValue);
    helper->SetBackstopValue(request.backstopValue);
    return helper->CalculateControlValues(request.domain);
}

CamProbe& Current()
{
    // Set up on the first call, so the default is in place before anyone reads or replaces it.
    static CamProbe probe = HelperProbe;
    return probe;
}

}  // namespace

std::vector<double> ProbeCamCurve(SimulationSetup& setup, CamProbeRequest const& request)
{
    return Current()(setup, request);
}

CamProbe SetCamProbe(CamProbe probe)
{
    // The old probe has to be moved out before the assignment below overwrites it; the caller can
    // pass it back later to undo the swap.
    CamProbe previous = std::move(Current());
    Current() = probe ? std::move(probe) : CamProbe(HelperProbe);
    return previous;
}

void RecalculateProbedCam(DrivenCam& cam, std::optional<double> facetingTolerance, double backstopValue)
{
    if (!cam.IsActive()) {
        cam.DeleteAxisControlData();
    } else {
        PART_part* const part = PART_ask_part_of_object_p(&cam);
        SimulationSetup* const setup = part != nullptr ? SimulationSetup::GetInstance(*part) : nullptr;
        // Returning here skips the flag resets at the end, so the cam stays out of date.
        if (ERROR_NEVER(setup == nullptr))
            return;
        CamProbeRequest request;
        request.camComponent = cam.GetKinematicComponent();
        // An active cam has a drive, hence no null check; the last step needs one because inactive
        // cams reach it too.
        request.driveComponent = cam.GetDrive()->GetKinematicComponent();
        request.facetingTolerance = facetingTolerance;
        request.startValue = 0.0;
        request.backstopValue = backstopValue;
        request.domain = cam.GetControlDomain();
        std::vector<double> const values = ProbeCamCurve(*setup, request);
        cam.ResetAxisControlData(values, cam.GetMaxCycleAngle());
    }
    cam.SetOutOfDate(false);
    if (TVCData* const drive = cam.GetDrive())
        drive->SetOutOfDate(false);
}

}  // namespace Velk::Tarvic

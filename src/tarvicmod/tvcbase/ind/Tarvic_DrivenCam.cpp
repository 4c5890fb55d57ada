/*
 * Answers questions about a cam through the object that drives it: whether it is active, which
 * geometry drives it, what depends on it and which control unit moves it. The drive reference may
 * be null, and each method that reads it handles that case.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCam.hpp"

#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"

namespace Velk::Tarvic {

namespace {
constexpr double kToleranceDefaultAndLimit[] = {0.5, 0.0};
}  // namespace

// A part's collision tolerance in CustomerDefaults falls back to the same 0.5 that heads the
// default array used here.
VELK_OM_REGISTER(DrivenCam, "Velk::Tarvic::DrivenCam", 3000, 0x1, "Velk::Tarvic::Motion", "Velk::Tarvic::MotionData", 3,
                 nullptr, 3023788655u,
                 VELK_OM_ATT(DrivenCam, m_drive, 3001, 0x404000, 0x4, 0x10000, "Velk::Tarvic::TVCData", nullptr),
                 VELK_OM_ATT(DrivenCam, m_camContactFaces, 3002, 0x604200, 0xffff0009, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(DrivenCam, m_camDriveContactFaces, 3003, 0x604200, 0xffff0009, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(DrivenCam, m_camCollisionFacetingTolerance, 3004, 0x0, 0x6, 0x3, nullptr,
                             kToleranceDefaultAndLimit));

// The cam's own state is checked first, then the drive's. Only a CamDrive can switch the cam off
// by being inactive; a drive of another class counts as active whatever its state.
bool DrivenCam::IsActive() const
{
    if (!MotionData::IsActive())
        return false;
    TVCData const* const drive = GetDrive();
    if (drive == nullptr)
        return false;
    if (drive->IsOfClass(CamDriveClassId))
        return static_cast<CamDrive const*>(drive)->IsActive();
    return true;
}

// Empty when there is no drive or the drive has no kinematic component.
std::vector<tag_t> DrivenCam::GetDriveGeometry() const
{
    TVCData const* const drive = GetDrive();
    KinematicComponent* const component = drive != nullptr ? drive->GetKinematicComponent() : nullptr;
    return component != nullptr ? component->GetGeometry(true) : std::vector<tag_t>{};
}

// Appends to the caller's list, the drive last.
void DrivenCam::AskSlavesCascade(std::vector<TVCData*>& slaves) const
{
    Motion::AskSlavesCascade(slaves);
    if (TVCData* const drive = GetDrive())
        slaves.push_back(drive);
}

ControllerNode* DrivenCam::GetControlUnit() const
{
    PART_part const* const part = PART_ask_part_of_object_p(this);
    // HasInstance is asked first because GetInstance would create a setup, which this query must
    // not do.
    SimulationController const* const controller =
        part != nullptr && SimulationSetup::HasInstance(*part) ? SimulationSetup::GetInstance(*part)->GetSimulationController()
                                                               : nullptr;
    if (controller == nullptr)
        VELK_RAISE(TVC_DRIVEN_CAM_NO_CONTROLLER, "Simulation has no controller yet.");
    return controller->GetCamControllerUnit();
}

}  // namespace Velk::Tarvic

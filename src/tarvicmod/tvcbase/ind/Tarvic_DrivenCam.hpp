// A motion whose curve follows from another object, its drive: cams, hydraulic lifters and cushion
// controls. Its axis control data lives in the cam unit of the controller.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_Motion.hpp"

namespace Velk::Tarvic {

// Message number of the cam unit look-up.
inline constexpr int TVC_DRIVEN_CAM_NO_CONTROLLER = 80000107;

VELK_OM_CLASS_ID(DrivenCam);

class DrivenCam : public Motion {
    VELK_OM_CLASS(DrivenCam, Motion)
public:
    VELK_OM_ATTRIBUTE_ID(m_drive);
    VELK_OM_ATTRIBUTE_ID(m_camContactFaces);
    VELK_OM_ATTRIBUTE_ID(m_camDriveContactFaces);
    VELK_OM_ATTRIBUTE_ID(m_camCollisionFacetingTolerance);

    /// The object whose movement drives the cam (a CamDrive for cams and lifters); null when none.
    TVCData* GetDrive() const { return OM::Pattern::GetReference<TVCData>(m_drive); }
    void SetDrive(TVCData* drive) { OM::Pattern::SetReference(this, m_driveAttId, drive); }

    double GetCamCollisionFacetingTolerance() const { return m_camCollisionFacetingTolerance; }
    /// @throws the attribute-out-of-range error below 0.0 or for NaN; nothing is stored then.
    void SetCamCollisionFacetingTolerance(double tolerance)
    {
        OM::Pattern::SetValue(this, m_camCollisionFacetingToleranceAttId, m_camCollisionFacetingTolerance, tolerance);
    }

    /// Active when the motion is and a drive is set; a cam drive must itself be active, any other drive
    /// counts as active.
    bool IsActive() const override;
    /// The geometry of the drive's kinematic component and below it; empty without drive or component.
    std::vector<tag_t> GetDriveGeometry() const;
    /// The drive, when it is a press-line object.
    void AskSlavesCascade(std::vector<TVCData*>& slaves) const override;

private:
    /// The cam unit of the part's controller.
    /// @throws 80000107 "Simulation has no controller yet." without controller
    ControllerNode* GetControlUnit() const override;

    OM::Object* m_drive = nullptr;
    OM::TagVla m_camContactFaces;       // carried for stored parts; nothing reads or writes it
    OM::TagVla m_camDriveContactFaces;  // likewise
    double m_camCollisionFacetingTolerance = 0.5;
};

}  // namespace Velk::Tarvic

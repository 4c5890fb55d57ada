// The builder base of cams with bodies of their own and bodies that drive them (linear and rotary cams,
// hydraulic lifters): it places the cam like every motion and its CamDrive on a component of its own below
// the component of the first drive body.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCamBuilder.hpp"

namespace Velk {
class SELECT_OBJECT_list;
}

namespace Velk::Tarvic {

class CamDrive;
class DrivenCam;

VELK_OM_CLASS_ID(UserCamBuilder);

class UserCamBuilder : public DrivenCamBuilder {
    VELK_OM_CLASS(UserCamBuilder, DrivenCamBuilder)
public:
    VELK_OM_ATTRIBUTE_ID(m_camBodies);
    VELK_OM_ATTRIBUTE_ID(m_driveBodies);

    /// Makes the two empty selection lists in the part, then MotionBuilder::InitCreate.
    void InitCreate(PART_part& part, KinematicModel& model, PressModelRoot& root, DrivenCam* cam);
    /// The form the concrete factories use: model and root from the part's simulation setup.
    /// @throws 80000122 without part, 80000118 without setup, 80000159 without kinematic model, 80000157
    ///         without press model root
    void InitCreate(PART_part* part, DrivenCam* cam);

    /// The MotionBuilder result when non-zero; then every cam body, and every drive body, must lie in a
    /// kinematic component (80000110), neither list may be empty (690025) and no body may be in both
    /// (690025); else 0.
    int validate_nothrow() override;

    /// Whether a user may pick body as a cam body: it lies in a kinematic component whose press-line object
    /// sits on a mount point, in the component of the first cam body already picked (or, editing, in that
    /// component's parent), and not in the component of the first drive body.
    virtual bool IsACamGeometryCandidate(tag_t body) const;
    /// The same for a drive body, with the lists' roles swapped and without the mount point condition.
    virtual bool IsADriveGeometryCandidate(tag_t body) const;
    /// The cam's bodies (with those below its component) and its drive's bodies.
    void GetCommittedGeometry(std::set<tag_t>& geometry) const override;

    SELECT_OBJECT_list* GetCamBodies() const;
    SELECT_OBJECT_list* GetDriveBodies() const;
    /// Replace the selection (zero tags and repeats are left out).
    void SetCamBodies(std::vector<tag_t> const& bodies);
    void SetDriveBodies(std::vector<tag_t> const& bodies);
    /// The edited cam; null in create mode.
    DrivenCam* GetObject() const;

protected:
    void CascadeInitializeFromObject() override;
    void CascadeConfigureObjectDetails() override;
    /// The cam's selection, then the drive's: 3791001 "Drive is missing", 80000159, 80000110.
    void CheckSelection() const override;
    bool HasSameValues(MotionBuilder const& other) const override;

private:
    /// The selection lists from the cam: its own bodies and its drive's own bodies.
    /// @throws 80000162 for an existing cam without kinematic component
    void ImplementInitializeFromObject();
    /// Makes the drive when the cam has none, takes it out of the tree and configures it.
    void ImplementConfigureObjectDetails();
    void ConfigureDrive(std::vector<tag_t> const& driveChildren);
    std::vector<tag_t> GetSelectedMotionGeometry() const override;
    /// A new drive of the concrete cam's kind in the part. Abstract (580203).
    virtual CamDrive* CreateNewDriveObject(tag_t part) const;
    static std::vector<tag_t> Selection(SELECT_OBJECT_list const* list);
    static void Replace(SELECT_OBJECT_list* list, std::vector<tag_t> const& bodies);

    OM::Object* m_camBodies = nullptr;
    OM::Object* m_driveBodies = nullptr;
};

}  // namespace Velk::Tarvic

// Creates or edits a linear cam: its bodies and drive (UserCamBuilder), the direction it slides along and
// its backstop offset. The commit gives the cam's component a linear degree of freedom along the
// junction's x axis with the limits {-backstop, 0} and turns the junction so that its x axis is the
// direction.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_UserCamBuilder.hpp"

namespace Velk {
class EXP_expression;
}

namespace Velk::Tarvic {

class LinearCam;

VELK_OM_CLASS_ID(LinearCamBuilder);

class LinearCamBuilder : public UserCamBuilder {
    VELK_OM_CLASS(LinearCamBuilder, UserCamBuilder)
public:
    VELK_OM_ATTRIBUTE_ID(m_camDir);
    VELK_OM_ATTRIBUTE_ID(m_backStopOffset);

    /// "VornOpen.Tarvic.LinearCamBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// 690008 when the backstop offset is below 1e-10, else 80000123 without direction, else the
    /// UserCamBuilder result.
    int validate_nothrow() override;

    /// The direction object (a host direction: point and direction); 0 when unset.
    tag_t GetCamDir() const { return m_camDir; }
    void SetCamDir(tag_t direction) { OM::Pattern::SetValue(this, m_camDirAttId, m_camDir, direction); }
    /// The backstop offset with its unit, owned by the builder.
    EXP_expression* GetBackStopOffset() const;
    LinearCam* GetObject() const;
    void SetObject(LinearCam* cam);

protected:
    /// Replaces (and deletes) the builder's expression.
    void SetBackStopOffset(EXP_expression* expression);
    void CascadeInitializeFromObject() override;
    void CascadeConfigureObjectDetails() override;
    bool HasSameValues(MotionBuilder const& other) const override;
    MotionBuilder* CreateBuilderForSameMotion() const override;

private:
    /// New cam: the backstop "0" in the part's length unit. Existing cam: a direction through its origin
    /// along the junction's x axis, and its backstop offset.
    void ImplementInitializeFromObject();
    /// The degree of freedom, the junction's frame and the cam's backstop offset.
    void ImplementConfigureObjectDetails();
    Motion* CreateNewMotionObject(tag_t part) const override;
    CamDrive* CreateNewDriveObject(tag_t part) const override;

    tag_t m_camDir = 0;
    OM::Object* m_backStopOffset = nullptr;
};

class LinearCamBuilderFactory {
public:
    /// A builder for cam (null: a new cam) in the part.
    static LinearCamBuilder* Create(PART_part& part, KinematicModel& model, PressModelRoot& root, LinearCam* cam);
    /// @throws 80000122 without part, 80000118, 80000159, 80000157 (UserCamBuilder::InitCreate)
    static LinearCamBuilder* Create(PART_part* part, LinearCam* cam);
};

}  // namespace Velk::Tarvic

// Creates or edits a rotary cam: its bodies and drive (UserCamBuilder), the axis it turns about and its
// backstop offset in degrees. The commit gives the cam's component a rotary degree of freedom about the
// junction's z axis with the limits {-backstop, 0} (stored in radians) and turns the junction so that its
// z axis is the axis.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_UserCamBuilder.hpp"

namespace Velk {
class EXP_expression;
}

namespace Velk::Tarvic {

class RotaryCam;

VELK_OM_CLASS_ID(RotaryCamBuilder);

class RotaryCamBuilder : public UserCamBuilder {
    VELK_OM_CLASS(RotaryCamBuilder, UserCamBuilder)
public:
    VELK_OM_ATTRIBUTE_ID(m_camAxis);
    VELK_OM_ATTRIBUTE_ID(m_backStopOffset);

    /// "VornOpen.Tarvic.RotaryCamBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// 690008 when the backstop offset is below 1e-10, else 80000123 without axis, else the
    /// UserCamBuilder result.
    int validate_nothrow() override;

    /// The axis object (a host axis: point and direction); 0 when unset.
    tag_t GetCamAxis() const { return m_camAxis; }
    void SetCamAxis(tag_t axis) { OM::Pattern::SetValue(this, m_camAxisAttId, m_camAxis, axis); }
    /// The backstop offset with its unit, owned by the builder.
    EXP_expression* GetBackStopOffset() const;
    RotaryCam* GetObject() const;
    void SetObject(RotaryCam* cam);

protected:
    /// Replaces (and deletes) the builder's expression.
    void SetBackStopOffset(EXP_expression* expression);
    void CascadeInitializeFromObject() override;
    void CascadeConfigureObjectDetails() override;
    bool HasSameValues(MotionBuilder const& other) const override;
    MotionBuilder* CreateBuilderForSameMotion() const override;

private:
    /// New cam: the backstop "0" in the part's angle unit. Existing cam: an axis through its origin along
    /// the junction's z axis, and its backstop offset.
    void ImplementInitializeFromObject();
    /// The degree of freedom, the junction's frame and the cam's backstop offset.
    void ImplementConfigureObjectDetails();
    Motion* CreateNewMotionObject(tag_t part) const override;
    CamDrive* CreateNewDriveObject(tag_t part) const override;

    tag_t m_camAxis = 0;
    OM::Object* m_backStopOffset = nullptr;
};

class RotaryCamBuilderFactory {
public:
    /// A builder for cam (null: a new cam) in the part.
    static RotaryCamBuilder* Create(PART_part& part, KinematicModel& model, PressModelRoot& root, RotaryCam* cam);
    /// @throws 80000122 without part, 80000118, 80000159, 80000157 (UserCamBuilder::InitCreate)
    static RotaryCamBuilder* Create(PART_part* part, RotaryCam* cam);
};

}  // namespace Velk::Tarvic

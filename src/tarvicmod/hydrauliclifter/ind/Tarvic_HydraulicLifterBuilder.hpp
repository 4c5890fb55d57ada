// Creates or edits a hydraulic lifter together with its ram: the plunger is placed like a linear cam (its
// bodies, its drive, the direction it slides along and its backstop offset), and the commit then creates
// or edits the ram, a slave user motion that is a child motion of the lifter, moving the ram bodies
// along the ram direction. The ram's curve is a table of zeros until the next recalculation of all
// motions, which computes it from the plunger curve (HydraulicLifter::RecalculateMotion).
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_UserCamBuilder.hpp"

namespace Velk {
class EXP_expression;
class SELECT_OBJECT_list;
}  // namespace Velk

namespace Velk::Tarvic {

class HydraulicLifter;

// Message numbers of the lifter builder (the backstop and direction ones are the cam builders').
inline constexpr int TVC_LIFTER_BUILDER_NO_RATIO = 670314;

VELK_OM_CLASS_ID(HydraulicLifterBuilder);

class HydraulicLifterBuilder : public UserCamBuilder {
    VELK_OM_CLASS(HydraulicLifterBuilder, UserCamBuilder)
public:
    VELK_OM_ATTRIBUTE_ID(m_camDir);
    VELK_OM_ATTRIBUTE_ID(m_ramBodies);
    VELK_OM_ATTRIBUTE_ID(m_ramDirection);
    VELK_OM_ATTRIBUTE_ID(m_ramMaxLift);
    VELK_OM_ATTRIBUTE_ID(m_ramToPlungerRatio);
    VELK_OM_ATTRIBUTE_ID(m_backStopOffset);

    /// Makes the empty ram-body selection in the part, then UserCamBuilder::InitCreate.
    void InitCreate(PART_part& part, KinematicModel& model, PressModelRoot& root, HydraulicLifter* lifter);
    /// @throws 80000122 without part (before anything else), then those of UserCamBuilder::InitCreate
    void InitCreate(PART_part* part, HydraulicLifter* lifter);

    /// "VornOpen.Tarvic.HydraulicLifterBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// 690008 when the backstop offset is below 1e-10, 670314 when the ratio is, 80000123 without plunger
    /// direction, else the UserCamBuilder result; then 80000123 without ram direction, 80000110 for a ram
    /// body in no kinematic component, 690025 without ram bodies.
    int validate_nothrow() override;

    /// The ram too, then the lifter.
    void SetOutOfDate() override;
    /// Removes and deletes the ram first, then the lifter (with its drive).
    void DeleteCam() override;
    /// The lifter's and its drive's bodies, then those of the ram's component and the components below it.
    void GetCommittedGeometry(std::set<tag_t>& geometry) const override;
    /// The UserCamBuilder test, and not in the component of the first ram body.
    bool IsADriveGeometryCandidate(tag_t body) const override;
    /// Whether a user may pick body as a ram body: it lies in a kinematic component, in that of the first
    /// ram body already picked (or, editing, in that component's parent), and not in that of the first
    /// drive body.
    bool IsARamGeometryCandidate(tag_t body) const;

    /// The plunger's direction object (a host direction: point and direction); 0 when unset.
    tag_t GetCamDir() const { return m_camDir; }
    void SetCamDir(tag_t direction) { OM::Pattern::SetValue(this, m_camDirAttId, m_camDir, direction); }
    /// The ram's direction object; its point is the ram's origin. 0 when unset.
    tag_t GetRamDirection() const { return m_ramDirection; }
    void SetRamDirection(tag_t direction) { OM::Pattern::SetValue(this, m_ramDirectionAttId, m_ramDirection, direction); }
    double GetRamToPlungerRatio() const { return m_ramToPlungerRatio; }
    void SetRamToPlungerRatio(double ratio)
    {
        OM::Pattern::SetValue(this, m_ramToPlungerRatioAttId, m_ramToPlungerRatio, ratio);
    }
    /// The expressions, owned by the builder.
    EXP_expression* GetBackStopOffset() const;
    EXP_expression* GetRamMaxLift() const;
    SELECT_OBJECT_list* GetRamBodies() const;
    /// Replaces the ram selection (zero tags and repeats are left out).
    void SetRamBodies(std::vector<tag_t> const& bodies);
    HydraulicLifter* GetObject() const;

protected:
    /// Replace (and delete) the builder's expression.
    void SetBackStopOffset(EXP_expression* expression);
    void SetRamMaxLift(EXP_expression* expression);
    void CascadeInitializeFromObject() override;
    void CascadeConfigureObjectDetails() override;

protected:
    /// The UserCamBuilder checks, then those of the ram (as validate_nothrow reports them).
    void CheckSelection() const override;
    bool HasSameValues(MotionBuilder const& other) const override;
    MotionBuilder* CreateBuilderForSameMotion() const override;

private:
    /// The ram's part of validate_nothrow: 0 or its message number.
    int RamFailure() const;
    void SetRamBodies(SELECT_OBJECT_list* list);
    /// New lifter: backstop and maximum lift "0" in the part's length unit. Existing lifter: the plunger
    /// direction and backstop, and from its ram the bodies, direction, maximum lift and ratio.
    void ImplementInitializeFromObject();
    /// The plunger axis and frame, the lifter's values, then the ram (CommitMotionSlave).
    void ImplementConfigureObjectDetails();
    Motion* CreateNewMotionObject(tag_t part) const override;
    CamDrive* CreateNewDriveObject(tag_t part) const override;
    /// Creates or edits the ram through a user motion builder and makes it the lifter's slave.
    void CommitMotionSlave(UString& proposedSlaveName);

    tag_t m_camDir = 0;
    OM::Object* m_ramBodies = nullptr;
    tag_t m_ramDirection = 0;
    OM::Object* m_ramMaxLift = nullptr;
    double m_ramToPlungerRatio = 1.0;
    OM::Object* m_backStopOffset = nullptr;
};

class HydraulicLifterBuilderFactory {
public:
    /// A builder for lifter (null: a new lifter) in the part.
    static HydraulicLifterBuilder* Create(PART_part& part, KinematicModel& model, PressModelRoot& root,
                                          HydraulicLifter* lifter);
    /// @throws 80000122 without part, 80000118, 80000159, 80000157
    static HydraulicLifterBuilder* Create(PART_part* part, HydraulicLifter* lifter);
};

}  // namespace Velk::Tarvic

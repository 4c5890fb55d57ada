// A motion whose curve the user gives: a trapezoid over the press cycle (rest value, press ramp up, dwell
// at the peak, return ramp down) or a table of 360 values, one per degree. It lives in the default unit of
// the controller. The table is not stored here: the user motion builder installs it as the motion's axis
// control data, which is then the only copy.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_Motion.hpp"

namespace Velk::Tarvic {

// Message number of the default unit look-up.
inline constexpr int TVC_USER_MOTION_NO_CONTROLLER = 80000138;

/// Values of m_motionType (KR_USER_MOTION_BUILDER_MotionType).
enum UserMotionType : int { USER_MOTION_LINEAR = 0, USER_MOTION_ROTARY = 1 };
/// Values of m_curveFromType (KR_USER_MOTION_BUILDER_CurveType).
enum UserMotionCurveType : int { USER_MOTION_CURVE_CALCULATE = 0, USER_MOTION_CURVE_TABLE = 1 };

/// The trapezoid of a user motion, in the motion's own values (radians already for rotary motions).
struct UserMotionTrapezoid {
    double pressStart = 0.0;   // degrees
    double pressStop = 0.0;    // degrees
    double returnStart = 0.0;  // degrees
    double returnStop = 0.0;   // degrees
    double initialValue = 0.0;
    double peakValue = 0.0;

    /// The value at angle x (degrees) in a control domain of maxAngle degrees. The four angles are taken
    /// into [0, maxAngle) first; a negative or non-finite angle counts as 0. A phase whose stop angle is
    /// below its start runs over the end of the cycle; a phase whose start and stop coincide is skipped.
    double ValueAt(double x, double maxAngle) const;
};

VELK_OM_CLASS_ID(UserMotion);

class UserMotion : public Motion {
    VELK_OM_CLASS(UserMotion, Motion)
public:
    VELK_OM_ATTRIBUTE_ID(m_motionType);
    VELK_OM_ATTRIBUTE_ID(m_curveFromType);
    VELK_OM_ATTRIBUTE_ID(m_linearCurvePressStart);
    VELK_OM_ATTRIBUTE_ID(m_linearCurvePressStop);
    VELK_OM_ATTRIBUTE_ID(m_linearCurveReturnStart);
    VELK_OM_ATTRIBUTE_ID(m_linearCurveReturnStop);
    VELK_OM_ATTRIBUTE_ID(m_linearCurveInitialValue);
    VELK_OM_ATTRIBUTE_ID(m_linearCurvePeakValue);

    /// The motion data initialisation, then the default classification again ("TVC_IFC").
    void InitCreate(tag_t part);

    /// "VornOpen.Tarvic.UserMotion", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// A new user motion in the work part.
    virtual UserMotion* create_object() const;
    /// "User Defined Motion", localised.
    UString AskObjectTypeName() const override;

    /// Inactive (no geometry on its component): the axis control data is deleted, except a table curve's,
    /// which is the user's only copy of the table and stays. Active with a calculated curve: the
    /// trapezoid sampled once per degree over the control domain is installed. Active with a table: the
    /// installed table stays. In every case the motion is up to date afterwards. The tracker is not used.
    /// @throws 80000138 without controller
    void RecalculateMotion(ErrorTracker* tracker) override;

    /// The trapezoid of the stored values, with the two values in radians for a rotary motion.
    UserMotionTrapezoid GetTrapezoid() const;

    int GetMotionType() const { return m_motionType; }
    void SetMotionType(int type) { OM::Pattern::SetValue(this, m_motionTypeAttId, m_motionType, type); }
    int GetCurveFromType() const { return m_curveFromType; }
    void SetCurveFromType(int type) { OM::Pattern::SetValue(this, m_curveFromTypeAttId, m_curveFromType, type); }
    double GetPressStart() const { return m_linearCurvePressStart; }
    void SetPressStart(double angle)
    {
        OM::Pattern::SetValue(this, m_linearCurvePressStartAttId, m_linearCurvePressStart, angle);
    }
    double GetPressStop() const { return m_linearCurvePressStop; }
    void SetPressStop(double angle) { OM::Pattern::SetValue(this, m_linearCurvePressStopAttId, m_linearCurvePressStop, angle); }
    double GetReturnStart() const { return m_linearCurveReturnStart; }
    void SetReturnStart(double angle)
    {
        OM::Pattern::SetValue(this, m_linearCurveReturnStartAttId, m_linearCurveReturnStart, angle);
    }
    double GetReturnStop() const { return m_linearCurveReturnStop; }
    void SetReturnStop(double angle)
    {
        OM::Pattern::SetValue(this, m_linearCurveReturnStopAttId, m_linearCurveReturnStop, angle);
    }
    /// Length, or degrees for a rotary motion.
    double GetInitialValue() const { return m_linearCurveInitialValue; }
    void SetInitialValue(double value)
    {
        OM::Pattern::SetValue(this, m_linearCurveInitialValueAttId, m_linearCurveInitialValue, value);
    }
    double GetPeakValue() const { return m_linearCurvePeakValue; }
    void SetPeakValue(double value) { OM::Pattern::SetValue(this, m_linearCurvePeakValueAttId, m_linearCurvePeakValue, value); }

private:
    /// The default unit of the part's controller.
    /// @throws 80000138 "Simulation has no controller yet." without controller
    ControllerNode* GetControlUnit() const override;

    int m_motionType = 0;
    int m_curveFromType = 0;
    double m_linearCurvePressStart = 0.0;
    double m_linearCurvePressStop = 0.0;
    double m_linearCurveReturnStart = 0.0;
    double m_linearCurveReturnStop = 0.0;
    double m_linearCurveInitialValue = 0.0;
    double m_linearCurvePeakValue = 0.0;
};

class UserMotionFactory {
public:
    VELK_OM_FACTORY_METHOD(UserMotion, Create, InitCreate)
};

}  // namespace Velk::Tarvic

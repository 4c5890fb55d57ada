// The builder that creates or edits one user motion: the bodies it moves, a linear or rotary axis given
// by a direction (and, for a rotary axis, an origin point), and its curve, a trapezoid of four angles and
// two values or a table of 360 values. A table is installed by the commit; a trapezoid is computed by the
// next recalculation of all motions (the list builder runs it).
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_MotionBuilder.hpp"

#include <array>

namespace Velk {
class SELECT_OBJECT_list;
}

namespace Velk::Tarvic {

class UserMotion;

// Message numbers of the user motion builder.
inline constexpr int TVC_USER_MOTION_BUILDER_NO_VECTOR = 80000123;
inline constexpr int TVC_USER_MOTION_BUILDER_BAD_ANGLE = 690008;
inline constexpr int TVC_USER_MOTION_BUILDER_BAD_TYPE = 690000;

/// The number of entries of a table curve, one per degree of one cycle.
inline constexpr int UserMotionTableSize = 360;

VELK_OM_CLASS_ID(UserMotionBuilder);

class UserMotionBuilder : public MotionBuilder {
    VELK_OM_CLASS(UserMotionBuilder, MotionBuilder)
public:
    VELK_OM_ATTRIBUTE_ID(m_motionBodies);
    VELK_OM_ATTRIBUTE_ID(m_typeOfMotion);
    VELK_OM_ATTRIBUTE_ID(m_motionVector);
    VELK_OM_ATTRIBUTE_ID(m_motionOrigin);
    VELK_OM_ATTRIBUTE_ID(m_typeOfCurve);
    VELK_OM_ATTRIBUTE_ID(m_pressStart);
    VELK_OM_ATTRIBUTE_ID(m_pressStop);
    VELK_OM_ATTRIBUTE_ID(m_returnStart);
    VELK_OM_ATTRIBUTE_ID(m_returnStop);
    VELK_OM_ATTRIBUTE_ID(m_valuesInitial);
    VELK_OM_ATTRIBUTE_ID(m_valuesPeak);
    VELK_OM_ATTRIBUTE_ID(m_motionCurve);

    /// Makes the empty body selection in the part, then MotionBuilder::InitCreate (which fills the
    /// builder from the motion; null: a new motion).
    void InitCreate(PART_part& part, KinematicModel& model, PressModelRoot& root, UserMotion* motion);
    /// The same with model and root from the part's simulation setup.
    /// @throws 80000122 without part, 80000118 without setup, 80000159 without kinematic model, 80000157
    ///         without press model root
    void InitCreate(PART_part* part, UserMotion* motion);

    /// "VornOpen.Tarvic.UserMotionBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;

    /// First failure wins: the MotionBuilder result (80000159, 80000157); 80000110 for a body in no
    /// kinematic component; 690025 without body; 690008 for an angle outside [0, 360] (or NaN); 690000 for
    /// a motion type other than 0 or 1; 80000123 without motion vector, or for a rotary motion without
    /// origin point; else 0. The values, the curve type and the table are not checked.
    int validate_nothrow() override;

    /// Adds the bodies of the motion's component and of the components below it.
    void GetCommittedGeometry(std::set<tag_t>& geometry) const override;
    /// Whether a user may pick body: it lies in a kinematic component whose press-line object sits on a
    /// mount point and, when bodies are picked already, in the component of the first of them (or,
    /// editing, in that component's parent).
    bool IsAMotionGeometryCandidate(tag_t body) const;

    SELECT_OBJECT_list* GetMotionBodies() const;
    void SetMotionGeometry(SELECT_OBJECT_list* bodies);
    /// Replaces the selection (zero tags and repeats are left out).
    void SetMotionBodies(std::vector<tag_t> const& bodies);
    /// The edited motion; null in create mode.
    UserMotion* GetObject() const;

    int GetTypeOfMotion() const { return m_typeOfMotion; }
    void SetTypeOfMotion(int type) { OM::Pattern::SetValue(this, m_typeOfMotionAttId, m_typeOfMotion, type); }
    /// A host direction: its vector is the axis, its point the origin of a linear motion.
    tag_t GetMotionVector() const { return m_motionVector; }
    void SetMotionVector(tag_t direction) { OM::Pattern::SetValue(this, m_motionVectorAttId, m_motionVector, direction); }
    /// A host point: the origin of a rotary motion.
    tag_t GetMotionOrigin() const { return m_motionOrigin; }
    void SetMotionOrigin(tag_t point) { OM::Pattern::SetValue(this, m_motionOriginAttId, m_motionOrigin, point); }
    int GetTypeOfCurve() const { return m_typeOfCurve; }
    void SetTypeOfCurve(int type) { OM::Pattern::SetValue(this, m_typeOfCurveAttId, m_typeOfCurve, type); }
    double GetPressStart() const { return m_pressStart; }
    void SetPressStart(double angle) { OM::Pattern::SetValue(this, m_pressStartAttId, m_pressStart, angle); }
    double GetPressStop() const { return m_pressStop; }
    void SetPressStop(double angle) { OM::Pattern::SetValue(this, m_pressStopAttId, m_pressStop, angle); }
    double GetReturnStart() const { return m_returnStart; }
    void SetReturnStart(double angle) { OM::Pattern::SetValue(this, m_returnStartAttId, m_returnStart, angle); }
    double GetReturnStop() const { return m_returnStop; }
    void SetReturnStop(double angle) { OM::Pattern::SetValue(this, m_returnStopAttId, m_returnStop, angle); }
    double GetValuesInitial() const { return m_valuesInitial; }
    void SetValuesInitial(double value) { OM::Pattern::SetValue(this, m_valuesInitialAttId, m_valuesInitial, value); }
    double GetValuesPeak() const { return m_valuesPeak; }
    void SetValuesPeak(double value) { OM::Pattern::SetValue(this, m_valuesPeakAttId, m_valuesPeak, value); }
    /// Table entry index, the value at index degrees.
    /// @throws the object manager's index-out-of-range error outside 0 .. 359
    double GetMotionCurve(int index) const { return OM::Pattern::GetFixed(m_motionCurve, index); }
    void SetMotionCurve(int index, double value) { OM::Pattern::SetFixed(this, m_motionCurve, index, value); }

protected:
    void CascadeInitializeFromObject() override;
    void CascadeConfigureObjectDetails() override;
    bool HasSameValues(MotionBuilder const& other) const override;
    MotionBuilder* CreateBuilderForSameMotion() const override;

private:
    /// From an existing motion: its own bodies, a new direction and point at its axis, its types and
    /// values, and its table read from its axis control data (zeros without one).
    void ImplementInitializeFromObject();
    /// The axis from the direction (and origin), the values on the motion, and the table when the curve
    /// comes from it.
    /// @throws 80000123 when the direction or the origin point cannot be read
    void ImplementConfigureObjectDetails();
    Motion* CreateNewMotionObject(tag_t part) const override;
    std::vector<tag_t> GetSelectedMotionGeometry() const override;

    OM::Object* m_motionBodies = nullptr;
    int m_typeOfMotion = 0;
    tag_t m_motionVector = 0;
    tag_t m_motionOrigin = 0;
    int m_typeOfCurve = 0;
    double m_pressStart = 0.0;
    double m_pressStop = 90.0;
    double m_returnStart = 180.0;
    double m_returnStop = 270.0;
    double m_valuesInitial = 0.0;
    double m_valuesPeak = 1.0;
    OM::FixedArray<double, UserMotionTableSize> m_motionCurve{};
};

class UserMotionBuilderFactory {
public:
    VELK_OM_FACTORY_METHOD(UserMotionBuilder, Create, InitCreate)
};

}  // namespace Velk::Tarvic

// A motion: a press-line object with its own kinematic component and axis, a parent (a motion or a mount
// point) and child motions that move with it. Its value over the press cycle is not stored here: it is
// the axis control data in the controller tree whose reference name is the motion's control column name,
// under the motion's control unit (the cam unit for driven cams, the default unit for user motions).
//
// Invariants.
//  1. After CreateEditKimAxisAndNames the motion's host component carries exactly one degree of freedom,
//     bound to one junction with a coordinate system, and the degree of freedom is named
//     m_controlColumnName.
//  2. At most one axis control data object of the controller carries m_controlColumnName as its
//     reference name; the Reset/Set members below keep it that way.
//  3. m_calculationOrder is only meaningful during RecalculateAllMotions.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IMotionParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_MotionData.hpp"

#include <functional>
#include <vector>

namespace Velk::Tarvic {

class AxisControlData;
class ControllerNode;
class ControllerTree;
class ErrorTracker;

// Message numbers of the motions.
inline constexpr int TVC_MOTION_NO_CONTROLLER = 80000107;
inline constexpr int TVC_MOTION_ADD_AXIS_FAILED = 80000136;
/// The drives of the cams cannot be put in an order: a cam's drive lies below the cam itself, or cams
/// drive each other in a ring.
inline constexpr int TVC_MOTION_DEPENDENCY_CYCLE = 690000;

VELK_OM_CLASS_ID(Motion);

class Motion : public MotionData, public IMotionParent {
    VELK_OM_CLASS(Motion, MotionData)
public:
    VELK_OM_ATTRIBUTE_ID(m_controlColumnName);
    VELK_OM_ATTRIBUTE_ID(m_parent);
    VELK_OM_ATTRIBUTE_ID(m_childMotions);
    VELK_OM_ATTRIBUTE_ID(m_calculationOrder);

    VELK_OM_INTERFACES(MotionData, IMotionParent)
    VELK_OM_BASE_OBJECT()

    // ---- names, parent, children ----

    /// The name of the motion's kinematic axis, also the reference and display name of its axis control
    /// data.
    UString GetControlColumnName() const { return m_controlColumnName.GetUString(); }
    /// The parent as its object (a motion or a mount point); null when none.
    OM::Object* GetParentObject() const { return m_parent; }
    /// The parent's IMotionParent face; null when none.
    IMotionParent* GetParent() const;
    /// Stores the object that implements parent (null clears). Changes no child set.
    void SetParent(IMotionParent* parent);

    std::vector<Motion*> GetChildMotions() const override;
    OM::LinkSetIterator<Motion> GetChildMotionsRange() const override;
    bool AddChildMotion(Motion const* child) override;
    bool RemoveChildMotion(Motion const* child) override;

    /// The child motions in link order.
    std::vector<TVCData*> GetChildren() const override;

    int GetCalculationOrder() const { return m_calculationOrder; }
    void SetCalculationOrder(int order)
    {
        OM::Pattern::SetValue(this, m_calculationOrderAttId, m_calculationOrder, order);
    }

    // ---- kinematic axis ----

    /// Gives the motion's host component its degree of freedom, junction and junction coordinate system
    /// (made on first use, kept afterwards), sets limits, type, direction and flag, and names: junction
    /// name + "_JUNC", coordinate system name + "_MTX", axis and m_controlColumnName name + "_AXIS"
    /// (existing axis control data is renamed with it). limits = {lower, upper}, in degrees for rotary
    /// (type 2) axes, which are stored in radians. Nothing without a host component.
    void CreateEditKimAxisAndNames(QV_KIM_degof_types_t type, QV_KIM_degof_direction_t direction, UString const& name,
                                   bool flag, double const limits[2]);

    /// The coordinate system of the host component's first junction; 0 when it has none.
    virtual tag_t AskCsys() const;
    /// Identity and origin, then the junction's frame when the host component has a degree of freedom
    /// with a junction (true), else false.
    virtual bool AskMatrixAndOrigin(Math::Matrix3& matrix, Math::Point3& origin) const;
    /// Moves the junction (and its coordinate system) to the frame. Nothing without degree of freedom and
    /// junction.
    virtual void SetMatrixAndOrigin(Math::Matrix3 const& matrix, Math::Point3 const& origin);

    // ---- curve ----

    /// Computes the motion's curve and installs it; clears the out-of-date flag. Abstract (580203).
    virtual void RecalculateMotion(ErrorTracker* tracker);

    /// Enables (false) or disables (true) the axis control data, then the slave motions alike.
    virtual void SetDisabled(bool disabled);
    /// True without axis control data, else whether it is disabled.
    virtual bool IsDisabled() const;

    /// Replaces the axis control data by a column of count entries over maxAngle, entry i = valueAt(i).
    /// The enabled flag of the old data is kept (enabled when there was none).
    /// @throws as severe host errors: the attribute-out-of-range error for maxAngle below 0 or NaN, 65 for
    ///         an empty valueAt (a bad function call), 80000107 without controller, 80000136; when the new
    ///         data cannot be made or filled, the old data stays.
    virtual void ResetAxisControlData(unsigned int count, BaseCycleAngle<360> maxAngle,
                                      std::function<double(unsigned int)> const& valueAt);
    /// The same with a table of values (AxisControlColumn::ResetFromVector).
    virtual void ResetAxisControlData(std::vector<double> const& values, BaseCycleAngle<360> maxAngle);
    /// The same with the placeholder of a motion without curve (0.0 at every angle).
    virtual void ResetAxisControlData();

    /// The axis control data whose reference name is m_controlColumnName; null when none.
    /// @throws 80000107 "The simulation has no controller yet." without controller
    AxisControlData* GetAxisControlData() const;
    /// Takes the axis control data out of the controller tree and logs it for deletion at the next update.
    void DeleteAxisControlData();

    /// The control domain of the motion's unit; 1 (with an assertion) without a unit.
    /// @throws the invalid-domain error for a stored domain below 1
    BaseCycleDomain<360> GetControlDomain() const;
    /// The control domain times 360.
    BaseCycleAngle<360> GetMaxCycleAngle() const;

    /// The mounted geometry of the kinematic component (and below it with recursive); empty without one.
    virtual std::vector<tag_t> GetMotionGeometry(bool recursive) const;
    /// Marks this motion and every motion below it through the child links out of date, each once, and
    /// logs their own bodies for update.
    virtual void SetMotionTreeOutOfDate();

    /// Deletes the axis control data first, then the press-line object cascade.
    void DeleteMeCascade() override;

    /// Recalculates the motions of the part's machine kinematics (0: the root part) in dependency order:
    /// a cam after the motions that move its drive. With onlyOutOfDate only the motions whose curve is out
    /// of date are recalculated (in that order).
    /// @throws TVC_MOTION_DEPENDENCY_CYCLE when a cam's drive lies below the cam or cams drive each other
    ///         in a ring (nothing is recalculated); whatever a RecalculateMotion raises (the rest stay
    ///         out of date)
    static void RecalculateAllMotions(bool onlyOutOfDate, ErrorTracker* tracker, tag_t part = 0);

protected:
    void SetControlColumnName(UString const& name) { OM::Pattern::SetUtf8(this, m_controlColumnNameAttId, name); }
    /// Names a, adds it to the motion's control unit (or moves it there).
    /// @throws 80000136 (severe) when the controller refuses both
    void SetAxisControlData(AxisControlData* axisData);
    /// The controller tree of the part's simulation controller; null (with an assertion) without tree.
    /// @throws 80000107 "The simulation has no controller yet." without controller
    ControllerTree* GetMasterController() const;

private:
    /// The unit the motion's axis control data lives in. Abstract (580203).
    virtual ControllerNode* GetControlUnit() const;

    template <class Make>
    void ReplaceAxisControlData(Make&& makeAndFill);

    OM::Utf8String m_controlColumnName;
    OM::Object* m_parent = nullptr;
    OM::LinkSet m_childMotions;
    int m_calculationOrder = 0;
};

}  // namespace Velk::Tarvic

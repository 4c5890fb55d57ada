#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"

#include "geometry/Velk_Tolerance.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_L10N.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"

#include <cmath>
#include <vector>

namespace Velk::Tarvic {

namespace {
constexpr int kZeroInt[] = {0};
constexpr double kZero[] = {0.0};
}  // namespace

VELK_OM_REGISTER(UserMotion, "Velk::Tarvic::UserMotion", 1000, 0x0, "Velk::Tarvic::Motion", "Velk::Tarvic::UserMotion", 1,
                 VELK_OM_SIZE(UserMotion), 3116987777u,
                 VELK_OM_ATT(UserMotion, m_motionType, 1001, 0x0, 0x3, 0x1, nullptr, kZeroInt),
                 VELK_OM_ATT(UserMotion, m_curveFromType, 1002, 0x0, 0x3, 0x1, nullptr, kZeroInt),
                 VELK_OM_ATT(UserMotion, m_linearCurvePressStart, 1003, 0x0, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(UserMotion, m_linearCurvePressStop, 1004, 0x0, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(UserMotion, m_linearCurveReturnStart, 1005, 0x0, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(UserMotion, m_linearCurveReturnStop, 1006, 0x0, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(UserMotion, m_linearCurveInitialValue, 1007, 0x0, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(UserMotion, m_linearCurvePeakValue, 1008, 0x0, 0x6, 0x1, nullptr, kZero));

// ---- the trapezoid ---------------------------------------------------------------------------------------

namespace {

/// An angle in [0, maxAngle). Negative remainders count as 0, not as maxAngle minus something: a stored
/// -10 is a ramp starting at the cycle start. Non-finite angles (automation writes them unchecked) count
/// as 0 too; fmod would make them NaN, and no phase test could then end.
double IntoDomain(double angle, double maxAngle)
{
    double const reduced = std::fmod(angle, maxAngle);
    return std::isfinite(reduced) && reduced > 0.0 ? reduced : 0.0;
}

/// The first of y, y + M, y + 2M, ... that is not below lo by more than the tolerance. With y and lo in
/// [0, M) one addition is all it can take, so the search stops there.
double Lift(double y, double lo, double maxAngle)
{
    if (y >= lo - Math::GetULPTolerance(y, lo))
        return y;
    return y + maxAngle;
}

/// Inside the phase from lo to hi (hi lifted above lo), ends included within the tolerance; an empty
/// phase contains nothing.
bool Within(double u, double lo, double hi)
{
    if (std::fabs(lo - hi) <= Math::GetULPTolerance(lo, hi))
        return false;
    return u > lo - Math::GetULPTolerance(u, lo) && u < hi + Math::GetULPTolerance(u, hi);
}

}  // namespace

double UserMotionTrapezoid::ValueAt(double x, double maxAngle) const
{
    double const s1 = IntoDomain(pressStart, maxAngle);
    double const e1 = IntoDomain(pressStop, maxAngle);
    double const s2 = IntoDomain(returnStart, maxAngle);
    double const e2 = IntoDomain(returnStop, maxAngle);
    double const a = initialValue;
    double const p = peakValue;
    double const t = IntoDomain(x, maxAngle);

    double high = Lift(e1, s1, maxAngle);
    double u = Lift(t, s1, maxAngle);
    if (Within(u, s1, high))
        return a + (u - s1) * (p - a) / (high - s1);

    high = Lift(e2, s2, maxAngle);
    u = Lift(t, s2, maxAngle);
    if (Within(u, s2, high))
        return p + (u - s2) * (a - p) / (high - s2);

    high = Lift(s2, s1, maxAngle);
    u = Lift(t, s1, maxAngle);
    return Within(u, s1, high) ? p : a;
}

// ---- the motion ------------------------------------------------------------------------------------------

void UserMotion::InitCreate(tag_t part)
{
    MotionData::InitCreate(part);
    SetClassificationBits(Classification::IFC);
}

char* UserMotion::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.UserMotion");
}

UserMotion* UserMotion::create_object() const
{
    return UserMotionFactory::Create(tag_t{0});
}

UString UserMotion::AskObjectTypeName() const
{
    return System::L10N::Localize(__FILE__, "AskObjectTypeName_UserMotion", "User Defined Motion", "Tarvic::UserMotion");
}

ControllerNode* UserMotion::GetControlUnit() const
{
    PART_part const* const part = PART_ask_part_of_object_p(this);
    SimulationController const* const controller =
        part != nullptr && SimulationSetup::HasInstance(*part) ? SimulationSetup::GetInstance(*part)->GetSimulationController()
                                                               : nullptr;
    if (controller == nullptr)
        VELK_RAISE(TVC_USER_MOTION_NO_CONTROLLER, "Simulation has no controller yet.");
    return controller->GetDefaultControllerUnit();
}

UserMotionTrapezoid UserMotion::GetTrapezoid() const
{
    double const factor = m_motionType == USER_MOTION_ROTARY ? MotionDegreeFactor : 1.0;
    return {m_linearCurvePressStart,
            m_linearCurvePressStop,
            m_linearCurveReturnStart,
            m_linearCurveReturnStop,
            m_linearCurveInitialValue * factor,
            m_linearCurvePeakValue * factor};
}

void UserMotion::RecalculateMotion(ErrorTracker*)
{
    if (!IsActive()) {
        // A table lives nowhere but in the axis control data: deleting it would lose the user's values for
        // good (the builder would show zeros). A calculated curve can always be made again.
        if (m_curveFromType != USER_MOTION_CURVE_TABLE)
            DeleteAxisControlData();
    } else if (m_curveFromType != USER_MOTION_CURVE_TABLE) {
        double const maxAngle = GetMaxCycleAngle();
        UserMotionTrapezoid const trapezoid = GetTrapezoid();
        auto const count = static_cast<std::size_t>(std::floor(maxAngle));
        std::vector<double> values(count);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = trapezoid.ValueAt(static_cast<double>(i), maxAngle);
        ResetAxisControlData(values, maxAngle);
    }
    SetOutOfDate(false);
}

}  // namespace Velk::Tarvic

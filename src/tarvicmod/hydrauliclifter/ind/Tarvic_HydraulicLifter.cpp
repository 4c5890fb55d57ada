#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_L10N.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"

#include <algorithm>
#include <cmath>

namespace Velk::Tarvic {

namespace {
constexpr double kZero[] = {0.0};
constexpr double kTolerance = 1e-10;
}  // namespace

VELK_OM_REGISTER(HydraulicLifter, "Velk::Tarvic::HydraulicLifter", 1000, 0x0, "Velk::Tarvic::LinearCam",
                 "Velk::Tarvic::HydraulicLifter", 1, VELK_OM_SIZE(HydraulicLifter), 2555605508u,
                 VELK_OM_ATT(HydraulicLifter, m_ramMaxLift, 1001, 0x0, 0x6, 0x0, nullptr, kZero),
                 VELK_OM_ATT(HydraulicLifter, m_ramToPlungerRatio, 1002, 0x0, 0x6, 0x0, nullptr, kZero),
                 VELK_OM_ATT(HydraulicLifter, m_slaveUserMotion, 1003, 0x404000, 0x4, 0x10000, "Velk::Tarvic::UserMotion",
                             nullptr));

char* HydraulicLifter::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.HydraulicLifter");
}

UserMotion* HydraulicLifter::GetSlaveUserMotion() const
{
    return OM::Pattern::GetReference<UserMotion>(m_slaveUserMotion);
}

void HydraulicLifter::SetSlaveUserMotion(UserMotion* ram)
{
    OM::Pattern::SetReference(this, m_slaveUserMotionAttId, ram);
}

UString HydraulicLifter::AskObjectTypeName() const
{
    return System::L10N::Localize(__FILE__, "AskObjectTypeName_HydraulicLifter", "Hydraulic Lifter",
                                  "Tarvic::HydraulicLifter");
}

void HydraulicLifter::AskSlavesCascade(std::vector<TVCData*>& slaves) const
{
    LinearCam::AskSlavesCascade(slaves);
    if (UserMotion* const ram = GetSlaveUserMotion())
        slaves.push_back(ram);
}

// The ram is also a child motion of the lifter; it is listed once.
std::vector<TVCData*> HydraulicLifter::GetChildren() const
{
    std::vector<TVCData*> children = LinearCam::GetChildren();
    UserMotion* const ram = GetSlaveUserMotion();
    if (ram != nullptr && std::find(children.begin(), children.end(), ram) == children.end())
        children.push_back(ram);
    return children;
}

void HydraulicLifter::RecalculateMotion(ErrorTracker* tracker)
{
    LinearCam::RecalculateMotion(tracker);
    SetRamControlCurve();
    SetOutOfDate(false);
}

std::vector<double> HydraulicLifter::RamValues(std::vector<double> const& plunger, double backstop, double ratio,
                                               double maxLift)
{
    std::vector<double> ram;
    ram.reserve(plunger.size());
    double lowest = 1e19;
    double highest = -1e19;
    for (double const value : plunger) {
        double const travel = value - backstop;
        double lift = 0.0;
        if (std::fabs(travel) > kTolerance) {
            lift = -(travel * ratio);
            if (maxLift >= kTolerance && lift > maxLift - kTolerance)
                lift = maxLift;
        }
        lowest = std::min(lowest, lift);
        highest = std::max(highest, lift);
        ram.push_back(lift);
    }
    // The shift is the span of the curve: when the plunger reaches its backstop (lowest 0) the ram's top
    // position becomes 0.
    double const shift = highest - lowest;
    for (double& value : ram)
        value -= shift;
    return ram;
}

void HydraulicLifter::SetRamControlCurve()
{
    UserMotion* const ram = GetSlaveUserMotion();
    // A lifter without ram (not yet committed by its builder) has no ram curve to make.
    if (ram == nullptr)
        return;
    AxisControlData const* const plunger = GetAxisControlData();
    if (plunger == nullptr) {
        // An inactive lifter: the plunger recalculation has just deleted its curve. The ram stands still
        // (the placeholder of a motion without curve) instead of reading a curve that is gone.
        ram->ResetAxisControlData();
        ram->SetOutOfDate(false);
        return;
    }
    BaseCycleAngle<360> const maxAngle = GetMaxCycleAngle();
    auto const count = static_cast<unsigned int>(std::floor(static_cast<double>(maxAngle)));
    std::vector<double> plungerValues(count);
    for (unsigned int i = 0; i < count; ++i)
        plungerValues[i] = plunger->GetValueAt(BaseCycleAngle<360>(static_cast<double>(i)));
    ram->ResetAxisControlData(RamValues(plungerValues, GetBackStopOffset(), GetRamToPlungerRatio(), GetRamMaxLift()),
                              maxAngle);
    ram->SetOutOfDate(false);
}

}  // namespace Velk::Tarvic

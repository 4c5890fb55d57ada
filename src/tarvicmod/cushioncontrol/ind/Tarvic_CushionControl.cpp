#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"

#include "geometry/Velk_Tolerance.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_L10N.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_ICushionControlParent.hpp"
#include "tarvicmod/utilities/ind/Tarvic_CamCollisionHelper.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ErrorTracker.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ErrorTrackerItem.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace Velk::Tarvic {

namespace {
constexpr int kZeroInt[] = {0};
constexpr int kTen[] = {10};
constexpr double kZero[] = {0.0};

/// The probe runs this far beyond the total lift on either side, so that a curve shaped by the lifts has
/// room below and above the contact positions.
constexpr double kProbeRangeFactor = 1.6;

const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_CUSHION_LIFT_REPORT, "The cushion lifts could not be applied as set.");
    return true;
}();

/// The cam collision helper of the part's simulation setup.
std::vector<double> SetupProbe(CushionControl const& cushion, CushionProbeRequest const& request)
{
    PART_part const* const part = PART_ask_part_of_object_p(&cushion);
    if (ERROR_NEVER(part == nullptr))
        return {};
    Memory::SharedPtr<CamCollisionHelper> const helper = SimulationSetup::GetInstance(*part)->CreateCamCollisionHelper();
    helper->SetCamComponent(request.cushionComponent);
    helper->SetDriveComponent(request.driveComponent);
    helper->SetFacetingTolerance(request.facetingTolerance);
    helper->SetStartValue(request.startValue);
    helper->SetBackstopValue(request.backstopValue);
    return helper->CalculateControlValues(request.domain);
}

CushionProbe& Probe()
{
    static CushionProbe probe = SetupProbe;
    return probe;
}

}  // namespace

VELK_OM_REGISTER(CushionControl, "Velk::Tarvic::CushionControl", 1000, 0x0, "Velk::Tarvic::DrivenCam",
                 "Velk::Tarvic::CushionControl", 2, VELK_OM_SIZE(CushionControl), 3348201314u,
                 VELK_OM_ATT(CushionControl, m_ventLiftDist, 1001, 0x0, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(CushionControl, m_ventStayDuration, 1002, 0x0, 0x3, 0x1, nullptr, kTen),
                 VELK_OM_ATT(CushionControl, m_binderLiftDist, 1003, 0x0, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(CushionControl, m_binderLiftDuration, 1004, 0x0, 0x3, 0x1, nullptr, kTen),
                 VELK_OM_ATT(CushionControl, m_cushionMount, 1005, 0x404000, 0x4, 0x10000, "Velk::Tarvic::MountPoint",
                             nullptr),
                 VELK_OM_ATT(CushionControl, m_cushionParent, 1006, 0x404000, 0x4, 0x10000, "Velk::OM::Object", nullptr),
                 VELK_OM_ATT(CushionControl, m_cushionControlType, 1007, 0x0, 0x3, 0x1, nullptr, kZeroInt));

void CushionControl::InitCreate(tag_t part)
{
    MotionData::InitCreate(part);
}

std::uint64_t CushionControl::GetDefaultClassifications() const
{
    return Classification::SYS | Classification::ADJ;
}

UString CushionControl::AskObjectTypeName() const
{
    return System::L10N::Localize(__FILE__, "AskObjectTypeName_CushionControl", "Cushion Control",
                                  "Tarvic::CushionControl");
}

CushionControl* CushionControl::create_object() const
{
    return CushionControlFactory::Create(tag_t{0});
}

MountPoint* CushionControl::GetCushionMount() const
{
    return OM::Pattern::GetReference<MountPoint>(m_cushionMount);
}

void CushionControl::SetCushionMount(MountPoint* mount)
{
    OM::Pattern::SetReference(this, m_cushionMountAttId, mount);
}

ICushionControlParent* CushionControl::GetCushionParent() const
{
    return OM::Pattern::GetReference<ICushionControlParent>(m_cushionParent);
}

void CushionControl::SetParent(ICushionControlParent* parent)
{
    OM::Pattern::SetReference(this, m_cushionParentAttId, parent);
}

CushionProbe CushionControl::SetProbe(CushionProbe probe)
{
    CushionProbe previous = std::move(Probe());
    Probe() = probe ? std::move(probe) : CushionProbe(SetupProbe);
    return previous;
}

// ---- recalculation ---------------------------------------------------------------------------------------

void CushionControl::RecalculateMotion(ErrorTracker* tracker)
{
    if (!IsActive()) {
        DeleteAxisControlData();
    } else if (!IsDisabled()) {
        MountPoint const* const mount = GetCushionMount();
        TVCData const* const drive = GetDrive();
        CushionProbeRequest request;
        request.cushionComponent = mount != nullptr ? mount->GetKinematicComponent() : nullptr;
        request.driveComponent = drive != nullptr ? drive->GetKinematicComponent() : nullptr;
        request.facetingTolerance = GetCamCollisionFacetingTolerance();
        double const range = (m_ventLiftDist + m_binderLiftDist) * kProbeRangeFactor;
        request.startValue = -range;
        request.backstopValue = range;
        request.domain = GetControlDomain();
        // A cushion that set-up made but nobody configured yet cannot be probed. It is reported and left
        // out of date, and the recalculation of the other motions goes on.
        const char* const unconfigured = request.cushionComponent == nullptr ? "The cushion control has no cushion mount."
                                         : !(range > 0.0) ? "The cushion control has no lift distances."
                                                          : nullptr;
        if (unconfigured != nullptr) {
            VELK_NOTE("%s %s Its curve is not computed.", GetDisplayName().utf8().c_str(), unconfigured);
            if (tracker != nullptr)
                tracker->Append(
                    Memory::MakeShared<ErrorTrackerItem>(this, TVC_CUSHION_LIFT_REPORT, UString(unconfigured), true));
            return;
        }
        std::vector<double> values = Probe()(*this, request);
        AddLifts(values, tracker);
        ResetAxisControlData(values, request.domain.GetMaxDomainAngle());
    }
    SetOutOfDate(false);
    if (TVCData* const drive = GetDrive())
        drive->SetOutOfDate(false);
}

// The profile L is built relative to the lowest probed value by one walk over the degrees, starting at
// the first lowest value and going round the cycle once:
//   - until the curve first rises above the ventilation height v, L follows the curve;
//   - from there L holds v for the stay duration (at least one degree);
//   - then L rises by B / Db per degree for Db degrees, to the total T = v + B;
//   - then L holds T, until, after the curve's highest point, the curve falls below T: there the walk
//     ends and L follows the curve again.
// The result is the lower of curve and profile: the cushion can never be lifted into the slide. Where the
// profile asked for more than the contact allowed, the binder lift was cut.
//
// The binder step is B over the duration as set, not over the degrees still left: dividing by the
// remaining count would make the ramp steeper towards its end (B/3, B/2, B/1 for three degrees) where a
// linear rise is meant.
void CushionControl::AddLifts(std::vector<double>& values, ErrorTracker* tracker) const
{
    std::size_t const n = values.size();
    if (n == 0)
        return;
    double const v = m_ventLiftDist;
    double const binder = m_binderLiftDist;
    double const total = v + binder;
    double const tol = EQ_ask_length_tolerance();

    std::size_t iMin = 0;
    std::size_t iMax = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (values[i] < values[iMin])
            iMin = i;
        if (values[i] > values[iMax])
            iMax = i;
    }
    double const base = values[iMin];
    auto report = [&](const char* detail) {
        if (tracker != nullptr)
            tracker->Append(Memory::MakeShared<ErrorTrackerItem>(this, TVC_CUSHION_LIFT_REPORT, UString(detail), true));
    };
    if (values[iMax] - base < v + tol) {
        report("Never reached height of ventilation lift");
        return;
    }

    std::vector<double> rel(n);
    for (std::size_t i = 0; i < n; ++i)
        rel[i] = values[i] - base;
    std::vector<double> lift = rel;

    int ventDegreesLeft = m_ventStayDuration;
    int binderDegreesLeft = m_binderLiftDuration;
    double const binderStep = binder / static_cast<double>(m_binderLiftDuration);
    bool ventStarted = false;
    bool ventEnded = false;
    bool binderDone = false;
    bool passedMax = false;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t const i = (iMin + k) % n;
        std::size_t const prev = (i + n - 1) % n;
        if (i == iMax)
            passedMax = true;
        if (!ventStarted) {
            if (rel[i] > v + tol) {
                ventStarted = true;
                lift[i] = v;
                ventEnded = --ventDegreesLeft <= 0;
            }
        } else if (!ventEnded) {
            lift[i] = v;
            ventEnded = --ventDegreesLeft <= 0;
        } else if (!binderDone) {
            lift[i] = lift[prev] + binderStep;
            binderDone = --binderDegreesLeft <= 0;
        } else if (passedMax && rel[i] < total - tol) {
            break;
        } else {
            lift[i] = total;
        }
    }

    bool cut = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (lift[i] > rel[i] + tol)
            cut = true;
        values[i] = std::min(rel[i], lift[i]) + base;
    }
    if (!binderDone || cut)
        report("Never reached binder lift distance before contact with slide");
}

}  // namespace Velk::Tarvic

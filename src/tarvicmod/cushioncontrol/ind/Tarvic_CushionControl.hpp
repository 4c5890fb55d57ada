// The control of a die cushion: the cushion's curve comes from probing contact between the bodies of the
// cushion mount point and those of its drive mount point (the slide pushes the cushion down through the
// die), and is then shaped with two lifts: a small ventilation lift held for some degrees, then a binder
// lift that rises linearly over some degrees and is held until the slide lets the cushion go. Cushion
// controls are made when the press model is set up and are owned by their operation.
#pragma once

#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCam.hpp"

#include <functional>
#include <vector>

namespace Velk::Tarvic {

class CushionControl;
class ICushionControlParent;
class KinematicComponent;
class MountPoint;

/// Message number of the lift reports (severity 1).
inline constexpr int TVC_CUSHION_LIFT_REPORT = 3791011;

enum class CushionControlType : int { LOWERCUSHION = 0, UPPERCUSHION = 1 };

/// What the recalculation hands its probe.
struct CushionProbeRequest {
    KinematicComponent* cushionComponent = nullptr;  // moved along its axis, probed
    KinematicComponent* driveComponent = nullptr;    // moved by the controller
    double facetingTolerance = 0.0;
    double startValue = 0.0;
    double backstopValue = 0.0;
    BaseCycleDomain<360> domain{1};
};

/// A probe: one axis value of the cushion component per degree of the domain.
using CushionProbe = std::function<std::vector<double>(CushionControl const& cushion, CushionProbeRequest const&)>;

VELK_OM_CLASS_ID(CushionControl);

class CushionControl : public DrivenCam {
    VELK_OM_CLASS(CushionControl, DrivenCam)
public:
    VELK_OM_ATTRIBUTE_ID(m_ventLiftDist);
    VELK_OM_ATTRIBUTE_ID(m_ventStayDuration);
    VELK_OM_ATTRIBUTE_ID(m_binderLiftDist);
    VELK_OM_ATTRIBUTE_ID(m_binderLiftDuration);
    VELK_OM_ATTRIBUTE_ID(m_cushionMount);
    VELK_OM_ATTRIBUTE_ID(m_cushionParent);
    VELK_OM_ATTRIBUTE_ID(m_cushionControlType);

    /// The motion data initialisation with the default classification.
    void InitCreate(tag_t part);

    /// 0x201 ("TVC_SYS" and "TVC_ADJ").
    std::uint64_t GetDefaultClassifications() const override;
    /// "Cushion Control", localised.
    UString AskObjectTypeName() const override;
    /// A new cushion control in the work part.
    virtual CushionControl* create_object() const;

    /// Inactive: the axis control data is deleted. Active and enabled: the cushion mount's component is
    /// probed against the drive's from -x to +x, x = 1.6 times the total lift, the lifts are added and the
    /// result installed over the control domain. Active and disabled: the data stays. In every case the
    /// cushion and its drive are up to date afterwards. Lift problems are appended to tracker (when given).
    /// @throws whatever the probe raises (the default probe: 80000138, 80000139 without controller or
    ///         kinematic model, 690000 for probe refusals), 80000107 without controller
    void RecalculateMotion(ErrorTracker* tracker) override;

    /// The probe the recalculation uses; an empty one restores the cam collision helper of the part's
    /// simulation setup. Returns the probe it replaces. Process-wide: for tests and for callers that
    /// compute cushion contact another way.
    static CushionProbe SetProbe(CushionProbe probe);

    double GetVentLiftDist() const { return m_ventLiftDist; }
    void SetVentLiftDist(double distance) { OM::Pattern::SetValue(this, m_ventLiftDistAttId, m_ventLiftDist, distance); }
    int GetVentStayDuration() const { return m_ventStayDuration; }
    void SetVentStayDuration(int degrees)
    {
        OM::Pattern::SetValue(this, m_ventStayDurationAttId, m_ventStayDuration, degrees);
    }
    double GetBinderLiftDist() const { return m_binderLiftDist; }
    void SetBinderLiftDist(double distance)
    {
        OM::Pattern::SetValue(this, m_binderLiftDistAttId, m_binderLiftDist, distance);
    }
    int GetBinderLiftDuration() const { return m_binderLiftDuration; }
    void SetBinderLiftDuration(int degrees)
    {
        OM::Pattern::SetValue(this, m_binderLiftDurationAttId, m_binderLiftDuration, degrees);
    }
    MountPoint* GetCushionMount() const;
    void SetCushionMount(MountPoint* mount);
    /// The owning operation's ICushionControlParent face; null when none.
    ICushionControlParent* GetCushionParent() const;
    /// Stores the object that implements parent (null clears). Changes no child set.
    void SetParent(ICushionControlParent* parent);
    using Motion::SetParent;
    /// The press model readers name a cushion's curve when they create it.
    using Motion::SetControlColumnName;
    CushionControlType GetCushionControlType() const { return static_cast<CushionControlType>(m_cushionControlType); }
    void SetCushionControlType(CushionControlType type)
    {
        OM::Pattern::SetValue(this, m_cushionControlTypeAttId, m_cushionControlType, static_cast<int>(type));
    }

private:
    /// Shapes the probed values (one per degree) with the ventilation and binder lifts; see the source.
    void AddLifts(std::vector<double>& values, ErrorTracker* tracker) const;

    double m_ventLiftDist = 0.0;
    int m_ventStayDuration = 10;
    double m_binderLiftDist = 0.0;
    int m_binderLiftDuration = 10;
    OM::Object* m_cushionMount = nullptr;
    OM::Object* m_cushionParent = nullptr;
    int m_cushionControlType = 0;
};

class CushionControlFactory {
public:
    VELK_OM_FACTORY_METHOD(CushionControl, Create, InitCreate)
};

}  // namespace Velk::Tarvic

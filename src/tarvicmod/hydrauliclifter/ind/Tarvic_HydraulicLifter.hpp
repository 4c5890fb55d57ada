// A hydraulic lifter: a linear cam (the plunger) whose travel is passed, scaled and capped, to a second
// motion (the ram, a slave user motion that is a child motion of the lifter). The plunger curve is probed
// like a linear cam's; the ram curve is computed from it.
#pragma once

#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"

namespace Velk::Tarvic {

class UserMotion;

VELK_OM_CLASS_ID(HydraulicLifter);

class HydraulicLifter : public LinearCam {
    VELK_OM_CLASS(HydraulicLifter, LinearCam)
public:
    VELK_OM_ATTRIBUTE_ID(m_ramMaxLift);
    VELK_OM_ATTRIBUTE_ID(m_ramToPlungerRatio);
    VELK_OM_ATTRIBUTE_ID(m_slaveUserMotion);

    /// "VornOpen.Tarvic.HydraulicLifter", a copy the caller frees with SM_free.
    char* ask_journal_class_name() const override;
    /// "Hydraulic Lifter", localised.
    UString AskObjectTypeName() const override;
    /// The drive, then the ram motion.
    void AskSlavesCascade(std::vector<TVCData*>& slaves) const override;
    /// The child motions, then the ram motion when it is not one of them already.
    std::vector<TVCData*> GetChildren() const override;

    /// The plunger curve (LinearCam::RecalculateMotion), then the ram curve; clears the out-of-date flag.
    /// @throws the plunger probe's errors, before the ram curve is touched
    void RecalculateMotion(ErrorTracker* tracker) override;

    /// Largest ram value; below 1e-10 no cap.
    double GetRamMaxLift() const { return m_ramMaxLift; }
    void SetRamMaxLift(double lift) { OM::Pattern::SetValue(this, m_ramMaxLiftAttId, m_ramMaxLift, lift); }
    /// Ram travel per unit of plunger travel.
    double GetRamToPlungerRatio() const { return m_ramToPlungerRatio; }
    void SetRamToPlungerRatio(double ratio)
    {
        OM::Pattern::SetValue(this, m_ramToPlungerRatioAttId, m_ramToPlungerRatio, ratio);
    }
    /// The ram motion; null when none.
    UserMotion* GetSlaveUserMotion() const;
    void SetSlaveUserMotion(UserMotion* ram);

    /// The ram values for the plunger values: r = -(p - backstop) x ratio, exactly 0 within 1e-10 of the
    /// backstop, capped at maxLift when that is 1e-10 or more; then every value less (max - min), so that
    /// the ram stands at 0 at the top of its travel when the plunger reaches its backstop in the cycle.
    static std::vector<double> RamValues(std::vector<double> const& plunger, double backstop, double ratio,
                                         double maxLift);

private:
    /// Installs the ram curve from the lifter's own axis control data (see the source for an inactive
    /// lifter).
    void SetRamControlCurve();

    double m_ramMaxLift = 0.0;
    double m_ramToPlungerRatio = 0.0;
    OM::Object* m_slaveUserMotion = nullptr;
};

class HydraulicLifterFactory {
public:
    /// A new lifter in the part, initialised like a linear cam.
    VELK_OM_FACTORY_METHOD(HydraulicLifter, Create, InitCreate)
};

}  // namespace Velk::Tarvic

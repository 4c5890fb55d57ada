// A rotary cam: bodies that turn about an axis, pushed by the bodies of its drive and returning to a
// backstop when the drive lets go. Its curve is probed between the cam's and the drive's bodies; the
// backstop is kept in degrees, the curve (like the kinematic axis) is in radians.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCam.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(RotaryCam);

class RotaryCam : public DrivenCam {
    VELK_OM_CLASS(RotaryCam, DrivenCam)
public:
    VELK_OM_ATTRIBUTE_ID(m_backStopOffset);

    /// The motion data initialisation, then the default classification ("TVC_IFC") again.
    void InitCreate(tag_t part);

    /// "VornOpen.Tarvic.RotaryCam", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// A new rotary cam in the work part.
    virtual RotaryCam* create_object() const;
    /// "Rotary Cam", localised.
    UString AskObjectTypeName() const override;

    /// Without cam bodies, drive or drive bodies: deletes the axis control data. Otherwise probes the
    /// curve between start 0 and the backstop (in radians) and installs it over the control domain. The
    /// probe keeps the part's customer default tolerance: the cam's own m_camCollisionFacetingTolerance is
    /// not used (stored rotary cam curves were computed that way). Clears the out-of-date flag of the cam and of its drive. The tracker is unused.
    /// @throws the probe's errors (690000, 80000138, 80000139) and those of ResetAxisControlData; the
    ///         cam then stays out of date
    void RecalculateMotion(ErrorTracker* tracker) override;

    /// The angle in degrees from the start of the cam's travel to its backstop.
    double GetBackStopOffset() const { return m_backStopOffset; }
    void SetBackStopOffset(double offset) { OM::Pattern::SetValue(this, m_backStopOffsetAttId, m_backStopOffset, offset); }

private:
    double m_backStopOffset = 0.0;
};

class RotaryCamFactory {
public:
    VELK_OM_FACTORY_METHOD(RotaryCam, Create, InitCreate)
};

}  // namespace Velk::Tarvic

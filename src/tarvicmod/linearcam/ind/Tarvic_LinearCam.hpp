// A linear cam: bodies that slide along a straight axis, pushed by the bodies of its drive and returning
// to a backstop when the drive lets go. Its curve is probed between the cam's and the drive's bodies.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCam.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(LinearCam);

class LinearCam : public DrivenCam {
    VELK_OM_CLASS(LinearCam, DrivenCam)
public:
    VELK_OM_ATTRIBUTE_ID(m_backStopOffset);

    /// The motion data initialisation, then the default classification ("TVC_IFC") again.
    void InitCreate(tag_t part);

    /// "VornOpen.Tarvic.LinearCam", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// A new linear cam in the work part.
    virtual LinearCam* create_object() const;
    /// "Linear Cam", localised.
    UString AskObjectTypeName() const override;

    /// Without cam bodies, drive or drive bodies: deletes the axis control data. Otherwise probes the
    /// curve between start 0 and the backstop with the cam's own faceting tolerance and installs it over
    /// the control domain. Clears the out-of-date flag of the cam and of its drive. The tracker is unused.
    /// @throws the probe's errors (690000, 80000138, 80000139) and those of ResetAxisControlData; the
    ///         cam then stays out of date
    void RecalculateMotion(ErrorTracker* tracker) override;

    /// The distance from the start of the cam's travel to its backstop.
    double GetBackStopOffset() const { return m_backStopOffset; }
    void SetBackStopOffset(double offset) { OM::Pattern::SetValue(this, m_backStopOffsetAttId, m_backStopOffset, offset); }

private:
    double m_backStopOffset = 0.0;
};

class LinearCamFactory {
public:
    VELK_OM_FACTORY_METHOD(LinearCam, Create, InitCreate)
};

}  // namespace Velk::Tarvic

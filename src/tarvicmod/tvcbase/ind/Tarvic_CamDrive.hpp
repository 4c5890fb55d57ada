// The object that holds the bodies driving a cam: a slave interface object ("TVC_COMP") on a kinematic
// component of its own. The cam that drives from it is the motion whose drive references it.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_MotionData.hpp"

namespace Velk::Tarvic {

class Motion;

VELK_OM_CLASS_ID(CamDrive);

class CamDrive : public MotionData {
    VELK_OM_CLASS(CamDrive, MotionData)
public:
    VELK_OM_ATTRIBUTE_ID(m_camName);

    /// The motion data initialisation, the classification again and the slave flag.
    void InitCreate(tag_t part);

    UString GetCamName() const { return m_camName.GetUString(); }
    void SetCamName(UString const& name) { OM::Pattern::SetUtf8(this, m_camNameAttId, name); }
    /// The first motion that references this drive; null when none.
    Motion* GetCam() const;

    /// 0x800 ("TVC_COMP").
    std::uint64_t GetDefaultClassifications() const override;
    /// "Cam Drive", localised.
    UString AskObjectTypeName() const override;

    /// A new drive in the work part (CamDriveFactory::Create with tag 0).
    virtual CamDrive* create_object() const;

private:
    OM::Utf8String m_camName;
};

class CamDriveFactory {
public:
    VELK_OM_FACTORY_METHOD(CamDrive, Create, InitCreate)
};

}  // namespace Velk::Tarvic

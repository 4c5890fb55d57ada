/*
 * Sets up the object that stands for a cam's drive and finds its cam by searching backwards: the
 * drive stores no pointer to the motion, only the motion refers to the drive.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"

#include "system/Velk_L10N.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Motion.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(CamDrive, "Velk::Tarvic::CamDrive", 4000, 0x0, "Velk::Tarvic::MotionData", "Velk::Tarvic::MotionData", 3,
                 VELK_OM_SIZE(CamDrive), 4020554441u,
                 VELK_OM_ATT(CamDrive, m_camName, 4001, 0x10000200, 0x10, 0x0, nullptr, nullptr));

void CamDrive::InitCreate(tag_t part)
{
    // Runs before the two settings below, which then have the last word over what the base set.
    MotionData::InitCreate(part);
    SetClassificationBits(GetDefaultClassifications());
    SetIsSlaveInterfaceObject(true);
}

Motion* CamDrive::GetCam() const
{
    // With several referencing motions the first in the list wins.
    std::vector<OM::Object*> const cams = OM_ask_referencing_top_objects(this, MotionClassId);
    return cams.empty() ? nullptr : static_cast<Motion*>(cams.front());
}

std::uint64_t CamDrive::GetDefaultClassifications() const
{
    return Classification::COMP;
}

UString CamDrive::AskObjectTypeName() const
{
    return System::L10N::Localize(__FILE__, "AskObjectTypeName_CamDrive", "Cam Drive", "Tarvic::MotionData");
}

CamDrive* CamDrive::create_object() const
{
    return CamDriveFactory::Create(tag_t{0});
}

}  // namespace Velk::Tarvic

/*
 * Registers the rotary cam with the object model and hands its curve calculation to
 * RecalculateProbedCam. The backstop offset is the one stored value it adds to what DrivenCam
 * holds. It goes to the probe in degrees as stored, so a conversion here would be applied twice.
 */
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"

#include "system/Velk_L10N.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamProbe.hpp"

namespace Velk::Tarvic {

namespace {
constexpr double kZero[] = {0.0};
}

VELK_OM_REGISTER(RotaryCam, "Velk::Tarvic::RotaryCam", 1000, 0x0, "Velk::Tarvic::DrivenCam", "Velk::Tarvic::RotaryCam", 1,
                 VELK_OM_SIZE(RotaryCam), 3467881611u,
                 VELK_OM_ATT(RotaryCam, m_backStopOffset, 1001, 0x0, 0x6, 0x0, nullptr, kZero));

void RotaryCam::InitCreate(tag_t part)
{
    MotionData::InitCreate(part);
    SetClassificationBits(GetDefaultClassifications());
}

char* RotaryCam::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.RotaryCam");
}

RotaryCam* RotaryCam::create_object() const
{
    // Tag 0 selects the work part, which need not be the part this cam lives in.
    return RotaryCamFactory::Create(tag_t{0});
}

UString RotaryCam::AskObjectTypeName() const
{
    return System::L10N::Localize(__FILE__, "AskObjectTypeName_RotaryCam", "Rotary Cam", "Tarvic::RotaryCam");
}

void RotaryCam::RecalculateMotion(ErrorTracker*)
{
    // The probe takes a rotary backstop in degrees and turns it into radians itself.
    RecalculateProbedCam(*this, std::nullopt, GetBackStopOffset());
}

}  // namespace Velk::Tarvic

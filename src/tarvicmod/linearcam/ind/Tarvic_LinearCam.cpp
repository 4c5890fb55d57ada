/*
 * Defines the persistent linear cam, whose own stored state is the backstop offset. Creation sets
 * up the motion data and classification; recalculation is left to the shared cam probe routine,
 * which writes the curve back into this object.
 */
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"

#include "system/Velk_L10N.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamProbe.hpp"

namespace Velk::Tarvic {

namespace {
constexpr double kZero[] = {0.0};
}

VELK_OM_REGISTER(LinearCam, "Velk::Tarvic::LinearCam", 1000, 0x0, "Velk::Tarvic::DrivenCam", "Velk::Tarvic::LinearCam", 1,
                 VELK_OM_SIZE(LinearCam), 3467881611u,
                 VELK_OM_ATT(LinearCam, m_backStopOffset, 1001, 0x0, 0x6, 0x0, nullptr, kZero));

void LinearCam::InitCreate(tag_t part)
{
    MotionData::InitCreate(part);
    SetClassificationBits(GetDefaultClassifications());
}

char* LinearCam::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.LinearCam");
}

LinearCam* LinearCam::create_object() const
{
    return LinearCamFactory::Create(tag_t{0});
}

UString LinearCam::AskObjectTypeName() const
{
    return System::L10N::Localize(__FILE__, "AskObjectTypeName_LinearCam", "Linear Cam", "Tarvic::LinearCam");
}

void LinearCam::RecalculateMotion(ErrorTracker*)
{
    // Tolerance and backstop are read from the cam at each call, so a changed offset reaches the
    // curve only with the next recalculation.
    RecalculateProbedCam(*this, GetCamCollisionFacetingTolerance(), GetBackStopOffset());
}

}  // namespace Velk::Tarvic

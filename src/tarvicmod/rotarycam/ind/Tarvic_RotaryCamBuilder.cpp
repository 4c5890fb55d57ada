/*
 * Carries the axis and backstop of a rotary cam between the cam and an editable builder. On
 * initialisation the builder is filled from the cam, or from defaults when there is none; on
 * configuration its values go back into the cam's degree of freedom and its stored offset. Both
 * cascades run the UserCamBuilder part first, then the rotary part. The backstop is held as an
 * expression owned by the builder and is read as a number only where it is checked, compared or
 * written.
 */
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamBuilder.hpp"

#include "expressions/Velk_Expression.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamBuilderValues.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"

namespace Velk::Tarvic {

namespace {

RotaryCam* AsRotaryCam(OM::Object* object)
{
    // An object of another class gives null just as a missing object does, so GetObject callers
    // need a single test.
    return object != nullptr && object->IsOfClass(RotaryCamClassId) ? static_cast<RotaryCam*>(object) : nullptr;
}

}  // namespace

// The backstop expression is owned: it goes with the builder.
VELK_OM_REGISTER(RotaryCamBuilder, "Velk::Tarvic::RotaryCamBuilder", 0x80000002, 0x1000, "Velk::Tarvic::UserCamBuilder",
                 "Velk::Tarvic::RotaryCamBuilder", 0, VELK_OM_SIZE(RotaryCamBuilder), 0,
                 VELK_OM_ATT(RotaryCamBuilder, m_camAxis, 0x80000000, 0x1, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(RotaryCamBuilder, m_backStopOffset, 0x80000001, 0xc04001, 0x4, 0x10000,
                             "Velk::EXP_expression", nullptr));

RotaryCamBuilder* RotaryCamBuilderFactory::Create(PART_part& part, KinematicModel& model, PressModelRoot& root,
                                                  RotaryCam* cam)
{
    return OM::Pattern::CreateInitialized<RotaryCamBuilder>([&](RotaryCamBuilder& builder) {
        builder.UserCamBuilder::InitCreate(part, model, root, cam);
    });
}

RotaryCamBuilder* RotaryCamBuilderFactory::Create(PART_part* part, RotaryCam* cam)
{
    return OM::Pattern::CreateInitialized<RotaryCamBuilder>([&](RotaryCamBuilder& builder) {
        builder.UserCamBuilder::InitCreate(part, cam);
    });
}

char* RotaryCamBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.RotaryCamBuilder");
}

EXP_expression* RotaryCamBuilder::GetBackStopOffset() const
{
    return OM::Pattern::GetReference<EXP_expression>(m_backStopOffset);
}

void RotaryCamBuilder::SetBackStopOffset(EXP_expression* expression)
{
    ReplaceOwnedExpression(this, m_backStopOffsetAttId, GetBackStopOffset(), expression);
}

RotaryCam* RotaryCamBuilder::GetObject() const
{
    return AsRotaryCam(MotionBuilder::GetObject());
}

void RotaryCamBuilder::SetObject(RotaryCam* cam)
{
    MotionBuilder::SetObject(cam);
}

int RotaryCamBuilder::validate_nothrow()
{
    // The first failing check decides the code. A new cam starts with backstop 0 and no axis, so
    // it reports the backstop first, and the axis only once the offset is positive.
    if (!IsPositiveValue(ExpressionValue(GetBackStopOffset())))
        return TVC_CAM_BUILDER_NO_BACKSTOP;
    if (GetCamAxis() == 0)
        return TVC_CAM_BUILDER_NO_DIRECTION;
    return UserCamBuilder::validate_nothrow();
}

void RotaryCamBuilder::CascadeInitializeFromObject()
{
    UserCamBuilder::CascadeInitializeFromObject();
    ImplementInitializeFromObject();
}

void RotaryCamBuilder::CascadeConfigureObjectDetails()
{
    UserCamBuilder::CascadeConfigureObjectDetails();
    ImplementConfigureObjectDetails();
}

void RotaryCamBuilder::ImplementInitializeFromObject()
{
    PART_part* const contextPart = ask_owning_part();
    if (ERROR_NEVER(contextPart == nullptr))
        return;
    RotaryCam const* const cam = GetObject();
    if (cam == nullptr) {
        // The axis is left at 0 for a new cam, so validation fails until one is chosen.
        SetBackStopOffset(NewSystemExpression(*contextPart, UString("0"), UNIT_measure_angle));
        return;
    }
    SetCamAxis(MakeCamMotionEntity(*contextPart, *cam, RotaryCamMotion));
    // Reads the axis back from the builder, so it has to follow SetCamAxis.
    NoteMadeEntity(GetCamAxis());
    SetBackStopOffset(ExpressionWithValue(*contextPart, GetBackStopOffset(), cam->GetBackStopOffset(), UNIT_measure_angle));
}

void RotaryCamBuilder::ImplementConfigureObjectDetails()
{
    RotaryCam* const obj = GetObject();
    if (ERROR_NEVER(obj == nullptr))
        return;
    // Evaluated once, so the joint limits and the cam's own offset come from the same number. With
    // 30 degrees the limits become {-30, 0} degrees, stored as about {-0.5236, 0} radians, while
    // the cam keeps 30.
    double const backstop = ExpressionValue(GetBackStopOffset());
    ConfigureCamMotion(*obj, RotaryCamMotion, GetCamAxis(), backstop);
    obj->SetBackStopOffset(backstop);
}

Motion* RotaryCamBuilder::CreateNewMotionObject(tag_t part) const
{
    return RotaryCamFactory::Create(part);
}

CamDrive* RotaryCamBuilder::CreateNewDriveObject(tag_t part) const
{
    CamDrive* const drive = CamDriveFactory::Create(part);
    drive->SetUserDescription(UString("Rotary Cam drive"));
    return drive;
}

MotionBuilder* RotaryCamBuilder::CreateBuilderForSameMotion() const
{
    // For a new cam GetObject is null, and the second builder then starts from the defaults too.
    return RotaryCamBuilderFactory::Create(ask_owning_part(), GetObject());
}

bool RotaryCamBuilder::HasSameValues(MotionBuilder const& other) const
{
    // The cast relies on other being a RotaryCamBuilder, the type CreateBuilderForSameMotion
    // returns. Backstops are compared by exact value, not by expression object, so two separate
    // expressions that both give 30 count as equal.
    auto const& cam = static_cast<RotaryCamBuilder const&>(other);
    return UserCamBuilder::HasSameValues(other) &&
           ExpressionValue(GetBackStopOffset()) == ExpressionValue(cam.GetBackStopOffset()) &&
           SameEntity(m_camAxis, cam.m_camAxis);
}

}  // namespace Velk::Tarvic

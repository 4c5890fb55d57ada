/*
 * Moves a linear cam's settings between the stored object and an editable builder. The initialise
 * cascade loads direction and backstop from the cam, validation checks them, and the configure
 * cascade writes them to the cam's motion and to the cam itself. Bodies and drive are left to the
 * base class, which each cascade calls first. The two CreateNew hooks supply the concrete cam and
 * drive for a new entry.
 */
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"

#include "expressions/Velk_Expression.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamBuilderValues.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"

namespace Velk::Tarvic {

namespace {

// The class is tested before the cast, so an object of another class yields null, just as a
// missing one does.
LinearCam* AsLinearCam(OM::Object* object)
{
    return object != nullptr && object->IsOfClass(LinearCamClassId) ? static_cast<LinearCam*>(object) : nullptr;
}

}  // namespace

// The backstop expression is owned: it goes with the builder.
VELK_OM_REGISTER(LinearCamBuilder, "Velk::Tarvic::LinearCamBuilder", 0x80000002, 0x1000, "Velk::Tarvic::UserCamBuilder",
                 "Velk::Tarvic::LinearCamBuilder", 0, VELK_OM_SIZE(LinearCamBuilder), 0,
                 VELK_OM_ATT(LinearCamBuilder, m_camDir, 0x80000000, 0x1, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(LinearCamBuilder, m_backStopOffset, 0x80000001, 0xc04001, 0x4, 0x10000,
                             "Velk::EXP_expression", nullptr));

LinearCamBuilder* LinearCamBuilderFactory::Create(PART_part& part, KinematicModel& model, PressModelRoot& root,
                                                  LinearCam* cam)
{
    return OM::Pattern::CreateInitialized<LinearCamBuilder>([&](LinearCamBuilder& builder) {
        builder.UserCamBuilder::InitCreate(part, model, root, cam);
    });
}

LinearCamBuilder* LinearCamBuilderFactory::Create(PART_part* part, LinearCam* cam)
{
    return OM::Pattern::CreateInitialized<LinearCamBuilder>([&](LinearCamBuilder& builder) {
        builder.UserCamBuilder::InitCreate(part, cam);
    });
}

char* LinearCamBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.LinearCamBuilder");
}

EXP_expression* LinearCamBuilder::GetBackStopOffset() const
{
    return OM::Pattern::GetReference<EXP_expression>(m_backStopOffset);
}

void LinearCamBuilder::SetBackStopOffset(EXP_expression* expression)
{
    // The old expression is handed over as well because the builder owns it and it is deleted on
    // replacement; do not keep a pointer from GetBackStopOffset() across this call.
    ReplaceOwnedExpression(this, m_backStopOffsetAttId, GetBackStopOffset(), expression);
}

LinearCam* LinearCamBuilder::GetObject() const
{
    return AsLinearCam(MotionBuilder::GetObject());
}

void LinearCamBuilder::SetObject(LinearCam* cam)
{
    MotionBuilder::SetObject(cam);
}

int LinearCamBuilder::validate_nothrow()
{
    // A new cam starts with the expression "0", so it fails here until a backstop is entered. With
    // 50 entered and no direction chosen, the next check fails instead.
    if (!IsPositiveValue(ExpressionValue(GetBackStopOffset())))
        return TVC_CAM_BUILDER_NO_BACKSTOP;
    if (GetCamDir() == 0)
        return TVC_CAM_BUILDER_NO_DIRECTION;
    return UserCamBuilder::validate_nothrow();
}

void LinearCamBuilder::CascadeInitializeFromObject()
{
    UserCamBuilder::CascadeInitializeFromObject();
    ImplementInitializeFromObject();
}

void LinearCamBuilder::CascadeConfigureObjectDetails()
{
    UserCamBuilder::CascadeConfigureObjectDetails();
    ImplementConfigureObjectDetails();
}

void LinearCamBuilder::ImplementInitializeFromObject()
{
    PART_part* const contextPart = ask_owning_part();
    if (ERROR_NEVER(contextPart == nullptr))
        return;
    LinearCam const* const cam = GetObject();
    // A new cam gets only a backstop expression; its direction stays 0, which validation rejects
    // until one is chosen.
    if (cam == nullptr) {
        SetBackStopOffset(NewSystemExpression(*contextPart, UString("0"), UNIT_measure_length));
        return;
    }
    SetCamDir(MakeCamMotionEntity(*contextPart, *cam, LinearCamMotion));
    // Has to follow SetCamDir, since it reads the direction just stored.
    NoteMadeEntity(GetCamDir());
    SetBackStopOffset(ExpressionWithValue(*contextPart, GetBackStopOffset(), cam->GetBackStopOffset(), UNIT_measure_length));
}

void LinearCamBuilder::ImplementConfigureObjectDetails()
{
    LinearCam* const obj = GetObject();
    if (ERROR_NEVER(obj == nullptr))
        return;
    // Evaluated once so that the motion limits and the cam's stored offset come from the same
    // number: a backstop of 50 gives the limits {-50, 0} and a stored offset of 50.
    double const backstop = ExpressionValue(GetBackStopOffset());
    ConfigureCamMotion(*obj, LinearCamMotion, GetCamDir(), backstop);
    obj->SetBackStopOffset(backstop);
}

Motion* LinearCamBuilder::CreateNewMotionObject(tag_t part) const
{
    // This has to be a LinearCam: GetObject() returns null for other classes, and the configure
    // step would then stop at its assertion.
    return LinearCamFactory::Create(part);
}

CamDrive* LinearCamBuilder::CreateNewDriveObject(tag_t part) const
{
    CamDrive* const drive = CamDriveFactory::Create(part);
    drive->SetUserDescription(UString("Linear Cam drive"));
    return drive;
}

MotionBuilder* LinearCamBuilder::CreateBuilderForSameMotion() const
{
    // For a builder without a cam, GetObject() is null and the result is again a builder for a new
    // cam.
    return LinearCamBuilderFactory::Create(ask_owning_part(), GetObject());
}

bool LinearCamBuilder::HasSameValues(MotionBuilder const& other) const
{
    // The cast is unchecked, so other has to be a LinearCamBuilder, as CreateBuilderForSameMotion
    // makes. Backstops are compared exactly, without tolerance: 50 and 50.0000001 count as
    // different.
    auto const& cam = static_cast<LinearCamBuilder const&>(other);
    return UserCamBuilder::HasSameValues(other) &&
           ExpressionValue(GetBackStopOffset()) == ExpressionValue(cam.GetBackStopOffset()) &&
           SameEntity(m_camDir, cam.m_camDir);
}

}  // namespace Velk::Tarvic

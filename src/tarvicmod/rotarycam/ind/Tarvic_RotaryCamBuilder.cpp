#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamBuilder.hpp"

#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "geometry/Velk_Math.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamBuilderValues.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"

namespace Velk::Tarvic {

namespace {

// The axis objects the builder makes follow nothing (update option 2).
constexpr int kAxisUpdateOption = 2;

RotaryCam* AsRotaryCam(OM::Object* object)
{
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
    EXP_expression* const old = GetBackStopOffset();
    if (old == expression)
        return;
    OM::SetReferencedObject(this, m_backStopOffsetAttId, expression);
    if (old != nullptr)
        OM_delete_object(old);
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
        SetBackStopOffset(NewSystemExpression(*contextPart, UString("0"), UNIT_measure_angle));
        return;
    }
    Math::Matrix3 matrix;
    Math::Point3 origin;
    cam->AskMatrixAndOrigin(matrix, origin);
    double const point[3] = {origin.x, origin.y, origin.z};
    double const zAxis[3] = {matrix[6], matrix[7], matrix[8]};
    tag_t axis = 0;
    if (int const failure = AXIS_create_doubles(contextPart->GetTag(), point, zAxis, kAxisUpdateOption, &axis))
        VELK_RAISE(failure, "The axis of the rotary cam could not be made.");
    SetCamAxis(axis);
    SetBackStopOffset(ExpressionWithValue(*contextPart, GetBackStopOffset(), cam->GetBackStopOffset(), UNIT_measure_angle));
}

void RotaryCamBuilder::ImplementConfigureObjectDetails()
{
    RotaryCam* const obj = GetObject();
    if (ERROR_NEVER(obj == nullptr))
        return;
    double const backstop = ExpressionValue(GetBackStopOffset());
    double const limits[2] = {-backstop, 0.0};
    // In degrees: CreateEditKimAxisAndNames stores rotary limits in radians.
    obj->CreateEditKimAxisAndNames(QV_KIM_DEGOF_ROTARY, QV_KIM_DIRECTION_Z, obj->GetKinematicComponentName(), true, limits);

    double direction[3] = {0.0, 0.0, 1.0};
    double point[3] = {0.0, 0.0, 0.0};
    if (int const failure = AXIS_ask_direction(GetCamAxis(), direction))
        VELK_RAISE(failure, "Tag %u is no axis.", GetCamAxis());
    AXIS_ask_point(GetCamAxis(), point);
    Math::Matrix3 matrix;
    MTX3_init_z(Math::Vector3{direction[0], direction[1], direction[2]}, matrix);
    obj->SetMatrixAndOrigin(matrix, Math::Point3{point[0], point[1], point[2]});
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

}  // namespace Velk::Tarvic

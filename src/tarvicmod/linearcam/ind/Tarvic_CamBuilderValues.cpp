/*
 * Turns the backstop offset and the motion direction of a probed cam into host expressions and
 * entities, and back into the cam's junction. Linear and rotary cams share one path: a
 * CamMotionKind table supplies the axis, the matrix row and the host calls, so the functions need
 * no branch on the kind. MakeCamMotionEntity reads the direction out of a cam, and
 * ConfigureCamMotion writes one into it. Host failures while making or editing are raised with the
 * host's own code.
 */
#include "tarvicmod/linearcam/ind/Tarvic_CamBuilderValues.hpp"

#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "geometry/Velk_Math.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Motion.hpp"

namespace Velk::Tarvic {

namespace {
// The bool exists only so that its initialiser registers the texts during static initialisation.
const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_CAM_BUILDER_NO_BACKSTOP, "The value must be greater than 0.");
    ERROR_register_message(TVC_CAM_BUILDER_NO_DIRECTION, "No direction or axis of the motion is given.");
    return true;
}();
// The entities the builders make follow nothing (update option 2).
constexpr int kEntityUpdateOption = 2;
}  // namespace

// Junction axis, matrix row and matrix initialiser must name the same axis, here x with row 0, or
// reading and writing a cam would disagree.
CamMotionKind const LinearCamMotion{QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, 0, UNIT_measure_length,
                                    DIRR_create_doubles, DIRR_ask_direction, DIRR_ask_point, MTX3_init_x,
                                    "direction"};
CamMotionKind const RotaryCamMotion{QV_KIM_DEGOF_ROTARY, QV_KIM_DIRECTION_Z, 2, UNIT_measure_angle,
                                    AXIS_create_doubles, AXIS_ask_direction, AXIS_ask_point, MTX3_init_z, "axis"};

// A missing expression reads as 0.0, which IsPositiveValue rejects just like a stored zero.
double ExpressionValue(EXP_expression const* expression)
{
    return expression != nullptr ? expression->GetValue() : 0.0;
}

EXP_expression* NewSystemExpression(PART_part& part, UString const& formula, int measureType)
{
    EXP_expression* made = nullptr;
    UString const unit = UNIT_ask_default_unit_for_measure(part.GetTag(), measureType);
    if (int const failure = EXP_create_system_exp(part.GetTag(), formula, unit, &made))
        VELK_RAISE(failure, "Expression \"%s\" refused.", formula.utf8().c_str());
    return made;
}

// An edited expression keeps its identity and unit; measureType matters only when a new one is
// made.
EXP_expression* ExpressionWithValue(PART_part& part, EXP_expression* existing, double value, int measureType)
{
    UString const formula = EXP_format_value(value);
    if (existing == nullptr)
        return NewSystemExpression(part, formula, measureType);
    if (int const failure = EXP_edit_exp(existing, formula))
        VELK_RAISE(failure, "Expression \"%s\" refused.", formula.utf8().c_str());
    return existing;
}

void ReplaceOwnedExpression(OM::Object* builder, OM::AttributeId attribute, EXP_expression* current,
                            EXP_expression* expression)
{
    // ExpressionWithValue returns the same pointer after an edit; without this test the expression
    // just stored would be deleted.
    if (current == expression)
        return;
    // The attribute is switched first, so it never refers to a deleted expression.
    OM::SetReferencedObject(builder, attribute, expression);
    if (current != nullptr)
        OM_delete_object(current);
}

tag_t MakeCamMotionEntity(PART_part& part, Motion const& cam, CamMotionKind const& kind)
{
    Math::Matrix3 matrix;
    Math::Point3 origin;
    cam.AskMatrixAndOrigin(matrix, origin);
    double const point[3] = {origin.x, origin.y, origin.z};
    // The matrix is stored row by row: row 0 gives elements 0 to 2, row 2 gives elements 6 to 8.
    int const row = 3 * kind.matrixRow;
    double const along[3] = {matrix[row], matrix[row + 1], matrix[row + 2]};
    tag_t entity = 0;
    if (int const failure = kind.createEntity(part.GetTag(), point, along, kEntityUpdateOption, &entity))
        VELK_RAISE(failure, "The %s of the cam could not be made.", kind.entityNoun);
    return entity;
}

void ConfigureCamMotion(Motion& cam, CamMotionKind const& kind, tag_t entity, double backstop)
{
    // Rotary limits are given in degrees: CreateEditKimAxisAndNames stores them in radians.
    double const limits[2] = {-backstop, 0.0};
    // A backstop of 5 allows travel from -5 to 0.
    cam.CreateEditKimAxisAndNames(kind.degreeOfFreedom, kind.junctionAxis, cam.GetKinematicComponentName(), true,
                                  limits);
    double direction[3] = {0.0, 0.0, 0.0};
    direction[kind.matrixRow] = 1.0;
    double point[3] = {0.0, 0.0, 0.0};
    // A refused entity raises before the matrix is set, but after the limits were handed over.
    if (int const failure = kind.askDirection(entity, direction))
        VELK_RAISE(failure, "Tag %u is no %s.", entity, kind.entityNoun);
    kind.askPoint(entity, point);
    Math::Matrix3 matrix;
    kind.initMatrix(Math::Vector3{direction[0], direction[1], direction[2]}, matrix);
    cam.SetMatrixAndOrigin(matrix, Math::Point3{point[0], point[1], point[2]});
}

}  // namespace Velk::Tarvic

// What the cam builders share beyond their bases: the backstop offset as a host expression of the
// builder's part, and the validation rules of a probed cam.
#pragma once

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_Object.hpp"
#include "system/Velk_UString.hpp"

namespace Velk {
class EXP_expression;
class PART_part;
}  // namespace Velk

namespace Velk::Tarvic {

// Message numbers of the cam builders.
inline constexpr int TVC_CAM_BUILDER_NO_BACKSTOP = 690008;
inline constexpr int TVC_CAM_BUILDER_NO_DIRECTION = 80000123;

/// Whether a backstop offset or ratio counts as set: 1e-10 and above. NaN does not.
inline bool IsPositiveValue(double value)
{
    return value >= 1e-10;
}

/// The value of expression; 0.0 for none.
double ExpressionValue(EXP_expression const* expression);

/// A new system expression in part with the formula and the part's default unit of measureType.
/// @throws the host's code when the part refuses it
EXP_expression* NewSystemExpression(PART_part& part, UString const& formula, int measureType);

/// The expression holding value: existing edited, or a new one in part (with the default unit of
/// measureType) when there is none.
EXP_expression* ExpressionWithValue(PART_part& part, EXP_expression* existing, double value, int measureType);

/// Stores expression in the builder's owned expression attribute and deletes the one it replaces.
void ReplaceOwnedExpression(OM::Object* builder, OM::AttributeId attribute, EXP_expression* current,
                            EXP_expression* expression);

class Motion;

/// How a probed cam moves: along a direction (linear cam, the junction's x axis) or about an axis
/// (rotary cam, the junction's z axis), and the host entity that holds that direction for the builder.
struct CamMotionKind {
    QV_KIM_degof_types_t degreeOfFreedom;
    QV_KIM_degof_direction_t junctionAxis;
    int matrixRow;  // the junction's row that points along the motion: 0 (x) or 2 (z)
    int measure;    // the unit of the backstop offset
    int (*createEntity)(tag_t part, double const point[3], double const direction[3], int updateOption,
                        tag_t* made);
    int (*askDirection)(tag_t entity, double direction[3]);
    int (*askPoint)(tag_t entity, double point[3]);
    bool (*initMatrix)(Math::Vector3 along, Math::Matrix3& matrix);
    const char* entityNoun;  // "direction" or "axis", for messages
};

extern CamMotionKind const LinearCamMotion;
extern CamMotionKind const RotaryCamMotion;

/// A new entity of the kind through the cam's origin along its junction's motion row.
/// @throws the host's code when the entity cannot be made
tag_t MakeCamMotionEntity(PART_part& part, Motion const& cam, CamMotionKind const& kind);

/// Gives the cam's component its degree of freedom with the limits {-backstop, 0} and turns the junction
/// so that its motion axis lies along the entity, through the entity's point.
/// @throws the host's code when entity is no entity of the kind
void ConfigureCamMotion(Motion& cam, CamMotionKind const& kind, tag_t entity, double backstop);

}  // namespace Velk::Tarvic

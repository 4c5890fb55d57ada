// Direction entities: a point and a unit vector, the form in which a user gives the axis of a motion.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "part/Velk_Entity.hpp"

namespace Velk {

/// The entity type of directions.
inline constexpr int RM_direction_type = 123;

VELK_OM_CLASS_ID(DIRECTION);

class DIRECTION : public RM_entity {
    VELK_OM_CLASS(DIRECTION, RM_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_point);
    VELK_OM_ATTRIBUTE_ID(m_vector);
    int AskEntityType() const override { return RM_direction_type; }
    Math::Point3 GetPoint() const { return {m_point[0], m_point[1], m_point[2]}; }
    /// Unit length (as made by DIRR_create_doubles).
    Math::Vector3 GetVector() const { return {m_vector[0], m_vector[1], m_vector[2]}; }

private:
    friend struct DirectionAccess;
    OM::FixedArray<double, 3> m_point{};
    OM::FixedArray<double, 3> m_vector{};
};

}  // namespace Velk

/// Makes a direction in the part through point along vector (normalised). updateOption is kept for
/// callers that pass the host's update option; the stand-in makes no associative directions.
/// 0 on success; 68 for a tag that is no part, a null argument or a vector of zero or non-finite length
/// (nothing is made then).
int DIRR_create_doubles(Velk::tag_t part, double const point[3], double const vector[3], int updateOption,
                        Velk::tag_t* direction);
/// The unit vector of a direction; 68 for a tag that is no direction.
int DIRR_ask_direction(Velk::tag_t direction, double vector[3]);
/// The point of a direction; 68 for a tag that is no direction.
int DIRR_ask_point(Velk::tag_t direction, double point[3]);

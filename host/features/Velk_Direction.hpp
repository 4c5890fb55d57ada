// Directions and axes: entities of a part made of a point and a unit direction. Builders keep the
// direction a cam slides along (a direction) or turns about (an axis) in them.
//
// The update option of the creation functions says how the entity follows the geometry it was made
// from; the stand-in keeps no such associativity and stores the values only.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "part/Velk_Entity.hpp"

namespace Velk {

inline constexpr int RM_direction_type = 195;
inline constexpr int RM_datum_axis_type = 196;

VELK_OM_CLASS_ID(DIRECTION_entity);

/// A point and a direction of unit length. An AXIS_entity answers another entity type only.
class DIRECTION_entity : public RM_entity {
    VELK_OM_CLASS(DIRECTION_entity, RM_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_point);
    VELK_OM_ATTRIBUTE_ID(m_direction);
    int AskEntityType() const override { return RM_direction_type; }
    Math::Point3 GetPoint() const { return {m_point[0], m_point[1], m_point[2]}; }
    Math::Vector3 GetDirection() const { return {m_direction[0], m_direction[1], m_direction[2]}; }

private:
    friend struct DirectionAccess;
    OM::FixedArray<double, 3> m_point{};
    OM::FixedArray<double, 3> m_direction{};
};

VELK_OM_CLASS_ID(AXIS_entity);

class AXIS_entity : public DIRECTION_entity {
    VELK_OM_CLASS(AXIS_entity, DIRECTION_entity)
public:
    int AskEntityType() const override { return RM_datum_axis_type; }
};

}  // namespace Velk

/// Makes a direction in the part through point along direction (normalised); 0, 68 for a tag that is no
/// part, 1 for a direction of length zero or with a non-finite component (nothing is made then).
int DIRR_create_doubles(Velk::tag_t part, double const point[3], double const direction[3], int updateOption,
                        Velk::tag_t* made);
/// 0, or 68 for a tag that is no direction (nor axis).
int DIRR_ask_direction(Velk::tag_t direction, double values[3]);
int DIRR_ask_point(Velk::tag_t direction, double point[3]);
/// 0; 68 for a tag that is no direction; 1 for a direction of length zero (nothing changes). Undo-logged.
int DIRR_set_direction(Velk::tag_t direction, double const values[3]);
int DIRR_set_point(Velk::tag_t direction, double const point[3]);

/// The same for axes.
int AXIS_create_doubles(Velk::tag_t part, double const point[3], double const direction[3], int updateOption,
                        Velk::tag_t* made);
int AXIS_ask_direction(Velk::tag_t axis, double values[3]);
int AXIS_ask_point(Velk::tag_t axis, double point[3]);

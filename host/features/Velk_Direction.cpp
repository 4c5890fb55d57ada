#include "features/Velk_Direction.hpp"

#include "om/Velk_ObjectManager.hpp"

#include <algorithm>
#include <cmath>

namespace Velk {

namespace {
constexpr double kZero[3] = {0.0, 0.0, 0.0};
}

VELK_OM_REGISTER(DIRECTION_entity, "Velk::DIRECTION_entity", 2000, 0x0, "Velk::RM_entity", "Velk::RM_entity", 1,
                 VELK_OM_SIZE(DIRECTION_entity), 1721409025u,
                 VELK_OM_ATT(DIRECTION_entity, m_point, 2001, 0x0, 0x30006, 0x0, nullptr, kZero),
                 VELK_OM_ATT(DIRECTION_entity, m_direction, 2002, 0x0, 0x30006, 0x0, nullptr, kZero));
VELK_OM_REGISTER(AXIS_entity, "Velk::AXIS_entity", 3000, 0x0, "Velk::DIRECTION_entity", "Velk::RM_entity", 1,
                 VELK_OM_SIZE(AXIS_entity), 46947589u);

struct DirectionAccess {
    static void Init(DIRECTION_entity* entity, OM::Object* owner) { entity->InitEntity(owner); }
    static void SetPoint(DIRECTION_entity* entity, double const point[3])
    {
        OM::Pattern::LogUnlessFlagged(entity);
        std::copy(point, point + 3, entity->m_point.begin());
    }
    static void SetDirection(DIRECTION_entity* entity, double const unit[3])
    {
        OM::Pattern::LogUnlessFlagged(entity);
        std::copy(unit, unit + 3, entity->m_direction.begin());
    }
};

namespace {

bool Normalised(double const direction[3], double unit[3])
{
    if (direction == nullptr)
        return false;
    double const length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!std::isfinite(length) || !(length > 0.0))
        return false;
    for (int i = 0; i < 3; ++i)
        unit[i] = direction[i] / length;
    return true;
}

DIRECTION_entity* Find(tag_t tag)
{
    return static_cast<DIRECTION_entity*>(OM::TagToTypedPointer(tag, DIRECTION_entityClassId));
}

template <class Entity>
int Create(tag_t part, double const point[3], double const direction[3], tag_t* made)
{
    auto* owner = static_cast<PART_part*>(OM::TagToTypedPointer(part, PART_partClassId));
    if (owner == nullptr || point == nullptr)
        return OM::OM_INVALID_TAG;
    double unit[3];
    if (!Normalised(direction, unit))
        return 1;
    Entity* entity = OM::Pattern::CreateObjectOf<Entity>();
    DirectionAccess::Init(entity, owner);
    DirectionAccess::SetPoint(entity, point);
    DirectionAccess::SetDirection(entity, unit);
    if (made)
        *made = entity->GetTag();
    return 0;
}

int AskPoint(DIRECTION_entity const* entity, double point[3])
{
    if (entity == nullptr || point == nullptr)
        return OM::OM_INVALID_TAG;
    Math::Point3 const p = entity->GetPoint();
    point[0] = p.x;
    point[1] = p.y;
    point[2] = p.z;
    return 0;
}

int AskDirection(DIRECTION_entity const* entity, double values[3])
{
    if (entity == nullptr || values == nullptr)
        return OM::OM_INVALID_TAG;
    Math::Vector3 const d = entity->GetDirection();
    values[0] = d.x;
    values[1] = d.y;
    values[2] = d.z;
    return 0;
}

}  // namespace

}  // namespace Velk

using namespace Velk;

int DIRR_create_doubles(tag_t part, double const point[3], double const direction[3], int, tag_t* made)
{
    return Create<DIRECTION_entity>(part, point, direction, made);
}

int DIRR_ask_direction(tag_t direction, double values[3])
{
    return AskDirection(Find(direction), values);
}

int DIRR_ask_point(tag_t direction, double point[3])
{
    return AskPoint(Find(direction), point);
}

int DIRR_set_direction(tag_t direction, double const values[3])
{
    DIRECTION_entity* entity = Find(direction);
    if (entity == nullptr)
        return OM::OM_INVALID_TAG;
    double unit[3];
    if (!Normalised(values, unit))
        return 1;
    DirectionAccess::SetDirection(entity, unit);
    return 0;
}

int DIRR_set_point(tag_t direction, double const point[3])
{
    DIRECTION_entity* entity = Find(direction);
    if (entity == nullptr || point == nullptr)
        return OM::OM_INVALID_TAG;
    DirectionAccess::SetPoint(entity, point);
    return 0;
}

int AXIS_create_doubles(tag_t part, double const point[3], double const direction[3], int, tag_t* made)
{
    return Create<AXIS_entity>(part, point, direction, made);
}

int AXIS_ask_direction(tag_t axis, double values[3])
{
    return AskDirection(static_cast<AXIS_entity*>(OM::TagToTypedPointer(axis, AXIS_entityClassId)), values);
}

int AXIS_ask_point(tag_t axis, double point[3])
{
    return AskPoint(static_cast<AXIS_entity*>(OM::TagToTypedPointer(axis, AXIS_entityClassId)), point);
}

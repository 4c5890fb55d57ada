/*
 * Makes direction entities from raw doubles and reads them back by tag. Creation checks the
 * arguments, normalises the vector and hands the result to DirectionAccess, which fills the
 * private arrays. The two query functions resolve the tag to a DIRECTION and copy three components
 * out, leaving the output alone on error.
 */
#include "features/Velk_Direction.hpp"

#include "part/Velk_Part.hpp"

#include <algorithm>
#include <cmath>

namespace Velk {

namespace {
constexpr double kZero[] = {0.0};
}  // namespace

VELK_OM_REGISTER(DIRECTION, "Velk::DIRECTION", 2000, 0x0, "Velk::RM_entity", "Velk::RM_entity", 1, VELK_OM_SIZE(DIRECTION),
                 702163284u, VELK_OM_ATT(DIRECTION, m_point, 2001, 0x0, 0x30006, 0x0, nullptr, kZero),
                 VELK_OM_ATT(DIRECTION, m_vector, 2002, 0x0, 0x30006, 0x0, nullptr, kZero));

struct DirectionAccess {
    // Stores the vector as given, so the caller must pass unit length. The object is logged before
    // the copies, because these write the arrays directly and not through an attribute setter.
    static DIRECTION* New(OM::Object* owner, double const point[3], double const vector[3])
    {
        auto* direction = OM::Pattern::CreateObjectOf<DIRECTION>();
        direction->InitEntity(owner);
        OM::Pattern::LogUnlessFlagged(direction);
        std::copy(point, point + 3, direction->m_point.begin());
        std::copy(vector, vector + 3, direction->m_vector.begin());
        return direction;
    }
};

}  // namespace Velk

using namespace Velk;

int DIRR_create_doubles(tag_t part, double const point[3], double const vector[3], int /*updateOption*/,
                        tag_t* direction)
{
    auto* owner = static_cast<PART_part*>(OM::TagToTypedPointer(part, PART_partClassId));
    if (owner == nullptr || point == nullptr || vector == nullptr)
        return OM::OM_INVALID_TAG;
    double const length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
    // The negated comparison also catches NaN, which a plain length <= 0.0 would let through. The
    // finite test also refuses vectors whose squares overflow, such as one with a component of
    // 1e200.
    if (!(length > 0.0) || !std::isfinite(length))
        return OM::OM_INVALID_TAG;
    // For (0, 3, 4) the length is 5 and the stored vector is (0, 0.6, 0.8).
    double const unit[] = {vector[0] / length, vector[1] / length, vector[2] / length};
    DIRECTION* made = DirectionAccess::New(owner, point, unit);
    // The tag is optional; with a null pointer the entity is still made.
    if (direction)
        *direction = made->GetTag();
    return 0;
}

int DIRR_ask_direction(tag_t direction, double vector[3])
{
    auto* found = static_cast<DIRECTION*>(OM::TagToTypedPointer(direction, DIRECTIONClassId));
    if (found == nullptr || vector == nullptr)
        return OM::OM_INVALID_TAG;
    Math::Vector3 const v = found->GetVector();
    vector[0] = v.x;
    vector[1] = v.y;
    vector[2] = v.z;
    return 0;
}

int DIRR_ask_point(tag_t direction, double point[3])
{
    auto* found = static_cast<DIRECTION*>(OM::TagToTypedPointer(direction, DIRECTIONClassId));
    if (found == nullptr || point == nullptr)
        return OM::OM_INVALID_TAG;
    Math::Point3 const p = found->GetPoint();
    point[0] = p.x;
    point[1] = p.y;
    point[2] = p.z;
    return 0;
}

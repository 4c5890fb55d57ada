/*
 * Keeps a frame of its own as 16 doubles, a 4 by 4 placement stored row by row. Creation binds the
 * object to the owner's part and then writes the identity; origin and rotation are picked out of
 * that array on demand, so one write changes both together.
 */
#include "tarvicmod/utilities/ind/Tarvic_DefaultCoordinateSystem.hpp"

#include "part/Velk_Entity.hpp"
#include "system/Velk_L10N.hpp"

namespace Velk::Tarvic {

namespace {
constexpr double kZero[] = {0.0};
}  // namespace

VELK_OM_REGISTER(DefaultCoordinateSystem, "Velk::Tarvic::DefaultCoordinateSystem", 0x80000001, 0x1000,
                 "Velk::OM::TaggedObject", "Velk::Tarvic::DefaultCoordinateSystem", 0,
                 VELK_OM_SIZE(DefaultCoordinateSystem), 0,
                 VELK_OM_ATT(DefaultCoordinateSystem, m_transformMatrix, 0x80000000, 0x1, 0x100006, 0x0, nullptr, kZero));

void DefaultCoordinateSystem::InitCreate(void const* owner)
{
    Part::BindToPartOf(this, static_cast<OM::Object const*>(owner));
    SetTransformMatrix(Math::TransformMatrix::Identity());
}

UString DefaultCoordinateSystem::GetName()
{
    return System::L10N::Localize(__FILE__, "defaultCoordinateSystem_Title", "Default Coordinate System",
                                  "Tarvic::DefaultCoordinateSystem");
}

Math::Point3 DefaultCoordinateSystem::GetOrigin() const
{
    // The fourth column of the first three rows: row r has it at index 4 * r + 3.
    return {m_transformMatrix[3], m_transformMatrix[7], m_transformMatrix[11]};
}

Math::Matrix3 DefaultCoordinateSystem::GetRotationMatrix() const
{
    Math::Matrix3 rotation;
    // Rows are four long in the source but three long here, so indices 3 and 7 are skipped and row
    // 1 starts at 4.
    rotation.values = {m_transformMatrix[0], m_transformMatrix[1], m_transformMatrix[2],
                       m_transformMatrix[4], m_transformMatrix[5], m_transformMatrix[6],
                       m_transformMatrix[8], m_transformMatrix[9], m_transformMatrix[10]};
    return rotation;
}

Math::TransformMatrix DefaultCoordinateSystem::GetTransformMatrix()
{
    Math::TransformMatrix matrix;
    GetTransformMatrix(matrix);
    return matrix;
}

void DefaultCoordinateSystem::GetTransformMatrix(Math::TransformMatrix& matrix) const
{
    matrix.values = m_transformMatrix;
}

void DefaultCoordinateSystem::SetTransformMatrix(Math::TransformMatrix const& matrix)
{
    // Logging comes before the assignment, so that undo can bring back the values about to be
    // overwritten.
    OM::Pattern::LogUnlessFlagged(this);
    m_transformMatrix = matrix.values;
}

}  // namespace Velk::Tarvic

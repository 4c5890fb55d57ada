// A plain coordinate system: its own placement, the identity when made.
#pragma once

#include "tarvicmod/utilities/ind/Tarvic_ICoordinateSystem.hpp"

#include "om/Velk_PersistentClass.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(DefaultCoordinateSystem);

class DefaultCoordinateSystem : public OM::TaggedObject, public ICoordinateSystem {
    VELK_OM_CLASS(DefaultCoordinateSystem, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_transformMatrix);

    void InitCreate(void const* owner);

    /// The localised "Default Coordinate System".
    UString GetName() override;
    /// Elements 3, 7 and 11 of the placement.
    Math::Point3 GetOrigin() const override;
    /// Elements 0, 1, 2, 4, 5, 6, 8, 9 and 10.
    Math::Matrix3 GetRotationMatrix() const override;
    /// The stored placement itself.
    Math::TransformMatrix GetTransformMatrix() override;
    void GetTransformMatrix(Math::TransformMatrix& matrix) const;
    /// Stores all 16 doubles (undo-logged).
    void SetTransformMatrix(Math::TransformMatrix const& matrix);

private:
    OM::FixedArray<double, 16> m_transformMatrix{};
};

class DefaultCoordinateSystemFactory {
public:
    VELK_OM_FACTORY_METHOD(DefaultCoordinateSystem, Create, InitCreate)
};

}  // namespace Velk::Tarvic

// A coordinate frame of a host kinematic component (a junction) seen as a coordinate system.
#pragma once

#include "tarvicmod/utilities/ind/Tarvic_ICoordinateSystem.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_PersistentClass.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(QVKimJunctionCoordinateSystemAdapter);

class QVKimJunctionCoordinateSystemAdapter : public OM::TaggedObject, public ICoordinateSystem {
    VELK_OM_CLASS(QVKimJunctionCoordinateSystemAdapter, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_kinematicJunction);

    /// While the checking level is above 0, a null junction is reported; it then reads as a missing
    /// source. The adapter joins the junction's part.
    void InitCreate(QV_KIM_junction* junction);

    /// The junction's name; empty without a junction.
    UString GetName() override;
    /// The junction's origin; (0, 0, 0) without a junction.
    Math::Point3 GetOrigin() const override;
    /// The transpose of the junction's orientation, whose rows are the frame's axes: the result has
    /// them as columns. The identity without a junction.
    Math::Matrix3 GetRotationMatrix() const override;

    QV_KIM_junction* GetJunction() const { return OM::Pattern::GetReference<QV_KIM_junction>(m_kinematicJunction); }

private:
    void SetJunction(QV_KIM_junction* junction) { OM::Pattern::SetReference(this, m_kinematicJunctionAttId, junction); }

    OM::Object* m_kinematicJunction = nullptr;
};

class QVKimJunctionCoordinateSystemAdapterFactory {
public:
    VELK_OM_FACTORY_METHOD(QVKimJunctionCoordinateSystemAdapter, Create, InitCreate)
};

}  // namespace Velk::Tarvic

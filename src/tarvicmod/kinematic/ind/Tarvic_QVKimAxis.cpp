/*
 * Answers the module's axis queries from a host degree of freedom, holding only a reference to it
 * and asking it for name and type on each call; InitInstance sets that reference, and the queries
 * read it back through GetKimAxis.
 */
#include "tarvicmod/kinematic/ind/Tarvic_QVKimAxis.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicCast.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "system/Velk_Error.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(QVKimAxis, "Velk::Tarvic::QVKimAxis", 1000, 0x2, "Velk::Tarvic::KinematicAxis",
                 "Velk::Tarvic::QVKimAxis", 1, VELK_OM_SIZE(QVKimAxis), 409306371u,
    VELK_OM_ATT(QVKimAxis, m_kimAxis, 1001, 0x604000, 0x4, 0x10000, "Velk::QV_KIM_degof", nullptr));

void QVKimAxis::on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                                     OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    KinematicAxis::on_reference_deleted(referencing, attribute, referenced, action);
    // The base has already run, so this overrides its action for this attribute alone; other
    // attributes keep the base's answer.
    if (attribute == m_kimAxisAttId && action != nullptr)
        *action = OM_deleted_ref_delete_referencer;
}

UString QVKimAxis::GetIDString()
{
    QV_KIM_degof* kimAxis = GetKimAxis();
    if (ERROR_NEVER(nullptr == kimAxis))
        return {};
    return kimAxis->GetName();
}

KinematicAxisType QVKimAxis::GetAxisType()
{
    QV_KIM_degof* kimAxis = GetKimAxis();
    if (ERROR_NEVER(nullptr == kimAxis))
        return KINEMATIC_AXIS_NONE;
    switch (kimAxis->GetType()) {
    case QV_KIM_DEGOF_LINEAR:
        return KINEMATIC_AXIS_LINEAR;
    case QV_KIM_DEGOF_ROTARY:
        return KINEMATIC_AXIS_ROTARY;
    default:
        return KINEMATIC_AXIS_NONE;
    }
}

QV_KIM_degof* QVKimAxis::GetKimAxis() const
{
    // The field is a plain Object pointer, so the class is tested before the downcast, and callers
    // must handle null.
    return IsObjectOfClass(m_kimAxis, QV_KIM_degofClassId) ? static_cast<QV_KIM_degof*>(m_kimAxis)
                                                                              : nullptr;
}

void QVKimAxis::SetKimAxis(QV_KIM_degof* axis)
{
    OM::SetReferencedObject(this, m_kimAxisAttId, axis);
}

void QVKimAxis::InitInstance(void* owner, QV_KIM_degof& axis)
{
    // A cast from void* adjusts no address, so owner must have been passed as the address of its
    // OM::Object part.
    init_object(static_cast<OM::Object*>(owner));
    SetKimAxis(&axis);
}

}  // namespace Velk::Tarvic

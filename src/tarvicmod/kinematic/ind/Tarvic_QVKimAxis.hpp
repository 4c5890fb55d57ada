// The axis adapter over a host degree of freedom.
#pragma once

#include "tarvicmod/kinematic/ind/Tarvic_KinematicAxis.hpp"

namespace Velk {
class QV_KIM_degof;
}

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(QVKimAxis);

class QVKimAxis : public KinematicAxis {
    VELK_OM_CLASS(QVKimAxis, KinematicAxis)
public:
    VELK_OM_ATTRIBUTE_ID(m_kimAxis);

    /// The host degree of freedom going away takes the adapter with it (action 4).
    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;
    /// The host degree of freedom's name; empty (with an assertion) without one.
    UString GetIDString() override;
    /// 1 or 2 as the host type is 1 or 2; 0 for any other type and without a host degree of freedom.
    KinematicAxisType GetAxisType() override;

    QV_KIM_degof* GetKimAxis() const;

    VELK_OM_FACTORY_METHOD(QVKimAxis, MakeInstance, InitInstance)
    void InitInstance(void* owner, QV_KIM_degof& axis);

private:
    void SetKimAxis(QV_KIM_degof* axis);

    OM::Object* m_kimAxis = nullptr;
};

class QVKimAxisFactory {
public:
    /// A new axis adapter owned by owner (the component adapter that asks for it).
    static QVKimAxis* Instance(void* owner, QV_KIM_degof& axis) { return QVKimAxis::MakeInstance(owner, axis); }
};

}  // namespace Velk::Tarvic

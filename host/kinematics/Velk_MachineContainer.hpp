// The machine container of a part (QV_DLQ), which holds a machine-kinematics main object, and the host
// settings of kinematic components and degrees of freedom that the kinematics keep outside the component
// itself: whether a component takes part in collision checking and the colour it is shown in, and the
// default motion settings of a new degree of freedom.
//
// All of them are classes of the object manager in the part of what they describe: undo-logged, saved
// with the part, and deleted with the main object or component they belong to.
#pragma once

#include "kinematics/Velk_Kinematics.hpp"

namespace Velk {

VELK_OM_CLASS_ID(QV_DLQ);

/// A machine container: the object under which a part shows its machine, holding its main object.
class QV_DLQ : public QV_storable_entity {
    VELK_OM_CLASS(QV_DLQ, QV_storable_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_main);

    /// The main object going away takes its container with it.
    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

    SIM_KIM_main* GetKinematicsMain() const;
    void SetKinematicsMain(SIM_KIM_main* main);

private:
    friend struct MachineContainerAccess;
    OM::Object* m_main = nullptr;
};

VELK_OM_CLASS_ID(QV_KIM_component_settings);

/// The settings of one component that the component does not hold itself.
class QV_KIM_component_settings : public OM::VersionedObject {
    VELK_OM_CLASS(QV_KIM_component_settings, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_component);
    VELK_OM_ATTRIBUTE_ID(m_collisionEnabled);
    VELK_OM_ATTRIBUTE_ID(m_hasColour);
    VELK_OM_ATTRIBUTE_ID(m_colour);

    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;

private:
    friend struct MachineContainerAccess;
    OM::Object* m_component = nullptr;
    bool m_collisionEnabled = true;
    bool m_hasColour = false;
    int m_colour = 0;
};

}  // namespace Velk

/// A new machine container in the part of the owner's tag.
Velk::QV_DLQ* QV_DLQ_create(Velk::tag_t owner);
/// The first machine container of the part, or null.
Velk::QV_DLQ* QV_DLQ_ask_of_part(Velk::tag_t part);

/// Whether the component takes part in collision checking (true unless it was switched off). 0, or 68 for
/// a null component.
int QV_KIM_component_ask_collision_enabled(Velk::QV_KIM_component const* component, bool* enabled);
int QV_KIM_component_set_collision_enabled(Velk::QV_KIM_component* component, bool enabled);
/// The colour the component is shown in: 0 with the colour when it has one of its own, 1 when it is shown
/// in the colours of its geometry, 68 for a null component.
int QV_KIM_component_ask_colour(Velk::QV_KIM_component const* component, int* colour);
int QV_KIM_component_set_colour(Velk::QV_KIM_component* component, int colour);

/// Gives a degree of freedom the host's default motion settings for its type in the units of its part:
/// the step tolerances (settings 5 and 6), 0.01 mm or 0.0004 inch for a linear axis, 0.01 degree (in
/// radians) or 0.0004 of it for a rotary one. Other settings, limits and the value stay. 0, or 68 for a
/// null degree of freedom.
int QV_KIM_degof_set_default_motion_settings(Velk::QV_KIM_degof* degof);

#include "kinematics/Velk_MachineContainer.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"

namespace Velk {

VELK_OM_REGISTER(QV_DLQ, "Velk::QV_DLQ", 1000, 0x0, "Velk::QV_storable_entity", "Velk::QV_DLQ", 1,
                 VELK_OM_SIZE(QV_DLQ), 3120261232u,
                 VELK_OM_ATT(QV_DLQ, m_main, 1001, 0x404000, 0x4, 0x10000, "Velk::SIM_KIM_main", nullptr));

VELK_OM_REGISTER(QV_KIM_component_settings, "Velk::QV_KIM_component_settings", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::QV_KIM_component_settings", 1, VELK_OM_SIZE(QV_KIM_component_settings), 3120261233u,
                 VELK_OM_ATT(QV_KIM_component_settings, m_component, 1001, 0x404000, 0x4, 0x10000,
                             "Velk::QV_KIM_component", nullptr),
                 VELK_OM_ATT(QV_KIM_component_settings, m_collisionEnabled, 1002, 0x0, 0x0, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(QV_KIM_component_settings, m_hasColour, 1003, 0x0, 0x0, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(QV_KIM_component_settings, m_colour, 1004, 0x0, 0x3, 0x0, nullptr, nullptr));

void QV_DLQ::on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                                  OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    QV_storable_entity::on_reference_deleted(referencing, attribute, referenced, action);
    if (attribute == m_mainAttId && action != nullptr)
        *action = OM_deleted_ref_delete_referencer;
}

SIM_KIM_main* QV_DLQ::GetKinematicsMain() const { return OM::Pattern::GetReference<SIM_KIM_main>(m_main); }

void QV_DLQ::SetKinematicsMain(SIM_KIM_main* main) { OM::Pattern::SetReference(this, m_mainAttId, main); }

void QV_KIM_component_settings::on_reference_deleted(OM::MethodicObject* referencing,
                                                     OM::AttributeId const& attribute,
                                                     OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    OM::VersionedObject::on_reference_deleted(referencing, attribute, referenced, action);
    if (attribute == m_componentAttId && action != nullptr)
        *action = OM_deleted_ref_delete_referencer;
}

struct MachineContainerAccess {
    static QV_KIM_component_settings const* Find(QV_KIM_component const& component)
    {
        for (OM::Object* object : OM::ObjectsOfClass(component.GetOMPartTag(), QV_KIM_component_settingsClassId)) {
            auto const* settings = static_cast<QV_KIM_component_settings const*>(object);
            if (settings->m_component == &component)
                return settings;
        }
        return nullptr;
    }
    static QV_KIM_component_settings& FindOrCreate(QV_KIM_component& component)
    {
        if (auto const* found = Find(component))
            return const_cast<QV_KIM_component_settings&>(*found);
        auto* settings = OM::Pattern::CreateObjectOf<QV_KIM_component_settings>();
        settings->init_object(&component);
        OM::Pattern::SetReference(settings, QV_KIM_component_settings::m_componentAttId, &component);
        return *settings;
    }
    static bool CollisionEnabled(QV_KIM_component const& component)
    {
        auto const* settings = Find(component);
        return settings == nullptr || settings->m_collisionEnabled;
    }
    static void SetCollisionEnabled(QV_KIM_component& component, bool enabled)
    {
        if (enabled == CollisionEnabled(component))
            return;
        QV_KIM_component_settings& settings = FindOrCreate(component);
        OM::Pattern::SetValue(&settings, QV_KIM_component_settings::m_collisionEnabledAttId,
                              settings.m_collisionEnabled, enabled);
    }
    static bool Colour(QV_KIM_component const& component, int& colour)
    {
        auto const* settings = Find(component);
        if (settings == nullptr || !settings->m_hasColour)
            return false;
        colour = settings->m_colour;
        return true;
    }
    static void SetColour(QV_KIM_component& component, int colour)
    {
        QV_KIM_component_settings& settings = FindOrCreate(component);
        OM::Pattern::SetValue(&settings, QV_KIM_component_settings::m_hasColourAttId, settings.m_hasColour, true);
        OM::Pattern::SetValue(&settings, QV_KIM_component_settings::m_colourAttId, settings.m_colour, colour);
    }
};

}  // namespace Velk

using namespace Velk;

QV_DLQ* QV_DLQ_create(tag_t owner)
{
    auto* container = OM::Pattern::CreateObjectOf<QV_DLQ>();
    container->init_object(OM::TagToPointer(owner));
    return container;
}

QV_DLQ* QV_DLQ_ask_of_part(tag_t part)
{
    std::vector<OM::Object*> const found = OM::ObjectsOfClass(part, QV_DLQClassId);
    return found.empty() ? nullptr : static_cast<QV_DLQ*>(found.front());
}

int QV_KIM_component_ask_collision_enabled(QV_KIM_component const* component, bool* enabled)
{
    if (component == nullptr || enabled == nullptr)
        return 68;
    *enabled = MachineContainerAccess::CollisionEnabled(*component);
    return 0;
}

int QV_KIM_component_set_collision_enabled(QV_KIM_component* component, bool enabled)
{
    if (component == nullptr)
        return 68;
    MachineContainerAccess::SetCollisionEnabled(*component, enabled);
    return 0;
}

int QV_KIM_component_ask_colour(QV_KIM_component const* component, int* colour)
{
    if (component == nullptr || colour == nullptr)
        return 68;
    return MachineContainerAccess::Colour(*component, *colour) ? 0 : 1;
}

int QV_KIM_component_set_colour(QV_KIM_component* component, int colour)
{
    if (component == nullptr)
        return 68;
    MachineContainerAccess::SetColour(*component, colour);
    return 0;
}

int QV_KIM_degof_set_default_motion_settings(QV_KIM_degof* degof)
{
    if (degof == nullptr)
        return 68;
    int units = 0;
    PART_ask_units(degof->GetOMPartTag(), &units);
    bool const metric = units == 0;
    double step = 0.0;
    if (degof->GetType() == QV_KIM_DEGOF_ROTARY)
        step = (metric ? 0.01 : 0.0004) * 3.141592653589793 / 180.0;
    else
        step = metric ? 0.01 : 0.0004;
    degof->SetSetting(5, step);
    degof->SetSetting(6, step);
    return 0;
}

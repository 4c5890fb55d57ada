#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"

#include "update/Velk_Update.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(KinematicModel, "Velk::Tarvic::KinematicModel", 1000, 0x1, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::KinematicModel", 2, nullptr, 403119079u,
    VELK_OM_ATT(KinematicModel, m_kinematicComponents, 1001, 0xe04000, 0x12, 0x10000,
                "Velk::Tarvic::KinematicComponent", nullptr));

OM::UpdateResult KinematicModel::update()
{
    return {UpdateGeometryComponents() ? 1u : 0u, 0xFFFF};
}

void KinematicModel::Traverse(KinematicComponentPlacementFunction const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, Traverse);
}

void KinematicModel::TraverseConst(KinematicComponentPlacementFunctionConst const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, TraverseConst);
}

void KinematicModel::TraverseOnly(KinematicComponentFunction const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, TraverseOnly);
}

void KinematicModel::TraverseOnlyConst(KinematicComponentFunctionConst const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, TraverseOnlyConst);
}

void KinematicModel::ResetValuators()
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, ResetValuators);
}

void KinematicModel::DeleteValuators()
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, DeleteValuators);
}

void KinematicModel::SetAxesValues(AxisValueMap const&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, SetAxesValues);
}

void KinematicModel::SetAxisValue(UString const&, double)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, SetAxisValue);
}

KinematicComponent* KinematicModel::SearchComponentByAxisName(UString const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, SearchComponentByAxisName);
}

bool KinematicModel::UpdateGeometryComponents()
{
    TagSet const excluded = GetDirectlyMountedGeometry();
    bool changed = false;
    TraverseOnly([&](KinematicComponent* component) {
        if (component->UpdateGeometryComponents(excluded)) {
            UPDATE_log_object_to_update(component);
            changed = true;
        }
        return false;
    });
    return changed;
}

TagSet KinematicModel::GetDirectlyMountedGeometry()
{
    TagSet mounted;
    TraverseOnly([&](KinematicComponent* component) {
        for (tag_t geometry : component->GetGeometry(false))
            mounted.insert(geometry);
        return false;
    });
    return mounted;
}

KinematicComponentNameCheckType KinematicModel::CheckIfValidComponentName(UString const&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, CheckIfValidComponentName);
}

UString KinematicModel::GenerateUniqueComponentName(UString const&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, GenerateUniqueComponentName);
}

KinematicComponent* KinematicModel::CreateKinematicComponent()
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, CreateKinematicComponent);
}

void KinematicModel::MoveKinematicComponent(KinematicComponent&, KinematicComponent&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, MoveKinematicComponent);
}

KinematicComponent* KinematicModel::GetRootComponent() const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, GetRootComponent);
}

std::vector<KinematicComponent*> KinematicModel::GetKinematicComponents() const
{
    return OM::Pattern::List<KinematicComponent>(m_kinematicComponents);
}

OM::LinkSetIterator<KinematicComponent> KinematicModel::GetKinematicComponentsRange() const
{
    return OM::Pattern::Range<KinematicComponent>(m_kinematicComponents);
}

bool KinematicModel::AddKinematicComponent(KinematicComponent* component)
{
    return OM::Pattern::AddLink(this, m_kinematicComponentsAttId, component);
}

bool KinematicModel::RemoveKinematicComponent(KinematicComponent* component)
{
    return OM::Pattern::RemoveLink(this, m_kinematicComponentsAttId, component);
}

}  // namespace Velk::Tarvic

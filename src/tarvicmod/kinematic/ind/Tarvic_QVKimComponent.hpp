// The component adapter over a host kinematic component. It stores nothing of the host's: names,
// mounted geometry, axis values and placements stay in the host component.
#pragma once

#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"

namespace Velk {
class QV_KIM_component;
}

namespace Velk::Tarvic {

class QVKimAxis;
class QVKimModel;

VELK_OM_CLASS_ID(QVKimComponent);

class QVKimComponent : public KinematicComponent {
    VELK_OM_CLASS(QVKimComponent, KinematicComponent)
public:
    VELK_OM_ATTRIBUTE_ID(m_kimComponent);
    VELK_OM_ATTRIBUTE_ID(m_kimAxis);

    /// The host component going away takes the adapter with it (action 4) and empties the model's cache.
    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;
    std::vector<tag_t> GetGeometry(bool recursive) override;
    std::vector<tag_t> GetCoordinateSystems() override;
    void Traverse(KinematicComponentPlacementFunction const& visit) override;
    void TraverseConst(KinematicComponentPlacementFunctionConst const& visit) const override;
    /// From the host component's chain of parents, without a walk of the components below.
    Math::TransformMatrix GetPlacement() const override;
    void TraverseOnly(KinematicComponentFunction const& visit) override;
    void TraverseOnlyConst(KinematicComponentFunctionConst const& visit) const override;
    bool AddGeometry(tag_t geometry) override;
    bool RemoveGeometry(tag_t geometry) override;
    /// One change of the host component's mounted geometry for the whole list.
    int AddGeometries(std::vector<tag_t> const& geometry) override;
    int RemoveGeometries(std::vector<tag_t> const& geometry, bool stopAtRefusal) override;
    void RemoveAllGeometry() override;
    bool HasDirectlyMountedGeometry(tag_t geometry) const override;
    UString GetIDString() override;
    void SetIDString(UString const& name) override;
    /// Made on the first request and kept; null (nothing stored) without a host degree of freedom.
    KinematicAxis* GetKinematicAxis() const override;
    KinematicComponent* GetParentComponent() const override;

    QV_KIM_component* GetKimComponent() const;

    VELK_OM_FACTORY_METHOD(QVKimComponent, MakeInstance, InitInstance)
    void InitInstance(QVKimModel& model, QV_KIM_component& component);

private:
    void SetKimComponent(QV_KIM_component* component);
    void SetKinematicAxis(QVKimAxis* axis) const;
    QVKimAxis* GetKinematicAxisInternal() const;
    QVKimModel* GetQVKimModel() const;

    OM::Object* m_kimComponent = nullptr;
    OM::Object* m_kimAxis = nullptr;
};

class QVKimComponentFactory {
public:
    /// A new adapter of the host component, owned by the model and in its component list.
    static QVKimComponent* Instance(QVKimModel& model, QV_KIM_component& component)
    {
        return QVKimComponent::MakeInstance(model, component);
    }
};

}  // namespace Velk::Tarvic

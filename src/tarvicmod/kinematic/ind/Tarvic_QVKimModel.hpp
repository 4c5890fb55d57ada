// The kinematic model over the host machine kinematics of a part: a machine-kinematics main object
// whose kinematics model holds the component tree.
//
// Component adapters are made on demand, at most one per host component: the transient cache maps host
// components to their adapters and may be emptied at any time, because a miss searches the model's
// component list before it makes a new adapter.
#pragma once

#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"

#include <cstdint>

namespace Velk {
class PART_part;
class OM_object_map;
class QV_KIM_component;
class SIM_KIM_main;
}  // namespace Velk

namespace Velk::Tarvic {

class QVKimComponent;

// Message numbers of re-parenting.
inline constexpr int TVC_MOVE_NOT_A_HOST_COMPONENT = 80000164;
inline constexpr int TVC_MOVE_HOST_COMPONENT_MISSING = 80000165;
inline constexpr int TVC_MOVE_ATTACH_REFUSED = 80000125;

VELK_OM_CLASS_ID(QVKimModel);

class QVKimModel : public KinematicModel {
    VELK_OM_CLASS(QVKimModel, KinematicModel)
public:
    VELK_OM_ATTRIBUTE_ID(m_kinematicMain);
    VELK_OM_ATTRIBUTE_ID(m_adapterCache);

    void Traverse(KinematicComponentPlacementFunction const& visit) const override;
    void TraverseConst(KinematicComponentPlacementFunctionConst const& visit) const override;
    void TraverseOnly(KinematicComponentFunction const& visit) const override;
    void TraverseOnlyConst(KinematicComponentFunctionConst const& visit) const override;
    void ResetValuators() override;
    void DeleteValuators() override;
    void SetAxesValues(AxisValueMap const& values) override;
    void SetAxisValue(UString const& name, double value) override;
    KinematicComponent* SearchComponentByAxisName(UString const& name) const override;
    KinematicComponentNameCheckType CheckIfValidComponentName(UString const& name) override;
    UString GenerateUniqueComponentName(UString const& prefix) override;
    KinematicComponent* CreateKinematicComponent() override;
    /// Detaches the component and makes it a child of newParent.
    /// @throws 80000164 when either is not a QVKimComponent; 80000165 when a host component or the root
    /// is missing; 80000125 when the host refuses the attach: newParent is the component or lies below
    /// it (refused before anything moves), or the host answers non-zero (the component is put back
    /// where it hung). Nothing is logged for update.
    void MoveKinematicComponent(KinematicComponent& component, KinematicComponent& newParent) override;
    KinematicComponent* GetRootComponent() const override;

    SIM_KIM_main* GetKinematicMain() const;
    /// The one adapter of the host component (made and cached on first use); null for null.
    QVKimComponent* GetComponentAdapter(QV_KIM_component* component) const;
    void ResetAdapterCache();
    /// The change stamp of the adapter cache, 0 while there is none: while it stays, and nothing the
    /// adapters and the host structure are made of changes (QV_KIM_ask_structure_stamp,
    /// kGeometryTreeWatchGroup), the traversals visit the same adapters.
    std::uint64_t AskAdapterCacheStamp() const;

    void InitInstance(PART_part const& part);
    void InitCreateFromSIMKIM(SIM_KIM_main& main);
    void InitCloneFromSIMKIM(void* owner, SIM_KIM_main& source, unsigned instance);
    VELK_OM_FACTORY_METHOD(QVKimModel, MakeInstance, InitInstance)
    VELK_OM_FACTORY_METHOD(QVKimModel, MakeFromSIMKIM, InitCreateFromSIMKIM)
    VELK_OM_FACTORY_METHOD(QVKimModel, MakeCloneFromSIMKIM, InitCloneFromSIMKIM)

private:
    OM_object_map* GetAdapterCache() const;
    OM_object_map* GetAdapterCacheInternal() const;
    void SetAdapterCache(OM_object_map* cache) const;
    void SetKinematicMain(SIM_KIM_main* main);
    QV_KIM_component* GetKimRootComponent() const;
    /// SetAxesValues for a map the last binding does not serve: its names bound afresh.
    void BindAxesValues(AxisValueMap const& values, std::uint64_t stamp);
    /// The adapter of the root host component, or null without one.
    QVKimComponent* GetRootAdapter() const;

    OM::Object* m_kinematicMain = nullptr;
    OM::Object* m_adapterCache = nullptr;
};

class QVKimModelFactory {
public:
    /// A model with a new main object, a kinematics model named "NO_NAME" and an empty root component.
    /// @throws 68 (severe) when the part's tag does not resolve to a part.
    static QVKimModel* Instance(PART_part const& part) { return QVKimModel::MakeInstance(part); }
    /// A model over an existing main object (owned by it); nothing is copied.
    static QVKimModel* CreateFromSIMKIM(SIM_KIM_main& main) { return QVKimModel::MakeFromSIMKIM(main); }
    /// A model owned by owner over a new main object that is a deep copy of source, seen through the
    /// instance that added the source's part to the owner's part.
    static QVKimModel* CloneFromSIMKIM(void* owner, SIM_KIM_main& source, unsigned instance)
    {
        return QVKimModel::MakeCloneFromSIMKIM(owner, source, instance);
    }
};

}  // namespace Velk::Tarvic

// A machine's kinematics as the module sees it: a tree of components with named axes.
//
// The base keeps the upkeep of the components' geometry trees (UpdateGeometryComponents, run by update)
// and the list of every component object made for the model. Everything else is the host kinematics'
// and is implemented by QVKimModel.
#pragma once

#include "tarvicmod/kinematic/ind/Tarvic_KinematicTypes.hpp"

#include "om/Velk_PersistentClass.hpp"

#include <vector>

namespace Velk::Tarvic {

class KinematicComponent;

/// The watch group of every class the geometry-tree upkeep reads (UpdateGeometryComponents): the module's
/// models, components and tree nodes, the host kinematics, the occurrences and the entities.
inline constexpr unsigned kGeometryTreeWatchGroup = 4;

VELK_OM_CLASS_ID(KinematicModel);

class KinematicModel : public OM::VersionedObject {
    VELK_OM_CLASS(KinematicModel, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_kinematicComponents);

    /// UpdateGeometryComponents; status 1 when it changed something, 0 otherwise.
    OM::UpdateResult update() override;

    /// The component traversals of KinematicComponent, started at the root; nothing without a root.
    virtual void Traverse(KinematicComponentPlacementFunction const& visit) const;
    virtual void TraverseConst(KinematicComponentPlacementFunctionConst const& visit) const;
    virtual void TraverseOnly(KinematicComponentFunction const& visit) const;
    virtual void TraverseOnlyConst(KinematicComponentFunctionConst const& visit) const;
    /// Puts the value sources of every axis back (the cam probe's start and end); deletes them.
    virtual void ResetValuators();
    virtual void DeleteValuators();
    /// Sets each axis named in the map, in the map's order; a name no axis carries is skipped silently.
    virtual void SetAxesValues(AxisValueMap const& values);
    virtual void SetAxisValue(UString const& name, double value);
    /// The component that carries the axis of that name, or null.
    virtual KinematicComponent* SearchComponentByAxisName(UString const& name) const;
    /// Brings every component's geometry trees up to date; components whose tree changed are logged for
    /// update. True when anything changed. A host kinematics model whose last upkeep changed nothing and
    /// logged nothing is not walked again while nothing it reads has changed (kGeometryTreeWatchGroup):
    /// that upkeep would change nothing either.
    virtual bool UpdateGeometryComponents();
    /// The union of every attached component's mounted geometry.
    virtual TagSet GetDirectlyMountedGeometry();
    virtual KinematicComponentNameCheckType CheckIfValidComponentName(UString const& name);
    /// A component name that begins with the prefix and that no component of the model has yet.
    virtual UString GenerateUniqueComponentName(UString const& prefix);
    /// A new component with a new unique name beginning with "TVC_", hanging under no parent yet.
    virtual KinematicComponent* CreateKinematicComponent();
    /// Makes component a child of newParent. @throws 80000164, 80000165, 80000125 (QVKimModel).
    virtual void MoveKinematicComponent(KinematicComponent& component, KinematicComponent& newParent);
    virtual KinematicComponent* GetRootComponent() const;

    std::vector<KinematicComponent*> GetKinematicComponents() const;
    OM::LinkSetIterator<KinematicComponent> GetKinematicComponentsRange() const;

private:
    friend class KinematicComponent;
    /// The upkeep itself, over every component; onlyHostAdapters is cleared when a component of another
    /// class than the host adapter's is met.
    bool UpdateEveryGeometryComponent(bool& onlyHostAdapters);
    bool AddKinematicComponent(KinematicComponent* component);
    bool RemoveKinematicComponent(KinematicComponent* component);
    void ClearKinematicComponents() { OM_remove_all_links(this, m_kinematicComponentsAttId); }

    OM::LinkSet m_kinematicComponents;
};

}  // namespace Velk::Tarvic

// One node of a kinematic model: mounted geometry, coordinate systems, at most one axis, a name.
//
// The base keeps two things itself: the geometry tree of each mounted geometry (transient roots in
// m_geometryComponents, rebuilt at the first model update after a load), which turns the mounted
// geometry into the resolved geometry, and the observers told when that tree changed. Everything else is
// the host kinematics' and is implemented by QVKimComponent.
#pragma once

#include "tarvicmod/kinematic/ind/Tarvic_KinematicTypes.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IKinematicGeometryChangedObserver.hpp"

#include "om/Velk_PersistentClass.hpp"

#include <vector>

namespace Velk::Tarvic {

class GeometryComponent;
class KinematicAxis;
class KinematicModel;

VELK_OM_CLASS_ID(KinematicComponent);

class KinematicComponent : public OM::VersionedObject {
    VELK_OM_CLASS(KinematicComponent, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_kinematicModel);
    VELK_OM_ATTRIBUTE_ID(m_kinematicGeometryChangedObservers);
    VELK_OM_ATTRIBUTE_ID(m_geometryComponents);

    /// Does nothing and reports a change (status 1).
    OM::UpdateResult update() override;

    /// The tags mounted directly on the component, in the host's order; with recursive, followed by
    /// those of each child in turn (each child's own, then its children's).
    virtual std::vector<tag_t> GetGeometry(bool recursive);
    /// The resolved geometry of the component (and, with recursive, of every component below it):
    /// ascending, without duplicates.
    virtual std::vector<tag_t> GetGeometryResolved(bool recursive);
    /// The tags of the component's coordinate frames (host junctions), in the host's order.
    virtual std::vector<tag_t> GetCoordinateSystems();
    /// Visits this component and every component below it, this one first, with its current placement.
    virtual void Traverse(KinematicComponentPlacementFunction const& visit);
    virtual void TraverseConst(KinematicComponentPlacementFunctionConst const& visit) const;
    /// The placement Traverse visits this component with, for the current axis values.
    virtual Math::TransformMatrix GetPlacement() const;
    /// Visits this component, then the components below it, each after its parent; visit answers true to
    /// visit nothing more below (and, in this host, after) the component just visited.
    virtual void TraverseOnly(KinematicComponentFunction const& visit);
    virtual void TraverseOnlyConst(KinematicComponentFunctionConst const& visit) const;
    /// Brings the geometry trees up to date with the mounted geometry; excluded holds what is mounted
    /// directly anywhere in the model. True when a tree changed (the observers were told, once).
    virtual bool UpdateGeometryComponents(TagSet const& excluded);
    /// Mounts the tag unless it is mounted here already; true when mounted now. The trees follow at the
    /// next model update.
    virtual bool AddGeometry(tag_t geometry);
    virtual bool RemoveGeometry(tag_t geometry);
    /// AddGeometry of each tag in list order; the number mounted now.
    virtual int AddGeometries(std::vector<tag_t> const& geometry);
    /// RemoveGeometry of each tag in list order; with stopAtRefusal, none after the first it refuses. The
    /// number taken off.
    virtual int RemoveGeometries(std::vector<tag_t> const& geometry, bool stopAtRefusal);
    virtual void RemoveAllGeometry();
    virtual bool HasDirectlyMountedGeometry(tag_t geometry) const;
    /// Search type 0: mounted here; 1: carried by a node of one of the component's geometry trees
    /// (occurrences and bodies, complete or not); any other: false.
    virtual bool HasGeometry(tag_t geometry, KinematicGeometrySearchType searchType) const;
    virtual UString GetIDString();
    virtual void SetIDString(UString const& name);
    /// The axis, or null when the component has no degree of freedom.
    virtual KinematicAxis* GetKinematicAxis() const;
    /// The component whose children include this one; null for the root and for a free component.
    virtual KinematicComponent* GetParentComponent() const;

    KinematicModel* GetKinematicModel() const;
    /// The roots of the geometry trees (GeometryComponent objects), at most one per mounted geometry.
    std::vector<GeometryComponent*> GetGeometryComponents() const;
    OM::LinkSetIterator<GeometryComponent> GetGeometryComponentsRange() const;
    std::vector<OM::Object*> GetKinematicGeometryChangedObservers() const
    {
        return OM::Pattern::List<OM::Object>(m_kinematicGeometryChangedObservers);
    }

    /// Keeps the object that carries the observer once. Null gives false; an observer carried by no
    /// object-manager object gives false and the assertion "allowedObserver != nullptr".
    bool AddKinematicGeometryChangedObserver(IKinematicGeometryChangedObserver const* observer);
    bool RemoveKinematicGeometryChangedObserver(IKinematicGeometryChangedObserver const* observer);

protected:
    /// For the factories of subclasses: owned by the model, in its component list.
    void InitInstance(KinematicModel& model);

private:
    void SetKinematicModel(KinematicModel* model);
    bool AddGeometryComponent(GeometryComponent* node);
    void ClearGeometryComponents() { OM_remove_all_links(this, m_geometryComponentsAttId); }
    bool AddKinematicGeometryChangedObserverInternal(OM::Object* observer)
    {
        return OM::Pattern::AddLink(this, m_kinematicGeometryChangedObserversAttId, observer);
    }
    bool RemoveKinematicGeometryChangedObserverInternal(OM::Object* observer)
    {
        return OM::Pattern::RemoveLink(this, m_kinematicGeometryChangedObserversAttId, observer);
    }
    void NotifyKinematicGeometryChangedObservers() const;

    OM::Object* m_kinematicModel = nullptr;
    OM::LinkSet m_kinematicGeometryChangedObservers;
    OM::LinkSet m_geometryComponents;
};

}  // namespace Velk::Tarvic

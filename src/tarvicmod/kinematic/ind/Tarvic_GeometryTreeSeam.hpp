// The seam between kinematic components and the geometry tree that resolves their mounted geometry
// (Velk::Tarvic::GeometryComponent and its subclasses, in tarvicmod/geometry).
//
// The geometry tree is built in its own module. Kinematic components reach it only through the services
// below, which that module installs when it is loaded (SetGeometryTreeServices). Until they are
// installed, no tree can be built: every mounted tag is treated as one for which no node can be made
// (left without a node, tried again at every update), so resolved geometry is empty and HasGeometry
// with the resolved search finds nothing.
#pragma once

#include "tarvicmod/kinematic/ind/Tarvic_KinematicTypes.hpp"

#include <functional>

namespace Velk::Tarvic {

struct GeometryTreeServices {
    /// GeometryComponent::PopulateGeometryTree (owner, geometry, excluded): a new root, or null for a tag
    /// that is neither a part occurrence nor an accepted body.
    OM::Object* (*populate)(void const* owner, tag_t geometry, TagSet const& excluded) = nullptr;
    /// The node's own geometry tag (GeometryComponent::GetGeometry).
    tag_t (*geometryOf)(OM::Object const* node) = nullptr;
    /// GeometryComponent::UpdateChildren (excluded): true when anything below changed.
    bool (*updateChildren)(OM::Object* node, TagSet const& excluded) = nullptr;
    /// GeometryComponent::CollectGeometry (set): adds the node's resolved geometry.
    void (*collectGeometry)(OM::Object const* node, TagSet& out) = nullptr;
    /// GeometryComponent::TraverseConst (f): f true keeps the walk out of the node's subtree.
    void (*traverse)(OM::Object const* node, std::function<bool(OM::Object const*)> const& visit) = nullptr;
};

/// Installs the geometry tree (all five services, or none: a partial table is refused with false).
bool SetGeometryTreeServices(GeometryTreeServices const& services);
/// The installed services; every member null when none are installed.
GeometryTreeServices const& GetGeometryTreeServices();
bool HasGeometryTreeServices();

}  // namespace Velk::Tarvic

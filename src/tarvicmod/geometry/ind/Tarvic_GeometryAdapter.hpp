// A leaf of the geometry tree: one accepted body (Tarvic_GeometryComponent.hpp).
#pragma once

#include "tarvicmod/geometry/ind/Tarvic_GeometryComponent.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(GeometryAdapter);

class GeometryAdapter : public GeometryComponent {
    VELK_OM_CLASS(GeometryAdapter, GeometryComponent)
public:
    bool AddChild(GeometryComponent*) override { return false; }
    bool RemoveChild(GeometryComponent*) override { return false; }
    void CollectGeometry(std::set<tag_t>& geometry) const override;
    std::vector<tag_t> GetGeometryResolved() override;
    bool UpdateChildren(std::set<tag_t> const&) override { return false; }
    std::vector<GeometryComponent*> GetChildren() override { return {}; }
    bool HasChildren() const override { return false; }
    bool IsComplete() const override { return true; }
    void Traverse(TraverseFunction const& f) override { f(this); }
    void TraverseConst(TraverseConstFunction const& f) const override { f(this); }
};

class GeometryAdapterFactory {
public:
    VELK_OM_FACTORY_METHOD(GeometryAdapter, Create, InitCreate)
};

}  // namespace Velk::Tarvic

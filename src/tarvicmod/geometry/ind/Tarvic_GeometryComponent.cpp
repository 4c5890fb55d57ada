#include "tarvicmod/geometry/ind/Tarvic_GeometryComponent.hpp"

#include "tarvicmod/geometry/ind/Tarvic_GeometryAdapter.hpp"
#include "tarvicmod/geometry/ind/Tarvic_GeometryComposite.hpp"

#include "part/Velk_Assembly.hpp"
#include "part/Velk_Entity.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(GeometryComponent, "Velk::Tarvic::GeometryComponent", 0x80000002, 0x1001, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::GeometryComponent", 0, nullptr, 0,
                 VELK_OM_ATT(GeometryComponent, m_parent, 0x80000000, 0x404001, 0x4, 0x10000,
                             "Velk::Tarvic::GeometryComponent", nullptr),
                 VELK_OM_ATT(GeometryComponent, m_geometry, 0x80000001, 0x604001, 0x9, 0x0, nullptr, nullptr));

OM::UpdateResult GeometryComponent::update()
{
    return {1, 0xFFFF};
}

bool GeometryComponent::AddChild(GeometryComponent*)
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, AddChild);
}

bool GeometryComponent::RemoveChild(GeometryComponent*)
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, RemoveChild);
}

void GeometryComponent::CollectGeometry(std::set<tag_t>&) const
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, CollectGeometry);
}

std::vector<tag_t> GeometryComponent::GetGeometryResolved()
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, GetGeometryResolved);
}

bool GeometryComponent::UpdateChildren(std::set<tag_t> const&)
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, UpdateChildren);
}

std::vector<GeometryComponent*> GeometryComponent::GetChildren()
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, GetChildren);
}

bool GeometryComponent::HasChildren() const
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, HasChildren);
}

bool GeometryComponent::IsComplete() const
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, IsComplete);
}

void GeometryComponent::Traverse(TraverseFunction const&)
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, Traverse);
}

void GeometryComponent::TraverseConst(TraverseConstFunction const&) const
{
    VELK_OM_ABSTRACT_METHOD(GeometryComponent, TraverseConst);
}

bool GeometryComponent::IsObjectAllowed(tag_t tag)
{
    if (!RM_is_entity(tag) && !OCC_is_entity_occurrence(tag))
        return false;
    int const type = RM_ask_entity_type(tag);
    int const subtype = RM_ask_entity_subtype(tag);
    return (type == RM_solid_body_type && subtype == RM_solid_body_subtype) ||
           (type == RM_lightweight_body_type &&
            (subtype == RM_lightweight_solid_subtype || subtype == RM_lightweight_sheet_subtype));
}

GeometryComponent* GeometryComponent::CreateGeometryComponent(void const* owner, tag_t tag)
{
    if (tag == 0)
        return nullptr;
    if (OCC_is_part_occurrence(tag))
        return GeometryCompositeFactory::Create(owner, tag);
    if (IsObjectAllowed(tag))
        return GeometryAdapterFactory::Create(owner, tag);
    return nullptr;
}

GeometryComponent* GeometryComponent::PopulateGeometryTree(void const* owner, tag_t tag, std::set<tag_t> const& excluded)
{
    GeometryComponent* node = CreateGeometryComponent(owner, tag);
    if (node)
        node->UpdateChildren(excluded);
    return node;
}

void GeometryComponent::InitCreate(void const* owner, tag_t tag)
{
    // The owner is whatever object the tree belongs to (a kinematic component, or a composite): the
    // node joins its part.
    init_object(static_cast<OM::Object*>(const_cast<void*>(owner)));
    SetParent(nullptr);
    SetGeometry(tag);
}

}  // namespace Velk::Tarvic

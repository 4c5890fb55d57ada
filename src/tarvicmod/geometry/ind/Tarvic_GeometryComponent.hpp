// The geometry tree of a kinematic component: for each geometry mounted on the component, transient
// nodes that mirror the part occurrence below it (child occurrences and accepted bodies), leaving out
// whatever is mounted directly on some component of the model. An occurrence node is complete when
// nothing below it was left out; the component's resolved geometry is the highest complete nodes.
//
// Nodes are transient objects of the object manager, never stored. A root is owned by whoever made it
// (the kinematic component's m_geometryComponents), every other node by its parent's m_children.
#pragma once

#include "om/Velk_PersistentClass.hpp"

#include <functional>
#include <set>
#include <vector>

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(GeometryComponent);

class GeometryComponent : public OM::VersionedObject {
    VELK_OM_CLASS(GeometryComponent, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_parent);
    VELK_OM_ATTRIBUTE_ID(m_geometry);

    using TraverseFunction = std::function<bool(GeometryComponent*)>;
    using TraverseConstFunction = std::function<bool(GeometryComponent const*)>;

    /// Nodes have nothing to bring up to date at a host update: status 1, second word 0xFFFF.
    OM::UpdateResult update() override;

    virtual bool AddChild(GeometryComponent* child);
    virtual bool RemoveChild(GeometryComponent* child);
    /// Adds the node's resolved geometry to geometry.
    virtual void CollectGeometry(std::set<tag_t>& geometry) const;
    virtual std::vector<tag_t> GetGeometryResolved();
    /// Brings the children up to date, leaving out the tags in excluded; true when anything below changed.
    virtual bool UpdateChildren(std::set<tag_t> const& excluded);
    virtual std::vector<GeometryComponent*> GetChildren();
    virtual bool HasChildren() const;
    virtual bool IsComplete() const;
    /// True when the node hangs under no composite.
    virtual bool IsRootComponent() const { return m_parent == nullptr; }
    /// Calls f on the node, then (while f answered false) on the children's subtrees.
    virtual void Traverse(TraverseFunction const& f);
    virtual void TraverseConst(TraverseConstFunction const& f) const;

    /// The host tag of the part occurrence or body the node stands for; 0 once that was deleted.
    tag_t GetGeometry() const { return m_geometry; }
    GeometryComponent* GetParent() const { return OM::Pattern::GetReference<GeometryComponent>(m_parent); }

    /// Whether a tag is a body the tree accepts: an entity or entity occurrence of type 70 subtype 0, or
    /// of type 139 subtype 0 or 3.
    static bool IsObjectAllowed(tag_t tag);
    /// The fully built, up-to-date tree for a mounted geometry, owned by owner's part; null for a tag that
    /// is neither a part occurrence nor an accepted body.
    static GeometryComponent* PopulateGeometryTree(void const* owner, tag_t tag, std::set<tag_t> const& excluded);

    void InitCreate(void const* owner, tag_t tag);

protected:
    /// A new node for tag: a composite for a part occurrence, an adapter for an accepted body, else null.
    static GeometryComponent* CreateGeometryComponent(void const* owner, tag_t tag);

private:
    friend class GeometryComposite;
    void SetGeometry(tag_t tag) { OM::Pattern::SetValue(this, m_geometryAttId, m_geometry, tag); }
    void SetParent(GeometryComponent* parent) { OM::Pattern::SetReference(this, m_parentAttId, parent); }

    OM::Object* m_parent = nullptr;
    tag_t m_geometry = 0;
};

}  // namespace Velk::Tarvic

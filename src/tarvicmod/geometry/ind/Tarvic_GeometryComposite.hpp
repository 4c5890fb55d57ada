// An inner node of the geometry tree: one part occurrence (Tarvic_GeometryComponent.hpp).
#pragma once

#include "tarvicmod/geometry/ind/Tarvic_GeometryComponent.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(GeometryComposite);

class GeometryComposite : public GeometryComponent {
    VELK_OM_CLASS(GeometryComposite, GeometryComponent)
public:
    VELK_OM_ATTRIBUTE_ID(m_children);
    VELK_OM_ATTRIBUTE_ID(m_complete);

    void InitCreate(void const* owner, tag_t tag);

    /// Null gives false; otherwise the child hangs under this node, and the result says whether it was
    /// new here.
    bool AddChild(GeometryComponent* child) override;
    /// Takes child off when it is one; true in every case.
    bool RemoveChild(GeometryComponent* child) override;
    /// Nothing for a dead occurrence; its own tag when complete; else each child's resolved geometry.
    void CollectGeometry(std::set<tag_t>& geometry) const override;
    std::vector<tag_t> GetGeometryResolved() override;
    bool UpdateChildren(std::set<tag_t> const& excluded) override;
    std::vector<GeometryComponent*> GetChildren() override { return OM::Pattern::List<GeometryComponent>(m_children); }
    bool HasChildren() const override { return !m_children.empty(); }
    /// False when something was left out at the last update, else whether every child is complete.
    bool IsComplete() const override;
    void Traverse(TraverseFunction const& f) override;
    void TraverseConst(TraverseConstFunction const& f) const override;

    OM::LinkSetIterator<GeometryComponent> GetChildrenRange() const { return OM::Pattern::Range<GeometryComponent>(m_children); }

private:
    bool AddChildInternal(GeometryComponent* child) { return OM::Pattern::AddLink(this, m_childrenAttId, child); }
    bool RemoveChildInternal(GeometryComponent* child) { return OM::Pattern::RemoveLink(this, m_childrenAttId, child); }
    void ClearChildren();
    std::size_t GetChildrenCount() const { return m_children.size(); }
    void SetComplete(bool complete) { OM::Pattern::SetValue(this, m_completeAttId, m_complete, complete); }
    bool IsCompleteInternal() const { return m_complete; }
    /// The occurrence's child part occurrences and accepted member bodies, ascending.
    std::set<tag_t> CandidateChildren() const;

    OM::LinkSet m_children;
    bool m_complete = true;
};

class GeometryCompositeFactory {
public:
    VELK_OM_FACTORY_METHOD(GeometryComposite, Create, InitCreate)
};

}  // namespace Velk::Tarvic

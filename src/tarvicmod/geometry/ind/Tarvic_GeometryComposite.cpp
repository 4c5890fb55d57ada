#include "tarvicmod/geometry/ind/Tarvic_GeometryComposite.hpp"

#include "part/Velk_Assembly.hpp"
#include "system/Velk_Error.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>

namespace Velk::Tarvic {

namespace {
constexpr bool kCompleteDefault[] = {true};
}  // namespace

VELK_OM_REGISTER(GeometryComposite, "Velk::Tarvic::GeometryComposite", 0x80000002, 0x1000,
                 "Velk::Tarvic::GeometryComponent", "Velk::Tarvic::GeometryComposite", 0, VELK_OM_SIZE(GeometryComposite), 0,
                 VELK_OM_ATT(GeometryComposite, m_children, 0x80000000, 0xe04001, 0x12, 0x10000,
                             "Velk::Tarvic::GeometryComponent", nullptr),
                 VELK_OM_ATT(GeometryComposite, m_complete, 0x80000001, 0x1, 0x0, 0x1, nullptr, kCompleteDefault));

void GeometryComposite::InitCreate(void const* owner, tag_t tag)
{
    GeometryComponent::InitCreate(owner, tag);
    OM::Pattern::LogUnlessFlagged(this);
    SetComplete(true);
}

bool GeometryComposite::AddChild(GeometryComponent* child)
{
    if (child == nullptr)
        return false;
    child->SetParent(this);
    return AddChildInternal(child);
}

bool GeometryComposite::RemoveChild(GeometryComponent* child)
{
    if (RemoveChildInternal(child))
        child->SetParent(nullptr);
    return true;
}

void GeometryComposite::ClearChildren()
{
    for (GeometryComponent* child : GetChildren())
        RemoveChild(child);
}

std::set<tag_t> GeometryComposite::CandidateChildren() const
{
    std::set<tag_t> candidates;
    auto const* partOcc =
        static_cast<OCC_part_occurrence const*>(OM::TagToTypedPointer(GetGeometry(), OCC_part_occurrenceClassId));
    if (ERROR_NEVER(nullptr == partOcc))
        return candidates;
    std::vector<tag_t> children;
    OCC::GetChildrenOfPartOcc(partOcc, OCC::OCC_traversal_immediate_children, children);
    candidates.insert(children.begin(), children.end());
    for (OCC_entity_occurrence const* member : partOcc->GetMembers())
        if (IsObjectAllowed(member->GetTag()))
            candidates.insert(member->GetTag());
    return candidates;
}

bool GeometryComposite::UpdateChildren(std::set<tag_t> const& excluded)
{
    std::set<tag_t> const candidates = CandidateChildren();
    std::set<tag_t> kept;
    std::set_difference(candidates.begin(), candidates.end(), excluded.begin(), excluded.end(),
                        std::inserter(kept, kept.end()));
    OM::Pattern::LogUnlessFlagged(this);
    SetComplete(kept.size() == candidates.size());

    bool changed = false;
    std::set<tag_t> present;
    for (GeometryComponent* child : GetChildren()) {
        tag_t const geometry = child->GetGeometry();
        if (geometry == 0 || !kept.count(geometry)) {
            RemoveChild(child);
            UPDATE_log_object_to_delete(child);
            changed = true;
        } else {
            present.insert(geometry);
        }
    }
    for (tag_t tag : kept) {
        if (present.count(tag))
            continue;
        GeometryComponent* childCandidateComponent = CreateGeometryComponent(this, tag);
        if (childCandidateComponent == nullptr)
            continue;
        if (ERROR_NEVER(!this->AddChild(childCandidateComponent)))
            UPDATE_log_object_to_delete(childCandidateComponent);
        else
            changed = true;
    }
    for (GeometryComponent* child : GetChildren())
        if (child->UpdateChildren(excluded))
            changed = true;
    return changed;
}

bool GeometryComposite::IsComplete() const
{
    if (!IsCompleteInternal())
        return false;
    for (GeometryComponent* child : GetChildrenRange())
        if (!child->IsComplete())
            return false;
    return true;
}

void GeometryComposite::CollectGeometry(std::set<tag_t>& geometry) const
{
    // A composite whose occurrence is gone stands for nothing: handing its dead tag on would send a tag
    // that resolves to no geometry to faceting.
    if (GetGeometry() == 0 || !OCC_is_part_occurrence(GetGeometry()))
        return;
    if (IsComplete()) {
        geometry.insert(GetGeometry());
        return;
    }
    for (GeometryComponent* child : GetChildrenRange())
        child->CollectGeometry(geometry);
}

std::vector<tag_t> GeometryComposite::GetGeometryResolved()
{
    std::vector<tag_t> resolved;
    TraverseConst([&resolved](GeometryComponent const* node) {
        if (!node->IsComplete())
            return false;
        tag_t const geometry = node->GetGeometry();
        // As in CollectGeometry: a tag that no longer names an occurrence or body is left out.
        if (geometry != 0 && (OCC_is_part_occurrence(geometry) || GeometryComponent::IsObjectAllowed(geometry)))
            resolved.push_back(geometry);
        return true;
    });
    return resolved;
}

void GeometryComposite::Traverse(TraverseFunction const& f)
{
    if (f(this))
        return;
    for (GeometryComponent* child : GetChildren())
        child->Traverse(f);
}

void GeometryComposite::TraverseConst(TraverseConstFunction const& f) const
{
    if (f(this))
        return;
    for (GeometryComponent* child : GetChildrenRange())
        child->TraverseConst(f);
}

}  // namespace Velk::Tarvic

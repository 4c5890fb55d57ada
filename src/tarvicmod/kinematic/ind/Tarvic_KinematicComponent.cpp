/*
 * Keeps a component's geometry trees in step with its mounted tags and tells observers when a tree
 * changes; the tags themselves and the walks over components are left to subclasses through
 * abstract bodies. UpdateGeometryComponents is the centre: it reads the mounted tags, adds,
 * updates or drops tree roots, and notifies last. GetGeometryResolved and the resolved search of
 * HasGeometry only read those trees, so after a change of mounted tags they answer from the old
 * trees until the next update.
 */
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicAxis.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/geometry/ind/Tarvic_GeometryComponent.hpp"

#include "system/Velk_Error.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>
#include <unordered_set>

namespace Velk::Tarvic {

VELK_OM_REGISTER(KinematicComponent, "Velk::Tarvic::KinematicComponent", 1000, 0x1, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::KinematicComponent", 2, nullptr, 1453809460u,
    VELK_OM_ATT(KinematicComponent, m_kinematicModel, 1001, 0x404000, 0x4, 0x10000, "Velk::Tarvic::KinematicModel", nullptr),
    VELK_OM_ATT(KinematicComponent, m_kinematicGeometryChangedObservers, 1002, 0x404000, 0x12, 0x10000,
                "Velk::OM::Object", nullptr),
    // Transient: the trees are rebuilt at the first model update after a load.
    VELK_OM_ATT(KinematicComponent, m_geometryComponents, 0x80000000, 0xe04001, 0x12, 0x10000,
                "Velk::Tarvic::GeometryComponent", nullptr));

OM::UpdateResult KinematicComponent::update()
{
    return {1, 0xFFFF};
}

// UpdateGeometryComponents passes false and builds a tree for each tag it gets, so an override
// must then leave out the tags of child components. Order and duplicates do not matter to that
// caller.
std::vector<tag_t> KinematicComponent::GetGeometry(bool)
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, GetGeometry);
}

std::vector<tag_t> KinematicComponent::GetGeometryResolved(bool recursive)
{
    TagSet resolved;
    TraverseOnlyConst([&](KinematicComponent const* component) {
        for (GeometryComponent const* root : component->GetGeometryComponentsRange())
            root->CollectGeometry(resolved);
        // True ends the walk below the visited component, so a non-recursive call stops after this
        // component, which is visited first. The one set shared by the visits merges a tag reached
        // from several components.
        return !recursive;
    });
    return {resolved.begin(), resolved.end()};
}

std::vector<tag_t> KinematicComponent::GetCoordinateSystems()
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, GetCoordinateSystems);
}

void KinematicComponent::Traverse(KinematicComponentPlacementFunction const&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, Traverse);
}

// GetPlacement depends on two things in an override: this component is visited first, and the
// placement pointer is not null, because it is dereferenced unchecked.
void KinematicComponent::TraverseConst(KinematicComponentPlacementFunctionConst const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, TraverseConst);
}

Math::TransformMatrix KinematicComponent::GetPlacement() const
{
    // The first visit is this component's own.
    Math::TransformMatrix placement;
    // The visitor returns nothing and so cannot stop the walk; the flag keeps the placements of
    // later components from overwriting the first. With no visit at all the default-constructed
    // matrix is returned.
    bool visited = false;
    TraverseConst([&](KinematicComponent const*, Math::TransformMatrix const* at) {
        if (!visited)
            placement = *at;
        visited = true;
    });
    return placement;
}

void KinematicComponent::TraverseOnly(KinematicComponentFunction const&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, TraverseOnly);
}

void KinematicComponent::TraverseOnlyConst(KinematicComponentFunctionConst const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, TraverseOnlyConst);
}

bool KinematicComponent::UpdateGeometryComponents(TagSet const& excluded)
{
    // Sorted for the binary search further down, and made unique so that a tag listed twice gets
    // one tree: {7, 3, 7} becomes {3, 7}.
    std::vector<tag_t> mounted = GetGeometry(false);
    std::sort(mounted.begin(), mounted.end());
    mounted.erase(std::unique(mounted.begin(), mounted.end()), mounted.end());
    bool changed = false;

    // New trees for newly mounted geometry. The trees made here are for geometry after this one in
    // the (unique) list, so the trees there were before the loop answer for every one.
    std::unordered_set<tag_t> known;
    for (OM::Object const* node : m_geometryComponents)
        known.insert(static_cast<GeometryComponent const*>(node)->GetGeometry());
    for (tag_t geometry : mounted) {
        if (known.count(geometry) != 0)
            continue;
        // A null node leaves no root behind, so the tag is still missing from known at the next
        // update and is tried again. It does not count as a change.
        if (GeometryComponent* node = GeometryComponent::PopulateGeometryTree(this, geometry, excluded)) {
            AddGeometryComponent(node);
            UPDATE_log_object_to_update(node);
            changed = true;
        }
    }

    // Existing trees follow (the new ones included); trees of geometry no longer mounted go.
    std::vector<GeometryComponent*> removals;
    for (GeometryComponent* node : GetGeometryComponents()) {
        tag_t const geometry = node->GetGeometry();
        // With {3, 7} mounted and old roots for 3 and 5, the root of 3 is updated, the one just
        // made for 7 is updated too, and the root of 5 goes. A root whose tag is 0 goes in any
        // case.
        if (geometry != 0 && std::binary_search(mounted.begin(), mounted.end(), geometry)) {
            if (node->UpdateChildren(excluded)) {
                UPDATE_log_object_to_update(node);
                changed = true;
            }
        } else {
            removals.push_back(node);
            changed = true;
        }
    }
    // Every tree in removals is in the list (each once): they all go, in one change of it.
    OM_remove_links(this, m_geometryComponentsAttId, std::vector<OM::Object*>(removals.begin(), removals.end()));
    // Deletion is logged only after the unlinking, so this component's list no longer refers to
    // the nodes by then.
    for (GeometryComponent* node : removals)
        UPDATE_log_object_to_delete(node);

    // Comes after the list is final, so an observer that asks for the roots gets the new set. A
    // pass without changes tells nobody.
    if (changed)
        NotifyKinematicGeometryChangedObservers();
    return changed;
}

bool KinematicComponent::AddGeometry(tag_t)
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, AddGeometry);
}

bool KinematicComponent::RemoveGeometry(tag_t)
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, RemoveGeometry);
}

int KinematicComponent::AddGeometries(std::vector<tag_t> const& geometry)
{
    int count = 0;
    // A refused tag is not counted and does not end the loop: {3, 3, 7} on a component without
    // geometry gives 2.
    for (tag_t const tag : geometry)
        count += AddGeometry(tag) ? 1 : 0;
    return count;
}

int KinematicComponent::RemoveGeometries(std::vector<tag_t> const& geometry, bool stopAtRefusal)
{
    int count = 0;
    // If 5 is refused in {3, 5, 7}, stopAtRefusal returns 1 and leaves 7 mounted; without it 7 is
    // tried as well and the result is 2. Tags taken off before a refusal stay off.
    for (tag_t const tag : geometry) {
        if (RemoveGeometry(tag))
            ++count;
        else if (stopAtRefusal)
            break;
    }
    return count;
}

void KinematicComponent::RemoveAllGeometry()
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, RemoveAllGeometry);
}

bool KinematicComponent::HasDirectlyMountedGeometry(tag_t) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, HasDirectlyMountedGeometry);
}

bool KinematicComponent::HasGeometry(tag_t geometry, KinematicGeometrySearchType searchType) const
{
    switch (searchType) {
    case KINEMATIC_GEOMETRY_MOUNTED:
        return HasDirectlyMountedGeometry(geometry);
    case KINEMATIC_GEOMETRY_RESOLVED: {
        bool found = false;
        // Looks only at this component's own trees, not at those of components below it. The roots
        // count too, so a mounted tag is found here once its tree exists.
        for (GeometryComponent const* root : GetGeometryComponentsRange()) {
            root->TraverseConst([&](GeometryComponent const* node) {
                if (node->GetGeometry() != geometry)
                    return false;
                found = true;
                // True only keeps the walk out of the matching node's subtree. Other branches and
                // roots are still visited, but nothing sets found back to false.
                return true;
            });
        }
        return found;
    }
    }
    return false;
}

UString KinematicComponent::GetIDString()
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, GetIDString);
}

void KinematicComponent::SetIDString(UString const&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, SetIDString);
}

KinematicAxis* KinematicComponent::GetKinematicAxis() const
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, GetKinematicAxis);
}

KinematicComponent* KinematicComponent::GetParentComponent() const
{
    VELK_OM_ABSTRACT_METHOD(KinematicComponent, GetParentComponent);
}

std::vector<GeometryComponent*> KinematicComponent::GetGeometryComponents() const
{
    return OM::Pattern::List<GeometryComponent>(m_geometryComponents);
}

OM::LinkSetIterator<GeometryComponent> KinematicComponent::GetGeometryComponentsRange() const
{
    return OM::Pattern::Range<GeometryComponent>(m_geometryComponents);
}

bool KinematicComponent::AddGeometryComponent(GeometryComponent* node)
{
    return OM::Pattern::AddLink(this, m_geometryComponentsAttId, node);
}

KinematicModel* KinematicComponent::GetKinematicModel() const
{
    return OM::Pattern::GetReference<KinematicModel>(m_kinematicModel);
}

void KinematicComponent::SetKinematicModel(KinematicModel* model)
{
    // Set through the attribute id instead of by plain assignment, so the change passes through
    // the object manager.
    OM::Pattern::SetReference(this, m_kinematicModelAttId, model);
}

bool KinematicComponent::AddKinematicGeometryChangedObserver(IKinematicGeometryChangedObserver const* observer)
{
    if (observer == nullptr)
        return false;
    OM::Object* const allowedObserver = OM::Pattern::ToObject(observer);
    // The branch is taken when the condition inside ERROR_ALWAYS does not hold, so a null object
    // returns here and is never linked.
    if (ERROR_ALWAYS(allowedObserver != nullptr))
        return false;
    return AddKinematicGeometryChangedObserverInternal(allowedObserver);
}

bool KinematicComponent::RemoveKinematicGeometryChangedObserver(IKinematicGeometryChangedObserver const* observer)
{
    if (observer == nullptr)
        return false;
    // The same conversion as when adding, so the object looked for is the one that was linked.
    OM::Object* const allowedObserver = OM::Pattern::ToObject(observer);
    if (ERROR_ALWAYS(allowedObserver != nullptr))
        return false;
    return RemoveKinematicGeometryChangedObserverInternal(allowedObserver);
}

void KinematicComponent::NotifyKinematicGeometryChangedObservers() const
{
    // A snapshot by tag: an observer may unlink itself or others, add observers or delete objects while it
    // is told. Each member at the start is told once, unless it is gone by its turn; new members wait for
    // the next change.
    std::vector<tag_t> members;
    members.reserve(m_kinematicGeometryChangedObservers.members().size());
    for (OM::Object const* member : m_kinematicGeometryChangedObservers.members())
        members.push_back(member->GetOMTag());
    // Each tag is resolved at its own turn, not before the loop, so an observer deleted by an
    // earlier one is not called through a stale pointer. A member that yields no interface is
    // passed over.
    for (tag_t tag : members)
        if (auto* observer = OM::Pattern::GetInterface<IKinematicGeometryChangedObserver>(OM::TagToPointer(tag)))
            observer->OnKinematicGeometryChanged();
}

void KinematicComponent::InitInstance(KinematicModel& model)
{
    init_object(&model);
    // Both directions are set together: the component refers to its model and the model lists the
    // component. With only one of them, GetKinematicModel and the model's list would disagree.
    SetKinematicModel(&model);
    model.AddKinematicComponent(this);
}

}  // namespace Velk::Tarvic

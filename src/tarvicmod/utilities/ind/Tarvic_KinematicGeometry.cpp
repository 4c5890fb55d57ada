#include "tarvicmod/utilities/ind/Tarvic_KinematicGeometry.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"

#include "display/Velk_Display.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace Velk::Tarvic::Util {

namespace {

[[maybe_unused]] bool const g_messagesRegistered = [] {
    ERROR_register_message(TVC_SELECTION_NOT_IN_PARENT_TREE,
                           "The selected geometry is not carried by the parent component's tree.");
    return true;
}();

// Owns what the host faceting handed out until each list has found its holder: the lists not taken yet
// and the array go with the guard, whichever way the faceting loop is left.
class FacetRecordsGuard {
public:
    FacetRecordsGuard(SIM_KIM_facets_t* records, int count) : m_records(records), m_count(records ? count : 0) {}
    ~FacetRecordsGuard()
    {
        for (int i = 0; i < m_count; ++i)
            MIRE_FreeFacets(m_records[i].facets);
        SM_free(m_records);
    }
    FacetRecordsGuard(FacetRecordsGuard const&) = delete;
    FacetRecordsGuard& operator=(FacetRecordsGuard const&) = delete;

    int Count() const { return m_count; }
    /// Takes list i out of the array: the caller owns it now.
    SIM_KIM_facets_t Take(int i) { return {std::exchange(m_records[i].facets, nullptr), m_records[i].geometryType}; }

private:
    SIM_KIM_facets_t* m_records;
    int m_count;
};

// Appends the holders one by one, so that after a failure out keeps those made before it.
void AppendFacets(std::vector<tag_t> const& solids, double tolerance, std::vector<FacetHolder>& out)
{
    std::vector<unsigned> tags;
    tags.reserve(solids.size());
    std::copy_if(solids.begin(), solids.end(), std::back_inserter(tags), [](tag_t tag) { return tag != 0; });

    int count = 0;
    SIM_KIM_facets_t* records = SIM_KIM_facet_solids(static_cast<int>(tags.size()), tags.data(), tolerance, &count);
    FacetRecordsGuard guard(records, std::max(count, 0));
    for (int i = 0; i < guard.Count(); ++i) {
        SIM_KIM_facets_t const record = guard.Take(i);
        if (record.facets == nullptr)
            continue;
        if (record.facets->count <= 0) {
            MIRE_FreeFacets(record.facets);
            continue;
        }
        FacetHolder holder(record);
        out.push_back(std::move(holder));
    }
}

// The faceting of one component, with a failure written as a note instead of raised.
std::vector<FacetHolder> FacetComponentNoting(std::vector<tag_t> const& solids, double tolerance,
                                              std::function<std::string()> const& componentName)
{
    std::vector<FacetHolder> holders;
    try {
        AppendFacets(solids, tolerance, holders);
    } catch (std::exception const& caught) {
        auto const* hostError = dynamic_cast<Error::Exception const*>(&caught);
        Error::Exception error = hostError ? *hostError : Error::Severe::Convert(caught);
        error.setLocation(__FILE__, __LINE__, 0);
        int const code = error.askCode();
        VELK_NOTE("Failed to facet %s: %s (%d). Component ignored for collision.", componentName().c_str(),
                  ERROR_decode(code).c_str(), code);
    }
    return holders;
}

}  // namespace

std::vector<FacetHolder> FacetGeometryForMire(std::vector<tag_t> const& solids, double tolerance)
{
    std::vector<FacetHolder> holders;
    AppendFacets(solids, tolerance, holders);
    return holders;
}

std::vector<FacetHolder> FacetComponentForMire(KinematicComponent* component, double tolerance, bool recursive)
{
    if (component == nullptr)
        return {};
    std::vector<tag_t> const solids = component->GetGeometryResolved(recursive);
    return FacetComponentNoting(solids, tolerance, [component] { return component->GetIDString().utf8(); });
}

std::vector<FacetHolder> FacetComponentForMire(QV_KIM_component* component, double tolerance, bool recursive)
{
    if (component == nullptr)
        return {};
    std::vector<tag_t> solids;
    GetCompGeometry(component, recursive, solids);
    return FacetComponentNoting(solids, tolerance, [component] { return component->GetNameUtf8(); });
}

void ResetDisplayToModelPosition(QV_KIM_component* component)
{
    if (component == nullptr)
        return;
    component->Traverse(
        [](QV_KIM_component* visited, void*) {
            Math::TransformMatrix const identity = Math::TransformMatrix::Identity();
            for (tag_t const geometry : visited->GetGeometry())
                if (geometry != 0)
                    DISP_OBJ_set_transformation(&geometry, 1, identity);
            for (int i = 0; i < visited->AskJunctionCount(); ++i)
                if (QV_KIM_junction* junction = visited->AskJunction(i))
                    if (tag_t const tag = junction->GetTag())
                        DISP_OBJ_set_transformation(&tag, 1, identity);
            return false;
        },
        nullptr);
    DISP_OBJ_make_display_current();
}

void ResolveSelectionForComponentGeometry(KinematicModel& model, KinematicComponent& component, TagSet const& selected)
{
    if (KinematicComponent* parent = component.GetParentComponent())
        for (tag_t const geometry : component.GetGeometry(false))
            parent->AddGeometry(geometry);
    component.RemoveAllGeometry();
    model.TraverseOnly([&](KinematicComponent* visited) {
        for (tag_t const geometry : selected)
            visited->RemoveGeometry(geometry);
        return false;
    });
    for (tag_t const geometry : selected)
        if (geometry != 0)
            component.AddGeometry(geometry);
    UPDATE_log_object_to_update(&model);
}

void ResolveSelectionForComponentGeometry(KinematicModel& model, KinematicComponent& component,
                                          SELECT_OBJECT_list const* list)
{
    TagSet selected;
    if (list != nullptr) {
        int count = 0;
        tag_t* objects = nullptr;
        list->AskObjects(&count, &objects);
        std::unique_ptr<tag_t, void (*)(void*)> const release(objects, SM_free);
        for (int i = 0; i < count; ++i)
            if (objects[i] != 0)
                selected.insert(objects[i]);
    }
    ResolveSelectionForComponentGeometry(model, component, selected);
}

void ResolveSelectionForComponentGeomerty(SELECT_OBJECT_list* list, QV_KIM_component* component)
{
    if (component == nullptr)
        return;
    QV_KIM_component* const parentComp = component->GetParent();
    ERROR_CHECK(parentComp != nullptr);
    // Without a parent there is no parent's tree to take geometry from or give it to: the component's own
    // tree stands in for it, and deselected geometry goes to nobody, as for the root in the newer form.
    QV_KIM_component* const tree = parentComp ? parentComp : component;
    QV_KIM_component* root = component;
    while (QV_KIM_component* up = root->GetParent())
        root = up;

    std::vector<tag_t> mounted;
    GetCompGeometry(component, true, mounted);
    TagSet const current(mounted.begin(), mounted.end());
    TagSet selected;
    if (list != nullptr)
        for (tag_t const geometry : list->GetObjects())
            if (geometry != 0)
                selected.insert(geometry);

    // A selected tag must come from the parent's tree. The host checks that only while checking; without
    // checks a tag carried nowhere is simply mounted, but one carried by a component outside the parent's
    // tree would end up mounted on two components, so that one is refused at every level.
    for (tag_t const geometry : selected) {
        if (tree->FindComponentOfGeometry(geometry) != nullptr)
            continue;
        if (MACH__checking_level >= 1 || root->FindComponentOfGeometry(geometry) != nullptr)
            VELK_RAISE(TVC_SELECTION_NOT_IN_PARENT_TREE,
                       "Geometry %d is not valid. Selected geometry must come from parent comp %p tree",
                       static_cast<int>(geometry), static_cast<void*>(parentComp));
    }

    // Deselected geometry is compared with everything below the component too, so geometry of the
    // component's descendants that is not selected also goes up to the parent.
    for (tag_t const geometry : current) {
        if (selected.contains(geometry))
            continue;
        if (QV_KIM_component* carrier = tree->FindComponentOfGeometry(geometry))
            carrier->UnmountGeometry(geometry);
        if (parentComp != nullptr)
            parentComp->MountGeometry(geometry, 0);
    }
    for (tag_t const geometry : selected) {
        if (current.contains(geometry))
            continue;
        if (QV_KIM_component* carrier = tree->FindComponentOfGeometry(geometry))
            carrier->UnmountGeometry(geometry);
        component->MountGeometry(geometry, 0);
    }
}

}  // namespace Velk::Tarvic::Util

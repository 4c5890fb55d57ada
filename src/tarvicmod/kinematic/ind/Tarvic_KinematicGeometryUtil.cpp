/*
 * Gathers the geometry tags of a component, and on request of those below it, into a list or a
 * set. The two functions for host components share one walk and differ in the sink; the one for
 * the module's own component picks a getter by search type.
 */
#include "tarvicmod/kinematic/ind/Tarvic_KinematicGeometryUtil.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"

#include "kinematics/Velk_Kinematics.hpp"

namespace Velk::Tarvic::Util {

namespace {

template <class Sink>
void WalkGeometry(QV_KIM_component* component, bool recursive, Sink&& sink)
{
    if (component == nullptr)
        return;
    if (!recursive) {
        // A tag of 0 is skipped, so the sink may get fewer tags than AskGeometryCount reports.
        for (int i = 0; i < component->AskGeometryCount(); ++i)
            if (tag_t const geometry = component->AskGeometry(i))
                sink(geometry);
        return;
    }
    // Each component's own tags, then its children's, children in the host's order: a pre-order walk.
    component->ForEach([&](QV_KIM_component* visited) {
        for (int i = 0; i < visited->AskGeometryCount(); ++i)
            if (tag_t const geometry = visited->AskGeometry(i))
                sink(geometry);
        return false;
    });
}

}  // namespace

void GetCompGeometry(QV_KIM_component* component, bool recursive, std::vector<tag_t>& out)
{
    // Appends without clearing out, and a tag met twice in the walk is listed twice.
    WalkGeometry(component, recursive, [&](tag_t geometry) { out.push_back(geometry); });
}

void CollectKimComponentGeometry(QV_KIM_component* component, bool recursive, TagSet& out)
{
    WalkGeometry(component, recursive, [&](tag_t geometry) { out.insert(geometry); });
}

void CollectKimComponentGeometry(KinematicComponent* component, bool recursive, KinematicGeometrySearchType searchType,
                                 TagSet& out)
{
    if (component == nullptr)
        return;
    std::vector<tag_t> geometry;
    if (searchType == KINEMATIC_GEOMETRY_MOUNTED)
        geometry = component->GetGeometry(recursive);
    else if (searchType == KINEMATIC_GEOMETRY_RESOLVED)
        geometry = component->GetGeometryResolved(recursive);
    // Another search type leaves geometry empty, so nothing is added; tags already in out stay.
    out.insert(geometry.begin(), geometry.end());
}

}  // namespace Velk::Tarvic::Util

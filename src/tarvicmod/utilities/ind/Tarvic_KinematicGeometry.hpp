// Faceting of kinematic geometry for collision, and the moves of selected geometry onto a kinematic
// component. (The geometry collections GetCompGeometry and CollectKimComponentGeometry live with the
// kinematic abstraction, which stands on them: Tarvic_KinematicGeometryUtil.hpp.)
#pragma once

#include "tarvicmod/kinematic/ind/Tarvic_KinematicGeometryUtil.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicTypes.hpp"
#include "tarvicmod/utilities/ind/Tarvic_FacetHolder.hpp"

#include <vector>

namespace Velk {
class QV_KIM_component;
class SELECT_OBJECT_list;
}  // namespace Velk

namespace Velk::Tarvic {
class KinematicComponent;
class KinematicModel;
}  // namespace Velk::Tarvic

namespace Velk::Tarvic::Util {

/// Message number of the older selection form: a selected geometry that the parent's tree does not carry.
inline constexpr int TVC_SELECTION_NOT_IN_PARENT_TREE = 690034;

/// The facet lists of the solids (zero tags left out) at the tolerance, in the host's order; lists with
/// no facets are released at once and left out, so the count need not match the tags'.
/// @throws whatever the host faceting raises; nothing is leaked then.
std::vector<FacetHolder> FacetGeometryForMire(std::vector<tag_t> const& solids, double tolerance);

/// The facet lists of the component's resolved geometry (GetGeometryResolved (recursive)); empty for
/// null. A faceting failure is written as the note "Failed to facet <name>: <text> (<code>). Component
/// ignored for collision." and gives the lists made before it (none when the host call failed): the
/// component then takes part in collision checking without geometry.
std::vector<FacetHolder> FacetComponentForMire(KinematicComponent* component, double tolerance, bool recursive);
/// The same for a host component, with its mounted geometry (GetCompGeometry) and its name.
std::vector<FacetHolder> FacetComponentForMire(QV_KIM_component* component, double tolerance, bool recursive);

/// Puts the display of the component and of everything below it back at model position: every mounted
/// geometry and every junction gets the identity display transformation, then the display is refreshed.
/// Nothing for null.
void ResetDisplayToModelPosition(QV_KIM_component* component);

/// Makes selected the component's mounted geometry: what the component had goes to its parent (to
/// nobody for the root), each selected tag is unmounted wherever it hangs in the model and mounted on the
/// component in ascending order, and the model is logged for update (the geometry trees follow then).
void ResolveSelectionForComponentGeometry(KinematicModel& model, KinematicComponent& component, TagSet const& selected);
/// The same with the tags of a selection list (null: an empty selection).
void ResolveSelectionForComponentGeometry(KinematicModel& model, KinematicComponent& component,
                                          SELECT_OBJECT_list const* list);

/// The older form on host components. Geometry mounted on the component or below it that is not selected
/// goes to the parent; selected geometry not yet there is taken from the component of the parent's tree
/// that carries it. Nothing is logged for update. Nothing for a null component.
/// Every selected tag must be carried by the parent's tree (the component's own tree for a component
/// without parent, whose deselected geometry then goes to nobody).
/// @throws TVC_SELECTION_NOT_IN_PARENT_TREE before anything moves.
void ResolveSelectionForComponentGeomerty(SELECT_OBJECT_list* list, QV_KIM_component* component);

}  // namespace Velk::Tarvic::Util

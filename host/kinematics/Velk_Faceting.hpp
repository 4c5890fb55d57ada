// Faceting of bodies for the collision toolkit: the machine-kinematics library turns the geometry
// mounted on kinematic components into facet lists (MIRE_Facet_s).
//
// Frame. Facets are in the coordinates of the part that holds the tag, at model position: a body of
// the part as it is, an occurrence carried by its occurrence transform. A kinematic placement is the
// motion from model position, so the collision toolkit can place the facets of a component by the
// component's placement unchanged.
//
// What a tag gives, in the order of the tags:
//  - a solid body, or an entity occurrence of one: one list, meshed at the tolerance;
//  - a light-weight body, or an entity occurrence of one: one list, its stored triangles;
//  - a part occurrence: one list for every body below it (its own bodies, then those of each child
//    occurrence, depth first), so a whole die mounted as a component collides;
//  - tag 0, a tag that no longer resolves or one that is no body or occurrence: nothing, with a note
//    (a dead tag must not stop the faceting of everything else).
// A body without faces (empty, wire only) gives a list whose count is 0.
#pragma once

#include "collision/Velk_Mire.hpp"
#include "om/Velk_Object.hpp"

#include <cstdint>

/// One facet list and the geometry type the toolkit is to be told with it (MIRE_GeomType_e): solid
/// bodies give MIRE_GEOM_TYPE_SOLID, sheet bodies MIRE_GEOM_TYPE_SHEET, bodies mixing both
/// MIRE_GEOM_TYPE_UNKNOWN (closed when their triangles are), light-weight bodies MIRE_GEOM_TYPE_MESH,
/// or MIRE_GEOM_TYPE_SHEET for the open-mesh subtype.
struct SIM_KIM_facets_t {
    MIRE_Facet_s* facets;
    std::int32_t geometryType;
};

/// Facets count tags at the linear tolerance (the largest distance of a facet from its face). Returns
/// an array allocated with SM_alloc of *outCount records, null when there are none; the caller frees
/// the array with SM_free and every list with MIRE_FreeFacets. A failure leaves nothing allocated.
/// @throws Velk::Solid::Message::InvalidArgument (671003) for a tolerance that is not positive and
/// finite or a negative count or null tags with a positive count, the solid kernel's errors when a body
/// cannot be meshed, and the code of the failure hook.
SIM_KIM_facets_t* SIM_KIM_facet_solids(int count, unsigned* tags, double tolerance, int* outCount);

/// Test hook: while code is not 0, SIM_KIM_facet_solids raises host error code, with the text "Faceting
/// failed for tag %u.", when it comes to failingTag among its tags (any call, before anything is
/// faceted, when failingTag is 0). Lists made for earlier tags are released first.
void SIM_KIM_set_facet_failure(int code, Velk::tag_t failingTag = 0);
void SIM_KIM_clear_facet_failure();

/// What SIM_KIM_facet_solids has done since the last reset, for tests.
struct SIM_KIM_facet_statistics_t {
    long calls = 0;        ///< calls, failed ones included
    long tagsPassed = 0;   ///< tags handed in over all calls
    long listsMade = 0;    ///< records returned over all successful calls
};
SIM_KIM_facet_statistics_t SIM_KIM_ask_facet_statistics();
void SIM_KIM_reset_facet_statistics();

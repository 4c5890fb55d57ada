// The collision detection toolkit: faceted components that move, tested pair by pair.
//
// Objects. A model holds an ordered list of pairs of components, each pair with a clearance; a
// component takes part in a model only through its pairs. A component holds geometries, and each
// geometry is built from one facet list (triangles in part coordinates at model position). The
// placement belongs to the component, not to a model: a component paired in several models is placed
// once for all of them. A new component stands at the identity.
//
// Handles. Models, components and geometries are opaque handles of one type, all released with
// MIRE_DeleteObject, so that a shared pointer with that deleter can hold any of them. Every call
// checks its handle: a null handle, a released one or one of the wrong kind raises host error 960001
// with a text that names the call and the expected kind. Releasing an object unlinks it everywhere:
// a released component leaves the pairs of every model, a released geometry leaves its components.
//
// A step. MIRE_StartMove; MIRE_MoveLinearAbs for each component to be placed; MIRE_Update; read the
// results; MIRE_EndMove. Moves take effect at MIRE_Update. The collision list of a model always
// describes the model's current pairs at the placements of the last MIRE_Update; it is computed when
// it is first read, so a model that nobody asks costs nothing, and a pair whose components neither
// moved nor changed geometry since it was last computed keeps its result without a new query.
//
// When a pair collides. With clearance 0: the two bodies' surfaces touch or intersect, or one closed
// body lies wholly inside the other. With clearance c > 0, in addition: the bodies come nearer than c
// (a separation of exactly c is not a collision). The distance reported is 0 for touching,
// intersecting and contained bodies (no penetration depth is computed), and the separation, between 0
// and c, for a clearance violation. A component never collides with itself.
//
// Closed bodies. The containment test needs to know what is inside: it runs for geometries of type
// MIRE_GEOM_TYPE_SOLID, and for geometries of any type but MIRE_GEOM_TYPE_SHEET whose triangles form
// a closed surface (every edge shared by exactly two triangles, vertices matched by their coordinates).
//
// Library state. MIRE_InitLib and MIRE_CloseLib nest: objects can be created while at least one
// MIRE_InitLib is unmatched. Facet lists need no initialisation. Everything runs on one thread.
//
// Errors: 960001 (bad argument: handle, index, matrix, facet data), 960002 (call out of order: no
// open move, library not initialised), 960003 (a query of the underlying library failed; the text
// holds the pair's ids and both placements at 17 significant digits). MIRE_DeleteObject,
// MIRE_FreeFacets and MIRE_CloseLib never throw: they run in deleters and destructors, so a bad
// argument there is written as a broken condition to the system log and the call returns.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/Velk_Math.hpp"

struct MIRE_Object_s;
/// A model, component or geometry.
using MIRE_Handle_t = MIRE_Object_s*;

/// A placement: 16 doubles row by row, the rotation in rows 1-3 and columns 1-3, the translation in
/// column 4 of rows 1-3, 0 0 0 1 as the last row. It must be rigid (orthonormal rotation with
/// determinant 1, within 1e-6).
using MIRE_TransformMatrix = Velk::Math::TransformMatrix;

/// How a model's collision list is filled.
enum MIRE_CollMode_e : int {
    /// Default: one entry per colliding pair, in the order in which the pairs were added (a pair
    /// added twice is listed twice).
    MIRE_COLL_MODE_ALL_PAIRS = 1,
    /// Stop at the first colliding pair in pair order: the count is 0 or 1. For callers that only
    /// ask whether anything collides.
    MIRE_COLL_MODE_FIRST_HIT = 2,
};

/// Geometry types (MIRE_SetGeomType). The default of a new geometry is MIRE_GEOM_TYPE_UNKNOWN.
enum MIRE_GeomType_e : int {
    MIRE_GEOM_TYPE_UNKNOWN = 0,  ///< closed when its triangles form a closed surface
    MIRE_GEOM_TYPE_SOLID = 1,    ///< the faceting of a solid body: always treated as closed
    MIRE_GEOM_TYPE_SHEET = 2,    ///< a sheet body: never has an inside
    MIRE_GEOM_TYPE_MESH = 3,     ///< a light-weight mesh: closed when its triangles are
};

/// A facet list. The leading count is what callers read; the rest is the toolkit's own layout.
/// The arrays live in the same allocation as the header and are released with it.
struct MIRE_Facet_s {
    std::int32_t count;            ///< number of triangles (facets)
    std::int32_t vertexCount;
    const double* vertices;        ///< vertexCount x 3 coordinates, part coordinates at model position
    const std::int32_t* triangles; ///< count x 3 zero-based vertex indices
    const double* normals;         ///< count x 3 facet normals, or null when none were given
};

void MIRE_InitLib();
/// Undoes one MIRE_InitLib; an unmatched call is logged as a broken condition.
void MIRE_CloseLib() noexcept;

MIRE_Handle_t MIRE_CreateCollModel();
/// @throws 960001 for a mode that is not one of MIRE_CollMode_e.
void MIRE_SetCollisionMode(MIRE_Handle_t model, int mode);

MIRE_Handle_t MIRE_CreateComp();
/// The integer that the collision list reports for the component (0 until set).
void MIRE_SetCompID(MIRE_Handle_t component, int id);

MIRE_Handle_t MIRE_CreateGeom();
/// Builds the geometry from a copy of the list: the list may be released afterwards (but is usually
/// kept by its owner). Triangles of zero area are dropped. Geometries made from the same list share
/// one bounding-volume hierarchy. Setting facets again replaces the geometry's shape.
void MIRE_SetFacets(MIRE_Handle_t geometry, MIRE_Facet_s const* facets);
void MIRE_SetGeomType(MIRE_Handle_t geometry, int type);
/// @throws 960001 when the geometry is already part of this component.
void MIRE_AddCompGeom(MIRE_Handle_t component, MIRE_Handle_t geometry);

/// Appends a pair; the same two components may be paired more than once.
/// @throws 960001 for a clearance that is negative or not finite.
void MIRE_AddCollisionPair(MIRE_Handle_t model, MIRE_Handle_t componentA, MIRE_Handle_t componentB,
                           double clearance);
/// Removes the first pair added with the same components in the same order; none: nothing happens.
void MIRE_RemoveCollisionPair(MIRE_Handle_t model, MIRE_Handle_t componentA, MIRE_Handle_t componentB);

/// Opens a move; a move that is already open stays open.
void MIRE_StartMove();
/// Places the component at an absolute placement, effective at the next MIRE_Update.
/// @throws 960002 outside a move, 960001 for a placement that is not finite or not rigid.
void MIRE_MoveLinearAbs(MIRE_Handle_t component, MIRE_TransformMatrix const& matrix);
/// Takes the placements of this move. @throws 960002 outside a move.
void MIRE_Update();
/// Closes the move. @throws 960002 when no move is open.
void MIRE_EndMove();

/// Number of colliding pairs (see the collision mode). @throws 960003 when a query fails.
int MIRE_GetCollisionCount(MIRE_Handle_t model);
/// The i-th collision, i from 1 to the count: writes both components' ids and returns the distance.
/// @throws 960001 for an index out of range or a null output.
double MIRE_GetCollision(MIRE_Handle_t model, int index, int* idA, int* idB);

/// Releases a model, component or geometry. Null: nothing happens.
void MIRE_DeleteObject(MIRE_Handle_t object) noexcept;

/// Makes a facet list from an indexed triangle mesh (vertexCount x 3 coordinates, triangleCount x 3
/// zero-based indices, optional triangleCount x 3 normals). An empty list (0 triangles) is allowed.
/// @throws 960001 for negative counts, null arrays, indices out of range or coordinates that are
/// not finite.
MIRE_Facet_s* MIRE_CreateFacets(int vertexCount, double const* vertices, int triangleCount,
                                std::int32_t const* triangles, double const* normals = nullptr);
/// Releases a facet list made by MIRE_CreateFacets. Null: nothing happens.
void MIRE_FreeFacets(MIRE_Facet_s* facets) noexcept;

/// What the toolkit holds and has done, for tests and benchmarks.
struct MIRE_Statistics_s {
    long liveObjects = 0;       ///< models, components and geometries not yet released
    long liveFacetLists = 0;    ///< facet lists not yet released
    int initCount = 0;          ///< unmatched MIRE_InitLib calls
    long pairEvaluations = 0;   ///< pairs computed afresh (not taken from the cache)
    long collideQueries = 0;    ///< surface intersection queries between two geometries
    long containmentTests = 0;  ///< point-in-body tests
    long distanceQueries = 0;   ///< separation queries between two geometries
};
MIRE_Statistics_s MIRE_AskStatistics();
/// Sets the query counters to 0 (the live counts stay).
void MIRE_ResetStatistics();

/*
 * Keeps a toolkit copy of an element's facets and places it for collision checks. A tracker is
 * made on first request, faced by Reset, then placed by the move methods, which send the toolkit a
 * matrix and keep a copy in the tracker. Two process-wide counters record these calls, so that
 * callers can tell cheaply that nothing changed. Deletion releases the toolkit objects first and
 * closes the library after them.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionTracker.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"
#include "tarvicmod/utilities/ind/Tarvic_KinematicGeometry.hpp"

#include "geometry/Velk_Tolerance.hpp"
#include "om/Velk_ObjectManager.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Velk::Tarvic {

VELK_OM_REGISTER(CollisionTracker, "Velk::Tarvic::CollisionTracker", 0x80000007, 0x1000, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::CollisionTracker", 0, VELK_OM_SIZE(CollisionTracker), 0,
                 VELK_OM_ATT(CollisionTracker, m_handleID, 0x80000000, 0x1, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionTracker, m_facetingTolerance, 0x80000001, 0x1, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_SYSTEM_ATT(CollisionTracker, "m_facetObjectHandle", 0x80000002, 0x1, 0x13, 0x0, nullptr),
                 VELK_OM_SYSTEM_ATT(CollisionTracker, "m_facetGeometryHandles", 0x80000003, 0x1, 0x13, 0x0, nullptr),
                 VELK_OM_SYSTEM_ATT(CollisionTracker, "m_geometryObjectHandles", 0x80000004, 0x1, 0x13, 0x0, nullptr),
                 VELK_OM_ATT(CollisionTracker, m_transformMatrix, 0x80000005, 0x1, 0x100006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionTracker, m_valid, 0x80000006, 0x1, 0x0, 0x0, nullptr, nullptr),
                 VELK_OM_NON_UNDOABLE_BLOCK(CollisionTracker, om_non_undoable_atts, 0xC1000007));

namespace {
// Process-wide: ids must stay unique across every engine and part while the process runs, since the
// toolkit reports nothing else back.
std::int32_t g_nextTrackerId = 0;
std::uint64_t g_trackerChanges = 0;
std::uint64_t g_trackerStructureChanges = 0;

// The value is unused: initialising it runs the loop at static initialisation, which puts the four
// classes into one watch group with a shared stamp.
bool const g_collisionClassesWatched = [] {
    for (const char* name : {"Velk::Tarvic::CollisionPair", "Velk::Tarvic::CollisionElement",
                             "Velk::Tarvic::CollisionTracker", "Velk::Tarvic::CollisionEngine"})
        OM::WatchChanges(name, kCollisionWatchGroup);
    return true;
}();
}  // namespace

std::uint64_t CollisionTracker::ChangeCount()
{
    return g_trackerChanges;
}

std::uint64_t CollisionTracker::StructureCount()
{
    return g_trackerStructureChanges;
}

MireHandle MakeMireHandle(MIRE_Handle_t handle)
{
    return MireHandle(handle, [](MIRE_Handle_t object) { MIRE_DeleteObject(object); });
}

int CollisionTracker::GenerateUniqueId()
{
    return g_nextTrackerId++;
}

// The new tracker has an id and an open library but no component and is not valid, so it counts as
// out of date until Reset has run.
CollisionTracker* CollisionTrackerFactory::Create(OM::Object* owner)
{
    auto* tracker = Detail::CreateTaggedInOwnerPart<CollisionTracker>(owner, [](CollisionTracker& made) {
        made.m_handleID = CollisionTracker::GenerateUniqueId();
    });
    MIRE_InitLib();
    tracker->om_non_undoable_atts.m_libraryOpen = true;
    ++g_trackerChanges;
    ++g_trackerStructureChanges;
    return tracker;
}

void CollisionTracker::Reset(std::vector<tag_t> const& geometry, double tolerance)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // Checks that the padding in front of the matrix works out: with a 40-byte base the leading
    // bytes are 56, the padding 8 and the offset 64. A new member placed before the matrix must be
    // counted in kLeadingBytes.
    static_assert(offsetof(CollisionTracker, m_transformMatrix) % 64 == 0, "m_lineStart no longer fits the base");
#pragma GCC diagnostic pop
    // A tracker whose deletion was undone closed its opening of the library.
    if (!om_non_undoable_atts.m_libraryOpen) {
        MIRE_InitLib();
        om_non_undoable_atts.m_libraryOpen = true;
    }
    // Raised before the faceting, so a Reset that throws still moves this count, while the
    // structure count moves only on success.
    ++g_trackerChanges;
    // Everything new is built aside first, so that a faceting failure leaves the tracker as it was.
    MireHandle component = MakeMireHandle(MIRE_CreateComp());
    // The id stays the same over every Reset, so ids reported by the toolkit keep naming this
    // tracker after its component is replaced.
    MIRE_SetCompID(component.get(), m_handleID);
    std::vector<FacetHolder> holders = Util::FacetGeometryForMire(geometry, tolerance);
    std::vector<MireHandle> geometries;
    geometries.reserve(holders.size());
    // Geometry i is built from the facets of holder i, and both vectors are kept together for as
    // long as the component.
    for (FacetHolder const& holder : holders) {
        MireHandle made = MakeMireHandle(MIRE_CreateGeom());
        MIRE_SetFacets(made.get(), holder.GetFacets());
        MIRE_SetGeomType(made.get(), holder.GetGeometryType());
        MIRE_AddCompGeom(component.get(), made.get());
        geometries.push_back(std::move(made));
    }

    // Transient: the tracker's state is a cache of the element's geometry, written without undo.
    m_facetingTolerance = tolerance;
    m_transformMatrix = Math::TransformMatrix::Identity().values;
    CollisionTracker_NU& handles = om_non_undoable_atts;
    // After the swaps the locals hold the old objects. They are emptied explicitly below because
    // leaving scope would destroy them in reverse order of declaration, geometries first and
    // component last.
    std::swap(handles.m_facetObjectHandle, component);
    std::swap(handles.m_facetGeometryHandles, holders);
    std::swap(handles.m_geometryObjectHandles, geometries);
    // Makes m_placedAt stale without touching it: if generation 3 was placed and this makes 4, the
    // next MoveFacetObject reaches the new component even with an unchanged matrix.
    ++handles.m_generation;
    // The old ones go in the order component, facet lists, geometries.
    component.reset();
    holders.clear();
    geometries.clear();
    m_valid = true;
    ++g_trackerStructureChanges;
}

// Only the flag falls. The old component stays usable and placed until the next Reset, so
// ChangeCount is not raised.
void CollisionTracker::Invalidate()
{
    ++g_trackerStructureChanges;
    m_valid = false;
}

void CollisionTracker::MoveFacetObject(Math::TransformMatrix matrix)
{
    ++g_trackerChanges;
    m_transformMatrix = matrix.values;
    MIRE_Handle_t const component = GetFacetObjectHandle();
    if (component == nullptr)
        return;
    CollisionTracker_NU& state = om_non_undoable_atts;
    // The same as matrix == m_placedAt, asked about the origin first: a move differs there mostly.
    Math::TransformMatrix const& placed = state.m_placedAt;
    // The generations come first, since m_placedAt says nothing about a newer component. Both are
    // 0 before the first Reset, but then there is no component and the method has already
    // returned.
    if (state.m_placedGeneration == state.m_generation && matrix.values[3] == placed.values[3] &&
        matrix.values[7] == placed.values[7] && matrix.values[11] == placed.values[11] && matrix == placed)
        return;
    MIRE_MoveLinearAbs(component, matrix);
    state.m_placedGeneration = state.m_generation;
    state.m_placedAt = matrix;
}

// Generation 0 matches no component, because Reset counts up before a component is in place.
void CollisionTracker::MoveFacetObjectElsewhere(Math::TransformMatrix const& matrix, MIRE_Handle_t component)
{
    // Written, not compared: the tracker's placed state is then not read at all.
    om_non_undoable_atts.m_placedGeneration = 0;
    MoveFacetObjectElsewhereAgain(matrix, component);
}

// The placed generation must already be 0. Were A still recorded as placed, moving to B here and
// then calling MoveFacetObject with A would return early and leave the component at B.
void CollisionTracker::MoveFacetObjectElsewhereAgain(Math::TransformMatrix const& matrix, MIRE_Handle_t component)
{
    ++g_trackerChanges;
    m_transformMatrix = matrix.values;
    if (component != nullptr)
        MIRE_MoveLinearAbs(component, matrix);
}

// The component does not move. A later MoveFacetObject compares with m_placedAt, not with this
// matrix, so it still sends the placement if it differs from the last one sent.
void CollisionTracker::SetTransformMatrix(Math::TransformMatrix const& matrix)
{
    ++g_trackerChanges;
    m_transformMatrix = matrix.values;
}

// Leaves m_valid, the generation and the library opening as they are, so validity alone does not
// prove that a component exists.
void CollisionTracker::Release() noexcept
{
    ++g_trackerChanges;
    ++g_trackerStructureChanges;
    CollisionTracker_NU& handles = om_non_undoable_atts;
    handles.m_facetObjectHandle.reset();
    handles.m_facetGeometryHandles.clear();
    handles.m_geometryObjectHandles.clear();
}

// The handles' deleters call the toolkit, so they must run before the library closes. Clearing the
// flag keeps the close to one per opening and lets Reset open the library again after an undo.
void CollisionTracker::cascade_destroy()
{
    Release();
    if (om_non_undoable_atts.m_libraryOpen) {
        om_non_undoable_atts.m_libraryOpen = false;
        MIRE_CloseLib();
    }
    OM::TaggedObject::cascade_destroy();
}

namespace CollisionElementFacets {

CollisionTracker* FindCollisionTracker(CollisionElement const& element)
{
    return static_cast<CollisionTracker*>(element.GetCollisionTrackerReference());
}

CollisionTracker* GetCollisionTracker(CollisionElement& element)
{
    if (CollisionTracker* tracker = FindCollisionTracker(element))
        return tracker;
    CollisionTracker* tracker = CollisionTrackerFactory::Create(&element);
    OM::SetReferencedObject(&element, CollisionElement::m_collisionTrackerAttId, tracker);
    return tracker;
}

bool IsFacetRepresentationUpToDate(CollisionElement const& element, double tolerance)
{
    CollisionTracker const* tracker = FindCollisionTracker(element);
    // Without a component the tracker has nothing in the toolkit: an undone deletion brings it back so.
    if (tracker == nullptr || !tracker->IsValid() || tracker->GetFacetObjectHandle() == nullptr)
        return false;
    double const faceted = tracker->GetFacetingTolerance();
    // A finer faceting does not serve a coarser request: faceted at 0.01 and asked for 0.1, the
    // difference of 0.09 makes it out of date.
    return std::fabs(tolerance - faceted) <= Math::GetULPTolerance(tolerance, faceted);
}

// Faces again even when the facets are up to date, so callers check first if they want to save the
// work. If the faceting throws, a tracker made here stays referenced by the element, still
// invalid.
void RecalculateFacetRepresentation(CollisionElement& element, double tolerance)
{
    GetCollisionTracker(element)->Reset(element.GetGeometry(), tolerance);
}

}  // namespace CollisionElementFacets

}  // namespace Velk::Tarvic

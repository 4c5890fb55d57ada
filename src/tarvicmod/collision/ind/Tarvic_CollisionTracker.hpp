// The faceted toolkit copy of one collision element: a toolkit component with one geometry per facet
// list, the tolerance it was faceted with, its last placement and a process-wide id that the toolkit
// reports back in its collision lists.
//
// A tracker is transient and shared by every collision engine that checks its element. The toolkit
// handles live in the non-undoable block: they take no part in undo and are never saved.
#pragma once

#include "collision/Velk_Mire.hpp"
#include "geometry/Velk_Math.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/utilities/ind/Tarvic_FacetHolder.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Velk::Tarvic {

class CollisionElement;

/// A toolkit object; the last holder releases it with MIRE_DeleteObject. Shared because a model's
/// handle and a component's handle are held both by the tracker or engine and, for the length of a
/// call, by code that must not see them released underneath it (a reset of another engine).
using MireHandle = std::shared_ptr<MIRE_Object_s>;
MireHandle MakeMireHandle(MIRE_Handle_t handle);

VELK_OM_CLASS_ID(CollisionTracker);

class CollisionTracker : public OM::TaggedObject {
    VELK_OM_CLASS(CollisionTracker, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_handleID);
    VELK_OM_ATTRIBUTE_ID(m_facetingTolerance);
    VELK_OM_ATTRIBUTE_ID(m_transformMatrix);
    VELK_OM_ATTRIBUTE_ID(m_valid);

    /// What a step's move reads and writes (the generations, the component, the placement handed on)
    /// comes first, so that it lies together behind the tracker's transform matrix.
    struct CollisionTracker_NU : OM::NonUndoableAttributesBase {
        /// The placement last handed to the component of generation m_placedGeneration (0: none handed
        /// yet, or forgotten). Only the tracker places its component, so the same placement again would
        /// change nothing there.
        unsigned m_placedGeneration = 0;
        /// Counts the components this tracker has made: an engine that paired an older one knows that
        /// its toolkit pairs are gone.
        unsigned m_generation = 0;
        MireHandle m_facetObjectHandle;
        /// The tracker holds one opening of the toolkit library (closed at deletion).
        bool m_libraryOpen = false;
        Math::TransformMatrix m_placedAt;
        std::vector<FacetHolder> m_facetGeometryHandles;
        std::vector<MireHandle> m_geometryObjectHandles;
    };

    /// Faces the geometry afresh at the tolerance: a new component with this tracker's id, at the
    /// identity, with one toolkit geometry per non-empty facet list; then the old component, lists and
    /// geometries are released in that order and the tracker is valid.
    /// @throws whatever the faceting raises; the tracker then keeps what it had.
    void Reset(std::vector<tag_t> const& geometry, double tolerance);
    /// The element's geometry changed: the next engine reset or step faces it again.
    void Invalidate();
    bool IsValid() const { return m_valid; }
    /// Places the component (within an open toolkit move) unless it was last placed there already;
    /// without a component only the matrix is kept.
    void MoveFacetObject(Math::TransformMatrix matrix);
    /// MoveFacetObject for a caller that knows the tracker's component (GetFacetObjectHandle, null for
    /// none) and that the placement differs from the one last handed on: the component is placed
    /// without reading what was handed on before, which is forgotten (the next MoveFacetObject hands
    /// its placement on). Within a toolkit move, like MoveFacetObject.
    void MoveFacetObjectElsewhere(Math::TransformMatrix const& matrix, MIRE_Handle_t component);
    /// MoveFacetObjectElsewhere for a caller that knows that no tracker was placed, faced, made or
    /// released (ChangeCount) since its last MoveFacetObjectElsewhere of this tracker: what was handed
    /// on is forgotten already, so only the matrix is written.
    void MoveFacetObjectElsewhereAgain(Math::TransformMatrix const& matrix, MIRE_Handle_t component);

    int GetHandleID() const { return m_handleID; }
    double GetFacetingTolerance() const { return m_facetingTolerance; }
    MIRE_Handle_t GetFacetObjectHandle() const { return om_non_undoable_atts.m_facetObjectHandle.get(); }
    unsigned GetGeneration() const { return om_non_undoable_atts.m_generation; }
    std::size_t GetGeometryCount() const { return om_non_undoable_atts.m_geometryObjectHandles.size(); }
    Math::TransformMatrix GetTransformMatrix() const { return Math::TransformMatrix{m_transformMatrix}; }
    /// Asks the processor to fetch the transform matrix for a GetTransformMatrix soon after; reads
    /// nothing and changes nothing.
    void FetchTransformMatrix() const
    {
        auto const* bytes = reinterpret_cast<char const*>(&m_transformMatrix);
        for (std::size_t at = 0; at < sizeof m_transformMatrix; at += 64)
            __builtin_prefetch(bytes + at);
        __builtin_prefetch(bytes + sizeof m_transformMatrix - 1);
    }
    void SetTransformMatrix(Math::TransformMatrix const& matrix);

    void cascade_destroy() override;

    /// The next tracker id of the process: 0, 1, 2, ... never reused while the process runs.
    static int GenerateUniqueId();
    /// Counts, for the whole process, every call that may change a tracker's placement or component
    /// (creation, Reset, MoveFacetObject, SetTransformMatrix, release): while it stands still, every
    /// tracker is placed as it was.
    static std::uint64_t ChangeCount();
    /// Counts, for the whole process, every call that may change a tracker's component, generation or
    /// validity other than by undo (creation, Reset, Invalidate, release). Together with the object
    /// manager's stamp of the collision classes (kCollisionWatchGroup) it tells that no tracker, element
    /// or pair changed.
    static std::uint64_t StructureCount();

private:
    friend class CollisionTrackerFactory;
    void Release() noexcept;

    int m_handleID = 0;
    bool m_valid = false;
    double m_facetingTolerance = 0.0;
    /// Puts the transform matrix on two whole cache lines (objects start one), not across three: a step
    /// writes it for every moved tracker and reads it for every crash.
    /// The base and the three members above (the int and the bool padded to the double's 8 bytes).
    static constexpr std::size_t kLeadingBytes = sizeof(OM::TaggedObject) + 16;
    std::array<std::byte, (64 - kLeadingBytes % 64) % 64> m_lineStart{};
    OM::FixedArray<double, 16> m_transformMatrix = Math::TransformMatrix::Identity().values;
    CollisionTracker_NU om_non_undoable_atts;
};

/// The object manager's watch group of the collision pairs, elements, trackers and engines: its stamp
/// (OM::AskWatchedChangeStamp) moves whenever one of them is made, written, deleted or touched by undo.
inline constexpr unsigned kCollisionWatchGroup = 3;

class CollisionTrackerFactory {
public:
    /// A tracker in the owner's part with the next id, not faceted yet (invalid).
    static CollisionTracker* Create(OM::Object* owner);
};

// The facet state of a collision element, kept in its transient tracker reference.
namespace CollisionElementFacets {
/// The element's tracker, made on first use.
CollisionTracker* GetCollisionTracker(CollisionElement& element);
/// The tracker when there is one; makes none.
CollisionTracker* FindCollisionTracker(CollisionElement const& element);
/// True when a tracker exists, is valid and was faceted with this tolerance (to the unit-in-the-last-
/// place tolerance of the two values).
bool IsFacetRepresentationUpToDate(CollisionElement const& element, double tolerance);
/// Resets the element's tracker (made if needed) with the element's geometry at the tolerance.
void RecalculateFacetRepresentation(CollisionElement& element, double tolerance);
}  // namespace CollisionElementFacets

}  // namespace Velk::Tarvic

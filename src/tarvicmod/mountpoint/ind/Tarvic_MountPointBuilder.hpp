// The builder that moves bodies onto or off one mount point's kinematic component.
//
// Mounting and unmounting only record the wish; commit carries it out. All open mount point builders
// share one process-wide mount map (body tag to mount point), so each sees what the others mounted:
// mounting a body in one builder takes it from another open builder's mount point. The map is emptied
// when the last open builder is destroyed.
//
// The map holds mount point tags, not pointers, so a mount point deleted while builders are open simply
// stops counting as the owner of its bodies.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"
#include "system/Velk_UString.hpp"

#include <set>
#include <vector>

namespace Velk::Tarvic {

class MountPoint;

/// Which bodies MountGeometry accepts.
enum KR_TARVIC_MOUNT_POINT_BUILDER_GeometrySelectionFilterType : int {
    /// Only bodies that no open builder has mounted.
    OnlyUnmounted = 0,
    /// Any mountable body; a body mounted elsewhere is taken over.
    All = 1,
};

/// The process-wide mount map, as the builders share it. For tests and for the part import.
namespace MountMap {
/// The mount point the map assigns the body to; null when none (or when that mount point is deleted).
MountPoint* Lookup(tag_t body);
/// How many bodies the map holds.
std::size_t Size();
/// How many mount point builders are open.
int OpenBuilderCount();
}  // namespace MountMap

VELK_OM_CLASS_ID(MountPointBuilder);

class MountPointBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(MountPointBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_mountedGeometryCache);
    VELK_OM_ATTRIBUTE_ID(m_unmountedGeometryCache);
    VELK_OM_ATTRIBUTE_ID(m_geometrySelectionFilter);

    using GeometryCache = std::set<tag_t>;

    ~MountPointBuilder() override;

    /// "VornOpen.Tarvic.MountPointBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// Closes the builder (the open count drops; at 0 the mount map is emptied); then the host's clean-up.
    /// The caches are freed with the object's memory, since undo can bring the builder back.
    void cascade_destroy() override;
    /// Always 0.
    int validate_nothrow() override;
    /// For each mounted body that the map still assigns to this mount point, in tag order: takes it off
    /// the first other component of the kinematic model that holds it directly (logged for update) and
    /// mounts it on the mount point's component. Then takes each unmounted body off the mount point's
    /// component. Logs the model and the component for update and runs the update. Returns 0.
    /// Without part, mount point component or kinematic model: an assertion, and nothing changes.
    /// @throws 80000163 when a body cannot be taken off the component that holds it; the bodies moved
    ///         before stay moved, and the model and the components touched are logged for update.
    tag_t commit() override;

    /// The mount point the builder edits; null once it is deleted.
    MountPoint* GetMountPoint() const;
    int GetSelectionFilter() const { return m_geometrySelectionFilter; }
    void SetSelectionFilter(int filter)
    {
        OM::Pattern::SetValue(this, m_geometrySelectionFilterAttId, m_geometrySelectionFilter, filter);
    }
    /// The mount point's display name; empty without one.
    UString GetMountPointName() const;
    /// The display name of the mount point's operation; empty without one.
    UString GetLineComponentName() const;

    /// The bodies of the mounted cache that the map still assigns to this mount point, in tag order; the
    /// others leave the cache.
    std::vector<tag_t> GetMountedGeometry();
    /// Whether the body may go onto a mount point at all: a body on no component of the part's host
    /// kinematics, on a component without press-line object, or on one of a mount point or a motion may;
    /// a body on the component of the press model root, an operation, a press geometry, a machine
    /// adjustment or a cushion control may not.
    bool IsGeometryMountable(tag_t body) const;
    /// Records the body as mounted here. False (nothing changed) when it is not mountable, when the
    /// filter is OnlyUnmounted and an open builder mounted it, or for an unknown filter.
    bool MountGeometry(tag_t body);
    /// Records the body as taken off this mount point. False (nothing changed) unless the map assigns
    /// the body to this mount point.
    bool UnMountGeometry(tag_t body);

    GeometryCache* GetMountedGeometryCache() const { return m_mountedGeometryCache; }
    GeometryCache* GetUnmountedGeometryCache() const { return m_unmountedGeometryCache; }

private:
    friend class MountPointBuilderFactory;
    void InitFromObject(PART_part* part, MountPoint* mountPoint);
    void implement_destroy();
    /// Joins the open builders again when undo brought the builder back after its destroy.
    void Reopen();
    /// Every body mounted on the mount point's component goes into the mount map (taken from any other
    /// mount point) and into the mounted cache.
    void TakeMountedBodies();
    /// Leaves the open builders (once); the last one to leave empties the mount map.
    void Close();
    void SetMountedGeometryCache(GeometryCache* cache) { OM::Pattern::SetOpaque(this, m_mountedGeometryCache, cache); }
    void SetUnmountedGeometryCache(GeometryCache* cache)
    {
        OM::Pattern::SetOpaque(this, m_unmountedGeometryCache, cache);
    }
    /// Whether the map assigns the body to this builder's mount point.
    bool IsMountedHere(tag_t body) const;

    GeometryCache* m_mountedGeometryCache = nullptr;
    GeometryCache* m_unmountedGeometryCache = nullptr;
    int m_geometrySelectionFilter = OnlyUnmounted;
    // Whether this builder still counts among the open ones (cleared by implement_destroy). Not an
    // attribute: an object dropped by a fresh session is closed by its destructor instead.
    bool m_open = false;
};

class MountPointBuilderFactory {
public:
    /// A builder in part for the mount point: it joins the open builders, and every body mounted on the
    /// mount point's component goes into the mount map (taken from any other mount point) and into the
    /// mounted cache.
    static MountPointBuilder* FromObject(PART_part* part, MountPoint* mountPoint);
};

}  // namespace Velk::Tarvic

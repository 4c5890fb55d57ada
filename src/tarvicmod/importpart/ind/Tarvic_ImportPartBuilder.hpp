// The import of a part (a die, a tool, a sheet) into the press line: the part becomes an assembly
// component of the owning part, placed so that a coordinate system of the imported part (the import
// reference) lies on a coordinate system of the owning part (the mount coordinate system), and its
// occurrence is mounted on a mount point, so that it moves with the mount point's kinematic component.
//
// An import happens whole or not at all: everything after validation runs under an undo mark, so an
// import that fails after the component was added (the assembly refuses it, the mount point builder
// fails or refuses the component) leaves the owning part as it was, and the failure is raised.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

#include <functional>

namespace Velk::Tarvic {

class MountPoint;

/// Message numbers of the part import.
enum ImportPartMessages : int {
    IMPORT_PART_no_mount_point = 80000126,
    IMPORT_PART_no_owning_part = 80000127,
    IMPORT_PART_no_import_part = 80000128,
    IMPORT_PART_bad_import_reference = 80000129,
    IMPORT_PART_bad_mount_coordinate_system = 80000130,
    /// The mount point has no kinematic component, so nothing could be mounted on it.
    IMPORT_PART_mount_point_without_component = 80000382,
    /// The mount point builder refused the imported component.
    IMPORT_PART_not_mounted = 80000383,
};

VELK_OM_CLASS_ID(ImportPartBuilder);

class ImportPartBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(ImportPartBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_importReferenceCoordinateSystem);
    VELK_OM_ATTRIBUTE_ID(m_mountCoordinateSystem);
    VELK_OM_ATTRIBUTE_ID(m_mountPoint);
    VELK_OM_ATTRIBUTE_ID(m_importPart);

    /// The steps of a commit after validation, in the order they run.
    enum class Step { AddToAssembly, CreateMountPointBuilder, MountGeometry, CommitMountPointBuilder, Update };
    /// Called as each step begins; what it raises fails the commit at that step like any error of the step.
    using StepObserver = std::function<void(Step)>;
    static void SetStepObserver(StepObserver observer);

    /// Binds the builder to the owning part; both coordinate systems are the identity.
    void InitCreate(PART_part* part);

    void SetImportPart(PART_part* part);
    PART_part* GetImportPart() const;
    void SetMountPoint(MountPoint* mountPoint);
    MountPoint* GetMountPoint() const;
    /// The import reference (in the imported part) and the mount coordinate system (in the owning part),
    /// 16 values row by row. The setters log undo first.
    Math::TransformMatrix GetImportReferenceCoordinateSystem() const;
    void SetImportReferenceCoordinateSystem(Math::TransformMatrix matrix);
    Math::TransformMatrix GetMountCoordinateSystem() const;
    void SetMountCoordinateSystem(Math::TransformMatrix matrix);

    /// The placement of the new component: the inverse of the import reference followed by the mount
    /// coordinate system, each repaired by MTX4_fixup, so that it carries the import reference onto the
    /// mount coordinate system.
    Math::TransformMatrix CalculatePlacementMatrix() const;

    /// "VornOpen.Tarvic.ImportPartBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// 0, or the first failure in this order: 80000127 (no owning part), 80000128 (no import part),
    /// 80000126 (no mount point), 80000382 (the mount point has no kinematic component), 80000129 (the
    /// import reference is no usable placement), 80000130 (nor is the mount coordinate system).
    int validate_nothrow() override;
    /// Validates, adds the import part to the owning part at the placement, mounts the new component's
    /// occurrence on the mount point and runs an update. Returns 0.
    /// @throws what validate_nothrow reports; the assembly's or the mount point builder's number with its
    ///         text; 80000383 when the mount point builder refuses the component. After any of them the
    ///         owning part is as it was before the commit.
    tag_t commit() override;

private:
    tag_t AddImportPartToAssembly(PART_part& owningPart, PART_part& importPart,
                                  Math::TransformMatrix const& placement) const;
    void MountPartOccurrence(PART_part& owningPart, MountPoint& mountPoint, tag_t occurrence) const;

    OM::FixedArray<double, 16> m_importReferenceCoordinateSystem{};
    OM::FixedArray<double, 16> m_mountCoordinateSystem{};
    OM::Object* m_mountPoint = nullptr;
    OM::Object* m_importPart = nullptr;
};

class ImportPartBuilderFactory {
public:
    /// A new builder for the owning part.
    VELK_OM_FACTORY_METHOD(ImportPartBuilder, Create, InitCreate)
};

}  // namespace Velk::Tarvic

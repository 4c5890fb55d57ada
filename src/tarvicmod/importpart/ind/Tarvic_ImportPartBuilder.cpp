/*
 * Adds one part to another as an assembly component and mounts its occurrence on a mount point.
 * The setters store the import part, the mount point and two coordinate systems of sixteen
 * doubles; commit validates them, works out the placement, then runs the assembly call, the
 * mounting and the update inside RollBackOnFailure. The occurrence tag made by the first stage is
 * the input of the second, so their order is fixed. A process-wide observer is told as each stage
 * begins, and nonzero codes of the assembly and automation calls become raised errors with the
 * host's text.
 */
#include "tarvicmod/importpart/ind/Tarvic_ImportPartBuilder.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Korr.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "update/Velk_Update.hpp"

#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/mountpoint/ind/kr_tarvic_mount_point_builder_korr.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_RollBackOnFailure.hpp"

#include <memory>

namespace Velk::Tarvic {

VELK_OM_REGISTER(ImportPartBuilder, "Velk::Tarvic::ImportPartBuilder", 0x80000004, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Tarvic::ImportPartBuilder", 0, VELK_OM_SIZE(ImportPartBuilder), 0,
                 VELK_OM_ATT(ImportPartBuilder, m_importReferenceCoordinateSystem, 0x80000002, 0x1, 0x100006, 0x0,
                             nullptr, nullptr),
                 VELK_OM_ATT(ImportPartBuilder, m_mountCoordinateSystem, 0x80000003, 0x1, 0x100006, 0x0, nullptr,
                             nullptr),
                 VELK_OM_ATT(ImportPartBuilder, m_mountPoint, 0x80000000, 0x4001, 0x4, 0x10000,
                             "Velk::Tarvic::MountPoint", nullptr),
                 VELK_OM_ATT(ImportPartBuilder, m_importPart, 0x80000001, 0x4001, 0x4, 0x10000, "Velk::PART_part",
                             nullptr));

namespace {

// Set during static initialisation: the lambda runs for its registrations, and the constant only
// gives it a place to run.
const bool g_messagesRegistered = [] {
    ERROR_register_message(IMPORT_PART_no_mount_point, "No mount point is given for the imported part.");
    ERROR_register_message(IMPORT_PART_no_owning_part, "The part import has no owning part.");
    ERROR_register_message(IMPORT_PART_no_import_part, "No part is given to import.");
    ERROR_register_message(IMPORT_PART_bad_import_reference,
                           "The import reference coordinate system is not a valid placement.");
    ERROR_register_message(IMPORT_PART_bad_mount_coordinate_system,
                           "The mount coordinate system is not a valid placement.");
    ERROR_register_message(IMPORT_PART_mount_point_without_component,
                           "The mount point has no kinematic component to mount the imported part on.");
    ERROR_register_message(IMPORT_PART_not_mounted, "The imported part could not be mounted on the mount point.");
    return true;
}();

// A function-local static is built on first use, so an observer can be set even from another
// static initialiser. There is one for the whole process, shared by all builders, and it is held
// without a lock.
ImportPartBuilder::StepObserver& Observer()
{
    static ImportPartBuilder::StepObserver observer;
    return observer;
}

// Calling an empty std::function throws std::bad_function_call, so without the test a commit with
// no observer set would fail at its first step.
void Notify(ImportPartBuilder::Step step)
{
    if (Observer())
        Observer()(step);
}

// The index runs the same way on both sides, row by row, with the origin at 3, 7 and 11 and the
// last row at 12 to 15.
Math::TransformMatrix ToMatrix(OM::FixedArray<double, 16> const& values)
{
    Math::TransformMatrix matrix;
    for (std::size_t i = 0; i < 16; ++i)
        matrix[i] = values[i];
    return matrix;
}

void Store(OM::Object* self, OM::FixedArray<double, 16>& member, Math::TransformMatrix const& matrix)
{
    // Logged before the first write, because undo can bring back only the values present when the
    // log is made.
    OM::Pattern::LogUnlessFlagged(self);
    for (std::size_t i = 0; i < 16; ++i)
        member[i] = matrix[i];
}

/// Raises a failure of an operation the import calls: its number with the host's text.
[[noreturn]] void RaiseWithDecodedText(int code) { ERROR_raise(__FILE__, __LINE__, code, "%s", ERROR_decode(code).c_str()); }

}  // namespace

void ImportPartBuilder::SetStepObserver(StepObserver observer) { Observer() = std::move(observer); }

// The object must be initialised with its part before the setters run, since they log undo for it.
// The members start as sixteen zeros, which is no placement; with both set to the identity the
// calculated placement is the identity too, so an untouched builder puts the imported part's
// origin on the owning part's origin.
void ImportPartBuilder::InitCreate(PART_part* part)
{
    ERROR_CHECK(part != nullptr);
    init_object(part);
    SetImportReferenceCoordinateSystem(Math::TransformMatrix::Identity());
    SetMountCoordinateSystem(Math::TransformMatrix::Identity());
}

void ImportPartBuilder::SetImportPart(PART_part* part) { OM::Pattern::SetReference(this, m_importPartAttId, part); }
PART_part* ImportPartBuilder::GetImportPart() const { return OM::Pattern::GetReference<PART_part>(m_importPart); }
void ImportPartBuilder::SetMountPoint(MountPoint* mountPoint)
{
    OM::Pattern::SetReference(this, m_mountPointAttId, mountPoint);
}
MountPoint* ImportPartBuilder::GetMountPoint() const { return OM::Pattern::GetReference<MountPoint>(m_mountPoint); }

Math::TransformMatrix ImportPartBuilder::GetImportReferenceCoordinateSystem() const
{
    return ToMatrix(m_importReferenceCoordinateSystem);
}
void ImportPartBuilder::SetImportReferenceCoordinateSystem(Math::TransformMatrix matrix)
{
    Store(this, m_importReferenceCoordinateSystem, matrix);
}
Math::TransformMatrix ImportPartBuilder::GetMountCoordinateSystem() const { return ToMatrix(m_mountCoordinateSystem); }
void ImportPartBuilder::SetMountCoordinateSystem(Math::TransformMatrix matrix)
{
    Store(this, m_mountCoordinateSystem, matrix);
}

char* ImportPartBuilder::ask_journal_class_name() const { return SM_string_copy("VornOpen.Tarvic.ImportPartBuilder"); }

// The null test of the mount point has to precede the question for its kinematic component. Only
// the first failure is returned: with neither an import part nor a mount point set, the answer is
// 80000128, not 80000126.
int ImportPartBuilder::validate_nothrow()
{
    if (ask_owning_part() == nullptr)
        return IMPORT_PART_no_owning_part;
    if (GetImportPart() == nullptr)
        return IMPORT_PART_no_import_part;
    MountPoint const* mountPoint = GetMountPoint();
    if (mountPoint == nullptr)
        return IMPORT_PART_no_mount_point;
    // A mount point without component would take the component and mount it nowhere.
    if (mountPoint->GetKinematicComponent() == nullptr)
        return IMPORT_PART_mount_point_without_component;
    // MTX4_fixup works on a local copy, so validation leaves the stored matrix as it was set, and
    // CalculatePlacementMatrix has to repeat the repair.
    Math::TransformMatrix reference = GetImportReferenceCoordinateSystem();
    if (!MTX4_fixup(reference))
        return IMPORT_PART_bad_import_reference;
    Math::TransformMatrix mount = GetMountCoordinateSystem();
    if (!MTX4_fixup(mount))
        return IMPORT_PART_bad_mount_coordinate_system;
    return 0;
}

// The results of MTX4_fixup are not looked at here, so the matrices should have passed
// validate_nothrow first, as they have in commit. With no rotation, a reference origin of (10, 0,
// 0) and a mount origin of (100, 50, 0), the inverse shifts by (-10, 0, 0) and the product by (90,
// 50, 0): the imported part's point (10, 0, 0) lands on (100, 50, 0).
Math::TransformMatrix ImportPartBuilder::CalculatePlacementMatrix() const
{
    Math::TransformMatrix reference = GetImportReferenceCoordinateSystem();
    MTX4_fixup(reference);
    Math::TransformMatrix inverse;
    OCC_invert_transform(reference, inverse);
    MTX4_fixup(inverse);
    Math::TransformMatrix mount = GetMountCoordinateSystem();
    MTX4_fixup(mount);
    Math::TransformMatrix placement;
    // The inverse stands first: it takes the reference to the origin, and the mount matrix then
    // carries it on. Swapped, the result could differ as soon as a rotation is involved.
    MTX4_multiply(inverse, mount, placement);
    MTX4_fixup(placement);
    return placement;
}

tag_t ImportPartBuilder::commit()
{
    // Validation comes before the pointers are dereferenced and before the guarded block, so a
    // refused input has changed nothing in the owning part.
    validate();
    PART_part* owningPart = ask_owning_part();
    PART_part* importPart = GetImportPart();
    MountPoint* mountPoint = GetMountPoint();
    Math::TransformMatrix const placement = CalculatePlacementMatrix();
    Internal::RollBackOnFailure("\"Import Part\"", [&] {
        Notify(Step::AddToAssembly);
        tag_t const occurrence = AddImportPartToAssembly(*owningPart, *importPart, placement);
        MountPartOccurrence(*owningPart, *mountPoint, occurrence);
        Notify(Step::Update);
        // The update belongs inside the lambda: an error it raises then undoes the component and
        // the mounting as well.
        UPDATE_do_update();
        return 0;
    });
    return 0;
}

tag_t ImportPartBuilder::AddImportPartToAssembly(PART_part& owningPart, PART_part& importPart,
                                                 Math::TransformMatrix const& placement) const
{
    char* strippedName = nullptr;
    PART_get_stripped_part_name(importPart.GetTag(), &strippedName);
    // Takes over the allocated name at once, so that it is freed on each way out, the raises below
    // included.
    std::unique_ptr<char, void (*)(void*)> const name(strippedName, SM_free);
    OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
        PART_ask_occ_part_of_part(owningPart.GetTag()), PART_ask_occ_part_of_part(importPart.GetTag()), placement, "",
        name != nullptr ? name.get() : "", -1, true);
    // The creation data go at the next update, whatever happens here.
    UPDATE_log_object_to_delete(data);
    if (int const result = ASSY_add_part_to_assembly(data, true))
        RaiseWithDecodedText(result);
    // Read now, because the creation data do not outlast the update that ends the commit.
    ASSY_instance const* createdInstance = data->GetCreatedInstance();
    ERROR_CHECK(createdInstance != nullptr);
    OCC_part_occurrence const* occurrence = OCC_ask_part_occ_of_instance_p(createdInstance);
    // A missing occurrence gives tag 0, which is left to the check at the start of
    // MountPartOccurrence.
    return occurrence != nullptr ? occurrence->GetTag() : 0;
}

// The mount point builder made here is temporary: it is destroyed after its commit and also after
// a failure inside the try block.
void ImportPartBuilder::MountPartOccurrence(PART_part& owningPart, MountPoint& mountPoint, tag_t occurrence) const
{
    // Named so, each broken condition reads as what it checks.
    OM::Object const* importPartOccurrence = OM::TagToPointer(occurrence);
    MountPoint const* targetMountPoint = &mountPoint;
    PART_part const* jobPart = &owningPart;
    ERROR_CHECK(importPartOccurrence != nullptr);
    ERROR_CHECK(targetMountPoint != nullptr);
    ERROR_CHECK(jobPart != nullptr);

    // Every call goes through the journalled automation interfaces, so that a recorded journal of the
    // import holds them as if a script had made them.
    auto const* applicationManager =
        Korr::ClassInitializer::GetJournalled<Tarvic_ApplicationManager_Interface>("VornOpen.Tarvic.ApplicationManager");
    auto const* mountPointBuilders =
        Korr::ClassInitializer::GetJournalled<Tarvic_MountPointBuilder_Interface>("VornOpen.Tarvic.MountPointBuilder");
    auto const* builders = Korr::ClassInitializer::GetJournalled<Korr::IBuilderInterface>("VornOpen.Builder");
    // Tested before a builder exists, so a missing interface raises with nothing to destroy.
    if (applicationManager == nullptr || mountPointBuilders == nullptr || builders == nullptr)
        VELK_SEVERE(68, "The automation classes of the part import are not registered");

    Notify(Step::CreateMountPointBuilder);
    tag_t builder = 0;
    // A failed creation raises outside the try block, since there is no builder to destroy yet.
    if (int const result = applicationManager->CreateMountPointBuilder(owningPart.GetTag(), mountPoint.GetTag(), &builder))
        RaiseWithDecodedText(result);
    auto* mountPointBuilder = static_cast<MountPointBuilder*>(OM::TagToTypedPointer(builder, MountPointBuilderClassId));
    try {
        Notify(Step::MountGeometry);
        // Starts as false, so a call that returns 0 without setting it counts as a refusal.
        bool mounted = false;
        if (int const result = mountPointBuilders->MountGeometry(mountPointBuilder, occurrence, &mounted))
            RaiseWithDecodedText(result);
        // A refused mount would leave the component in the part but on no mount point.
        if (!mounted)
            VELK_RAISE(IMPORT_PART_not_mounted);
        Notify(Step::CommitMountPointBuilder);
        // Commit needs a place for its result tag; the value is not used afterwards.
        tag_t made = 0;
        if (int const result = builders->Commit(builder, &made))
            RaiseWithDecodedText(result);
    } catch (...) {
        // The result of Destroy is dropped here, so that the error already under way is the one
        // that reaches RollBackOnFailure.
        builders->Destroy(builder);
        throw;
    }
    // After a successful commit a failing Destroy does raise, and the whole import is then rolled
    // back.
    if (int const result = builders->Destroy(builder))
        RaiseWithDecodedText(result);
}

}  // namespace Velk::Tarvic

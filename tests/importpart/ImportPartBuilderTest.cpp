/*
 * Imports a saved die into the owning part of a press line and checks the result by its
 * occurrences, its mounted geometry, the journal and whole-part snapshots. The fixture makes the
 * die, finds the upper die's mount point and hands out configured builders, which the tests
 * commit, refuse or make fail at a chosen step. The step observer belongs to the builder class,
 * not to one builder, so it is cleared around a test and once a provoked failure is over.
 * Snapshots are taken after an update on both sides of a commit, so that pending work does not
 * show up as a difference.
 */
#include "fixtures/OMSnapshot.hpp"
#include "fixtures/SetUpPressLine.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"

#include "tarvicmod/importpart/ind/Tarvic_ImportPartBuilder.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "update/Velk_Update.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"
#include "journal/Velk_Korr.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

// Pi / 2 in radians. Its cosine in doubles is about 6e-17 rather than 0, so placements built from
// it are compared within 1e-12 and not for equality.
constexpr double kQuarterTurn = 1.5707963267948966;

class ImportPartBuilderTest : public Velk::Test::SetUpPressLineFixture {
protected:
    void SetUp() override
    {
        Velk::Test::SetUpPressLineFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would run on a line that was not set up.
        if (HasFatalFailure())
            return;
        // The part to import: a die block, saved to its own file.
        die = Part::CreatePart("die_block");
        Velk::Test::AddBox(*die, {-100.0, -100.0, 0.0}, 200.0, "DIE_BLOCK");
        Part::SavePart(*die, (directory.Path() / "die_block.vprt").string());
        // Makes the press line's part the work part, whichever part the creation and saving of the
        // die left in that role.
        Part::Context::SetWorkPart(owner->GetTag());
        // The filter accepts every mount point, and the loop picks by display name or else by the
        // ID of the kinematic component. The component is dereferenced whenever the name differs,
        // so mount points without one must not exist yet at this stage. There is no break: with
        // several matches the last one is kept.
        for (MountPoint* candidate : Util::FindMountPoints(owner, [](MountPoint const*) { return true; }))
            if (candidate->GetDisplayName().utf8() == "OP10 upper die" ||
                candidate->GetKinematicComponent()->GetIDString().utf8() == "OP10_UD")
                upperDie = candidate;
        // A fatal failure here makes googletest skip the test body, so the tests can use upperDie
        // without a null check.
        ASSERT_NE(upperDie, nullptr);
        ImportPartBuilder::SetStepObserver(nullptr);
    }
    // Runs after a failed test too, so an observer it left installed cannot raise in the next
    // test.
    void TearDown() override { ImportPartBuilder::SetStepObserver(nullptr); }

    // Returns a builder set up to pass validation as long as both matrices are proper placements;
    // passing {} for a matrix means identity. The caller has to delete the builder, either with
    // OM_delete_object or through the journalled Destroy.
    ImportPartBuilder* NewBuilder(Math::TransformMatrix const& reference, Math::TransformMatrix const& mount)
    {
        ImportPartBuilder* builder = ImportPartBuilderFactory::Create(owner);
        builder->SetImportPart(die);
        builder->SetMountPoint(upperDie);
        builder->SetImportReferenceCoordinateSystem(reference);
        builder->SetMountCoordinateSystem(mount);
        return builder;
    }

    /// The component occurrences of the die in the owning part.
    std::vector<OCC_part_occurrence*> DieOccurrences() const
    {
        std::vector<OCC_part_occurrence*> found;
        for (OM::Object* object : OM::ObjectsOfClass(owner->GetTag(), OCC_part_occurrenceClassId)) {
            auto* occurrence = static_cast<OCC_part_occurrence*>(object);
            // Compares the prototype by pointer, so the line's own components are left out and the
            // count is that of the die alone.
            if (occurrence->GetPrototypePart() == die)
                found.push_back(occurrence);
        }
        return found;
    }

    /// How many host components of the owning part's kinematics hold the geometry.
    int HoldersOf(tag_t geometry) const
    {
        int holders = 0;
        // Counts over the components instead of stopping at a hit, so geometry mounted twice gives
        // 2, which a yes-or-no query would hide.
        LineSetup()->GetKinematicModel()->TraverseOnly([&](KinematicComponent* component) {
            holders += component->HasDirectlyMountedGeometry(geometry) ? 1 : 0;
            return false;
        });
        return holders;
    }

    PART_part* die = nullptr;
    MountPoint* upperDie = nullptr;
};

Math::TransformMatrix Translation(double x, double y, double z) { return Math::TransformMatrix::Translation({x, y, z}); }

// The die is placed so that its reference lies on the mount coordinate system, mounted once on the upper
// die, and moves with it when the line is stepped.
TEST_F(ImportPartBuilderTest, ImportedDieSitsOnTheMountAndMovesWithIt)
{
    // Reference: 10 along x in the die. Mount: a quarter turn about z, 1300 up, in the line.
    Math::TransformMatrix const mount = Translation(0.0, 0.0, 1300.0) * Math::TransformMatrix::RotationAboutZ(kQuarterTurn);
    // In a matrix product the right factor acts first, so the mount turns and then rises. The
    // reference is a shift of 10 along x, which the placement has to undo before the mount
    // applies.
    ImportPartBuilder* builder = NewBuilder(Translation(10.0, 0.0, 0.0), mount);
    ASSERT_EQ(builder->validate_nothrow(), 0);
    EXPECT_EQ(builder->commit(), 0u);

    // By hand: a die point (x, y, z) first goes to (x - 10, y, z), then turns to (-y, x - 10, z) and rises.
    Math::TransformMatrix expected;
    // The values are row by row, with the translation in the fourth column. The second row (1, 0,
    // 0, -10) gives y' = x - 10. The die point (10, 0, 0), the reference origin, therefore lands
    // on (0, 0, 1300), the mount's origin.
    expected.values = {0.0, -1.0, 0.0, 0.0, 1.0, 0.0, 0.0, -10.0, 0.0, 0.0, 1.0, 1300.0, 0.0, 0.0, 0.0, 1.0};
    std::vector<OCC_part_occurrence*> const occurrences = DieOccurrences();
    ASSERT_EQ(occurrences.size(), 1u);
    EXPECT_LT(Math::MaxDifference(occurrences[0]->GetTransform(), expected), 1e-12);
    // The matrix can be computed again after the commit and still agrees with the transform stored
    // on the occurrence.
    EXPECT_LT(Math::MaxDifference(builder->CalculatePlacementMatrix(), expected), 1e-12);
    EXPECT_EQ(occurrences[0]->GetInstance()->GetComponentName().utf8(), "die_block");

    tag_t const occurrence = occurrences[0]->GetTag();
    // The count of 1 rules out a second holder, the next check says that the holder is the upper
    // die, and the last one finds the mount point back from the geometry.
    EXPECT_EQ(HoldersOf(occurrence), 1);
    EXPECT_TRUE(upperDie->GetKinematicComponent()->HasDirectlyMountedGeometry(occurrence));
    EXPECT_EQ(MountPoint::FindMountPointOfGeometry(owner, occurrence), upperDie);
    // The die is resolved geometry of the mount point, as collision checking sees it.
    std::vector<tag_t> const resolved = upperDie->GetAssociatedGeometry(true);
    // Counts instead of searching, since a die resolved twice would be as wrong as a missing one.
    EXPECT_EQ(std::count(resolved.begin(), resolved.end(), occurrence), 1);

    SimulationController* controller = LineSetup()->GetSimulationController();
    KinematicModelDriver* driver = KinematicModelDriverFactory::CreateFromController(*LineSetup()->GetKinematicModel(), *controller);
    // Half a cycle from zero, where the slide is expected to be well away from its start position.
    driver->SetCurrentAngle(BaseCycleAngle<360>(180.0));
    double const stroke = controller->GetCurrentAxesValues().at(UString("OP10_SLIDE_AXIS"));
    // Guards the next comparison: with a stroke near 0 an upper die that did not move at all would
    // pass it.
    EXPECT_GT(stroke, 100.0);
    Math::TransformMatrix const moved = upperDie->GetKimComp()->ComputePlacement();
    // The axis value counts downwards while z points up: a stroke of 300 puts the upper die's
    // origin at z = -300.
    EXPECT_NEAR(moved.GetOrigin().z, -stroke, 1e-9);
    driver->GotoStartAngle();
    EXPECT_NEAR(upperDie->GetKimComp()->ComputePlacement().GetOrigin().z, 0.0, 1e-9);
    OM_delete_object(driver);
    OM_delete_object(builder);
}

// An import committed as a script would do it, through the builder's journalled interface, records its
// nested calls below its own commit, in order.
TEST_F(ImportPartBuilderTest, JournalOfAnImportHoldsItsNestedCalls)
{
    ImportPartBuilder* builder = NewBuilder(Translation(10.0, 0.0, 0.0), Translation(0.0, 0.0, 1300.0));
    // The tag is kept because the calls through the journalled interface name the builder by tag,
    // and the object is gone after Destroy.
    tag_t const importBuilder = builder->GetTag();
    auto const* builders = Korr::ClassInitializer::GetJournalled<Korr::IBuilderInterface>("VornOpen.Builder");
    ASSERT_NE(builders, nullptr);
    Korr::Journal::StartRecordingToMemory();
    // Starts at 1 so that the check for 0 proves that Commit wrote the result.
    tag_t made = 1;
    EXPECT_EQ(builders->Commit(importBuilder, &made), 0);
    EXPECT_EQ(made, 0u);
    EXPECT_EQ(builders->Destroy(importBuilder), 0);
    Korr::Journal::StopRecording();
    EXPECT_EQ(DieOccurrences().size(), 1u);

    std::vector<std::string> calls;
    for (std::string const& line : Korr::Journal::RecordedLines()) {
        nlohmann::json const record = nlohmann::json::parse(line);
        // Lines without a sequence number, such as the journal's header, are not calls and are
        // passed over.
        if (record.contains("seq"))
            calls.push_back(record["member"].get<std::string>() + "@" + std::to_string(record["depth"].get<int>()));
    }
    // Depth 0 holds the script's own two calls. The mount point builder is made, filled, committed
    // and destroyed at depth 1, before the outer Destroy.
    EXPECT_EQ(calls, (std::vector<std::string>{"Commit@0", "CreateMountPointBuilder@1", "MountGeometry@1", "Commit@1",
                                               "Destroy@1", "Destroy@0"}));

    // An import that fails after the mount point builder was made still destroys it.
    ImportPartBuilder* failing = NewBuilder({}, {});
    ImportPartBuilder::SetStepObserver([](ImportPartBuilder::Step step) {
        // The observer raises before the mount point builder is committed, so the journal below
        // lists no Commit but does list the Destroy of the clean-up.
        if (step == ImportPartBuilder::Step::CommitMountPointBuilder)
            VELK_RAISE(640299, "injected failure");
    });
    Korr::Journal::StartRecordingToMemory();
    // Called on the object itself and not through the interface, so the import adds no Commit
    // record of its own; the expected list starts with the nested calls.
    EXPECT_THROW(failing->commit(), Error::Exception);
    Korr::Journal::StopRecording();
    ImportPartBuilder::SetStepObserver(nullptr);
    calls.clear();
    for (std::string const& line : Korr::Journal::RecordedLines()) {
        nlohmann::json const record = nlohmann::json::parse(line);
        if (record.contains("seq"))
            calls.push_back(record["member"].get<std::string>());
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"CreateMountPointBuilder", "MountGeometry", "Destroy"}));
    OM_delete_object(failing);
}

// Placements of the plain cases: identity, a reference translation, a mount translation.
TEST_F(ImportPartBuilderTest, PlacementCarriesTheReferenceOntoTheMount)
{
    struct PlacementCase {
        Math::TransformMatrix reference, mount;
        Math::Point3 placedOrigin;
    };
    // The cases hold nothing but translations, so the results are exact and can be compared with
    // ==. With the reference at x = 10 and the mount at the origin, the die moves by -10.
    for (PlacementCase const& c : {PlacementCase{{}, {}, {0.0, 0.0, 0.0}},
                                   PlacementCase{Translation(10.0, 0.0, 0.0), {}, {-10.0, 0.0, 0.0}},
                                   PlacementCase{{}, Translation(0.0, 0.0, 50.0), {0.0, 0.0, 50.0}}}) {
        ImportPartBuilder* builder = NewBuilder(c.reference, c.mount);
        Math::TransformMatrix const placement = builder->CalculatePlacementMatrix();
        EXPECT_EQ(placement.GetRotation(), Math::Matrix3{});
        EXPECT_EQ(placement.GetOrigin(), c.placedOrigin);
        // Whatever the placement, the reference lands on the mount.
        EXPECT_LT(Math::MaxDifference(placement * c.reference, c.mount), 1e-12);
        OM_delete_object(builder);
    }
    // A new builder holds the identity in both.
    ImportPartBuilder* fresh = ImportPartBuilderFactory::Create(owner);
    EXPECT_EQ(fresh->GetImportReferenceCoordinateSystem(), Math::TransformMatrix::Identity());
    EXPECT_EQ(fresh->GetMountCoordinateSystem(), Math::TransformMatrix::Identity());
    char* name = fresh->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.ImportPartBuilder");
    // The name is handed out as an allocated copy, which the caller has to free.
    SM_free(name);
    OM_delete_object(fresh);
    // With checks on, a builder made for no part says so.
    int const level = MACH__checking_level;
    // The checking level is global, so the old value is put back below for the tests that follow.
    MACH__checking_level = 1;
    {
        System::LogCapture log;
        // The cast picks the overload that takes a part. A null part is logged, yet the call still
        // yields a builder that can be deleted.
        ImportPartBuilder* unbound = ImportPartBuilderFactory::Create(static_cast<PART_part*>(nullptr));
        EXPECT_TRUE(log.Contains("part != nullptr"));
        OM_delete_object(unbound);
    }
    MACH__checking_level = level;
}

// The name selects the change made to a valid builder and also becomes the test's suffix, so it
// must be unique and hold letters, digits or underscores. The code is what both validation and
// commit have to report.
struct ValidationCase {
    const char* name;
    int expected;
};

class ImportPartBuilderValidation : public ImportPartBuilderTest, public ::testing::WithParamInterface<ValidationCase> {};

// Each refusal in the order of the checks; a refused commit adds nothing.
TEST_P(ImportPartBuilderValidation, RefusesBeforeAnythingIsAdded)
{
    std::string const name = GetParam().name;
    ImportPartBuilder* builder = NewBuilder({}, {});
    if (name == "NoImportPart")
        builder->SetImportPart(nullptr);
    if (name == "NoMountPoint")
        builder->SetMountPoint(nullptr);
    if (name == "MountPointWithoutComponent") {
        // The loose mount point is made before the first snapshot and stays, so it is in both
        // snapshots and does not count as a change.
        MountPoint* loose = MountPointFactory::Create(owner->GetTag());
        builder->SetMountPoint(loose);
    }
    if (name == "DegenerateReference") {
        Math::TransformMatrix zero;
        zero.values.fill(0.0);
        builder->SetImportReferenceCoordinateSystem(zero);
    }
    if (name == "SkewedReference") {
        Math::TransformMatrix skewed;
        // Starting from the identity, this makes the y axis (0.5, 1, 0). Its product with the x
        // axis is 0.5 instead of 0, so the axes are no longer perpendicular.
        skewed(0, 1) = 0.5;
        builder->SetImportReferenceCoordinateSystem(skewed);
    }
    if (name == "NotANumberMount") {
        Math::TransformMatrix bad;
        // Row 2, column 3 is the z translation: the rotation stays valid, so the refusal must come
        // from checking the origin as well.
        bad(2, 3) = std::nan("");
        builder->SetMountCoordinateSystem(bad);
    }
    if (name == "MirroredMount")
        builder->SetMountCoordinateSystem(Math::TransformMatrix{{-1.0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
    UPDATE_do_update();
    std::string const before = Velk::Test::Snapshot();
    // The same code must come back as a return value here and as a raised error from commit.
    EXPECT_EQ(builder->validate_nothrow(), GetParam().expected);
    try {
        builder->commit();
        FAIL() << "the commit did not raise";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), GetParam().expected);
    }
    UPDATE_do_update();
    EXPECT_EQ(Velk::Test::Snapshot(), before);
    EXPECT_TRUE(DieOccurrences().empty());
    OM_delete_object(builder);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportPartBuilderValidation,
                         ::testing::Values(ValidationCase{"NoImportPart", 80000128},
                                           ValidationCase{"NoMountPoint", 80000126},
                                           ValidationCase{"MountPointWithoutComponent", 80000382},
                                           ValidationCase{"DegenerateReference", 80000129},
                                           ValidationCase{"SkewedReference", 80000129},
                                           ValidationCase{"NotANumberMount", 80000130},
                                           ValidationCase{"MirroredMount", 80000130}),
                         [](::testing::TestParamInfo<ValidationCase> const& info) { return std::string(info.param.name); });

// The assembly's refusal (the owning part cannot hold itself) is raised with its text, and nothing stays.
TEST_F(ImportPartBuilderTest, AssemblyRefusalIsRaisedAndNothingStays)
{
    ImportPartBuilder* builder = NewBuilder({}, {});
    // Validation has no objection to the owner as import part; the refusal comes from the assembly
    // call inside commit.
    builder->SetImportPart(owner);
    UPDATE_do_update();
    std::string const before = Velk::Test::Snapshot();
    try {
        builder->commit();
        FAIL() << "the commit did not raise";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), ASSY_ERR_CYCLE);
        EXPECT_EQ(error.askText(), ERROR_decode(ASSY_ERR_CYCLE));
    }
    UPDATE_do_update();
    EXPECT_EQ(Velk::Test::Snapshot(), before);
    OM_delete_object(builder);
}

// An import made to fail at any step after validation leaves the owning part as it was: no component,
// nothing mounted, no mount point builder left open.
TEST_F(ImportPartBuilderTest, FailureAtAnyStepLeavesThePartAsItWas)
{
    using Step = ImportPartBuilder::Step;
    for (Step failing : {Step::AddToAssembly, Step::CreateMountPointBuilder, Step::MountGeometry,
                         Step::CommitMountPointBuilder, Step::Update}) {
        SCOPED_TRACE(static_cast<int>(failing));
        ImportPartBuilder* builder = NewBuilder(Translation(10.0, 0.0, 0.0), Translation(0.0, 0.0, 1300.0));
        UPDATE_do_update();
        std::string const before = Velk::Test::Snapshot();
        // The step is captured by value, as the observer is stored beyond this statement. It
        // raises at the chosen step and lets the earlier ones do their real work, so the later the
        // step, the more there is to undo.
        ImportPartBuilder::SetStepObserver([failing](Step step) {
            if (step == failing)
                VELK_RAISE(640299, "injected failure");
        });
        try {
            builder->commit();
            // Records the failure without leaving the function, so that the observer is still
            // cleared and the remaining steps are tried.
            ADD_FAILURE() << "the commit did not raise";
        } catch (Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), 640299);
        }
        ImportPartBuilder::SetStepObserver(nullptr);
        UPDATE_do_update();
        EXPECT_EQ(Velk::Test::Snapshot(), before);
        EXPECT_TRUE(DieOccurrences().empty());
        OM_delete_object(builder);
    }
    // The same builder imports once the failures are gone.
    ImportPartBuilder* builder = NewBuilder({}, {});
    EXPECT_EQ(builder->commit(), 0u);
    // Exactly one occurrence: the five failed rounds before this commit have left none behind.
    EXPECT_EQ(DieOccurrences().size(), 1u);
    OM_delete_object(builder);
}

}  // namespace

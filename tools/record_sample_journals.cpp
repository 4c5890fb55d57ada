// record_sample_journals EXAMPLES_BUILD_FOLDER OUTPUT_FOLDER
// Records the sample journals of examples/journals the way another host module makes the calls: through
// the module's exported entry points and the host's automation classes, with the journal recording.
// It works in EXAMPLES_BUILD_FOLDER/journals, so that every path name in a journal is relative to the
// journal's folder in the build tree (the press model parts, press line parts, definitions and curves
// beside it). Run it by hand after a change that is meant to change the samples' results.
#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"
#include "journal/Velk_SimulationFrontEnd.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Memory.hpp"
#include "update/Velk_Update.hpp"

#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"
#include "tarvicmod/hydrauliclifter/ind/kr_tarvic_hydraulic_lifter_builder_korr.hpp"
#include "tarvicmod/importpart/ind/Tarvic_ImportPartBuilder.hpp"
#include "tarvicmod/importpart/ind/kr_tarvic_import_part_builder_korr.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamListBuilder.hpp"
#include "tarvicmod/linearcam/ind/kr_tarvic_linear_cam_builder_korr.hpp"
#include "tarvicmod/linearcam/ind/kr_tarvic_linear_cam_list_builder_korr.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterBuilder.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/setpressmodel/ind/kr_tarvic_set_press_model_builder_korr.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/kr_tarvic_motion_builder_korr.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Korr;

template <class I>
I const* Face(const char* className)
{
    InitializeHostAutomation();
    FileInitializer::Initialize(className);
    auto const* face = ClassInitializer::GetJournalled<I>(className);
    if (face == nullptr)
        throw std::runtime_error(std::string("no automation interface ") + className);
    return face;
}

// Turns a nonzero code into an exception that ends the whole run through the handler in main. The
// text joins the call and its code: Expect(5, "Commit") throws "Commit answered 5". The statements
// after a failed call, a Destroy for example, are then not reached.
void Expect(int code, const char* what)
{
    if (code != 0)
        throw std::runtime_error(std::string(what) + " answered " + std::to_string(code));
}

// Gives the object behind a tag as a T. The static_cast makes no run-time check, so T must be the
// class of the object the tag was made for.
template <class T>
T* ObjectOf(tag_t tag)
{
    return static_cast<T*>(OM::TagToPointer(tag));
}

/// The first body on the set-up model's component of that name (the user's pick in the graphics).
tag_t BodyOn(PART_part* part, const char* name)
{
    // Tag 0 stands for "nothing found yet", both for the callback's answer and for the check after
    // the traversal.
    tag_t found = 0;
    // The name must match exactly and the component must have geometry. One with the right name
    // but no geometry leaves found at 0, so the callback answers false for it, as it does for any
    // other component.
    Tarvic::SimulationSetup::GetInstance(*part)->GetKinematicModel()->TraverseOnly([&](Tarvic::KinematicComponent* component) {
        if (component->GetIDString() == UString(name) && !component->GetGeometry(false).empty())
            found = component->GetGeometry(false).front();
        return found != 0;
    });
    // Throwing here keeps a zero tag out of the selection lists that callers fill with the result.
    if (found == 0)
        throw std::runtime_error(std::string("no body on ") + name);
    return found;
}

/// A new line part of the sample press model with its definitions, set up by the set-up builder.
PART_part* SetUpLine(const char* sample, const char* lineFile)
{
    // The builder is created on the new part, so NewPart has to come first. Each call below goes
    // through an entry point or a host interface, and their order here is the order of the calls
    // in the journal.
    PART_part* part = nullptr;
    Expect(Face<ISessionInterface>(SessionClassName)->NewPart(lineFile, &part), "NewPart");
    tag_t builder = 0;
    Expect(X2KR_TARVIC_APPLICATIONMANAGER_create_set_press_model_builder(part, &builder), "CreateSetPressModelBuilder");
    auto* setUp = ObjectOf<Tarvic::SetPressModelBuilder>(builder);
    // One sample name picks both files: "press_line" gives ../press_models/press_line.vprt and
    // ../press_model_definitions/press_line.xml, so the two must share their base name. The paths
    // start from the journals folder that main makes the current one.
    std::string const pressModel = std::string("../press_models/") + sample + ".vprt";
    std::string const definition = std::string("../press_model_definitions/") + sample + ".xml";
    Expect(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_PressModelPartPath(setUp, pressModel.c_str()), "PressModelPartPath");
    Expect(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_PressModelDefinitionFilePath(setUp, definition.c_str()),
           "PressModelDefinitionFilePath");
    // The controller definition and the curves are fixed, so the colliding sample differs from the
    // others only in its press model and press model definition.
    Expect(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_ControllerDefinitionFilePath(setUp, "../controller_definitions/press_line.xml"),
           "ControllerDefinitionFilePath");
    Expect(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_ControllerCurveFilePath(setUp, "../controller_curves/press_line.csv"),
           "ControllerCurveFilePath");
    // All four paths are set before the commit. The tag it answers is needed for the call but not
    // used afterwards.
    auto const* builders = Face<IBuilderInterface>(BuilderClassName);
    tag_t made = 0;
    Expect(builders->Commit(builder, &made), "Commit");
    // setUp points at this builder, so it must not be used from here on. The part is what the
    // caller goes on with.
    Expect(builders->Destroy(builder), "Destroy");
    return part;
}

/// A driver of the part's setup with a checker on the collision model, stepped through a cycle.
void StepCycle(PART_part* part, const char* collisionModel, double stepDegrees)
{
    // The driver is made from the part's simulation setup, so the part must already have been
    // through SetUpLine. The checker and the step size are set before the first step.
    auto const* simulation = Face<ISimulationDriverInterface>(SimulationDriverClassName);
    tag_t driver = 0;
    Expect(simulation->CreateDriver(Tarvic::SimulationSetup::GetInstance(*part), &driver), "CreateDriver");
    Expect(simulation->AddCollisionStateChecker(driver, collisionModel), "AddCollisionStateChecker");
    Expect(simulation->SetStepSize(driver, stepDegrees), "SetStepSize");
    // Adding 0.5 before the cast rounds to the nearest whole number: 360 / 10 + 0.5 = 36.5 gives
    // 36 steps. A step that does not divide 360 misses the full turn a little: 7 degrees gives 51
    // steps, or 357 degrees. stepDegrees must be greater than zero.
    int const steps = static_cast<int>(360.0 / stepDegrees + 0.5);
    for (int i = 0; i < steps; ++i) {
        // The outputs are declared inside the loop, so each step starts with null pointers and
        // zero counts and cannot free an array of the step before.
        double angle = 0.0;
        int axes = 0, values = 0, crashes = 0;
        char** names = nullptr;
        char** pairs = nullptr;
        double* axisValues = nullptr;
        bool changed = false;
        // The results are not looked at here; the call is made so that it and its results land in
        // the journal.
        Expect(simulation->Step(driver, &angle, &axes, &names, &values, &axisValues, &crashes, &pairs, &changed), "Step");
        // The strings are freed one by one before the array that holds them, as the array is
        // needed to reach them. names has axes entries and pairs has crashes entries, while
        // axisValues holds plain doubles and needs a single free.
        for (int k = 0; k < axes; ++k)
            SM_free(names[k]);
        for (int k = 0; k < crashes; ++k)
            SM_free(pairs[k]);
        SM_free(names);
        SM_free(pairs);
        SM_free(axisValues);
    }
    // The driver is deleted while recording still runs, so the deletion belongs to the sample as
    // well.
    Expect(simulation->Delete(driver), "Delete");
}

// The builders hand out their selection lists as OM::Object, while the interface takes
// SELECT_OBJECT_list. The cast only changes the pointer's type, so list must really be a selection
// list. Success is judged by the returned code; added is there because the call wants it.
void AddToList(OM::Object* list, tag_t object)
{
    bool added = false;
    Expect(Face<ISelectObjectListInterface>(SelectObjectListClassName)->Add(reinterpret_cast<SELECT_OBJECT_list*>(list), object, &added),
           "Add");
}

// Makes a direction in the part from a point and a vector and returns its tag, ready to pass to a
// builder's setter. The point comes first: {1, 2, 3} with {0, 1, 0} runs along +Y through (1, 2,
// 3).
tag_t Direction(PART_part* part, Point3d const& point, Point3d const& along)
{
    tag_t made = 0;
    Expect(Face<IPartInterface>(PartClassName)->CreateDirection(part, &point, &along, &made), "CreateDirection");
    return made;
}

// Changes the value of an expression obtained from a builder. The builder's own expression is
// edited in place, so no set call on the builder follows. The cast requires that the object really
// is an expression.
void SetExpression(OM::Object* expression, double value)
{
    Expect(Face<IExpressionInterface>(ExpressionClassName)->SetValue(reinterpret_cast<EXP_expression*>(expression), value),
           "SetValue");
}

/// A linear cam on the OP10 upper die driven by the OP20 slide, made through the cam list builder.
void AddLinearCam(PART_part* part)
{
    // The list builder is the one that is committed; the cam itself is edited through an entry of
    // its list.
    tag_t list = 0;
    Expect(XKR_TARVIC_APPLICATIONMANAGER_create_linear_cam_list_builder(part->GetTag(), &list), "CreateLinearCamListBuilder");
    // The list is populated before it is read, and the count check below relies on that.
    Expect(XKR_LINEAR_CAM_LIST_BUILDER_PopulateList(list), "PopulateList");
    OM::Object* camList = nullptr;
    Expect(XKR_LINEAR_CAM_LIST_BUILDER_get_CamList(ObjectOf<Tarvic::LinearCamListBuilder>(list), &camList), "CamList");
    int count = 0;
    OM::Object** entries = nullptr;
    Expect(Face<IObjectListInterface>(ObjectListClassName)->GetContents(reinterpret_cast<UICOMPKR_list*>(camList), &count, &entries),
           "GetContents");
    // Even a line without cams is expected to show exactly one entry, and that entry is the one
    // filled in below. The check also guards entries[0]: with a count of 0 there would be nothing
    // to read.
    if (count != 1)
        throw std::runtime_error("the cam list of a line without cams holds " + std::to_string(count) + " entries");
    // The entry pointer is copied out before the array is freed. SM_free releases only the array;
    // the builder it pointed to stays in use until the commit.
    auto* entry = static_cast<Tarvic::LinearCamBuilder*>(entries[0]);
    SM_free(entries);
    OM::Object* camBodies = nullptr;
    OM::Object* driveBodies = nullptr;
    Expect(XKR_LINEAR_CAM_BUILDER_get_CamBodies(entry, &camBodies), "CamBodies");
    Expect(XKR_LINEAR_CAM_BUILDER_get_DriveBodies(entry, &driveBodies), "DriveBodies");
    // BodyOn throws when a component has no body, so a press model without OP10_UD or OP20_SLIDE
    // geometry stops the recording here.
    AddToList(camBodies, BodyOn(part, "OP10_UD"));
    AddToList(driveBodies, BodyOn(part, "OP20_SLIDE"));
    Expect(XKR_LINEAR_CAM_BUILDER_set_CamDir(entry, Direction(part, {1.0, 2.0, 3.0}, {0.0, 1.0, 0.0})), "CamDir");
    // The backstop is an expression fetched and then changed, unlike the direction and the
    // description, which have set calls.
    OM::Object* backstop = nullptr;
    Expect(XKR_LINEAR_CAM_BUILDER_get_BackstopOffset(entry, &backstop), "BackstopOffset");
    SetExpression(backstop, 50.0);
    Expect(XKR_LINEAR_CAM_BUILDER_set_Description(entry, "slide-driven cam"), "Description");
    // The display name goes through the motion builder's entry point, with the same entry as the
    // linear cam calls.
    Expect(XKR_MOTION_BUILDER_set_CamDisplayName(entry, "CAM_1"), "CamDisplayName");
    auto const* builders = Face<IBuilderInterface>(BuilderClassName);
    tag_t made = 0;
    // Committing the list builder takes in the entry edited above, which gets no commit or destroy
    // of its own here. entry is not used after the Destroy.
    Expect(builders->Commit(list, &made), "Commit");
    Expect(builders->Destroy(list), "Destroy");
}

/// A hydraulic lifter: its cam on the transfer arm, driven by the OP10 slide, its ram the OP20 bolster.
void AddHydraulicLifter(PART_part* part)
{
    // Works like AddLinearCam, but on a builder created directly, without a list in between: fill
    // the selections, set the values and directions, then commit and destroy.
    tag_t builder = 0;
    Expect(XKR_TARVIC_APPLICATIONMANAGER_create_hydraulic_lifter_builder(part->GetTag(), 0, &builder),
           "CreateHydraulicLifterBuilder");
    auto* lifter = ObjectOf<Tarvic::HydraulicLifterBuilder>(builder);
    // One variable serves three selection lists in turn. Each get call overwrites it, so every
    // AddToList must stay right behind its own get call, or the body would land in the wrong list.
    OM::Object* list = nullptr;
    Expect(XKR_HYDRAULIC_LIFTER_BUILDER_get_CamBodies(lifter, &list), "CamBodies");
    AddToList(list, BodyOn(part, "TRANSFER"));
    Expect(XKR_HYDRAULIC_LIFTER_BUILDER_get_DriveBodies(lifter, &list), "DriveBodies");
    AddToList(list, BodyOn(part, "OP10_SLIDE"));
    Expect(XKR_HYDRAULIC_LIFTER_BUILDER_get_RamBodies(lifter, &list), "RamBodies");
    AddToList(list, BodyOn(part, "OP20_BOLSTER"));
    // Reused in the same way for the backstop (40) and the maximum lift (15). The ratio further
    // down is a plain double with a set call.
    OM::Object* expression = nullptr;
    Expect(XKR_HYDRAULIC_LIFTER_BUILDER_get_BackStopOffset(lifter, &expression), "BackStopOffset");
    SetExpression(expression, 40.0);
    Expect(XKR_HYDRAULIC_LIFTER_BUILDER_get_RamMaxLift(lifter, &expression), "RamMaxLift");
    SetExpression(expression, 15.0);
    Expect(XKR_HYDRAULIC_LIFTER_BUILDER_set_RamToPlungerRatio(lifter, 2.5), "RamToPlungerRatio");
    // The cam moves along +Y, the same direction as in AddLinearCam, and the ram along +Z. The two
    // directions are separate objects, each made just before it is set.
    Expect(XKR_HYDRAULIC_LIFTER_BUILDER_set_CamDir(lifter, Direction(part, {1.0, 2.0, 3.0}, {0.0, 1.0, 0.0})), "CamDir");
    Expect(XKR_HYDRAULIC_LIFTER_BUILDER_set_RamDirection(lifter, Direction(part, {2000.0, 0.0, 1000.0}, {0.0, 0.0, 1.0})),
           "RamDirection");
    auto const* builders = Face<IBuilderInterface>(BuilderClassName);
    tag_t made = 0;
    Expect(builders->Commit(builder, &made), "Commit");
    Expect(builders->Destroy(builder), "Destroy");
}

/// The mount point of the line on the component of that name.
Tarvic::MountPoint* MountPointOn(PART_part* part, const char* component)
{
    // The filter passed to the query accepts every mount point, so the choice by name is made here
    // and the first match wins. A missing one throws instead of giving null, which lets the caller
    // pass the result straight on.
    for (Tarvic::MountPoint* candidate : Tarvic::Util::FindMountPoints(part, [](Tarvic::MountPoint const*) { return true; }))
        if (candidate->GetKinematicComponent()->GetIDString() == UString(component))
            return candidate;
    throw std::runtime_error(std::string("no mount point on ") + component);
}

/// The die block imported under the OP10 upper die: its reference (the middle of its top face) onto the
/// die's lower face, then the line saved, closed and opened again from its file.
PART_part* ImportDieBlock()
{
    // Two parts are open during the import: the die block, opened from its file, and the new line
    // that receives it.
    auto const* session = Face<ISessionInterface>(SessionClassName);
    PART_part* die = nullptr;
    Expect(session->OpenPart("../parts/die_block.vprt", &die), "OpenPart");
    PART_part* part = SetUpLine("press_line", "import_line.vprt");
    tag_t builder = 0;
    Expect(XKR_TARVIC_APPLICATIONMANAGER_create_import_part_builder(part->GetTag(), &builder), "CreateImportPartBuilder");
    auto* import = ObjectOf<Tarvic::ImportPartBuilder>(builder);
    Expect(XKR_TARVIC_IMPORT_PART_BUILDER_set_ImportPart(import, die), "ImportPart");
    Expect(XKR_TARVIC_IMPORT_PART_BUILDER_set_MountPoint(import, MountPointOn(part, "OP10_UD")), "MountPoint");
    // Both coordinate systems use the same identity axes, so the block is shifted but not turned:
    // its reference at (0, 0, 0) goes to (0, 0, 1600), that is 1600 along Z.
    Matrix3x3 const identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Point3d const reference{0.0, 0.0, 0.0};
    Point3d const lowerFace{0.0, 0.0, 1600.0};
    Expect(XKR_TARVIC_IMPORT_PART_BUILDER_SetImportReferenceCoordinateSystem(import, &identity, &reference),
           "SetImportReferenceCoordinateSystem");
    Expect(XKR_TARVIC_IMPORT_PART_BUILDER_SetMountCoordinateSystem(import, &identity, &lowerFace), "SetMountCoordinateSystem");
    auto const* builders = Face<IBuilderInterface>(BuilderClassName);
    tag_t made = 0;
    // The import has to be committed before the save below, as the file is what the line is read
    // back from.
    Expect(builders->Commit(builder, &made), "Commit");
    Expect(builders->Destroy(builder), "Destroy");
    // Saved under the same name SetUpLine gave the new part, and before the close, so that the
    // reopened line contains the import.
    Expect(session->SavePart(part, "import_line.vprt"), "SavePart");
    // Closed and opened again: the line comes back from the file, the die block part stays open.
    Expect(session->ClosePart(part), "ClosePart");
    // The old part pointer ends with the close. The reopened part arrives in its own variable, and
    // that is what the caller steps.
    PART_part* reopened = nullptr;
    Expect(session->OpenPart("import_line.vprt", &reopened), "OpenPart");
    return reopened;
}

// One journal to record: its file name inside the output folder, the comment lines written at its
// head, and the calls to make. record is a plain function pointer, so the lambdas in the table
// cannot capture anything.
struct Sample {
    const char* file;
    std::vector<const char*> comment;
    void (*record)();
};

// Recorded from top to bottom. Each entry builds its line under a part file name of its own and
// starts from a reset session, so no entry depends on an earlier one. A new sample needs only a
// new entry.
Sample const Samples[] = {
    {"01_press_line_cycle.jnl",
     {"The sample press line set up in a new part from its press model part, press model definition,",
      "controller definition and curves, then stepped through a full cycle by 10 degrees with a collision",
      "state checker on the default collision model \"Press\"."},
     [] { StepCycle(SetUpLine("press_line", "press_line_cycle.vprt"), "Press", 10.0); }},
    {"02_cam_and_lifter.jnl",
     {"The sample press line with a linear cam made through its list builder (bodies into the selection",
      "lists, direction, backstop, commit, destroy) and a hydraulic lifter, stepped by 10 degrees with the checker."},
     [] {
         // The cam and the lifter must be in the part before the driver is made, so that the
         // stepped cycle includes them.
         PART_part* part = SetUpLine("press_line", "cam_and_lifter.vprt");
         AddLinearCam(part);
         AddHydraulicLifter(part);
         StepCycle(part, "Press", 10.0);
     }},
    {"03_import_part.jnl",
     {"A die block part imported under the OP10 upper die of the sample line (the import's commit makes its",
      "mount point builder, mounts the new component and commits it: nested calls), the line saved, closed and",
      "opened again from its file, then stepped by 10 degrees with the checker."},
     [] { StepCycle(ImportDieBlock(), "Press", 10.0); }},
    {"04_press_line_crash.jnl",
     {"The colliding sample line: its dies collide in part of the cycle, so the checker reports the crashes",
      "where they start, no change while the same pairs collide, and the change where each pair stops."},
     [] { StepCycle(SetUpLine("press_line_crash", "crash_line.vprt"), "Press", 10.0); }},
};

}  // namespace

// Exit codes: 0 when every sample is recorded, 1 when a call fails, 2 for a wrong command line.
// The first failure ends the run, so later samples are not recorded.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: record_sample_journals EXAMPLES_BUILD_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    try {
        // Made absolute before the current folder changes. A relative OUTPUT_FOLDER such as "out"
        // would otherwise be looked up inside the journals folder.
        std::filesystem::path const output = std::filesystem::absolute(argv[2]);
        std::filesystem::current_path(std::filesystem::path(argv[1]) / "journals");
        for (Sample const& sample : Samples) {
            // The session is reset before recording starts and again after it stops, so the resets
            // stay outside the journal and nothing is left open for the next sample.
            OM::ResetSession();
            Journal::StartRecording((output / sample.file).string());
            // The comments are written before the first call, which puts them above the recorded
            // calls.
            for (const char* line : sample.comment)
                Journal::WriteComment(line);
            sample.record();
            Journal::StopRecording();
            OM::ResetSession();
            std::cout << "recorded " << (output / sample.file).string() << "\n";
        }
        return 0;
    } catch (std::exception const& error) {
        // Ends a recording that the exception cut short. This also runs when the throw came before
        // any recording began, for example from a journals folder that does not exist.
        Journal::StopRecording();
        std::cerr << "record_sample_journals: " << error.what() << "\n";
        return 1;
    }
}

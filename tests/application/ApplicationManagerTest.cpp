// The application manager's members on the sample press line: every argument rule with its message
// number, the builders it hands out, and the class registration of the manager itself.
#include "fixtures/SetUpPressLine.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/application/ind/Tarvic_ApplicationManager.hpp"
#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"
#include "journal/Velk_Korr.hpp"
#include "tarvicmod/client/ind/Tarvic_ClientDataStoreBuilder.hpp"
#include "tarvicmod/convertfromdievalidation/ind/Tarvic_ConvertFromDieValidationBuilder.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControlBuilder.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterBuilder.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterListBuilder.hpp"
#include "tarvicmod/importpart/ind/Tarvic_ImportPartBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamListBuilder.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilderListBuilder.hpp"
#include "tarvicmod/motioncurves/ind/Tarvic_MotionCurvesBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilderListBuilder.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamBuilder.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamListBuilder.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionListBuilder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;
namespace AM = ApplicationManagerJournalImpl;

/// The class id of the object of the tag, 0 for none.
int ClassOf(tag_t tag)
{
    // Tag 0 and a tag that names nothing both end in the null branch below, so a wrong or missing
    // builder shows up as class 0 in a comparison and is never dereferenced.
    OM::Object* object = OM::TagToPointer(tag);
    return object != nullptr ? object->GetOMClassId() : 0;
}

// Every test starts from the owner part with its press line, plus two parts that stop short of a
// full setup. The two differ in how far they get: for the motion curves builder the bare part
// answers 80000144 and the half set-up part 80000138, so each reaches a different check of the
// same member.
class ApplicationManagerTest : public Test::SetUpPressLineFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because LineSetup() and owner, used from the next line on,
        // belong to it.
        SetUpPressLineFixture::SetUp();
        root = LineSetup()->GetPressModelRoot();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so the tests
        // can use root, operation and mountPoint without checking them again.
        ASSERT_NE(root, nullptr);
        Operation* op10 = root->GetLineComponents().at(0);
        operation = op10->GetOMTag();
        // The index on the next line needs at least one mount point. Asking for exactly one also
        // pins down the sample line, so mountPoint can only mean that one object.
        ASSERT_EQ(op10->GetMountPoints().size(), 1u);
        mountPoint = op10->GetMountPoints()[0]->GetOMTag();
        // A second part, with nothing in it; asking its setup creates an empty one. A third whose setup has
        // a control item manager and no controller.
        bare = Part::CreatePart("bare");
        halfSetUp = Part::CreatePart("half");
        // GetInstance makes the setup for this new part, and attaching a manager to it is what
        // carries the part past the check that the bare part fails. No controller is added, since
        // the row expecting 80000138 depends on its absence.
        SimulationSetup::GetInstance(*halfSetUp)->SetControlItemManager(ControlItemManagerFactory::Create(halfSetUp));
        // Set last, after the extra parts exist: the conversion builder row with a null part falls
        // back to the work part and expects its builder in owner.
        Part::Context::SetWorkPart(owner->GetOMTag());
    }

    PressModelRoot* root = nullptr;
    // Tag of the first operation of the line. It serves as an object of the wrong class (a mount
    // point argument, answered with 80000126) and also as an object that merely lies in the part,
    // from which the owning part is found.
    tag_t operation = 0;
    tag_t mountPoint = 0;
    // Must stay without a setup until a test asks for one:
    // SimulationSetupIsCreatedOnceAndHandedOut asserts that none exists before its first call.
    PART_part* bare = nullptr;
    PART_part* halfSetUp = nullptr;
    // A nonzero tag that is expected to name no object. It takes the members past a plain test for
    // 0, so the rows using it cover the lookup itself; import part and motion curves answer
    // 80000127 for both kinds of tag.
    static constexpr tag_t kNoObject = 0x7ffffff0;
};

// One row per argument rule, with every message number of the members. A failing member hands out no
// builder.
struct Row {
    const char* name;
    // Runs the member and returns its code; the argument is the place for the builder's tag. Rows
    // whose member hands out an object pointer ignore that place and use a local of their own.
    std::function<int(tag_t*)> call;
    int code;
    // Held as the address of the class id variable, which leaves null free to mean that there is
    // no builder to check. The id is read only when the row is evaluated.
    int* builderClass;  // the class of the builder handed out on success; null: the result is not a builder
};

// One row per argument rule. A failing member leaves the result place as it was.
TEST_F(ApplicationManagerTest, ArgumentTable)
{
    // Through the journalled interface, as a script calls the members: a factory's error comes back as
    // the wrapper's code.
    auto const* am = Korr::ClassInitializer::GetJournalled<Tarvic_ApplicationManager_Interface>(
        "VornOpen.Tarvic.ApplicationManager");
    // Fatal, since every row below calls through this pointer.
    ASSERT_NE(am, nullptr);
    // The lambdas capture p, am and the fixture by reference, so the rows may only be run inside
    // this test body.
    tag_t const p = owner->GetOMTag();
    std::vector<Row> const rows = {
        {"simulation setup, null part",
         [&](tag_t*) {
             // This member writes a SimulationSetup pointer, not a tag, so the row supplies its
             // own place and the tag of the loop stays untouched.
             SimulationSetup* setup = nullptr;
             return am->GetSimulationSetup(nullptr, &setup);
         },
         80000122, nullptr},
        {"client data store builder, null part",
         [&](tag_t*) {
             ClientDataStoreBuilder* made = nullptr;
             return am->CreateClientDataStoreBuilder(nullptr, &made);
         },
         80000127, nullptr},
        {"set-up builder, null part", [&](tag_t* b) { return am->CreateSetPressModelBuilder2(nullptr, b); },
         80000127, nullptr},
        {"set-up builder, owning part", [&](tag_t* b) { return am->CreateSetPressModelBuilder2(owner, b); }, 0,
         &SetPressModelBuilderClassId},
        {"set-up builder, root part", [&](tag_t* b) { return am->CreateSetPressModelBuilder1(b); }, 0,
         &SetPressModelBuilderClassId},
        {"conversion builder", [&](tag_t* b) { return am->CreateConvertFromDieValidationBuilder(owner, b); }, 0,
         &ConvertFromDieValidationBuilderClassId},
        {"conversion builder, null part (the work part)",
         [&](tag_t* b) { return am->CreateConvertFromDieValidationBuilder(nullptr, b); }, 0,
         &ConvertFromDieValidationBuilderClassId},
        {"mount point list builder, tag 0", [&](tag_t* b) { return am->CreateMountPointBuilderListBuilder(0, b); },
         80000122, nullptr},
        {"mount point list builder, an operation",
         [&](tag_t* b) { return am->CreateMountPointBuilderListBuilder(operation, b); }, 80000122, nullptr},
        {"mount point list builder, the part",
         [&](tag_t* b) { return am->CreateMountPointBuilderListBuilder(p, b); }, 0,
         &MountPointBuilderListBuilderClassId},
        {"mount point builder, part 0", [&](tag_t* b) { return am->CreateMountPointBuilder(0, mountPoint, b); },
         80000122, nullptr},
        {"mount point builder, part 0 and mount point 0",
         [&](tag_t* b) { return am->CreateMountPointBuilder(0, 0, b); }, 80000122, nullptr},
        {"mount point builder, a mount point as part",
         [&](tag_t* b) { return am->CreateMountPointBuilder(mountPoint, mountPoint, b); }, 80000122, nullptr},
        {"mount point builder, mount point 0", [&](tag_t* b) { return am->CreateMountPointBuilder(p, 0, b); },
         80000126, nullptr},
        {"mount point builder, an operation as mount point",
         [&](tag_t* b) { return am->CreateMountPointBuilder(p, operation, b); }, 80000126, nullptr},
        {"mount point builder, a tag of nothing as mount point",
         [&](tag_t* b) { return am->CreateMountPointBuilder(p, kNoObject, b); }, 80000126, nullptr},
        {"mount point builder", [&](tag_t* b) { return am->CreateMountPointBuilder(p, mountPoint, b); }, 0,
         &MountPointBuilderClassId},
        {"machine adjustment list builder, tag 0",
         [&](tag_t* b) { return am->CreateMachineAdjustmentBuilderListBuilder(0, b); }, 80000122, nullptr},
        {"machine adjustment list builder, an operation",
         [&](tag_t* b) { return am->CreateMachineAdjustmentBuilderListBuilder(operation, b); }, 80000122,
         nullptr},
        {"machine adjustment list builder",
         [&](tag_t* b) { return am->CreateMachineAdjustmentBuilderListBuilder(p, b); }, 0,
         &MachineAdjustmentBuilderListBuilderClassId},
        {"linear cam list builder", [&](tag_t* b) { return am->CreateLinearCamListBuilder(p, b); }, 0,
         &LinearCamListBuilderClassId},
        {"rotary cam list builder, any object of the part",
         [&](tag_t* b) { return am->CreateRotaryCamListBuilder(operation, b); }, 0,
         &RotaryCamListBuilderClassId},
        {"user motion list builder", [&](tag_t* b) { return am->CreateUserMotionListBuilder(p, b); }, 0,
         &UserMotionListBuilderClassId},
        {"hydraulic lifter list builder", [&](tag_t* b) { return am->CreateHydraulicLifterListBuilder(p, b); },
         0, &HydraulicLifterListBuilderClassId},
        {"linear cam builder, part 0", [&](tag_t* b) { return am->CreateLinearCamBuilder(0, 0, b); }, 80000122,
         nullptr},
        {"linear cam builder, a tag of nothing as part",
         [&](tag_t* b) { return am->CreateLinearCamBuilder(kNoObject, 0, b); }, 80000122, nullptr},
        {"linear cam builder, a part without press line",
         [&](tag_t* b) { return am->CreateLinearCamBuilder(bare->GetOMTag(), 0, b); }, 80000118, nullptr},
        {"linear cam builder, new cam", [&](tag_t* b) { return am->CreateLinearCamBuilder(p, 0, b); }, 0,
         &LinearCamBuilderClassId},
        {"linear cam builder, an operation as cam and as part",
         [&](tag_t* b) { return am->CreateLinearCamBuilder(operation, operation, b); }, 0,
         &LinearCamBuilderClassId},
        {"rotary cam builder, part 0", [&](tag_t* b) { return am->CreateRotaryCamBuilder(0, 0, b); }, 80000122,
         nullptr},
        {"rotary cam builder, new cam", [&](tag_t* b) { return am->CreateRotaryCamBuilder(p, 0, b); }, 0,
         &RotaryCamBuilderClassId},
        {"user motion builder, part 0", [&](tag_t* b) { return am->CreateUserMotionBuilder(0, 0, b); }, 80000122,
         nullptr},
        {"user motion builder, a part without press line",
         [&](tag_t* b) { return am->CreateUserMotionBuilder(bare->GetOMTag(), 0, b); }, 80000118, nullptr},
        {"user motion builder, new motion", [&](tag_t* b) { return am->CreateUserMotionBuilder(p, 0, b); }, 0,
         &UserMotionBuilderClassId},
        {"hydraulic lifter builder, part 0",
         [&](tag_t* b) { return am->CreateHydraulicLifterBuilder(0, 0, b); }, 80000122, nullptr},
        {"hydraulic lifter builder, new lifter",
         [&](tag_t* b) { return am->CreateHydraulicLifterBuilder(p, mountPoint, b); }, 0,
         &HydraulicLifterBuilderClassId},
        {"cushion control builder, no cushion",
         [&](tag_t* b) { return am->CreateCushionControlBuilder(p, 0, b); }, 80000161, nullptr},
        {"import part builder, tag 0", [&](tag_t* b) { return am->CreateImportPartBuilder(0, b); }, 80000127, nullptr},
        {"import part builder, a tag of nothing", [&](tag_t* b) { return am->CreateImportPartBuilder(kNoObject, b); },
         80000127, nullptr},
        {"import part builder, an object of the part",
         [&](tag_t* b) { return am->CreateImportPartBuilder(mountPoint, b); }, 0, &ImportPartBuilderClassId},
        {"motion curves builder, tag 0", [&](tag_t* b) { return am->CreateMotionCurvesBuilder(0, b); }, 80000127,
         nullptr},
        {"motion curves builder, a tag of nothing",
         [&](tag_t* b) { return am->CreateMotionCurvesBuilder(kNoObject, b); }, 80000127, nullptr},
        {"motion curves builder, a part without press line",
         [&](tag_t* b) { return am->CreateMotionCurvesBuilder(bare->GetOMTag(), b); }, 80000144, nullptr},
        {"motion curves builder, a setup without controller",
         [&](tag_t* b) { return am->CreateMotionCurvesBuilder(halfSetUp->GetOMTag(), b); }, 80000138, nullptr},
        {"motion curves builder, the part", [&](tag_t* b) { return am->CreateMotionCurvesBuilder(p, b); }, 0,
         &MotionCurvesBuilderClassId},
        {"motion curves builder, an object of the part",
         [&](tag_t* b) { return am->CreateMotionCurvesBuilder(operation, b); }, 0,
         &MotionCurvesBuilderClassId},
    };
    for (Row const& row : rows) {
        // All rows fail on the same few source lines; the trace adds the row's name to each
        // message and so tells which rule broke.
        SCOPED_TRACE(row.name);
        // A nonzero start value, so that a success that forgets to write its result does not pass
        // for tag 0. The class check then looks up 12345 and reports the mismatch.
        tag_t builder = 12345;
        // Not fatal, so one wrong code does not hide the results of the rows after it.
        EXPECT_EQ(row.call(&builder), row.code);
        if (row.code != 0) {
            // The tag is judged by whether it leads to an object, not by its number.
            EXPECT_EQ(OM::TagToPointer(builder), nullptr) << "a builder was handed out";
            // Failing rows have a null builderClass and must leave before the assertion on it.
            continue;
        }
        // A row with code 0 and no class is a mistake in the table itself. It stops the whole
        // test, because the next line dereferences the pointer.
        ASSERT_NE(row.builderClass, nullptr);
        EXPECT_EQ(ClassOf(builder), *row.builderClass);
        auto* made = static_cast<KRX_BASE_BUILDER*>(OM::TagToPointer(builder));
        ASSERT_NE(made, nullptr);
        // The owner is expected whatever tag the row passed. The rotary cam list row, for example,
        // passes the operation's tag, and its builder must still belong to the part that holds the
        // operation.
        EXPECT_EQ(made->ask_owning_part(), owner);
    }
}

// The object builder rule: the tagged object is edited when it is of the builder's class; the part is the
// one holding the part tag's object, whichever object that is.
TEST_F(ApplicationManagerTest, ObjectBuildersEditTheTaggedObjectOfTheirClass)
{
    auto* cushion = CushionControlFactory::Create(owner->GetOMTag());
    tag_t builder = 0;
    // The first argument is the tag of the simulation setup, not of the part. The builder must
    // nevertheless land in owner, which the last check of this block confirms.
    ASSERT_EQ(AM::CreateCushionControlBuilder(LineSetup()->GetOMTag(), cushion->GetOMTag(), &builder), 0);
    auto* cushionBuilder = static_cast<CushionControlBuilder*>(OM::TagToTypedPointer(builder, CushionControlBuilderClassId));
    ASSERT_NE(cushionBuilder, nullptr);
    // Pointer equality shows that the builder edits this very cushion and not a new one.
    EXPECT_EQ(cushionBuilder->GetObject(), cushion);
    EXPECT_EQ(cushionBuilder->ask_owning_part(), owner);

    // A cushion control is no linear cam: the builder is one for a new cam.
    ASSERT_EQ(AM::CreateLinearCamBuilder(owner->GetOMTag(), cushion->GetOMTag(), &builder), 0);
    auto* camBuilder = static_cast<LinearCamBuilder*>(OM::TagToTypedPointer(builder, LinearCamBuilderClassId));
    ASSERT_NE(camBuilder, nullptr);
    // A null object marks a builder for something yet to be created. A wrong class is thus no
    // error for a cam, unlike the mount point builder, which answers 80000126 when given an
    // operation.
    EXPECT_EQ(camBuilder->GetObject(), nullptr);
}

TEST_F(ApplicationManagerTest, SimulationSetupIsCreatedOnceAndHandedOut)
{
    // The value 0x1 is only compared and never dereferenced. Starting from null could not tell a
    // place left alone from one that was set to null; with this value the check after the failing
    // call can.
    SimulationSetup* setup = reinterpret_cast<SimulationSetup*>(0x1);
    EXPECT_EQ(AM::GetSimulationSetup(nullptr, &setup), 80000122);
    EXPECT_EQ(setup, reinterpret_cast<SimulationSetup*>(0x1));

    ASSERT_EQ(AM::GetSimulationSetup(owner, &setup), 0);
    // The line's part already has a setup, so the member must return that one and not make
    // another.
    EXPECT_EQ(setup, LineSetup());
    // Makes sure that the first of the two calls below is the one that creates the setup;
    // otherwise the test would only show that an existing one is handed out.
    ASSERT_FALSE(SimulationSetup::HasInstance(*bare));
    SimulationSetup* first = nullptr;
    SimulationSetup* second = nullptr;
    ASSERT_EQ(AM::GetSimulationSetup(bare, &first), 0);
    ASSERT_EQ(AM::GetSimulationSetup(bare, &second), 0);
    ASSERT_NE(first, nullptr);
    // The second call finds the setup made by the first, so a part keeps a single instance however
    // often it is asked.
    EXPECT_EQ(first, second);
    // The new setup has to live in the part passed in, although SetUp made owner the work part.
    EXPECT_EQ(PART_ask_part_of_object_p(first), bare);
    EXPECT_NE(first, setup);
}

// The set-up builder without argument works on the session's root part; without one there is none.
TEST_F(ApplicationManagerTest, SetUpBuilderWithoutArgumentNeedsARootPart)
{
    // The root part is state of the session, not of this test, so its tag is kept here and put
    // back at the end.
    tag_t const rootPart = Part::Context::GetActiveRootPartTag();
    ASSERT_EQ(rootPart, owner->GetOMTag());
    Part::Context::SetRootPart(0);
    tag_t builder = 0;
    // A missing root part gives 80000122, while the variant that takes a part answers 80000127 for
    // null; callers cannot treat the two codes as one.
    EXPECT_EQ(AM::CreateSetPressModelBuilder1(&builder), 80000122);
    EXPECT_EQ(builder, 0u);
    Part::Context::SetRootPart(bare->GetOMTag());
    ASSERT_EQ(AM::CreateSetPressModelBuilder1(&builder), 0);
    // The root part is now a different part from the one SetUp made the work part, so this check
    // tells which of the two decides where the builder goes. It also shows that a part without a
    // press line is accepted.
    EXPECT_EQ(static_cast<KRX_BASE_BUILDER*>(OM::TagToPointer(builder))->ask_owning_part(), bare);
    Part::Context::SetRootPart(rootPart);
}

// The motion curves builder edits the setup's control item manager through its controller.
TEST_F(ApplicationManagerTest, MotionCurvesBuilderWorksOnTheSetupsRegistry)
{
    tag_t builder = 0;
    ASSERT_EQ(AM::CreateMotionCurvesBuilder(owner->GetOMTag(), &builder), 0);
    auto* curves = static_cast<MotionCurvesBuilder*>(OM::TagToTypedPointer(builder, MotionCurvesBuilderClassId));
    ASSERT_NE(curves, nullptr);
    // The object being edited is the manager that already hangs on the setup, so changes made
    // through the builder reach the line's own items and not a copy.
    EXPECT_EQ(curves->GetObject(), LineSetup()->GetControlItemManager());
    // Complements the table row for the half set-up part, where a setup without a controller
    // yields 80000138 and no builder.
    EXPECT_NE(curves->GetController(), nullptr);
}

// The client data store builder is handed out as the object itself.
TEST_F(ApplicationManagerTest, ClientDataStoreBuilderIsHandedOutAsObject)
{
    ClientDataStoreBuilder* builder = nullptr;
    EXPECT_EQ(AM::CreateClientDataStoreBuilder(nullptr, &builder), 80000127);
    // The pointer started as null and must still be null after the error.
    EXPECT_EQ(builder, nullptr);
    ASSERT_EQ(AM::CreateClientDataStoreBuilder(owner, &builder), 0);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->ask_owning_part(), owner);
    char* name = builder->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.ClientDataStoreBuilder");
    // The name is handed out as allocated memory that the caller owns, so it is released with
    // SM_free once compared.
    SM_free(name);
}

// Creates the manager straight from its factory, with no part given, and checks that it is
// registered: its tag must lead back to the same pointer under its class id, and its journal name
// must be the one ArgumentTable uses to fetch the interface.
TEST_F(ApplicationManagerTest, ManagerIsATransientObjectNamingItsAutomationClass)
{
    ApplicationManager* manager = ApplicationManagerFactory::Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetOMClassId(), ApplicationManagerClassId);
    EXPECT_EQ(OM::TagToTypedPointer(manager->GetTag(), ApplicationManagerClassId), manager);
    char* name = manager->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.ApplicationManager");
    SM_free(name);
    // Called with null, 0 and null, the callback must return null and not make a manager.
    EXPECT_EQ(ApplicationManager::CreateApplicationManagerCallback(nullptr, 0, nullptr), nullptr);
    // The test created this manager itself and so deletes it; this comes last because the pointer
    // is invalid afterwards.
    OM_delete_object(manager);
}

}  // namespace

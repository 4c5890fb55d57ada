// The press line set-up on the sample press model (examples/press_models/press_line.kin) with the example
// definitions: what a set-up leaves in the owning part, that a second one replaces the first, that every
// failed set-up (at validation or at any later step) leaves the owning part as it was, and that the
// set-up survives a save and load of the owning part.
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"

#include "fixtures/TempDirectory.hpp"

#include "../../tools/PressModelBuilder.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "update/Velk_Update.hpp"

#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionModel.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

std::string SourceFile(std::string const& relativePath) { return std::string(TARVIC_SOURCE_ROOT) + "/" + relativePath; }

std::string ReadFile(std::string const& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets an environment variable for the scope of the object (null: unsets it).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedVariable(ScopedVariable const&) = delete;
    ScopedVariable& operator=(ScopedVariable const&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Two rows a quarter cycle apart: the slide of OP10 goes down and up, the transfer arm swings.
constexpr const char* kCurves = "OP10_SLIDE_AXIS,TRANSFER_AXIS\n0,0\n300,0.5\n600,0\n300,-0.5\n";

// What a set-up left in the setup, by tag, so that it can be compared after a later commit.
struct SetUpTags {
    tag_t occurrence = 0, model = 0, controller = 0, root = 0, signalHolders = 0, controlItems = 0, synchronizers = 0,
          collision = 0;
    bool operator==(SetUpTags const&) const = default;
};

SetUpTags TagsOf(SimulationSetup const& setup)
{
    auto tag = [](auto* object) { return object != nullptr ? object->GetOMTag() : tag_t{0}; };
    return {setup.GetOriginalPressModelPartOcc(), tag(setup.GetKinematicModel()), tag(setup.GetSimulationController()),
            tag(setup.GetPressModelRoot()),       tag(setup.GetSignalHolderManager()),
            tag(setup.GetControlItemManager()),   tag(setup.GetSignalSynchronizerManager()),
            tag(setup.GetCollisionManager())};
}

class SetPressModelBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM::ResetSession();
        PART_part* made = Part::CreatePart("press_line");
        Tools::BuildPressModel(*made, ReadFile(SourceFile("examples/press_models/press_line.kin")));
        pressModelPath = (directory.Path() / "press_line.vprt").string();
        Part::SavePart(*made, pressModelPath);
        curvesPath = directory.Write("curves.csv", kCurves);
        OM::ResetSession();
        owner = Part::CreatePart("line");
        Part::Context::SetWorkPart(owner->GetOMTag());
        ASSERT_FALSE(SimulationSetup::HasInstance(*owner));
        ASSERT_TRUE(ComponentsOfOwner().empty());
    }

    struct Paths {
        std::string part, definition, controller, curves;
    };
    Paths Full() const
    {
        return {pressModelPath, SourceFile("examples/press_model_definitions/press_line.xml"),
                SourceFile("examples/controller_definitions/press_line.xml"), curvesPath};
    }

    /// Commits a new set-up builder with the paths; the builder is deleted afterwards either way.
    void Commit(Paths const& paths)
    {
        SetPressModelBuilder* builder = SetPressModelBuilderFactory::Create(owner);
        BuilderDeletionGuard const guard(builder);
        builder->SetPressModelPartPath(UString(paths.part));
        builder->SetPressModelDefinitionFilePath(UString(paths.definition));
        builder->SetControllerDefinitionFilePath(UString(paths.controller));
        builder->SetControllerCurvesFilePath(UString(paths.curves));
        builder->commit();
    }

    /// The message number a commit with the paths raises (0: none).
    int CommitFailure(Paths const& paths)
    {
        try {
            Commit(paths);
        } catch (Error::Exception const& error) {
            UPDATE_do_update();
            return error.askCode();
        }
        UPDATE_do_update();
        return 0;
    }

    std::vector<ASSY_instance*> ComponentsOfOwner() const { return OCC::AskInstancesOfPart(owner->GetTag()); }

    SimulationSetup* LineSetup() const { return SimulationSetup::GetInstance(*owner); }

    TempDirectory directory;
    std::string pressModelPath;
    std::string curvesPath;
    PART_part* owner = nullptr;
};

// A full set-up: the component, the cloned kinematics, the controller read from its definition with the
// curves and the machine adjustment in it, the tree from the definition bound to the clone, the managers
// and the collision manager with its default models.
TEST_F(SetPressModelBuilderTest, SetsUpTheSamplePressLine)
{
    Commit(Full());
    SimulationSetup* setup = LineSetup();
    ASSERT_NE(setup, nullptr);

    ASSERT_EQ(ComponentsOfOwner().size(), 1u);
    EXPECT_NE(setup->GetOriginalPressModelPartOcc(), 0u);
    EXPECT_EQ(setup->GetOriginalPressModelPartOcc(), OCC_ask_part_occ_of_instance(ComponentsOfOwner()[0]->GetOMTag()));

    KinematicModel* model = setup->GetKinematicModel();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetRootComponent(), nullptr);
    EXPECT_EQ(model->GetRootComponent()->GetIDString(), UString("LINE"));
    EXPECT_EQ(PART_ask_part_of_object_p(model), owner);

    PressModelRoot* root = setup->GetPressModelRoot();
    ASSERT_NE(root, nullptr);
    std::vector<std::string> stations;
    for (Operation* operation : root->GetLineComponents())
        stations.push_back(operation->GetDisplayName().utf8());
    EXPECT_EQ(stations, (std::vector<std::string>{"OP10", "OP20", "TRANSFER"}));
    // Objects of the definition are bound to the cloned components their kinematic references name.
    Operation* op10 = root->GetLineComponents()[0];
    ASSERT_EQ(op10->GetMountPoints().size(), 1u);
    ASSERT_NE(op10->GetMountPoints()[0]->GetKinematicComponent(), nullptr);
    EXPECT_EQ(op10->GetMountPoints()[0]->GetKinematicComponent()->GetIDString(), UString("OP10_UD"));
    ASSERT_EQ(root->GetMachineAdjustments().size(), 1u);
    ASSERT_NE(root->GetMachineAdjustments()[0]->GetKinematicComponent(), nullptr);

    EXPECT_NE(setup->GetSignalHolderManager(), nullptr);
    EXPECT_NE(setup->GetSignalSynchronizerManager(), nullptr);
    ControlItemManager* items = setup->GetControlItemManager();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetSignals().size(), 3u);

    SimulationController* controller = setup->GetSimulationController();
    ASSERT_NE(controller, nullptr);
    auto const values = controller->GetCurrentAxesValues();
    ASSERT_TRUE(values.contains(UString("OP10_ADJ_AXIS")));
    EXPECT_EQ(values.at(UString("OP10_ADJ_AXIS")), 10.0);
    AxisControlColumn* slide = items->FindFirstAxis(
        [](AxisControlColumn const* axis) { return axis->GetReferenceName() == UString("OP10_SLIDE_AXIS"); });
    ASSERT_NE(slide, nullptr);
    ASSERT_EQ(slide->GetValuesLength(), 4);
    EXPECT_EQ(slide->GetValue(1), 300.0);
    EXPECT_EQ(slide->GetMaxAngle().GetValue(), 360.0);

    CollisionManager* collision = setup->GetCollisionManager();
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->GetPressModelRoot(), root);
    EXPECT_FALSE(collision->GetDefaultCollisionModels().empty());
    EXPECT_NE(collision->GetCurrentCollisionModel(), nullptr);

    // The line moves: a driver over the set-up's model and controller steps a cycle.
    KinematicModelDriver* driver = KinematicModelDriverFactory::CreateFromController(*model, *controller);
    driver->SetStepSize(90.0);
    driver->GotoStartAngle();
    driver->StepForward();
    EXPECT_EQ(controller->GetCurrentAxesValues().at(UString("OP10_SLIDE_AXIS")), 300.0);
    OM_delete_object(driver);

    // Nothing is left pending.
    EXPECT_EQ(Update::PendingUpdateCount(), 0u);
}

// Without a definition, or with one that names no file, the tree comes from the classifications of the
// components; the missing file is noted, not raised.
TEST_F(SetPressModelBuilderTest, BuildsTheTreeFromClassificationsWithoutADefinition)
{
    for (std::string const& definition : {std::string(), (directory.Path() / "none.xml").string()}) {
        System::LogCapture log;
        Paths paths{pressModelPath, definition, "", ""};
        ASSERT_EQ(CommitFailure(paths), 0) << definition;
        PressModelRoot* root = LineSetup()->GetPressModelRoot();
        ASSERT_NE(root, nullptr);
        // OP10, OP20 and TRANSFER_STATION carry TVC_OPER
        EXPECT_EQ(root->GetLineComponents().size(), 3u) << definition;
        EXPECT_EQ(root->GetKinematicComponent(), LineSetup()->GetKinematicModel()->GetRootComponent());
        EXPECT_EQ(log.Contains("press model definition file does not exist"), !definition.empty()) << definition;
        // Without a controller definition the controller has only its own units; the adjustment is there.
        EXPECT_EQ(LineSetup()->GetSimulationController()->GetCurrentAxesValues().at(UString("OP10_ADJ_AXIS")), 10.0);
        EXPECT_EQ(ComponentsOfOwner().size(), 1u);
    }
}

std::string ComponentOf(KinematicComponent* component)
{
    return component != nullptr ? component->GetIDString().utf8() : std::string("-");
}

// A press line as the set-up left it, apart from the names it gave its objects: per operation its index,
// kind and component, per object below it its class, sub type, component, operation index, update
// notifiers and out-of-date flag, and per collision model its pairs by the components of their elements.
std::vector<std::string> DescribeLine(SimulationSetup const& setup)
{
    std::vector<std::string> lines;
    PressModelRoot* root = setup.GetPressModelRoot();
    lines.push_back("root at " + ComponentOf(root->GetKinematicComponent()));
    for (Operation* operation : root->GetLineComponents()) {
        lines.push_back("operation " + std::to_string(operation->GetOperationIndex()) + " kind " +
                        std::to_string(static_cast<int>(operation->GetLineComponentType())) + " at " +
                        ComponentOf(operation->GetKinematicComponent()) + " index " +
                        std::to_string(operation->AskOperationIndex()));
        for (TVCData* child : operation->GetChildren()) {
            std::string line = "  class " + std::to_string(child->GetOMClassId()) + " " +
                               std::to_string(child->GetSubType()) + " at " +
                               ComponentOf(child->GetKinematicComponent()) + " in " +
                               std::to_string(child->AskOperationIndex()) + " notifiers " +
                               std::to_string(child->GetUpdateNotifiersLength()) +
                               (child->IsOutOfDate() ? " out of date" : "");
            if (auto* cushion = dynamic_cast<CushionControl*>(child))
                line += " cushion " + std::to_string(static_cast<int>(cushion->GetCushionControlType())) + " " +
                        std::to_string(cushion->GetCamCollisionFacetingTolerance());
            lines.push_back(line);
        }
    }
    for (CollisionModel* model : setup.GetCollisionManager()->GetCollisionModels()) {
        std::vector<std::string> pairs;
        for (CollisionPair* pair : model->GetCollisionPairs()) {
            std::string first = ComponentOf(pair->GetFirstElement()->GetKinematicComponent());
            std::string second = ComponentOf(pair->GetSecondElement()->GetKinematicComponent());
            if (second < first)
                std::swap(first, second);
            pairs.push_back(first + " / " + second);
        }
        std::sort(pairs.begin(), pairs.end());
        lines.push_back("model " + model->GetDisplayName().utf8() + ":");
        lines.insert(lines.end(), pairs.begin(), pairs.end());
    }
    return lines;
}

// The sample definition states the press model that the classifications of the sample part describe:
// both ways give the same tree, bound to the same components, with the same station indices, kinds and
// collision pairs. The pairs of each press pair only its own station's tooling.
TEST_F(SetPressModelBuilderTest, DefinitionAndClassificationsGiveTheSameLine)
{
    Commit(Full());
    std::vector<std::string> const fromDefinition = DescribeLine(*LineSetup());
    Paths withoutDefinition = Full();
    withoutDefinition.definition.clear();
    Commit(withoutDefinition);
    std::vector<std::string> const fromClassifications = DescribeLine(*LineSetup());
    EXPECT_EQ(fromDefinition, fromClassifications);

    auto const press = std::find(fromDefinition.begin(), fromDefinition.end(), "model Press:");
    ASSERT_NE(press, fromDefinition.end());
    EXPECT_EQ(std::vector<std::string>(press + 1, press + 4),
              (std::vector<std::string>{"OP10_BOLSTER / OP10_SLIDE", "OP10_BOLSTER / OP10_UD",
                                        "OP20_BOLSTER / OP20_SLIDE"}));
    EXPECT_EQ(press[4].rfind("model ", 0), 0u) << press[4];
    auto const transfer = std::find(fromDefinition.begin(), fromDefinition.end(), "model Transfer:");
    ASSERT_NE(transfer, fromDefinition.end());
    EXPECT_EQ(std::vector<std::string>(transfer + 1, fromDefinition.end()),
              (std::vector<std::string>{"OP20_SLIDE / TRANSFER"}));

    // The builders of the definition's objects name their line component.
    Operation* op10 = LineSetup()->GetPressModelRoot()->GetLineComponents()[0];
    EXPECT_EQ(op10->GetMountPoints()[0]->AskOperation(), op10);
    EXPECT_EQ(op10->GetMachineAdjustments()[0]->AskOperation(), op10);
}

// A second set-up removes the first press model component and everything the first made, and keeps the
// client data store.
TEST_F(SetPressModelBuilderTest, SecondSetUpReplacesTheFirst)
{
    Commit(Full());
    ClientDataStore* store = ClientDataStoreFactory::Create(LineSetup());
    store->Set(UString("k"), UString("v"));
    LineSetup()->SetClientDataStore(store);
    tag_t const storeTag = store->GetOMTag();
    SetUpTags const first = TagsOf(*LineSetup());

    Commit(Full());
    UPDATE_do_update();
    SetUpTags const second = TagsOf(*LineSetup());
    EXPECT_EQ(ComponentsOfOwner().size(), 1u);
    EXPECT_NE(second.occurrence, 0u);
    for (tag_t const old : {first.model, first.controller, first.root, first.signalHolders, first.controlItems,
                            first.synchronizers, first.collision}) {
        EXPECT_EQ(OM::TagToPointer(old), nullptr) << old;
    }
    for (tag_t const made : {second.model, second.controller, second.root, second.signalHolders, second.controlItems,
                             second.synchronizers, second.collision}) {
        EXPECT_NE(OM::TagToPointer(made), nullptr) << made;
    }
    ASSERT_NE(LineSetup()->GetClientDataStore(), nullptr);
    EXPECT_EQ(LineSetup()->GetClientDataStore()->GetOMTag(), storeTag);
    EXPECT_EQ(LineSetup()->GetClientDataStore()->Get(UString("k")), UString("v"));
}

// Replacing a press line removes everything of the old one: after three set-ups the part holds as many
// objects of every kind as after the first, the collision set-up (models, pairs, rules, their sides and
// the adapters) and the controller's units, axes and signals included, also in the saved part.
TEST_F(SetPressModelBuilderTest, RepeatedSetUpsLeaveOneLine)
{
    auto census = [](tag_t part) {
        std::map<std::string, std::size_t> count;
        for (const char* name : {"Velk::Tarvic::CollisionModel", "Velk::Tarvic::CollisionPair",
                                 "Velk::Tarvic::CollisionPairFilter", "Velk::Tarvic::CollisionPairFilterComponent",
                                 "Velk::Tarvic::CollisionElement", "Velk::Tarvic::TVCData",
                                 "Velk::Tarvic::AxisControlData", "Velk::OM::TaggedObject"})
            count[name] = OM::ObjectsOfClass(part, OM::ClassIdOf(name)).size();
        return count;
    };
    Commit(Full());
    UPDATE_do_update();
    auto const once = census(owner->GetTag());
    EXPECT_GT(once.at("Velk::Tarvic::CollisionPairFilterComponent"), 0u);
    for (int again = 0; again < 2; ++again) {
        Commit(Full());
        UPDATE_do_update();
    }
    EXPECT_EQ(census(owner->GetTag()), once);

    std::string const path = (directory.Path() / "line.vprt").string();
    Part::SavePart(*owner, path);
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    auto const reloaded = census(loaded->GetTag());
    for (const char* name : {"Velk::Tarvic::CollisionModel", "Velk::Tarvic::CollisionPair",
                             "Velk::Tarvic::CollisionPairFilter", "Velk::Tarvic::CollisionPairFilterComponent"})
        EXPECT_EQ(reloaded.at(name), once.at(name)) << name;
}

TEST_F(SetPressModelBuilderTest, IsPressModelAlreadyLoadedAsksWithoutCreating)
{
    SetPressModelBuilder* builder = SetPressModelBuilderFactory::Create(owner);
    EXPECT_FALSE(builder->IsPressModelAlreadyLoaded());
    EXPECT_FALSE(SimulationSetup::HasInstance(*owner));
    char* name = builder->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.SetPressModelBuilder");
    SM_free(name);
    EXPECT_EQ(builder->GetPressModelPartPath(), UString(""));
    builder->SetPressModelPartPath(UString(pressModelPath));
    builder->commit();
    EXPECT_TRUE(builder->IsPressModelAlreadyLoaded());
    EXPECT_EQ(builder->GetPressModelPart()->GetFileName(), UString(pressModelPath));
    OM_delete_object(builder);
}

// Press model parts that validation refuses, each with its number; the owning part gets no setup and no
// component.
struct RefusedPart {
    const char* name;
    int expected;
};

class SetPressModelBuilderValidation : public SetPressModelBuilderTest,
                                       public ::testing::WithParamInterface<RefusedPart> {
protected:
    /// The path of a press model part of that kind (written into the test's folder).
    std::string MakePart(std::string const& kind)
    {
        std::string const path = (directory.Path() / (kind + ".vprt")).string();
        if (kind == "missing")
            return path;
        if (kind == "not_a_part")
            return directory.Write(kind + ".vprt", "this is no part file");
        if (kind == "name_clash") {
            // A copy of the sample in another folder, while the sample itself is open under the same name.
            std::filesystem::path const copy = directory.Path() / "other" / "press_line.vprt";
            std::filesystem::create_directories(copy.parent_path());
            std::filesystem::copy_file(pressModelPath, copy);
            Part::LoadPart(pressModelPath);
            Part::Context::SetWorkPart(owner->GetOMTag());
            return copy.string();
        }
        PART_part* part = Part::CreatePart(kind);
        if (kind != "no_kinematics") {
            SIM_KIM_main* main = SIM_KIM_mainFactory::object(part->GetTag(), false);
            if (kind == "no_root")
                main->SetKim(SIM_KIMFactory::object(part->GetTag(), false));
        }
        Part::SavePart(*part, path);
        OM_delete_object(part);
        Part::Context::SetWorkPart(owner->GetOMTag());
        return path;
    }
};

TEST_P(SetPressModelBuilderValidation, RefusesAndChangesNothing)
{
    RefusedPart const refused = GetParam();
    Paths paths{MakePart(refused.name), "", "", ""};
    if (std::string(refused.name) == "controller_missing") {
        paths = {pressModelPath, "", (directory.Path() / "none.xml").string(), ""};
    } else if (std::string(refused.name) == "curves_missing") {
        paths = {pressModelPath, "", "", (directory.Path() / "none.csv").string()};
    } else if (std::string(refused.name).starts_with("definition_")) {
        // A definition path at which something is, but no file: read like any unreadable definition,
        // never replaced by the classifications.
        std::filesystem::path const definition = directory.Path() / "definition.xml";
        if (std::string(refused.name) == "definition_folder")
            std::filesystem::create_directory(definition);
        else if (std::string(refused.name) == "definition_dangling")
            std::filesystem::create_symlink(directory.Path() / "gone.xml", definition);
        else
            std::filesystem::create_symlink(definition, definition);
        paths = {pressModelPath, definition.string(), "", ""};
    }
    SetPressModelBuilder* builder = SetPressModelBuilderFactory::Create(owner);
    builder->SetPressModelPartPath(UString(paths.part));
    builder->SetPressModelDefinitionFilePath(UString(paths.definition));
    builder->SetControllerDefinitionFilePath(UString(paths.controller));
    builder->SetControllerCurvesFilePath(UString(paths.curves));
    EXPECT_EQ(builder->validate_nothrow(), refused.expected);
    EXPECT_EQ(builder->GetPressModelPart(), nullptr);
    OM_delete_object(builder);

    EXPECT_EQ(CommitFailure(paths), refused.expected);
    EXPECT_FALSE(SimulationSetup::HasInstance(*owner));
    EXPECT_TRUE(ComponentsOfOwner().empty());
}

INSTANTIATE_TEST_SUITE_P(Parts, SetPressModelBuilderValidation,
                         ::testing::Values(RefusedPart{"missing", 1020001}, RefusedPart{"controller_missing", 80000133},
                                           RefusedPart{"curves_missing", 80000134},
                                           RefusedPart{"name_clash", 80000104},
                                           RefusedPart{"not_a_part", Part::PART_FILE_NOT_A_PART},
                                           RefusedPart{"no_kinematics", 80000106},
                                           RefusedPart{"no_model", 80000119}, RefusedPart{"no_root", 80000120},
                                           RefusedPart{"definition_folder", 80000166},
                                           RefusedPart{"definition_dangling", 80000166},
                                           RefusedPart{"definition_loop", 80000166}),
                         [](auto const& info) { return std::string(info.param.name); });

// A set-up that fails after the reset (a bad press model definition, controller definition, curves file
// or collision model definition, or curves for a machine adjustment's axis, which has one axis of that
// name already) leaves the previous press line exactly as it was, also after the next update; on a part
// without a press line it leaves no setup behind.
struct LateFailure {
    const char* name;
    int expected;
};

class SetPressModelBuilderLateFailure : public SetPressModelBuilderTest,
                                        public ::testing::WithParamInterface<LateFailure> {};

TEST_P(SetPressModelBuilderLateFailure, KeepsThePreviousPressLine)
{
    std::string const kind = GetParam().name;
    Paths bad = Full();
    std::optional<ScopedVariable> application;
    if (kind == "definition")
        bad.definition = directory.Write("bad_definition.xml", "<PressModelDefinition name=\"x\"><Line");
    else if (kind == "controller")
        bad.controller = directory.Write("bad_controller.xml", "<ControllerDefinition><Master");
    else if (kind == "curves")
        bad.curves = directory.Write("bad_curves.csv", "");
    else if (kind == "adjustment_curve")  // the machine adjustment's axis takes no curve
        bad.curves = directory.Write("adjustment_curves.csv", "OP10_ADJ_AXIS,OP10_SLIDE_AXIS\n0,0\n25,300\n");
    else if (kind == "collision") {
        directory.Write("app/schema/Tarvic_CollisionDefaultModelDefinition.xml", "<CollisionModelDefinition><Model");
        application.emplace("TARVIC_APP_DIR", (directory.Path() / "app").c_str());
    }

    // On a part without a press line: nothing stays.
    int const code = CommitFailure(bad);
    EXPECT_NE(code, 0);
    if (GetParam().expected != 0) {
        EXPECT_EQ(code, GetParam().expected);
    }
    EXPECT_FALSE(SimulationSetup::HasInstance(*owner));
    EXPECT_TRUE(ComponentsOfOwner().empty());

    // On a part with one: the previous line stays whole.
    application.reset();
    Commit(Full());
    UPDATE_do_update();
    SetUpTags const before = TagsOf(*LineSetup());
    if (kind == "collision")
        application.emplace("TARVIC_APP_DIR", (directory.Path() / "app").c_str());
    EXPECT_EQ(CommitFailure(bad), code);
    EXPECT_EQ(TagsOf(*LineSetup()), before);
    ASSERT_EQ(ComponentsOfOwner().size(), 1u);
    EXPECT_EQ(OCC_ask_part_occ_of_instance(ComponentsOfOwner()[0]->GetOMTag()), before.occurrence);
    for (tag_t const kept : {before.model, before.controller, before.root, before.signalHolders, before.controlItems,
                             before.synchronizers, before.collision}) {
        EXPECT_NE(OM::TagToPointer(kept), nullptr) << kept;
    }
    EXPECT_EQ(Update::PendingDeleteCount(), 0u);
    // And it still works.
    EXPECT_EQ(LineSetup()->GetSimulationController()->GetCurrentAxesValues().at(UString("OP10_ADJ_AXIS")), 10.0);
    EXPECT_NE(LineSetup()->GetCollisionManager()->GetCurrentCollisionModel(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Steps, SetPressModelBuilderLateFailure,
                         ::testing::Values(LateFailure{"definition", 80000167}, LateFailure{"controller", 0},
                                           LateFailure{"curves", 0}, LateFailure{"adjustment_curve", 80000193},
                                           LateFailure{"collision", 80000152}),
                         [](auto const& info) { return std::string(info.param.name); });

// The set-up is stored with the owning part: after a save and a load in a fresh session the setup refers
// to every object again, and the line still moves.
TEST_F(SetPressModelBuilderTest, SetUpSurvivesSaveAndLoad)
{
    Commit(Full());
    UPDATE_do_update();
    std::string const path = (directory.Path() / "line.vprt").string();
    Part::SavePart(*owner, path);
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    ASSERT_TRUE(SimulationSetup::HasInstance(*loaded));
    SimulationSetup* setup = SimulationSetup::GetInstance(*loaded);
    EXPECT_NE(setup->GetOriginalPressModelPartOcc(), 0u);
    ASSERT_NE(setup->GetKinematicModel(), nullptr);
    EXPECT_EQ(setup->GetKinematicModel()->GetRootComponent()->GetIDString(), UString("LINE"));
    ASSERT_NE(setup->GetPressModelRoot(), nullptr);
    EXPECT_EQ(setup->GetPressModelRoot()->GetLineComponents().size(), 3u);
    EXPECT_NE(setup->GetSignalHolderManager(), nullptr);
    EXPECT_NE(setup->GetSignalSynchronizerManager(), nullptr);
    ASSERT_NE(setup->GetControlItemManager(), nullptr);
    EXPECT_EQ(setup->GetControlItemManager()->GetSignals().size(), 3u);
    ASSERT_NE(setup->GetCollisionManager(), nullptr);
    EXPECT_FALSE(setup->GetCollisionManager()->GetDefaultCollisionModels().empty());
    SimulationController* controller = setup->GetSimulationController();
    ASSERT_NE(controller, nullptr);
    KinematicModelDriver* driver = KinematicModelDriverFactory::CreateFromController(*setup->GetKinematicModel(), *controller);
    driver->SetStepSize(90.0);
    driver->GotoStartAngle();
    driver->StepForward();
    EXPECT_EQ(controller->GetCurrentAxesValues().at(UString("OP10_SLIDE_AXIS")), 300.0);
    OM_delete_object(driver);
}

}  // namespace

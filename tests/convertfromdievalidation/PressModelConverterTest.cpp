#include "convertfromdievalidation/OldPressModelFixture.hpp"
#include "fixtures/OMSnapshot.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/convertfromdievalidation/ind/Tarvic_PressModelConverter.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerNode.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"

#include "features/Velk_Features.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Layers.hpp"
#include "part/Velk_PartFile.hpp"
#include "solid/Velk_LinkedBody.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

class PressModelConverterTest : public Test::OldPressModelFixture {
protected:
    template <class T>
    T* ObjectOn(std::string const& component) const
    {
        QV_KIM_component* host = NewComponent(component);
        return host != nullptr ? dynamic_cast<T*>(host->GetTvcData()) : nullptr;
    }

    /// The names of the bodies behind the component's geometry (occurrences and bodies alike).
    std::vector<std::string> BodyNames(std::string const& component) const
    {
        std::vector<std::string> names;
        for (tag_t const geometry : NewComponent(component)->GetGeometry()) {
            tag_t const body = OCC_is_occurrence(geometry) ? OCC_ask_prototype_of_occ(geometry) : geometry;
            if (auto const* entity = dynamic_cast<RM_entity const*>(OM::TagToPointer(body)))
                names.push_back(entity->GetName().utf8());
            else if (auto const* part = dynamic_cast<PART_part const*>(OM::TagToPointer(body)))
                names.push_back("part " + part->GetName().utf8());
        }
        return names;
    }

    /// Makes the three calls of a conversion, each expected to succeed.
    void ConvertSample(PressModelConverter& converter)
    {
        converter.SetNewPressModelPartName(UString("converted_press"));
        ASSERT_EQ(converter.CreateNewParts(), 0);
        ASSERT_EQ(converter.Convert(), 0);
        ASSERT_EQ(converter.RemoveOldPressModelFromAssembly(), 0);
    }
};

std::vector<tag_t> TopComponentParts(tag_t part)
{
    std::vector<tag_t> parts;
    for (ASSY_instance const* instance : OCC::AskInstancesOfPart(part))
        parts.push_back(instance->GetChildPart() != nullptr ? instance->GetChildPart()->GetTag() : 0);
    return parts;
}

// The sample's kinematics, operations, mount points, press geometries, motions, adjustments, cushion
// control and controller axes all come over with the sample's own numbers and names.
TEST_F(PressModelConverterTest, ConvertsTheSampleIntoTheRootPart)
{
    PressModelConverter converter;
    ConvertSample(converter);

    // Without a kinematics part name the kinematics live in the root part, which now holds the new
    // press model part as its one component.
    EXPECT_EQ(converter.GetNewKinematicsPart(), assembly->GetTag());
    EXPECT_EQ(TopComponentParts(assembly->GetTag()), std::vector<tag_t>{converter.GetNewPressModelPart()});
    EXPECT_EQ(Part::Context::GetActiveRootPartTag(), assembly->GetTag());

    SimulationSetup* setup = SimulationSetup::GetInstance(*assembly);
    PressModelRoot* root = setup->GetPressModelRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetDescription().utf8(), "Press model converted from: old_press_line");
    EXPECT_EQ(root->GetKimComp()->GetNameUtf8(), "LINE");
    EXPECT_EQ(root->GetKimComp()->GetKim()->GetNameUtf8(), "TARVIC");
    EXPECT_NE(setup->GetOriginalPressModelPartOcc(), 0u);

    // Operations: OPERATION_01 and _02 with indexes 0 and 1 and the older names; each old station's
    // components hang below its operation.
    std::vector<Operation*> const operations = root->GetLineComponents();
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0]->GetKimComp()->GetNameUtf8(), "OPERATION_01");
    EXPECT_EQ(operations[1]->GetKimComp()->GetNameUtf8(), "OPERATION_02");
    EXPECT_EQ(operations[0]->GetOperationIndex(), 0);
    EXPECT_EQ(operations[1]->GetOperationIndex(), 1);
    EXPECT_EQ(operations[0]->GetUserDescription().utf8(), "OP10");
    for (const char* name : {"OP10_SLIDE", "OP10_BOLSTER", "OP10_CUSHION", "OP10_ADJ"})
        EXPECT_EQ(NewComponent(name)->GetParent(), operations[0]->GetKimComp()) << name;
    for (const char* name : {"OP20_SLIDE", "OP20_BOLSTER"})
        EXPECT_EQ(NewComponent(name)->GetParent(), operations[1]->GetKimComp()) << name;

    // Linked bodies: named by station (from 0) and attachment kind, construction bodies (layer 300)
    // left out, a body outside every station UNKNOWN; attached dies come over as their occurrences.
    EXPECT_EQ(BodyNames("LINE"), std::vector<std::string>{"UNKNOWN"});
    EXPECT_EQ(BodyNames("OP10_SLIDE"), std::vector<std::string>{"OPERATION00_SLIDE"});
    EXPECT_EQ(BodyNames("OP10_BOLSTER"), std::vector<std::string>{"OPERATION00_BOLSTER"});
    EXPECT_EQ(BodyNames("OP10_CUSHION"), std::vector<std::string>{"OPERATION00_CUSHION"});
    EXPECT_EQ(BodyNames("OP10_ADJ"), std::vector<std::string>{"OPERATION00"});
    EXPECT_EQ(BodyNames("CAM20"), std::vector<std::string>{"OPERATION01"});
    EXPECT_EQ(BodyNames("OP10_UD"), std::vector<std::string>{"part op10_upper_die"});
    for (tag_t const geometry : NewComponent("OP10_SLIDE")->GetGeometry()) {
        tag_t const body = OCC_ask_prototype_of_occ(geometry);
        EXPECT_EQ(PART_ask_part_of_object(body), converter.GetNewPressModelPart());
        EXPECT_NE(LUMA_ask_feature_of_body(body), 0u);
    }

    // Mount points by attachment kind, in their operation.
    struct MountCase {
        const char* component;
        int mountType;
        int operation;
    };
    for (MountCase const& mount : {MountCase{"OP10_UD", 2, 0}, MountCase{"OP10_LD", 1, 0}, MountCase{"OP10_LC", 4, 0},
                                   MountCase{"OP20_UD", 2, 1}, MountCase{"OP20_LD", 1, 1}}) {
        MountPoint* mountPoint = ObjectOn<MountPoint>(mount.component);
        ASSERT_NE(mountPoint, nullptr) << mount.component;
        EXPECT_EQ(static_cast<int>(mountPoint->GetMountType()), mount.mountType) << mount.component;
        EXPECT_EQ(mountPoint->GetParent(), operations[static_cast<std::size_t>(mount.operation)]) << mount.component;
    }
    // Press geometries where slide and bolster bodies are and nothing else holds the component.
    EXPECT_EQ(static_cast<int>(ObjectOn<PressGeometry>("OP10_SLIDE")->GetComponentType()), 1);
    EXPECT_EQ(static_cast<int>(ObjectOn<PressGeometry>("OP10_BOLSTER")->GetComponentType()), 2);
    EXPECT_EQ(static_cast<int>(ObjectOn<PressGeometry>("OP20_SLIDE")->GetComponentType()), 1);
    EXPECT_EQ(NewComponent("OP10_ADJ")->GetTvcData() != nullptr, true);
    EXPECT_EQ(ObjectOn<PressGeometry>("CAM20"), nullptr);

    // Motions with the older values; drives are slave cam drives named like their cam.
    LinearCam* linear = ObjectOn<LinearCam>("CAM20");
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->GetBackStopOffset(), 12.5);
    EXPECT_EQ(linear->GetUserDescription().utf8(), "SIDE_CAM");
    EXPECT_EQ(linear->GetControlColumnName().utf8(), "CAM20_AXIS");
    EXPECT_EQ(linear->GetDrive(), ObjectOn<CamDrive>("CAM20_DRIVE"));
    ASSERT_NE(linear->GetDrive(), nullptr);
    EXPECT_TRUE(static_cast<CamDrive*>(linear->GetDrive())->IsSlaveInterfaceObject());
    EXPECT_EQ(linear->GetDrive()->GetUserDescription().utf8(), "SIDE_CAM");
    RotaryCam* rotary = ObjectOn<RotaryCam>("ROT20");
    ASSERT_NE(rotary, nullptr);
    EXPECT_EQ(rotary->GetBackStopOffset(), 28.647889756541176);
    EXPECT_EQ(NewComponent("ROT20")->GetDegof()->GetSetting(0), -0.5);
    HydraulicLifter* lifter = ObjectOn<HydraulicLifter>("LIFT20");
    ASSERT_NE(lifter, nullptr);
    EXPECT_EQ(lifter->GetBackStopOffset(), 5.0);
    EXPECT_EQ(lifter->GetRamMaxLift(), 100.0);
    EXPECT_EQ(lifter->GetRamToPlungerRatio(), 2.0);
    UserMotion* ram = ObjectOn<UserMotion>("RAM20");
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(lifter->GetSlaveUserMotion(), ram);
    EXPECT_TRUE(ram->IsSlaveInterfaceObject());
    EXPECT_EQ(ram->GetMotionType(), 0);
    EXPECT_EQ(ram->GetPressStart(), 30.0);
    EXPECT_EQ(ram->GetReturnStop(), 330.0);
    EXPECT_EQ(ram->GetPeakValue(), 200.0);
    EXPECT_EQ(ram->GetUserDescription().utf8(), "RAM");

    // The slide control and the cushion control.
    MachineAdjustment* adjustment = ObjectOn<MachineAdjustment>("OP10_ADJ");
    ASSERT_NE(adjustment, nullptr);
    EXPECT_EQ(adjustment->GetDefaultHeight(), 10.0);
    EXPECT_EQ(adjustment->GetMinOffset(), -50.0);
    EXPECT_EQ(adjustment->GetMaxOffset(), 50.0);
    EXPECT_EQ(adjustment->GetCurrentHeightOffset(), 5.0);
    EXPECT_EQ(root->GetMachineAdjustments(), std::vector<MachineAdjustment*>{adjustment});
    CushionControl* cushion = ObjectOn<CushionControl>("OP10_CUSHION");
    ASSERT_NE(cushion, nullptr);
    EXPECT_EQ(cushion->GetVentLiftDist(), 5.0);
    EXPECT_EQ(cushion->GetVentStayDuration(), 10);
    EXPECT_EQ(cushion->GetBinderLiftDist(), 20.0);
    EXPECT_EQ(cushion->GetBinderLiftDuration(), 30);
    EXPECT_EQ(cushion->GetDrive(), ObjectOn<MountPoint>("OP10_UD"));
    EXPECT_EQ(cushion->GetCushionMount(), ObjectOn<MountPoint>("OP10_LC"));
    EXPECT_EQ(cushion->GetControlColumnName().utf8(), "OP10_CUSHION_AXIS");
    EXPECT_EQ(operations[0]->GetCushionControls(), std::vector<CushionControl*>{cushion});

    // Every press-line object is marked as converted.
    int objects = 0;
    NewComponent("LINE")->ForEach([&](QV_KIM_component* component) {
        if (auto const* object = dynamic_cast<TVCData const*>(component->GetTvcData())) {
            ++objects;
            EXPECT_EQ(object->GetVersion(), -1) << component->GetNameUtf8();
        }
        return false;
    });
    EXPECT_EQ(objects, 21);  // root, 2 operations, 5 mount points, 4 press geometries, 4 motions, 3 drives,
                             // 1 adjustment and 1 cushion control

    // Components keep the older classes and get the system's: with an axis "TVC_CON".
    QV_KIM_component* slide = NewComponent("OP10_SLIDE");
    ASSERT_NE(slide->GetDegof(), nullptr);
    EXPECT_EQ(slide->GetDegof()->GetNameUtf8(), "OP10_SLIDE_AXIS");

    // The controller: the older stroke rate and one column per older axis, over 360 degrees.
    SimulationController* controller = setup->GetSimulationController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetStrokeRate(), 12.0);
    std::vector<std::string> columns;
    for (AxisControlData* axis : controller->GetDefaultControllerUnit()->GetAxesInternal()) {
        columns.push_back(axis->GetReferenceName().utf8());
        if (auto* column = dynamic_cast<AxisControlColumn*>(axis)) {
            EXPECT_EQ(column->GetMaxAngle().GetValue(), 360.0);
            EXPECT_EQ(column->GetValuesLength(), 8);
        }
    }
    EXPECT_EQ(columns, (std::vector<std::string>{"OP10_SLIDE_AXIS", "OP20_SLIDE_AXIS", "OP10_CUSHION_AXIS",
                                                  "CAM20_AXIS", "ROT20_AXIS", "LIFT20_AXIS", "RAM20_AXIS"}));

    // The old model is gone from the assembly; its part stays open.
    EXPECT_EQ(TopComponentParts(assembly->GetTag()).size(), 1u);
    EXPECT_EQ(OM::TagToPointer(oldModelInstance), nullptr);
}

// Junction frames come into the root part's coordinates: the older part sits 500 along y.
TEST_F(PressModelConverterTest, JunctionsAndTheirCoordinateSystemsComeIntoRootCoordinates)
{
    // One older junction without a name: its new coordinate system gets the default name.
    SIM_KIM_main* oldMain = SIM_KIM_ask_main_of_part(oldModelPart->GetTag());
    QV_KIM_junction* unnamed = nullptr;
    oldMain->GetKim()->AskRootComponent(0)->ForEach([&](QV_KIM_component* component) {
        if (component->GetNameUtf8() == "CAM20")
            unnamed = component->AskJunction(0);
        return unnamed != nullptr;
    });
    ASSERT_NE(unnamed, nullptr);
    unnamed->SetName(UString());
    PressModelConverter converter;
    ConvertSample(converter);
    QV_KIM_junction const* junction = NewComponent("OP10_SLIDE")->GetDegof()->GetJunction();
    ASSERT_NE(junction, nullptr);
    EXPECT_EQ(junction->GetOrigin(), (Math::Point3{0.0, OffsetY, 2000.0}));
    auto const* csys = dynamic_cast<CSYSTEM const*>(OM::TagToPointer(junction->GetCsys()));
    ASSERT_NE(csys, nullptr);
    EXPECT_EQ(csys->GetOMPartTag(), assembly->GetTag());
    EXPECT_EQ(csys->GetName().utf8(), junction->GetName().utf8());
    Math::Point3 origin;
    csys->GetOriginMatrix(origin);
    EXPECT_EQ(origin, (Math::Point3{0.0, OffsetY, 2000.0}));
    // The older coordinate system was put on its part's work layer and into its model reference set.
    int layer = 0;
    ASSERT_EQ(OBJ_ask_layer(oldSlideJunctionCsys, &layer), 0);
    EXPECT_EQ(layer, 3);
    auto const* referenceSet = dynamic_cast<REFSET_reference_set const*>(OM::TagToPointer(oldModelReferenceSet));
    EXPECT_TRUE(referenceSet->HasMember(oldSlideJunctionCsys));
    EXPECT_EQ(junction->GetNameUtf8(), "OP10_SLIDE_AXIS_JUNC");
    QV_KIM_junction const* camJunction = NewComponent("CAM20")->GetDegof()->GetJunction();
    EXPECT_EQ(camJunction->GetNameUtf8(), "");
    EXPECT_EQ(dynamic_cast<RM_entity const*>(OM::TagToPointer(camJunction->GetCsys()))->GetName().utf8(), "JUNCTION_CSYS");
}

// The converted line is set up for collision checking and stepped: the slide follows the older curve
// and the OP10 dies, which meet at the bottom of the stroke, are reported there and only there.
TEST_F(PressModelConverterTest, ConvertedLineStepsWithACollisionStateChecker)
{
    PressModelConverter converter;
    ConvertSample(converter);
    SimulationSetup* setup = SimulationSetup::GetInstance(*assembly);
    CollisionManager* collision = CollisionManagerFactory::Create(setup->GetPressModelRoot());
    setup->SetCollisionManager(collision);
    collision->CreateDefaultModels();
    collision->UpdateDefaultCollisionModels();
    UPDATE_do_update();
    CollisionModel* press = nullptr;
    for (CollisionModel* model : collision->GetCollisionModels())
        if (model->GetDisplayName().utf8() == "Press")
            press = model;
    ASSERT_NE(press, nullptr);
    ASSERT_GT(press->GetCollisionPairs().size(), 0u);

    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(
        *press, CustomerDefaults::GetCamCollisionFacetingTolerance(assembly->GetTag()));
    KinematicModelDriver* driver =
        KinematicModelDriverFactory::CreateFromController(*setup->GetKinematicModel(), *setup->GetSimulationController());
    driver->AddObserver(checker);
    driver->SetStepSize(45.0);
    driver->GotoStartAngle();
    std::vector<std::string> crashes;
    for (int step = 0; step < 8; ++step) {
        double const angle = driver->GetCurrentAngle().GetValue();
        std::string names;
        for (CollisionCrash const* crash : checker->GetCollisionCrashes()) {
            auto const [first, second] = crash->GetCrashName();
            names += first.utf8() + "/" + second.utf8() + ";";
        }
        crashes.push_back(names);
        if (angle == 180.0) {
            EXPECT_EQ(setup->GetSimulationController()->GetCurrentAxesValues().at(UString("OP10_SLIDE_AXIS")), 850.0);
        }
        driver->StepForward();
    }
    EXPECT_EQ(crashes[0], "");
    EXPECT_NE(crashes[4].find("OP10_UD"), std::string::npos) << crashes[4];
    EXPECT_NE(crashes[4].find("OP10_LD"), std::string::npos) << crashes[4];
    EXPECT_EQ(crashes[2], "");
    OM_delete_object(driver);
    OM_delete_object(checker);
}

// The converted assembly, saved, is a press model part like any other: the press line set-up builds a
// line from it, whose tree comes from the classifications the conversion wrote.
TEST_F(PressModelConverterTest, ConvertedAssemblySetsUpAsAPressModelPart)
{
    PressModelConverter converter;
    ConvertSample(converter);
    auto* pressModel = static_cast<PART_part*>(OM::TagToPointer(converter.GetNewPressModelPart()));
    Part::SavePart(*pressModel, (directory.Path() / "converted_press.vprt").string());
    std::string const path = (directory.Path() / "assembly.vprt").string();
    Part::SavePart(*assembly, path);

    PART_part* line = Part::CreatePart("line");
    Part::Context::SetWorkPart(line->GetTag());
    SetPressModelBuilder* builder = SetPressModelBuilderFactory::Create(line);
    builder->SetPressModelPartPath(UString(path));
    ASSERT_EQ(builder->validate_nothrow(), 0);
    builder->commit();
    OM_delete_object(builder);
    SimulationSetup* setup = SimulationSetup::GetInstance(*line);
    PressModelRoot* root = setup->GetPressModelRoot();
    ASSERT_NE(root, nullptr);
    std::vector<Operation*> const operations = root->GetLineComponents();
    ASSERT_EQ(operations.size(), 2u);
    std::vector<std::string> mountPoints;
    for (MountPoint const* mountPoint : operations[0]->GetMountPoints())
        mountPoints.push_back(mountPoint->GetDisplayName().utf8() + ":" + std::to_string(static_cast<int>(mountPoint->GetMountType())));
    EXPECT_EQ(mountPoints, (std::vector<std::string>{"OP10_UD:2", "OP10_LD:1", "OP10_LC:4"}));
}

// With a kinematics part name the kinematics live in a new component of the root part, which holds the
// new press model part.
TEST_F(PressModelConverterTest, KinematicsPartOfItsOwn)
{
    PressModelConverter converter;
    converter.SetNewKinematicsPartName(UString("converted_kinematics"));
    converter.SetNewPressModelPartName(UString("converted_press"));
    ASSERT_EQ(converter.CreateNewParts(), 0);
    tag_t const kinematics = converter.GetNewKinematicsPart();
    EXPECT_NE(kinematics, assembly->GetTag());
    EXPECT_EQ(Part::Context::GetActiveRootPartTag(), kinematics);
    ASSERT_EQ(converter.Convert(), 0);
    std::vector<tag_t> const top = TopComponentParts(assembly->GetTag());
    EXPECT_EQ(top.size(), 2u);  // the old model and the kinematics part
    EXPECT_EQ(TopComponentParts(kinematics), std::vector<tag_t>{converter.GetNewPressModelPart()});
    auto* kinematicsPart = static_cast<PART_part*>(OM::TagToPointer(kinematics));
    ASSERT_TRUE(SimulationSetup::HasInstance(*kinematicsPart));
    EXPECT_NE(SimulationSetup::GetInstance(*kinematicsPart)->GetPressModelRoot(), nullptr);
    EXPECT_FALSE(SimulationSetup::HasInstance(*assembly));
    ASSERT_EQ(converter.RemoveOldPressModelFromAssembly(), 0);
    EXPECT_EQ(TopComponentParts(assembly->GetTag()), std::vector<tag_t>{kinematics});
}

// A conversion made to fail at any of its steps leaves every part exactly as it was, forgets its new
// parts and makes the root part the root and work part again.
TEST_F(PressModelConverterTest, FailureAtAnyStepLeavesThePartsAsTheyWere)
{
    using Step = PressModelConverter::Step;
    for (int failing = static_cast<int>(Step::CreateKinematicsPart); failing <= static_cast<int>(Step::FinishConversion);
         ++failing) {
        SCOPED_TRACE(failing);
        PressModelConverter converter;
        converter.SetNewKinematicsPartName(UString("converted_kinematics"));
        converter.SetNewPressModelPartName(UString("converted_press"));
        converter.SetStepObserver([failing](Step step) {
            if (static_cast<int>(step) == failing)
                VELK_RAISE(640299, "injected failure");
        });
        std::string const before = Velk::Test::Snapshot();
        int result = converter.CreateNewParts();
        if (result == 0)
            result = converter.Convert();
        EXPECT_EQ(result, 640299);
        UPDATE_do_update();
        EXPECT_EQ(Velk::Test::Snapshot(), before);
        EXPECT_EQ(converter.GetNewPressModelPart(), 0u);
        EXPECT_EQ(Part::Context::GetActiveRootPartTag(), assembly->GetTag());
        EXPECT_EQ(Part::Context::GetWorkPartTag(), assembly->GetTag());
        EXPECT_EQ(converter.RemoveOldPressModelFromAssembly(), PRESS_MODEL_CONVERTER_not_converted);
    }
    // And a removal that fails removes nothing.
    PressModelConverter converter;
    converter.SetNewPressModelPartName(UString("converted_press"));
    ASSERT_EQ(converter.CreateNewParts(), 0);
    ASSERT_EQ(converter.Convert(), 0);
    converter.SetStepObserver([](Step step) {
        if (step == Step::RemoveOldPressModel)
            VELK_RAISE(640299, "injected failure");
    });
    std::string const before = Velk::Test::Snapshot();
    EXPECT_EQ(converter.RemoveOldPressModelFromAssembly(), 640299);
    EXPECT_EQ(Velk::Test::Snapshot(), before);
    EXPECT_NE(OM::TagToPointer(oldModelInstance), nullptr);
}

TEST_F(PressModelConverterTest, RefusesOutOfOrderAndMissingInput)
{
    PressModelConverter converter;
    std::string const before = Velk::Test::Snapshot();
    EXPECT_EQ(converter.Convert(), PRESS_MODEL_CONVERTER_no_new_parts);
    EXPECT_EQ(converter.RemoveOldPressModelFromAssembly(), PRESS_MODEL_CONVERTER_not_converted);
    EXPECT_EQ(converter.CreateNewParts(), PRESS_MODEL_CONVERTER_no_press_model_part_name);
    std::string const existing = directory.Write("existing.vprt", "x");
    converter.SetNewPressModelPartName(UString(existing));
    EXPECT_EQ(converter.CreateNewParts(), PRESS_MODEL_CONVERTER_part_file_exists);
    converter.SetNewPressModelPartName(UString("converted_press"));
    converter.SetNewKinematicsPartName(UString(existing));
    EXPECT_EQ(converter.CreateNewParts(), PRESS_MODEL_CONVERTER_part_file_exists);
    EXPECT_EQ(Velk::Test::Snapshot(), before);
}

TEST_F(PressModelConverterTest, NoOlderModelInTheAssembly)
{
    ASSERT_EQ(ASSY_remove_component(oldModelInstance), 0);
    try {
        PressModelConverter converter;
        FAIL() << "a converter was made without an older press model";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), 3790003);
        EXPECT_EQ(error.askText(), "Could not find old press model in assembly");
    }
}

// A second root component is noted and the first one converted; an older model whose kinematics lost
// their root components cannot be converted.
TEST_F(PressModelConverterTest, RootComponentsOfTheOlderKinematics)
{
    SIM_KIM* oldKim = SIM_KIM_ask_main_of_part(oldModelPart->GetTag())->GetKim();
    QV_KIM_component* second = QV_KIM_componentFactory::object(oldKim->GetTag(), false);
    second->SetName(UString("SPARE"));
    oldKim->SetRootComponent(1, second);
    {
        System::LogCapture log;
        PressModelConverter converter;
        ConvertSample(converter);
        EXPECT_TRUE(log.Contains("Should be one root compononet in press model, found 2"));
        EXPECT_EQ(NewComponent("SPARE"), nullptr);
    }
}

TEST_F(PressModelConverterTest, OlderKinematicsWithoutRootComponent)
{
    SIM_KIM* oldKim = SIM_KIM_ask_main_of_part(oldModelPart->GetTag())->GetKim();
    oldKim->SetRootComponent(0, nullptr);
    PressModelConverter converter;
    converter.SetNewPressModelPartName(UString("converted_press"));
    std::string const before = Velk::Test::Snapshot();
    ASSERT_EQ(converter.CreateNewParts(), 0);
    EXPECT_EQ(converter.Convert(), PRESS_MODEL_CONVERTER_no_old_press_model);
    UPDATE_do_update();
    EXPECT_EQ(Velk::Test::Snapshot(), before);
}

}  // namespace

namespace {

// The first cushion class computes its lifts from its control axis (values over the cycle); the second
// stores them.
TEST_F(PressModelConverterTest, CushionLiftsOfBothOlderClasses)
{
    auto* model = static_cast<Stravo::PressModel*>(OM::ObjectsOfClass(oldModelPart->GetTag(), Stravo::PressModelClassId).front());
    Stravo::MotionObject* computed = model->AddObject(Stravo::CushionControlModClassId, UString("COMPUTED"));
    computed->SetAxisName(UString("OP10_CUSHION_AXIS"));  // 0 0 -5 -5 -40 -40 -40 0, 45 degrees apart
    STAMPING_UI_press_model_info_s info;
    ASSERT_EQ(STAMPING_UI_ask_active_press_model(&info), 0);
    double values[4] = {};
    ASSERT_EQ(STAMPING_UI_ask_cushion_values(&info, computed->GetTag(), values), 0);
    EXPECT_EQ(values[0], 40.0);   // ventilation: the drop below the first value
    EXPECT_EQ(values[1], 225.0);  // held for the five samples below it
    EXPECT_EQ(values[2], 0.0);    // no rise above it
    EXPECT_EQ(values[3], 0.0);
    ASSERT_EQ(STAMPING_UI_ask_cushion_values(&info, info.press_data_objects[1], values), 0);  // the sample's CUSHION
    EXPECT_EQ(values[0], 5.0);
    EXPECT_EQ(values[3], 30.0);
    computed->SetAxisName(UString("NO_SUCH_AXIS"));
    STAMPING_UI_ask_active_press_model(&info);
    EXPECT_EQ(STAMPING_UI_ask_cushion_values(&info, computed->GetTag(), values), 1);
    EXPECT_EQ(STAMPING_UI_ask_cushion_values(&info, info.motion_objects.front(), values), 1);
    STAMPING_UI_free_press_operations(&info);
    EXPECT_EQ(info.part, 0u);
}

}  // namespace

// Converts the sample older press model and drives the converted line through one cycle. The older
// model's parts (made at build time from examples/old_press_models/old_press_line.oldkin) are loaded as a
// component of a new assembly; a press model converter makes the new press model part, converts the
// kinematics, the press-line objects and the controller, and removes the older model from the assembly.
// A kinematic model driver then steps the cycle with a collision state checker on the "Press" default
// collision model; each step prints the angle, the slide axes and the colliding pairs.
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Part.hpp"
#include "part/Velk_PartFile.hpp"
#include "update/Velk_Update.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/convertfromdievalidation/ind/Tarvic_PressModelConverter.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

int Run(std::filesystem::path const& oldModelPath)
{
    PART_part* assembly = Part::CreatePart("assembly");
    PART_part* oldModel = Part::LoadPart(oldModelPath.string());
    Part::Context::SetRootPart(assembly->GetTag());
    Part::Context::SetWorkPart(assembly->GetTag());
    OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
        assembly->GetTag(), oldModel->GetTag(), Math::TransformMatrix::Identity(), "", "old_press_line", -1, true);
    if (int const result = ASSY_add_part_to_assembly(data, true))
        throw std::runtime_error("the older press model cannot be added: " + std::to_string(result));
    OM_delete_object(data);

    PressModelConverter converter;
    converter.SetNewPressModelPartName(UString("converted_press_line"));
    for (int result : {converter.CreateNewParts(), converter.Convert(), converter.RemoveOldPressModelFromAssembly()})
        if (result != 0)
            throw std::runtime_error("the conversion failed: " + std::to_string(result));

    SimulationSetup* setup = SimulationSetup::GetInstance(*assembly);
    CollisionManager* collision = CollisionManagerFactory::Create(setup->GetPressModelRoot());
    setup->SetCollisionManager(collision);
    collision->CreateDefaultModels();
    collision->UpdateDefaultCollisionModels();
    UPDATE_do_update();
    CollisionModel* press = collision->GetCurrentCollisionModel();
    for (CollisionModel* model : collision->GetCollisionModels())
        if (model->GetDisplayName().utf8() == "Press")
            press = model;
    std::cout << setup->GetPressModelRoot()->GetDescription().utf8() << ": "
              << setup->GetPressModelRoot()->GetLineComponents().size() << " operations; collision model \""
              << press->GetDisplayName().utf8() << "\" with " << press->GetCollisionPairs().size() << " pairs\n";

    SimulationController* controller = setup->GetSimulationController();
    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(
        *press, CustomerDefaults::GetCamCollisionFacetingTolerance(assembly->GetTag()));
    KinematicModelDriver* driver = KinematicModelDriverFactory::CreateFromController(*setup->GetKinematicModel(), *controller);
    driver->AddObserver(checker);
    driver->SetStepSize(45.0);
    driver->GotoStartAngle();
    for (int step = 0; step < 8; ++step) {
        char text[96];
        auto const values = controller->GetCurrentAxesValues();
        std::snprintf(text, sizeof text, "angle %5.1f | OP10_SLIDE_AXIS %7.2f OP20_SLIDE_AXIS %7.2f |",
                      driver->GetCurrentAngle().GetValue(), values.at(UString("OP10_SLIDE_AXIS")),
                      values.at(UString("OP20_SLIDE_AXIS")));
        std::string pairs;
        for (CollisionCrash const* crash : checker->GetCollisionCrashes()) {
            auto const [first, second] = crash->GetCrashName();
            pairs += (pairs.empty() ? "" : ", ") + first.utf8() + " / " + second.utf8();
        }
        std::cout << text << " " << (pairs.empty() ? "no collision" : pairs) << "\n";
        driver->StepForward();
    }
    OM_delete_object(driver);
    OM_delete_object(checker);
    UPDATE_do_update();
    return 0;
}

}  // namespace

int main(int, char** argv)
{
    try {
        std::filesystem::path const here = std::filesystem::absolute(argv[0]).parent_path();
        return Run(here / "examples" / "old_press_models" / "old_press_line" / "old_press_line.vprt");
    } catch (std::exception const& error) {
        std::cerr << "tarvic_convert_press_model: " << error.what() << "\n";
        return 1;
    }
}

// Sets up a sample press line and drives it through one cycle. The sample press model part (made at
// build time from examples/press_models/<sample>.kin; press_line unless the command line names another,
// such as press_line_crash, whose dies collide in part of the cycle) is set up in a new line part by the press line
// set-up builder, with the press model definition, the controller definition and the controller curves
// of examples/. A kinematic model driver then steps the cycle with a collision state checker on the
// current collision model; each step prints the angle, the axis values and the colliding pairs.
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "update/Velk_Update.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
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

std::string Example(const char* relativePath) { return std::string(TARVIC_SOURCE_ROOT) + "/examples/" + relativePath; }

int Run(std::filesystem::path const& pressModelPath, std::string const& sample)
{
    PART_part* line = Part::CreatePart("line");
    SetPressModelBuilder* builder = SetPressModelBuilderFactory::Create(line);
    builder->SetPressModelPartPath(UString(pressModelPath.string()));
    builder->SetPressModelDefinitionFilePath(UString(Example(("press_model_definitions/" + sample + ".xml").c_str())));
    builder->SetControllerDefinitionFilePath(UString(Example("controller_definitions/press_line.xml")));
    builder->SetControllerCurvesFilePath(UString(Example("controller_curves/press_line.csv")));
    builder->commit();
    OM_delete_object(builder);

    SimulationSetup* setup = SimulationSetup::GetInstance(*line);
    SimulationController* controller = setup->GetSimulationController();
    KinematicModel* model = setup->GetKinematicModel();
    // The set-up leaves the first default model current, which holds no pairs of its own; the model of
    // the definition with the most pairs is the one worth watching.
    CollisionManager* collision = setup->GetCollisionManager();
    CollisionModel* collisionModel = collision->GetCurrentCollisionModel();
    for (CollisionModel* candidate : collision->GetCollisionModels())
        if (candidate->GetCollisionPairs().size() > collisionModel->GetCollisionPairs().size())
            collisionModel = candidate;
    collision->SetCurrentCollisionModel(collisionModel);
    std::cout << "press line set up from " << pressModelPath.filename().string() << ": "
              << setup->GetPressModelRoot()->GetLineComponents().size() << " line components, "
              << setup->GetControlItemManager()->GetAxisControlColumns().size() << " axes; collision model \""
              << collisionModel->GetDisplayName().utf8() << "\" with " << collisionModel->GetCollisionPairs().size()
              << " pairs\n";

    CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(
        *collisionModel, CustomerDefaults::GetCamCollisionFacetingTolerance(line->GetTag()));
    KinematicModelDriver* driver = KinematicModelDriverFactory::CreateFromController(*model, *controller);
    driver->AddObserver(checker);
    driver->SetStepSize(30.0);
    driver->GotoStartAngle();
    for (int step = 0; step < 12; ++step) {
        driver->StepForward();
        char text[64];
        std::snprintf(text, sizeof text, "angle %5.1f |", driver->GetCurrentAngle().GetValue());
        std::cout << text;
        for (auto const& [name, value] : controller->GetCurrentAxesValues()) {
            std::snprintf(text, sizeof text, " %s %8.3f", name.utf8_str(), value);
            std::cout << text;
        }
        std::string pairs;
        for (CollisionCrash const* crash : checker->GetCollisionCrashes()) {
            auto const [first, second] = crash->GetCrashName();
            pairs += (pairs.empty() ? "" : ", ") + first.utf8() + " / " + second.utf8();
        }
        std::cout << " | " << (pairs.empty() ? "no collision" : pairs) << "\n";
    }
    OM_delete_object(driver);
    OM_delete_object(checker);
    UPDATE_do_update();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        std::string const sample = argc > 1 ? argv[1] : "press_line";
        std::filesystem::path const here = std::filesystem::absolute(argv[0]).parent_path();
        return Run(here / "examples" / "press_models" / (sample + ".vprt"), sample);
    } catch (std::exception const& error) {
        std::cerr << "tarvic_drive_press_line: " << error.what() << "\n";
        return 1;
    }
}

// make_press_line PRESS_MODEL_PART PRESS_MODEL_DEFINITION CONTROLLER_DEFINITION CONTROLLER_CURVES LINE_PART
// Sets up a press line in a new part from a press model part with its definitions and curves, as the
// press line set-up builder does for a user, and saves the line part. The sample journals open these
// parts where the set-up itself is not what they show.
#include "part/Velk_Part.hpp"
#include "part/Velk_PartFile.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "update/Velk_Update.hpp"

#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace Velk;
    if (argc != 6) {
        std::cerr << "usage: make_press_line PRESS_MODEL_PART PRESS_MODEL_DEFINITION CONTROLLER_DEFINITION "
                     "CONTROLLER_CURVES LINE_PART\n";
        return 2;
    }
    try {
        std::filesystem::path const output = std::filesystem::absolute(argv[5]);
        std::filesystem::create_directories(output.parent_path());
        // The line part is named apart from the press model part it loads.
        PART_part* line = Part::CreatePart(output.stem().string() + "_line");
        Part::Context::SetWorkPart(line->GetOMTag());
        Tarvic::SetPressModelBuilder* builder = Tarvic::SetPressModelBuilderFactory::Create(line);
        builder->SetPressModelPartPath(UString(std::filesystem::absolute(argv[1]).string()));
        builder->SetPressModelDefinitionFilePath(UString(argv[2]));
        builder->SetControllerDefinitionFilePath(UString(argv[3]));
        builder->SetControllerCurvesFilePath(UString(argv[4]));
        builder->commit();
        OM_delete_object(builder);
        UPDATE_do_update();
        if (!Tarvic::SimulationSetup::HasInstance(*line))
            throw std::runtime_error("the set-up left no simulation setup");
        Part::SavePart(*line, output.string());
        return 0;
    } catch (std::exception const& error) {
        std::cerr << "make_press_line: " << error.what() << "\n";
        return 1;
    }
}

// Drives the sample press line through one cycle: the sample press model part (made at build time from
// examples/press_models/press_line.kin) is added to a line part and its kinematics cloned, the line's
// controller is read from examples/controller_definitions/press_line.xml, and a kinematic model driver
// steps the cycle. Each step prints the angle, the signals that switched and the axis values.
//
// A controller definition carries no curves (they come with the controller curves file, whose import
// is not part of this program), so the axes get simple curves here: the slides go down 600 mm and up
// again over their unit's cycle, the shut height stays at 10 mm, the transfer arm swings half a radian
// either way.
#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerBuilder.hpp"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <utility>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

std::vector<double> Curve(UString const& axis)
{
    std::vector<double> values(360);
    for (std::size_t k = 0; k < values.size(); ++k) {
        double const radians = static_cast<double>(k) * std::numbers::pi / 180.0;
        if (axis == UString("OP10_ADJ_AXIS"))
            values[k] = 10.0;
        else if (axis == UString("TRANSFER_AXIS"))
            values[k] = 0.5 * std::sin(radians);
        else
            values[k] = 300.0 * (1.0 - std::cos(radians));
    }
    return values;
}

int Run(std::filesystem::path const& pressModelPath)
{
    PART_part* line = Part::CreatePart("line");
    PART_part* pressModel = Part::LoadPart(pressModelPath.string());
    SIM_KIM_main* kinematics = SIM_KIM_ask_main_of_part(pressModel->GetTag());
    OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
        PART_ask_occ_part_of_part(line->GetTag()), PART_ask_occ_part_of_part(pressModel->GetTag()),
        Math::TransformMatrix{}, "", "press_line", -1, true);
    if (kinematics == nullptr || ASSY_add_part_to_assembly(data, true) != 0) {
        std::cerr << "the press model part " << pressModelPath << " cannot be added to the line\n";
        return 1;
    }
    tag_t const instance = data->GetCreatedInstanceTag();
    OM_delete_object(data);
    QVKimModel* model = QVKimModelFactory::CloneFromSIMKIM(line, *kinematics, instance);

    ControlItemManager* items = ControlItemManagerFactory::Create(line);
    SimulationControllerBuilder* builder = SimulationControllerBuilderFactory::CreateFromObject(*line, items, nullptr);
    builder->SetSignalHolderManager(SignalHolderManagerFactory::Create(line));
    builder->SetSignalSynchronizerManager(SignalSynchronizerManagerFactory::Create(line));
    std::string const definition = std::string(TARVIC_SOURCE_ROOT) + "/examples/controller_definitions/press_line.xml";
    builder->SetControllerDefinitionFilePath(UString(definition));
    builder->SetReadFromDefinitionFile(true);
    builder->validate();
    auto* controller = OM::TagCast<SimulationController>(builder->commit());
    OM_delete_object(builder);
    for (AxisControlColumn* column : items->GetAxisControlColumns())
        column->ResetFromVector(Curve(column->GetReferenceName()), 360.0);

    std::cout << "controller \"" << controller->GetControllerTree()->GetDisplayName().utf8() << "\" from "
              << std::filesystem::path(definition).filename().string() << ": " << items->GetAxisControlColumns().size()
              << " axes, " << items->GetSignals().size() << " signals\n";

    KinematicModelDriver* driver = KinematicModelDriverFactory::CreateFromController(*model, *controller);
    driver->SetStepSize(30.0);
    driver->GotoStartAngle();
    std::vector<std::pair<SignalRecordImpl*, bool>> states;  // in the registry's (the file's) order
    for (SignalRecordImpl* signal : items->GetSignals())
        states.emplace_back(signal, signal->GetState());
    for (int step = 0; step < 12; ++step) {
        driver->StepForward();
        std::string switched;
        for (auto& [signal, state] : states) {
            if (signal->GetState() != state) {
                state = signal->GetState();
                switched += (switched.empty() ? "" : ", ") + signal->GetDisplayName().utf8() + (state ? " on" : " off");
            }
        }
        char angle[16];
        std::snprintf(angle, sizeof angle, "%5.1f", driver->GetCurrentAngle().GetValue());
        std::cout << "angle " << angle << " |";
        for (auto const& [name, value] : controller->GetCurrentAxesValues()) {
            char text[64];
            std::snprintf(text, sizeof text, " %s %8.3f", name.utf8_str(), value);
            std::cout << text;
        }
        std::cout << " | " << (switched.empty() ? "-" : switched) << "\n";
    }
    return 0;
}

}  // namespace

int main(int, char** argv)
{
    try {
        std::filesystem::path const here = std::filesystem::absolute(argv[0]).parent_path();
        return Run(here / "examples" / "press_models" / "press_line.vprt");
    } catch (std::exception const& error) {
        std::cerr << "tarvic_drive_press_line: " << error.what() << "\n";
        return 1;
    }
}

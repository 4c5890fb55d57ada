// An owning part with a press model part (from a press model description) as its component, its
// kinematics cloned and a simulation setup holding the cloned model, but no press model tree: what the
// press model readers start from during the press line set-up.
#pragma once

#include "fixtures/TempDirectory.hpp"

#include "../../tools/PressModelBuilder.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Velk::Test {

inline std::string ReadSourceFile(std::string const& relativePath)
{
    std::ifstream in(std::string(TARVIC_SOURCE_ROOT) + "/" + relativePath);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << relativePath;
    return text.str();
}

inline std::string SamplePressModelDescription() { return ReadSourceFile("examples/press_models/press_line.kin"); }

struct PressModelTestLine {
    /// Builds the description into a press model part, saves it, and in a fresh session sets up the line.
    explicit PressModelTestLine(std::string const& description = SamplePressModelDescription())
    {
        OM::ResetSession();
        PART_part* made = Part::CreatePart("press_line");
        Tarvic::Tools::BuildPressModel(*made, description);
        std::string const path = (directory.Path() / "press_line.vprt").string();
        Part::SavePart(*made, path);
        OM::ResetSession();
        owner = Part::CreatePart("line");
        PART_part* pressModel = Part::LoadPart(path);
        SIM_KIM_main* source = SIM_KIM_ask_main_of_part(pressModel->GetTag());
        Part::Context::SetWorkPart(owner->GetOMTag());
        OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
            PART_ask_occ_part_of_part(owner->GetTag()), PART_ask_occ_part_of_part(pressModel->GetTag()),
            Math::TransformMatrix::Identity(), "", "press_line", -1, true);
        EXPECT_EQ(ASSY_add_part_to_assembly(data, true), 0);
        tag_t const instance = data->GetCreatedInstanceTag();
        OM_delete_object(data);
        model = Tarvic::QVKimModelFactory::CloneFromSIMKIM(owner, *source, instance);
        setup = Tarvic::SimulationSetup::GetInstance(*owner);
        setup->SetKinematicModel(model);
        EXPECT_NE(model->GetRootComponent(), nullptr);
        EXPECT_EQ(setup->GetPressModelRoot(), nullptr);
    }

    /// The owning part saved and loaded again in a fresh session; the loaded part.
    PART_part* SaveAndReload()
    {
        std::string const path = (directory.Path() / "line.vprt").string();
        Part::SavePart(*owner, path);
        OM::ResetSession();
        return Part::LoadPart(path);
    }

    TempDirectory directory;
    PART_part* owner = nullptr;
    Tarvic::QVKimModel* model = nullptr;
    Tarvic::SimulationSetup* setup = nullptr;
};

}  // namespace Velk::Test

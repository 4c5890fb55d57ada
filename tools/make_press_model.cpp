// Writes a press model part file from a press model description (see PressModelBuilder.hpp).
//
//   make_press_model <description file> <part file>
//
// The part is named after the part file (without folder and extension). Exit status 0 on success, 1 on
// bad arguments, 2 when the description cannot be built or the part cannot be saved.
#include "PressModelBuilder.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Files.hpp"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_press_model <description file> <part file>\n";
        return 1;
    }
    std::string const source = argv[1];
    std::filesystem::path const target = argv[2];
    // A FIFO or device in place of the description must not block or read without end.
    std::string description;
    std::string problem;
    if (Velk::System::ReadInputFile(source, description, problem) != 0) {
        std::cerr << "make_press_model: cannot read " << source << ": " << problem << "\n";
        return 2;
    }
    try {
        Velk::OM::ResetSession();
        Velk::PART_part* part = Velk::Part::CreatePart(target.stem().string());
        Velk::Tarvic::Tools::PressModel const model = Velk::Tarvic::Tools::BuildPressModel(*part, description);
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path());
        Velk::Part::SavePart(*part, target.string());
        std::cout << "make_press_model: " << target.string() << ": " << model.components.size() << " components, "
                  << model.bodies.size() << " bodies\n";
    } catch (std::exception const& error) {
        std::cerr << "make_press_model: " << source << ": " << error.what() << "\n";
        return 2;
    }
    return 0;
}

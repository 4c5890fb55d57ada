// Writes the parts of an older press model from its description (see OldPressModelBuilder.hpp).
//
//   make_old_press_model <description file> <folder>
//
// Every part goes into the folder as <part name>.vprt. Exit status 0 on success, 1 on bad arguments, 2
// when the description cannot be built or a part cannot be saved.
#include "OldPressModelBuilder.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_old_press_model <description file> <folder>\n";
        return 1;
    }
    std::string const source = argv[1];
    std::string const folder = argv[2];
    std::ostringstream description;
    {
        std::ifstream in(source);
        if (!in) {
            std::cerr << "make_old_press_model: cannot read " << source << "\n";
            return 2;
        }
        description << in.rdbuf();
    }
    try {
        Velk::OM::ResetSession();
        Velk::Tarvic::Tools::OldPressModel const built = Velk::Tarvic::Tools::BuildOldPressModel(description.str());
        std::filesystem::create_directories(folder);
        std::string const path = Velk::Tarvic::Tools::SaveOldPressModel(built, folder);
        std::cout << "make_old_press_model: " << path << ": " << built.parts.size() << " parts, "
                  << built.components.size() << " components, " << built.objects.size() << " objects\n";
    } catch (std::exception const& error) {
        std::cerr << "make_old_press_model: " << source << ": " << error.what() << "\n";
        return 2;
    }
    return 0;
}

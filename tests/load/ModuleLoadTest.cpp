// Loading the module into a process, unloading it and loading it again: what it registers with the
// host, what unloading undoes, and which symbols the library exports. This suite does not link the
// module; it opens the built library itself.
#include "journal/Velk_Korr.hpp"
#include "journal/Velk_Property.hpp"
#include "om/Velk_ClassRegistrant.hpp"
#include "system/Velk_L10N.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kPrefix = "VornOpen.Tarvic.";
const std::string kFactory = "VornOpen.Tarvic.ApplicationManager";

// The creator-method names in their registration order, as the application manager's table gives them.
const std::vector<std::string> kCreatorOrder = {
    "CreateSetPressModelBuilder", "CreateLinearCamBuilder", "CreateLinearCamListBuilder",
    "CreateCushionControlBuilder", "CreateHydraulicLifterBuilder", "CreateHydraulicLifterListBuilder",
    "CreateRotaryCamBuilder", "CreateRotaryCamListBuilder", "CreateMachineAdjustmentBuilderListBuilder",
    "CreateUserMotionBuilder", "CreateUserMotionListBuilder", "CreateMountPointBuilder",
    "CreateMountPointBuilderListBuilder", "CreateConvertFromDieValidationBuilder", "CreateMotionCurvesBuilder",
    "CreateImportPartBuilder", "CreateClientDataStoreBuilder",
};
// The classes whose registration is written in the module's sources (VELK_OM_REGISTER(Class, ...)): a
// class of the registration table not among them is not registered yet.
std::set<std::string> const& WrittenClasses()
{
    static std::set<std::string> const written = [] {
        std::set<std::string> names;
        std::regex const registration(R"(VELK_OM_REGISTER\((\w+),)");
        for (auto const& file :
             std::filesystem::recursive_directory_iterator(std::string(TARVIC_SOURCE_ROOT) + "/src/tarvicmod")) {
            if (file.path().extension() != ".cpp")
                continue;
            std::ifstream in(file.path());
            std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto match = std::sregex_iterator(text.begin(), text.end(), registration); match != std::sregex_iterator();
                 ++match)
                names.insert("Velk::Tarvic::" + (*match)[1].str());
        }
        return names;
    }();
    return written;
}

// The automation classes without members: a file initialiser, no class initialiser.
const std::vector<std::string> kMemberless = {"LinearCam", "RotaryCam", "HydraulicLifter", "CushionControl",
                                              "UserMotion", "MountPoint", "ClientDataStoreBuilder"};

nlohmann::json const& Manifest()
{
    static nlohmann::json const manifest = [] {
        std::ifstream in(TARVIC_MANIFEST_PATH);
        return nlohmann::json::parse(in);
    }();
    return manifest;
}

struct RegistrationRow {
    std::string parent, schema;
    std::uint32_t classNumber, flags, perSchema, attributes, layout;
};

std::map<std::string, RegistrationRow> RegistrationTable()
{
    std::map<std::string, RegistrationRow> rows;
    std::ifstream in(std::string(TARVIC_SOURCE_ROOT) + "/tests/data/registration_table.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        if (cells.size() != 8)
            continue;
        auto number = [](std::string const& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 0)); };
        rows[cells[0]] = {cells[1],         cells[2],         number(cells[3]), number(cells[4]),
                          number(cells[5]), number(cells[6]), number(cells[7])};
    }
    return rows;
}

template <class T>
std::vector<T> WithPrefix(std::vector<T> const& all, std::string const& prefix)
{
    std::vector<T> kept;
    for (T const& item : all) {
        std::string const& name = [&]() -> std::string const& {
            if constexpr (std::is_same_v<T, std::string>)
                return item;
            else
                return item.first;
        }();
        if (name.starts_with(prefix))
            kept.push_back(item);
    }
    return kept;
}

// What the host knows of the module.
struct Census {
    std::vector<std::string> files;
    std::vector<std::string> classInitializers;
    std::vector<std::pair<std::string, std::string>> creators;
    std::vector<std::pair<std::string, std::string>> owners;
    std::vector<std::string> objectManagerClasses;
    bool localisation = false;
};

Census Take()
{
    Census census;
    census.files = WithPrefix(Velk::Korr::FileInitializer::RegisteredNames(), kPrefix);
    census.classInitializers = WithPrefix(Velk::Korr::ClassInitializer::RegisteredNames(), kPrefix);
    for (auto const& creator : Korr_ask_creator_method_names()) {
        if (creator.first == kFactory)
            census.creators.push_back(creator);
    }
    census.owners = WithPrefix(Velk::Korr::PropertyMapper::RegisteredOwners(), kPrefix);
    census.objectManagerClasses = Velk::OM::RegisteredClassNames("Velk::Tarvic::");
    auto const libraries = Velk::System::L10N::RegisteredLibraries();
    census.localisation = std::find(libraries.begin(), libraries.end(), "libtarvicmod") != libraries.end();
    return census;
}

std::size_t IndexOf(std::vector<std::string> const& names, std::string const& name)
{
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// The census of a loaded module against the tables and the values the host's registration table gives.
void ExpectLoadedCensus(Census const& census)
{
    nlohmann::json const& manifest = Manifest();
    std::vector<std::string> classes, withMembers;
    for (auto const& cls : manifest["classes"]) {
        classes.push_back(cls["name"]);
        if (cls["members"])
            withMembers.push_back(cls["name"]);
    }
    ASSERT_EQ(classes.size(), 33u);
    EXPECT_EQ(census.files, classes);
    EXPECT_EQ(census.classInitializers, withMembers);
    EXPECT_EQ(census.classInitializers.size(), 26u);
    for (std::string const& name : kMemberless) {
        EXPECT_NE(IndexOf(census.files, kPrefix + name), census.files.size()) << name;
        EXPECT_EQ(Velk::Korr::ClassInitializer::GetJournalledInterface((kPrefix + name).c_str()), nullptr) << name;
        EXPECT_EQ(Velk::Korr::ClassInitializer::GetUnjournalledInterface((kPrefix + name).c_str()), nullptr) << name;
    }

    std::vector<std::string> creators;
    for (auto const& creator : census.creators)
        creators.push_back(creator.second);
    EXPECT_EQ(creators, kCreatorOrder);

    ASSERT_EQ(census.owners.size(), 32u);
    std::vector<std::pair<std::string, std::string>> expectedOwners;
    for (auto const& owner : manifest["owners"])
        expectedOwners.emplace_back(owner[0], owner[1]);
    EXPECT_EQ(census.owners, expectedOwners);
    std::map<std::string, std::string> parentOf(census.owners.begin(), census.owners.end());
    EXPECT_EQ(parentOf.count(kFactory), 0u);
    EXPECT_EQ(parentOf[kPrefix + "CushionControlBuilder"], kPrefix + "DrivenCamBuilder");
    EXPECT_EQ(parentOf[kPrefix + "AxisControlColumn"], kPrefix + "AxisControlData");
    EXPECT_EQ(parentOf[kPrefix + "LinearCam"], "VornOpen.VornObject");
    std::vector<std::string> ownerNames;
    for (auto const& owner : census.owners)
        ownerNames.push_back(owner.first);
    EXPECT_LT(IndexOf(ownerNames, kPrefix + "MountPointBuilderListBuilder"), IndexOf(ownerNames, kPrefix + "MountPointBuilder"));

    // The object-manager classes: exactly the rows of the registration table, with their values.
    auto const table = RegistrationTable();
    ASSERT_EQ(table.size(), 99u);
    EXPECT_GE(census.objectManagerClasses.size(), 97u);
    std::set<std::string> registered(census.objectManagerClasses.begin(), census.objectManagerClasses.end());
    std::set<std::string> expected;
    for (auto const& [name, row] : table) {
        if (WrittenClasses().count(name))
            expected.insert(name);
    }
    for (std::string const& name : expected)
        EXPECT_EQ(registered.count(name), 1u) << name << " is not registered";
    for (std::string const& name : registered)
        EXPECT_EQ(expected.count(name), 1u) << name << " is registered but not expected";
    for (std::string const& name : census.objectManagerClasses) {
        Velk::OM::ClassRecord const* record = Velk::OM::FindClassRecord(name);
        ASSERT_NE(record, nullptr) << name;
        auto const row = table.find(name);
        if (row == table.end())
            continue;
        EXPECT_EQ(record->parentName, row->second.parent) << name;
        EXPECT_EQ(record->classNumber, row->second.classNumber) << name;
        EXPECT_EQ(record->flags, row->second.flags) << name;
        EXPECT_EQ(record->attributes.size(), row->second.attributes) << name;
        EXPECT_EQ(record->schemaName, row->second.schema) << name;
        EXPECT_EQ(record->perSchemaNumber, row->second.perSchema) << name;
        EXPECT_EQ(record->layoutNumber, row->second.layout) << name;
    }
    // Registered in start-up order: a class may come before its parent.
    EXPECT_LT(IndexOf(census.objectManagerClasses, "Velk::Tarvic::ContainerObject"),
              IndexOf(census.objectManagerClasses, "Velk::Tarvic::TVCData"));
    EXPECT_TRUE(census.localisation);
}

void* Load()
{
    void* handle = dlopen(TARVIC_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    return handle;
}

bool IsLoaded()
{
    void* handle = dlopen(TARVIC_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

std::vector<std::string> DynamicSymbols(bool demangled)
{
    std::string const command = std::string(TARVIC_NM) + " -D --defined-only " + (demangled ? "-C " : "") + "'" +
                                TARVIC_MODULE_PATH + "'";
    std::vector<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[4096];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // "<address> <type> <name>"
        std::size_t const first = text.find(' ');
        std::size_t const second = first == std::string::npos ? first : text.find(' ', first + 1);
        if (second != std::string::npos)
            names.push_back(text.substr(second + 1));
    }
    pclose(pipe);
    return names;
}

// The replay function of one member, as the replayer finds it.
Velk::Korr::ReplayFunction SetPathReplay()
{
    return Korr_find_replay_function("VornOpen.Tarvic.SetPressModelBuilder", Velk::Korr::CallKind::Set,
                                     "PressModelPartPath", 0, "SetPressmodelpartpath");
}

}  // namespace

// Loading registers everything the module tells the host about itself; unloading takes back all of it
// but the localisation name and the creator-method names; loading again gives the same census.
TEST(ModuleLoad, CensusAfterLoadUnloadAndReload)
{
    ASSERT_FALSE(IsLoaded());
    Census const before = Take();
    EXPECT_TRUE(before.files.empty());
    EXPECT_TRUE(before.objectManagerClasses.empty());

    void* handle = Load();
    ASSERT_NE(handle, nullptr);
    Census const loaded = Take();
    {
        SCOPED_TRACE("first load");
        ExpectLoadedCensus(loaded);
    }

    ASSERT_EQ(dlclose(handle), 0) << dlerror();
    ASSERT_FALSE(IsLoaded()) << "the library stayed mapped after dlclose";
    Census const unloaded = Take();
    EXPECT_TRUE(unloaded.files.empty());
    EXPECT_TRUE(unloaded.classInitializers.empty());
    EXPECT_TRUE(unloaded.owners.empty());
    EXPECT_TRUE(unloaded.objectManagerClasses.empty());
    EXPECT_EQ(unloaded.creators, loaded.creators);
    EXPECT_TRUE(unloaded.localisation);
    EXPECT_EQ(SetPathReplay(), nullptr) << "a replay function of the unloaded library is still registered";

    handle = Load();
    ASSERT_NE(handle, nullptr);
    Census const reloaded = Take();
    {
        SCOPED_TRACE("second load");
        EXPECT_EQ(reloaded.files, loaded.files);
        EXPECT_EQ(reloaded.classInitializers, loaded.classInitializers);
        EXPECT_EQ(reloaded.owners, loaded.owners);
        EXPECT_EQ(reloaded.objectManagerClasses, loaded.objectManagerClasses);
        // The host keeps each creator-method name once.
        EXPECT_EQ(reloaded.creators, loaded.creators);
        EXPECT_TRUE(reloaded.localisation);
    }
    // The reloaded module's classes work: its first class initialisation creates its class record again.
    Velk::Korr::FileInitializer::Initialize("VornOpen.Tarvic.SetPressModelBuilder");
    EXPECT_TRUE(Korr_is_class_created("VornOpen.Tarvic.SetPressModelBuilder"));
    EXPECT_EQ(Korr_ask_parent_class_name("VornOpen.Tarvic.SetPressModelBuilder"), "VornOpen.Builder");
    // Its replay functions are those of the library loaded now.
    Dl_info info{};
    ASSERT_NE(SetPathReplay(), nullptr);
    ASSERT_NE(dladdr(reinterpret_cast<void*>(SetPathReplay()), &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("libtarvicmod"), std::string::npos) << info.dli_fname;
    ASSERT_EQ(dlclose(handle), 0);
    EXPECT_FALSE(Korr_is_class_created("VornOpen.Tarvic.SetPressModelBuilder"));
}

// The dynamic symbol table holds exactly the 180 entry points of the tables, named as the classes'
// descriptions spell them, and none of the journaling code behind them.
TEST(ModuleLoad, ExportsExactlyTheEntryPoints)
{
    std::regex const entryPoint("^X[12]?KR_.*");
    std::set<std::string> exported;
    for (std::string const& name : DynamicSymbols(false)) {
        if (std::regex_match(name, entryPoint))
            exported.insert(name);
    }
    std::set<std::string> expected;
    for (auto const& entry : Manifest()["entries"])
        expected.insert(entry["c_entry"].get<std::string>());
    ASSERT_EQ(expected.size(), 180u);
    EXPECT_EQ(exported, expected);
    for (const char* spelled : {"XKR_TARVIC_APPLICATIONMANAGER_create_linear_cam_builder",
                                "XKR_TARVIC_APPLICATIONMANAGER_GetSimulationSetup",
                                "X1KR_TARVIC_APPLICATIONMANAGER_create_set_press_model_builder",
                                "X2KR_TARVIC_APPLICATIONMANAGER_create_set_press_model_builder",
                                "XKR_MOTION_CURVES_BUILDER_get_CurveFile",
                                "XKR_TARVIC_IMPORT_PART_BUILDER_SetMountCoordinateSystem",
                                "XKR_LINEAR_CAM_LIST_BUILDER_PopulateList",
                                "XKR_TARVIC_SET_PRESS_MODEL_BUILDER_get_PressModelPartPath",
                                "XKR_USER_MOTION_BUILDER_get_PressStart",
                                "XKR_TARVIC_SIMULATION_SETUP_get_ClientDataStore"})
        EXPECT_EQ(exported.count(spelled), 1u) << spelled;
    // The interfaces, implementations, wrappers and replay functions (in the global namespace) stay
    // inside the library: no function, virtual table or type information of theirs is exported.
    std::regex const journalingCode("^_Z(N|NK|TV|TI|TS)[0-9]+Tarvic_.*");
    for (std::string const& name : DynamicSymbols(false))
        EXPECT_FALSE(std::regex_match(name, journalingCode)) << name << " is exported";
}

/*
 * Checks how a configuration file is found from two candidate paths, the first starting with an
 * environment variable and the second looked up under a source root. The tests write files into
 * temporary folders, point the environment and the source root at them through scoped guards, and
 * compare the located path with the one written. Environment, source root and current directory
 * belong to the whole process, so these tests must not run side by side in threads. Guards are
 * declared after the folders they refer to and so are undone before those folders go.
 */
#include "fixtures/TempDirectory.hpp"

#include "system/Velk_Files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using Velk::System::SearchServices;
using Velk::UString;

namespace {

// Sets or unsets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may become invalid once the environment changes. A null value unsets the variable, while ""
    // sets it to an empty text; the tests need both states.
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

private:
    std::string m_name;
    // Empty when the variable did not exist, which the destructor answers with unsetenv. A
    // variable that existed with an empty text is put back as empty.
    std::optional<std::string> m_old;
};

// Unlike ScopedVariable, this does not remember an earlier root, so two guards must not overlap:
// the end of the inner one would also drop the root of the outer one.
class ScopedSourceRoot {
public:
    explicit ScopedSourceRoot(std::string const& root) { SearchServices::SetSourceRoot(root); }
    ~ScopedSourceRoot() { SearchServices::SetSourceRoot(""); }
};

const char* const First = "$TARVIC_APP_DIR/schema/Tarvic_ControllerDefinitionSchema.xsd";
// Relative, so it also serves as the path under which the tests write the file in their own source
// folder.
const char* const Second = "src/tarvicmod/simulationcontroller/ind/Tarvic_ControllerDefinitionSchema.xsd";

}  // namespace

TEST(LocateConfigFile, PrefersTheApplicationDirectory)
{
    TempDirectory application;
    TempDirectory source;
    std::string installed = application.Write("schema/Tarvic_ControllerDefinitionSchema.xsd", "<x/>");
    std::string shipped = source.Write(Second, "<y/>");
    ScopedVariable variable("TARVIC_APP_DIR", application.Path().c_str());
    ScopedSourceRoot root(source.Path().string());

    EXPECT_EQ(SearchServices::LocateConfigFile(First, Second, false, false), installed);
    // The variable still expands, but its path no longer names a file, so the search must go on to
    // the second candidate.
    std::filesystem::remove(installed);
    UString located = SearchServices::LocateConfigFile(First, Second, false, false);
    EXPECT_EQ(located, shipped);
    EXPECT_EQ(CFI_ask_file_exist(located.utf8_str()), 0);
}

// With the variable unset or empty, the first candidate must not become "/schema/..." at the root.
TEST(LocateConfigFile, SkipsACandidateWhoseVariableIsUnsetOrEmpty)
{
    TempDirectory source;
    std::string shipped = source.Write(Second, "<y/>");
    ScopedSourceRoot root(source.Path().string());
    // The cast is needed: a braced list of a plain nullptr and "" has no single element type, and
    // the loop would not compile.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        ScopedVariable variable("TARVIC_APP_DIR", value);
        EXPECT_EQ(SearchServices::LocateConfigFile(First, Second, false, false), shipped);
        // With the first candidate skipped and no second one, the answer is an empty path, not an
        // error.
        EXPECT_EQ(SearchServices::LocateConfigFile(First, "", false, false), "");
    }
}

// The second candidate is found in the source tree whatever the current directory is.
TEST(LocateConfigFile, SecondCandidateIsRelativeToTheSourceTreeNotTheCurrentDirectory)
{
    TempDirectory elsewhere;
    // The same relative path exists here, so a lookup that started from the current directory
    // would find this file and fail the comparison below.
    elsewhere.Write("host/xml/Velk_Xml.hpp", "a decoy in the current directory");
    ScopedVariable variable("TARVIC_APP_DIR", nullptr);
    // A value inherited from the shell would replace the built-in root that the first half of the
    // test expects.
    ScopedVariable override("VELK_SOURCE_ROOT", nullptr);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Path());
    UString located = SearchServices::LocateConfigFile(First, "host/xml/Velk_Xml.hpp", false, false);
    // Put back before the checks and before the folder is removed, so later tests do not start in
    // a directory that is gone.
    std::filesystem::current_path(previous);
    // Paths compare element by element, so a doubled separator between root and file makes no
    // difference.
    EXPECT_EQ(std::filesystem::path(located.utf8()), std::filesystem::path(TARVIC_SOURCE_ROOT) / "host/xml/Velk_Xml.hpp");
    EXPECT_EQ(CFI_ask_file_exist(located.utf8_str()), 0);

    TempDirectory installed;
    std::string file = installed.Write("host/xml/Velk_Xml.hpp", "installed copy");
    ScopedVariable root("VELK_SOURCE_ROOT", installed.Path().c_str());
    EXPECT_EQ(SearchServices::LocateConfigFile(First, "host/xml/Velk_Xml.hpp", false, false), file);
}

TEST(LocateConfigFile, ExpandsBothVariableForms)
{
    ScopedVariable a("TARVIC_TEST_A", "/alpha");
    UString expanded;
    // The braces let the x follow the name directly, giving /alphax; the plain form ends at the
    // slash, giving /alpha. A dollar sign with no name after it, before a slash or at the end,
    // stays as it is.
    ASSERT_TRUE(SearchServices::ExpandEnvironment("${TARVIC_TEST_A}x/$TARVIC_TEST_A/$/y$", expanded));
    EXPECT_EQ(expanded, "/alphax//alpha/$/y$");
    // An unset variable and an unclosed brace are both reported by the return value, so a caller
    // must test it before using the output.
    EXPECT_FALSE(SearchServices::ExpandEnvironment("$TARVIC_TEST_UNSET_B/x", expanded));
    EXPECT_FALSE(SearchServices::ExpandEnvironment("${TARVIC_TEST_A", expanded));
}

// Zero means yes here, so the result must not be used as a truth value. A folder, a missing path,
// an empty path and null all give 1.
TEST(CFI_ask_file_exist, AnswersZeroOnlyForAFile)
{
    TempDirectory directory;
    std::string file = directory.Write("f.txt", "x");
    EXPECT_EQ(CFI_ask_file_exist(file.c_str()), 0);
    EXPECT_EQ(CFI_ask_file_exist((directory.Path() / "none").c_str()), 1);
    EXPECT_EQ(CFI_ask_file_exist(directory.Path().c_str()), 1);
    EXPECT_EQ(CFI_ask_file_exist(""), 1);
    EXPECT_EQ(CFI_ask_file_exist(nullptr), 1);
    EXPECT_EQ(CFI_is_access_permitted(file.c_str(), 4), 0);
    EXPECT_EQ(CFI_is_access_permitted((directory.Path() / "none").c_str(), 4), 1);
}

/*
 * Runs a builder that takes two file paths through a table of given/absent and existing/new
 * combinations, and checks that validation and commit agree on the outcome. Each row decides which
 * files are written to a temporary directory and which setters are called. A separate test covers
 * the journal class name and the owning part.
 */
#include "fixtures/TempDirectory.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"

#include "tarvicmod/convertfromdievalidation/ind/Tarvic_ConvertFromDieValidationBuilder.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

struct ValidationCase {
    const char* name;
    bool jobGiven;
    // Only controls whether the file is written to disk; the builder learns of the path through
    // jobGiven alone.
    bool jobExists;
    bool pressModelGiven;
    bool pressModelExists;
    // Zero means success; any other value is both the validate_nothrow result and the code of the
    // exception from commit.
    int expected;
};

class ConvertFromDieValidationBuilderValidation : public ::testing::TestWithParam<ValidationCase> {};

// Both paths must be given and must name files that do not exist yet, checked in this order.
TEST_P(ConvertFromDieValidationBuilderValidation, ChecksBothPathsInOrder)
{
    ValidationCase const& c = GetParam();
    TempDirectory directory;
    PART_part* part = Velk::Test::FreshPartSession();
    ConvertFromDieValidationBuilder* builder = ConvertFromDieValidationBuilderFactory::Create(part);
    // Write creates the file and yields its path, while the other branch only composes a path in
    // the fresh directory, so nothing exists there.
    std::string const job = c.jobExists ? directory.Write("job.sim", "x") : (directory.Path() / "job.sim").string();
    std::string const pressModel =
        c.pressModelExists ? directory.Write("press.vprt", "x") : (directory.Path() / "press.vprt").string();
    if (c.jobGiven)
        builder->SetSimulationJobPath(UString(job));
    if (c.pressModelGiven)
        builder->SetPressModelFilePath(UString(pressModel));
    EXPECT_EQ(builder->validate_nothrow(), c.expected);
    if (c.expected == 0) {
        // A successful commit returns tag 0 here, not the tag of an object.
        EXPECT_EQ(builder->commit(), 0u);
    } else {
        try {
            builder->commit();
            FAIL() << "commit did not raise";
        } catch (Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), c.expected);
        }
    }
    // Checked after commit in failing cases too: the builder keeps the paths it was given, and one
    // never set reads back empty.
    EXPECT_EQ(builder->GetSimulationJobPath().utf8(), c.jobGiven ? job : "");
    EXPECT_EQ(builder->GetPressModelFilePath().utf8(), c.pressModelGiven ? pressModel : "");
    OM_delete_object(builder);
}

// BothExist expects 80000116, the same as JobExists, which shows the job is tested before the
// press model. Row names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertFromDieValidationBuilderValidation,
    ::testing::Values(ValidationCase{"NothingGiven", false, false, false, false, 80000114},
                      ValidationCase{"NoJob", false, false, true, false, 80000114},
                      ValidationCase{"NoPressModel", true, false, false, false, 80000113},
                      ValidationCase{"JobExists", true, true, true, false, 80000116},
                      ValidationCase{"BothExist", true, true, true, true, 80000116},
                      ValidationCase{"PressModelExists", true, false, true, true, 80000115},
                      ValidationCase{"BothNew", true, false, true, false, 0}),
    [](::testing::TestParamInfo<ValidationCase> const& info) { return std::string(info.param.name); });

TEST(ConvertFromDieValidationBuilder, JournalClassName)
{
    PART_part* part = Velk::Test::FreshPartSession();
    ConvertFromDieValidationBuilder* builder = ConvertFromDieValidationBuilderFactory::Create(part);
    char* name = builder->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.ConvertFromDieValidationBuilder");
    // The caller owns the returned string and must release it with SM_free.
    SM_free(name);
    EXPECT_EQ(builder->ask_owning_part(), part);
    OM_delete_object(builder);
}

}  // namespace

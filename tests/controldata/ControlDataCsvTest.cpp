// The control data's exchange with its temporary CSV file: the export's exact bytes, the import of
// what the export writes, and the refusal of bad files with the columns left as they were.
#include "ControlDataTestSupport.hpp"

#include "fixtures/OMSnapshot.hpp"
#include "fixtures/TempDirectory.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Log.hpp"
#include "update/Velk_Update.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace Velk;
using namespace Velk::Tarvic;
using namespace ControlDataTest;

namespace {

// Binary mode keeps each line feed and carriage return as stored, so the result can be compared
// byte for byte. A file that cannot be opened gives an empty string, which then fails the
// comparison in the calling case.
std::string ReadFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Counts the direct entries only, subdirectories included, without going down into them. The
// directory must exist, because the iterator throws otherwise.
std::size_t FilesIn(std::filesystem::path const& directory)
{
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(directory))
        ++count;
    return count;
}

// The host's temporary directory is a fresh one for each case.
class CsvFixture : public ControlDataFixture {
protected:
    // TMPDIR is read before it is overwritten, so that TearDown can put it back. The failure code
    // is cleared last, so a case that reads it sees only what its own calls reported.
    void SetUp() override
    {
        // The text is copied into a string because the pointer from getenv may go stale once
        // setenv changes the variable. The comma joins both assignments into the one statement
        // that the if governs.
        if (const char* old = std::getenv("TMPDIR"))
            m_oldTmpDir = old, m_hadTmpDir = true;
        ::setenv("TMPDIR", temp.Path().c_str(), 1);
        ControlDataFixture::SetUp();
        ERROR_reset_last_failure_code();
    }
    // The flag tells a variable that was set but empty from one that was not set, so each goes
    // back to its own state. The directory itself outlives this call, since the member temp is
    // destroyed with the fixture.
    void TearDown() override
    {
        if (m_hadTmpDir)
            ::setenv("TMPDIR", m_oldTmpDir.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    /// Replaces the data's columns from a file with the bytes; the import's result.
    bool Import(std::string const& bytes)
    {
        // The fixed name matters to the refusal cases, which look for "input.csv" in the log.
        return data->InitializeFromCsvFile(temp.Write("input.csv", bytes));
    }

    // As a member it is built before SetUp runs, so its path is ready when TMPDIR is pointed at
    // it.
    TempDirectory temp;

private:
    std::string m_oldTmpDir;
    bool m_hadTmpDir = false;
};

// Builds the whole expected file: the header as given, then rows 0 to 359, each with its degree, a
// blank and a comma before the text of row(r). With a row text of "1.5", degree 7 gives "7 ,1.5"
// and a line feed. The header has to bring its own blank first field.
std::string ExpectedExport(std::string const& header, std::function<std::string(int)> const& row)
{
    std::string text = header + "\n";
    for (int r = 0; r < 360; ++r)
        text += std::to_string(r) + " ," + row(r) + "\n";
    return text;
}

}  // namespace

TEST_F(CsvFixture, ExportWritesTheHeaderAndOneRowPerDegree)
{
    Add("A", [](int) { return 0.5; });
    Add("B", [](int i) { return 2.0 + i * 0.125; });
    // The minus applies to the integer, so degree 0 gives 0 / 3.0 and prints "0.000000" without a
    // sign. Degree 359 gives -119.666..., which rounds to "-119.666667".
    Add("C", [](int i) { return -i / 3.0; });

    UString const path = data->CreateTempCsvFile();
    ASSERT_FALSE(path.empty());
    std::filesystem::path const file(path.utf8());
    EXPECT_EQ(file.parent_path(), temp.Path());
    EXPECT_TRUE(file.filename().string().starts_with("TVC_"));
    EXPECT_EQ(file.extension(), ".csv");

    std::string const bytes = ReadFile(path.utf8());
    // The start is compared against literal text first, and a failure prints just 80 bytes. This
    // also pins the format independently of ExpectedExport, which builds the full text below.
    EXPECT_TRUE(bytes.starts_with(" ,A,B,C\n0 ,0.500000,2.000000,0.000000\n1 ,0.500000,2.125000,-0.333333\n"))
        << bytes.substr(0, 80);
    EXPECT_EQ(bytes, ExpectedExport(" ,A,B,C", [](int r) {
                  char text[128];
                  std::snprintf(text, sizeof text, "0.500000,%.6f,%.6f", 2.0 + r * 0.125, -r / 3.0);
                  return std::string(text);
              }));
    EXPECT_TRUE(bytes.ends_with("359 ,0.500000,46.875000,-119.666667\n"));

    // Each export makes a file of its own.
    UString const second = data->CreateTempCsvFile();
    EXPECT_NE(second, path);
    EXPECT_EQ(ReadFile(second.utf8()), bytes);
}

// Neither an empty list nor a single column is exported: the result is an empty path. The count at
// the end shows that no file was left behind by either call.
TEST_F(CsvFixture, ExportOfFewerThanTwoColumnsWritesNothing)
{
    EXPECT_EQ(data->CreateTempCsvFile(), "");
    Add("Only", [](int) { return 1.0; });
    EXPECT_EQ(data->CreateTempCsvFile(), "");
    EXPECT_EQ(FilesIn(temp.Path()), 0u);
}

// Every row holds a value of every column: a shorter column is refused before a file exists.
TEST_F(CsvFixture, ExportRefusesAColumnShorterThanTheFirst)
{
    Add("A", [](int) { return 1.0; });
    // A keeps its 360 values and B has 200, so rows from 200 on would have no value for B.
    Add("B", [](int) { return 2.0; })->SetValuesLength(200);
    EXPECT_EQ(CodeOf([&] { data->CreateTempCsvFile(); }), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(FilesIn(temp.Path()), 0u);

    // A longer one is written up to the first column's length.
    data->GetControlColumn(0)->SetValuesLength(2);
    // The first column now has 2 values and the second 200, so the file has exactly two rows, and
    // the other 198 values of B are left out.
    UString const path = data->CreateTempCsvFile();
    EXPECT_EQ(ReadFile(path.utf8()), " ,A,B\n0 ,1.000000,2.000000\n1 ,1.000000,2.000000\n");
}

// A path that does not fit the path buffer is refused rather than cut to a file elsewhere.
TEST_F(CsvFixture, ExportRefusesATemporaryPathThatIsTooLong)
{
    Add("A", [](int) { return 1.0; });
    Add("B", [](int) { return 2.0; });
    std::filesystem::path deep = temp.Path();
    // Each step adds a separator and 200 characters, so the path ends between 3500 and 3700
    // characters. The single names stay below the usual limit of 255 and the whole below the 4096
    // of Linux, so the directory can really be created and its length alone is the reason for the
    // refusal.
    while (deep.string().size() < 3500)
        deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    ::setenv("TMPDIR", deep.c_str(), 1);
    EXPECT_EQ(data->CreateTempCsvFile(), "");
    EXPECT_EQ(ERROR_ask_last_failure_code(), TVC_CONTROL_DATA_FILE_UNWRITABLE);
    EXPECT_EQ(FilesIn(deep), 0u);
}

// Importing what the export wrote gives back the same columns; the blank field above the row numbers
// names no column.
TEST_F(CsvFixture, ImportOfAnExportGivesBackTheColumns)
{
    // The three columns differ in how they survive six decimals: quarters come back exactly, 1000
    // / (i + 1) is rounded, and zeros carry signal words from 42 on, so that losing the signals
    // can be seen.
    Add("Slide", [](int i) { return i * 0.25 - 7.0; });
    Add("Cushion", [](int i) { return 1000.0 / (i + 1); });
    Add("Transfer", [](int) { return 0.0; }, 42);
    // Values and tags are taken before the import, because it replaces the columns and pointers to
    // the old ones must not be used afterwards.
    std::vector<std::vector<double>> const exported = {data->GetControlColumn(0)->GetDataOfCycle(0),
                                                        data->GetControlColumn(1)->GetDataOfCycle(0)};
    std::vector<tag_t> const oldTags = {data->GetControlColumn(0)->GetOMTag(), data->GetControlColumn(1)->GetOMTag()};
    UString const path = data->CreateTempCsvFile();
    ASSERT_FALSE(path.empty());

    ASSERT_TRUE(data->InitializeFromCsvFile(path));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Slide", "Cushion", "Transfer"}));
    EXPECT_EQ(data->GetControlColumn(0)->GetDataOfCycle(0), exported[0]);  // exact in six decimals
    // Rounding to six decimals moves a value by at most half a unit of the last place, which is
    // 5e-7. At degree 2 the value 333.3333333... is written as 333.333333, about 3.3e-7 off.
    std::vector<double> const cushion = data->GetControlColumn(1)->GetDataOfCycle(0);
    for (int i = 0; i < 360; ++i)
        EXPECT_NEAR(cushion[static_cast<std::size_t>(i)], exported[1][static_cast<std::size_t>(i)], 5e-7) << i;
    // Signal words are not exchanged.
    EXPECT_EQ(data->GetControlColumn(2)->GetSignal(0), 0u);
    // The replaced columns go at the update, so their tags are asked only after it.
    UPDATE_do_update();
    for (tag_t tag : oldTags)
        EXPECT_EQ(OM::TagToPointer(tag), nullptr);
}

// Export then import gives back the same columns, whatever their names; a name the import would read as
// another one, or as none, makes the export refuse with the name in the report and write no file.
TEST_F(CsvFixture, ExportThenImportGivesTheSameColumnsOrRefuses)
{
    // These names hold an inner blank, UTF-8 bytes, a semicolon, a slash and parentheses, none of
    // which the import changes. The escape \xbc ends before the g, since g is no hexadecimal
    // digit.
    std::vector<std::string> const readable = {"Slide", "Left Arm", "Z\xc3\xbcge-1", "a;b", "x/y (mm)"};
    for (std::size_t i = 0; i < readable.size(); ++i)
        Add(readable[i].c_str(), [i](int degree) { return degree * 0.5 + static_cast<double>(i); });
    UString const path = data->CreateTempCsvFile();
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(data->InitializeFromCsvFile(path));
    EXPECT_EQ(Names(), readable);
    // Multiples of 0.5 are exact in six decimals, so equality holds. Degree 359 gives 179.5 plus
    // the column's index, which also shows that no columns were swapped.
    for (std::size_t i = 0; i < readable.size(); ++i)
        EXPECT_EQ(data->GetControlColumn(static_cast<int>(i))->GetValue(359), 179.5 + static_cast<double>(i));
    // The file has to go, because the loop below expects the directory to hold no entry.
    std::filesystem::remove(path.utf8());

    // The import would read each of these differently: "A,B" becomes two fields, a line feed ends
    // the header, quotes are dropped so that "it's" turns into "its", outer blanks are trimmed,
    // and an inner tab becomes a blank.
    for (std::string const name : {"", " ", "A,B", "A\nB", "\"Q\"", "it's", " lead", "trail ", "tab\tin", "cr\r"}) {
        SCOPED_TRACE(testing::Message() << "name [" << name << "]");
        data->RemoveAllControlColumns();
        UPDATE_do_update();
        // A good first column is needed, as fewer than two columns would give an empty path for
        // another reason. The name under test is therefore the second one, and the report counts
        // columns from 1.
        Add("Slide", [](int) { return 1.0; });
        Add(name.c_str(), [](int) { return 2.0; });
        // Without the reset, the code left by the previous name could satisfy the check below.
        ERROR_reset_last_failure_code();
        System::LogCapture log;
        EXPECT_TRUE(data->CreateTempCsvFile().empty());
        EXPECT_EQ(ERROR_ask_last_failure_code(), TVC_CONTROL_DATA_NAME_NOT_EXPORTABLE);
        EXPECT_TRUE(log.Contains("column 2"));
        EXPECT_EQ(FilesIn(temp.Path()), 0u);
    }
}

struct ImportCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    // Only the listed degrees are compared, so a case names just the rows that matter to it. The
    // outer index is the column's place in the list.
    std::vector<std::vector<std::pair<int, double>>> values;  // per column: degree, value
};

class CsvImport : public CsvFixture, public ::testing::WithParamInterface<ImportCase> {};

// The column "Old" is there first, so matching names also prove that the import replaced the list
// instead of adding to it. The name check is an ASSERT because the loop then indexes the columns
// by position.
TEST_P(CsvImport, ReadsColumnsByHeaderPosition)
{
    Add("Old", [](int) { return 9.0; });
    ImportCase const& c = GetParam();
    ASSERT_TRUE(Import(c.bytes)) << c.what;
    ASSERT_EQ(Names(), c.names) << c.what;
    for (std::size_t k = 0; k < c.values.size(); ++k) {
        ControlColumn const* column = data->GetControlColumn(static_cast<int>(k));
        // A column has its full 360 values however few rows the file has, and the degrees without
        // a row read 0.0.
        ASSERT_EQ(column->GetValuesLength(), 360);
        for (auto [degree, value] : c.values[k])
            EXPECT_EQ(column->GetValue(degree), value) << c.what << ": column " << k << ", degree " << degree;
    }
}

// A row's degree comes from its line's position, not from the number written in it. In
// "A,B\n1,2\n\n5,6\n" the empty line takes degree 1, which stays 0.0, and 5 and 6 land at degree
// 2. With a blank first header field, a row of just "1" leaves both columns 0.0. The cases are
// named by index because their descriptions hold characters that a test name may not have.
INSTANTIATE_TEST_SUITE_P(
    SimulationControlData, CsvImport,
    ::testing::Values(
        ImportCase{"quotes dropped, blanks trimmed, a tab inside a name kept as a blank, CRLF",
                   "\"Row\",'Slide' ,\tLeft\tArm \r\n0, 1.5 ,\"2.25\"\r\n1,-3, 4e1\r\n",
                   {"Row", "Slide", "Left Arm"},
                   {{{0, 0.0}, {1, 1.0}}, {{0, 1.5}, {1, -3.0}, {2, 0.0}}, {{0, 2.25}, {1, 40.0}}}},
        ImportCase{"a blank value reads 0.0, a leading sign is allowed",
                   " ,A,B\n0 ,+1,12.5\n1 , ,-0.5\n",
                   {"A", "B"},
                   {{{0, 1.0}, {1, 0.0}}, {{0, 12.5}, {1, -0.5}}}},
        ImportCase{"an empty line stores nothing but uses its row",
                   "A,B\n1,2\n\n5,6\n",
                   {"A", "B"},
                   {{{0, 1.0}, {1, 0.0}, {2, 5.0}}, {{0, 2.0}, {1, 0.0}, {2, 6.0}}}},
        ImportCase{"the blank first field names nothing; a row may end there; fields beyond the header are left",
                   " ,A,B\n0,1,2\n1\n2,7,8,9,10\n",
                   {"A", "B"},
                   {{{0, 1.0}, {1, 0.0}, {2, 7.0}}, {{0, 2.0}, {1, 0.0}, {2, 8.0}}}},
        ImportCase{"a named first column stores its values, alone too", "A\n1\n2.5\n\n4\n",
                   {"A"},
                   {{{0, 1.0}, {1, 2.5}, {2, 0.0}, {3, 4.0}}}},
        ImportCase{"a last line without line feed is a row",
                   "A,B\n1,2\n3,4",
                   {"A", "B"},
                   {{{0, 1.0}, {1, 3.0}}, {{0, 2.0}, {1, 4.0}}}},
        ImportCase{"rows beyond the cycle are left out", ExpectedExport(" ,A", [](int r) { return std::to_string(r); }) + "360 ,999\n",
                   {"A"},
                   {{{0, 0.0}, {359, 359.0}}}},
        ImportCase{"a header alone makes zero columns", "A,B\n", {"A", "B"}, {{{0, 0.0}, {359, 0.0}}, {{0, 0.0}}}},
        ImportCase{"an empty file makes no column", "", {}, {}},
        ImportCase{"a field of the longest length is taken", "A," + std::string(2048, 'x') + "\n1,2\n",
                   {"A", std::string(2048, 'x')},
                   {{{0, 1.0}}, {{0, 2.0}}}}),
    [](::testing::TestParamInfo<ImportCase> const& info) { return "Case" + std::to_string(info.index); });

struct BadCase {
    const char* what;
    std::string bytes;
};

class CsvImportRefused : public CsvFixture, public ::testing::WithParamInterface<BadCase> {};

// A refused file reports why and leaves every column, value and list entry as it was.
TEST_P(CsvImportRefused, LeavesTheColumnsAsTheyWere)
{
    Add("Slide", [](int i) { return i; }, 3);
    Add("Cushion", [](int) { return 1.0; });
    // The snapshot covers the whole part, so a change to the signals or the list shows as well as
    // one to the values.
    std::string const before = Velk::Test::Snapshot(part->GetOMTag());
    System::LogCapture log;
    EXPECT_FALSE(Import(GetParam().bytes)) << GetParam().what;
    EXPECT_EQ(ERROR_ask_last_failure_code(), TVC_CONTROL_DATA_FILE_INVALID);
    EXPECT_TRUE(log.Contains("input.csv")) << GetParam().what;
    // Deletions wait for the update, so running it first makes a column wrongly logged for
    // deletion show up in the comparison.
    UPDATE_do_update();
    EXPECT_EQ(Velk::Test::Snapshot(part->GetOMTag()), before) << GetParam().what;
}

// Several cases have good rows before the bad one, such as "0 ,1,2" before "1 ,3", so a refusal
// must also leave nothing stored from the rows already read. The row "5" under "A,B" is refused
// because the first column is named there, and a lone field counts as a row number only under a
// blank first header field. The 2049-character cases stand one above the longest field that is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    SimulationControlData, CsvImportRefused,
    ::testing::Values(BadCase{"a row ends before the last header position", " ,A,B\n0 ,1,2\n1 ,3\n"},
                      BadCase{"the first row ends early", "A,B,C\n1,2\n"},
                      BadCase{"a last line without line feed ends early", "A,B,C\n1,2,3\n4,5"},
                      BadCase{"a row ends at a named first column", "A,B\n1,2\n5\n"},
                      BadCase{"a blank header field after the first", " ,A,,B\n0,1,2,3\n"},
                      BadCase{"a header that ends with a comma", "A,B,\n1,2,\n"},
                      BadCase{"a header field longer than 2048 characters", "A," + std::string(2049, 'n') + "\n"},
                      BadCase{"a value longer than 2048 characters", "A,B\n1," + std::string(2049, '1') + "\n"},
                      // Values are read by the host's number rule, as every reader reads them.
                      BadCase{"a value that is no number", " ,A,B\n0 ,abc,1\n"},
                      BadCase{"a value with text after its number", " ,A,B\n0 ,1,12.5mm\n"},
                      BadCase{"a hexadecimal value", " ,A,B\n0 ,1,0x10\n"},
                      BadCase{"an infinite value", "A,B\n1,inf\n"},
                      BadCase{"a value beyond the double range", "A,B\n1e400,1\n"}));

TEST_F(CsvFixture, ImportOfAFileThatCannotBeReadChangesNothing)
{
    Add("Slide", [](int i) { return i; });
    std::string const before = Velk::Test::Snapshot(part->GetOMTag());
    EXPECT_FALSE(data->InitializeFromCsvFile((temp.Path() / "missing.csv").string()));
    EXPECT_EQ(ERROR_ask_last_failure_code(), TVC_CONTROL_DATA_FILE_UNREADABLE);
    // On Linux a folder can be opened for reading and fails only when it is read, so this reaches
    // a different failure from the missing file.
    EXPECT_FALSE(data->InitializeFromCsvFile(temp.Path().string()));  // a folder
    EXPECT_FALSE(data->InitializeFromCsvFile(""));
    EXPECT_EQ(Velk::Test::Snapshot(part->GetOMTag()), before);
}

// This case runs without the fixture, so it saves and restores TMPDIR by itself.
TEST(TemporaryFiles, PiecesOfATemporaryPath)
{
    // The function returns only the separator still to be added, not the joined path. An empty
    // path gets none, as adding one would turn it into the root directory.
    EXPECT_STREQ(CFI_append_delimiter("/tmp"), "/");
    EXPECT_STREQ(CFI_append_delimiter("/tmp/"), "");
    EXPECT_STREQ(CFI_append_delimiter(""), "");
    EXPECT_STREQ(CFI_append_delimiter(nullptr), "");

    UString first, second;
    EXPECT_EQ(CFI_create_unique_filename(first), 0);
    EXPECT_EQ(CFI_create_unique_filename(second), 0);
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // The name has no separator, so it can be put behind any directory as a single path component.
    EXPECT_EQ(first.utf8().find('/'), std::string::npos);

    char buffer[8];
    // The full text "abcdefgh" needs 8 characters and a terminator, but the buffer holds 8 bytes
    // in all. Seven characters are kept, and the result is the full length of 8, so a result not
    // below the buffer size means the text was cut.
    EXPECT_EQ(STR_snprintf(buffer, sizeof buffer, "%s%s", "abc", "defgh"), 8);
    EXPECT_STREQ(buffer, "abcdefg");

    const char* old = std::getenv("TMPDIR");
    // A copy is kept because the setenv calls below may invalidate the pointer; the pointer itself
    // is later only tested for null.
    std::string const oldValue = old ? old : "";
    TempDirectory temp;
    ::setenv("TMPDIR", (temp.Path().string() + "//").c_str(), 1);
    UString directory;
    EXPECT_EQ(CFI_ask_temporary_directory(directory), 0);
    // Both trailing slashes are taken off, so the result equals the plain path.
    EXPECT_EQ(directory.utf8(), temp.Path().string());
    // A variable that names no directory falls back to the system's.
    ::setenv("TMPDIR", (temp.Path() / "absent").c_str(), 1);
    EXPECT_EQ(CFI_ask_temporary_directory(directory), 0);
    EXPECT_FALSE(directory.empty());
    EXPECT_TRUE(std::filesystem::is_directory(directory.utf8()));
    if (old)
        ::setenv("TMPDIR", oldValue.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

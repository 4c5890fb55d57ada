/*
 * Writes small files to a temporary directory, reads them with the CSV import functions and checks
 * the result. The functions give rows of text, named columns of numbers (with a status or by
 * raising an error) or a plain array of 360 values. Layout cases run twice, with LF and with CRLF
 * line ends, and failure cases send one bad file through every form. The last failure code, the
 * log and the numeric locale outlive a single call, so tests reset, capture or restore them around
 * the reads.
 */
#include "fixtures/InputMutator.hpp"
#include "fixtures/TempDirectory.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/utilities/ind/Tarvic_CSVImport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace Velk::Tarvic::Util;
using Velk::UString;

namespace {

// The text of a file and what the readers must make of it, including whether the decimal comma
// switch is reported as on.
struct ColumnsCase {
    const char* name;
    std::string file;
    bool decimalComma;
    std::vector<std::pair<std::string, std::vector<double>>> columns;  // in the order expected
};

// Puts a carriage return before every line feed and leaves those already there. An existing CRLF
// becomes two carriage returns and a line feed, which adds a blank line the readers must skip.
std::string Crlf(std::string text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Both forms of the column reader, checked against each other.
void ExpectColumns(std::string const& path, ColumnsCase const& c)
{
    std::vector<UString> names;
    std::vector<std::vector<double>> columns;
    // A failed ASSERT leaves only this function, and the calling test goes on. The sizes are
    // asserted first because the loop below indexes all the lists with the same i.
    ASSERT_EQ(ImportControlColumnsFromCSV(path, names, columns), 0);
    ASSERT_EQ(names.size(), c.columns.size());
    ASSERT_EQ(columns.size(), c.columns.size());
    ControlColumns map = ImportControlColumnsFromCSV(path);
    ASSERT_EQ(map.size(), c.columns.size());
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
        EXPECT_EQ(names[i], c.columns[i].first);
        EXPECT_EQ(columns[i], c.columns[i].second) << c.columns[i].first;
        EXPECT_EQ(map.at(c.columns[i].first), c.columns[i].second);
    }
    std::vector<std::vector<UString>> rows;
    // Starts as true so that a reader that never writes the flag fails the cases expecting false.
    bool decimalComma = true;
    ASSERT_EQ(ImportCSVFile(path, rows, decimalComma), 0);
    EXPECT_EQ(decimalComma, c.decimalComma);
}

// The test framework finds this by argument type, so it must stay in the namespace of ColumnsCase.
// Without it, parameters are printed as raw bytes.
void PrintTo(ColumnsCase const& c, std::ostream* out)
{
    *out << c.name;
}

class CSVColumns : public testing::TestWithParam<ColumnsCase> {};

TEST_P(CSVColumns, ReadsTheLayout)
{
    TempDirectory directory;
    ExpectColumns(directory.Write("lf.csv", GetParam().file), GetParam());
}

// Lines end at line feeds; the carriage return of a CRLF file must change nothing.
TEST_P(CSVColumns, CrlfFileReadsTheSame)
{
    TempDirectory directory;
    ExpectColumns(directory.Write("crlf.csv", Crlf(GetParam().file)), GetParam());
}

// A short row reads 0 for what it lacks: "3" under A,B gives B = 0. The switch counts only on the
// very first line; after a blank line DECIMAL=COMMA is a column name. Names are trimmed, so "X"
// and " X " are one column and the later value, 3, stays. Columns sort by byte, so "B" comes
// before "a". The byte order mark is a literal of its own because the D after it would be read as
// part of the hex escape. Case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CSVColumns,
    testing::Values(
        ColumnsCase{"ShortRowReadsZero", "A,B\n1,2\n3\n", false, {{"A", {1, 3}}, {"B", {2, 0}}}},
        ColumnsCase{"DecimalCommaSwitch", " decimal = Comma \nA;B\n1,5;2\n3\n", true, {{"A", {1.5, 3}}, {"B", {2, 0}}}},
        ColumnsCase{"BlankFirstLineUsesUpTheSwitch", "\nDECIMAL=COMMA\n1.5\n2\n", false, {{"DECIMAL=COMMA", {1.5, 2}}}},
        ColumnsCase{"BlankLinesSkipped", "A\n\n  \n1\n\n2\n", false, {{"A", {1, 2}}}},
        ColumnsCase{"BytewiseOrder", "b,B,a\n1,2,3\n", false, {{"B", {2}}, {"a", {3}}, {"b", {1}}}},
        ColumnsCase{"EmptyNameSkippedDuplicateKeepsLast", ",X, X \n1,2,3\n", false, {{"X", {3}}}},
        ColumnsCase{"TrailingSeparatorIsAnEmptyName", "A,\n1,2\n", false, {{"A", {1}}}},
        ColumnsCase{"BlankFieldReadsZero", "A,B,C\n+1.5, 7 ,\n", false, {{"A", {1.5}}, {"B", {7}}, {"C", {0}}}},
        ColumnsCase{"HeaderOnly", "A,B\n", false, {{"A", {}}, {"B", {}}}},
        ColumnsCase{"ByteOrderMarkIsNoText", "\xEF\xBB\xBF" "DECIMAL=COMMA\nA\n0,25\n", true, {{"A", {0.25}}}},
        // Quoted fields read as CSV reads them; carriage returns alone end lines as well.
        ColumnsCase{"QuotedFields", "\"A,B\", \"say \"\"x\"\"\" ,C\n\"1\",2,\"3\"\n", false,
                    {{"A,B", {1}}, {"C", {3}}, {"say \"x\"", {2}}}},
        ColumnsCase{"CarriageReturnsEndLines", "A,B\r1,2\r3,4\r", false, {{"A", {1, 3}}, {"B", {2, 4}}}},
        ColumnsCase{"MixedLineEnds", "DECIMAL=COMMA\rA;B\r\n1,5;2\n\r3;4", true, {{"A", {1.5, 3}}, {"B", {2, 4}}}}),
    [](testing::TestParamInfo<ColumnsCase> const& info) { return info.param.name; });

TEST(CSVImport, RowsKeepEveryField)
{
    TempDirectory directory;
    std::vector<std::vector<UString>> rows;
    bool decimalComma = true;
    ASSERT_EQ(ImportCSVFile(directory.Write("rows.csv", "a,,b,\n\n c \n"), rows, decimalComma), 0);
    EXPECT_FALSE(decimalComma);
    ASSERT_EQ(rows.size(), 2u);
    // "a,,b," has four fields, since the gap between commas and the end after the last comma count
    // as empty ones. The blank line after it makes no row, and " c " is trimmed.
    EXPECT_EQ(rows[0], (std::vector<UString>{"a", "", "b", ""}));
    EXPECT_EQ(rows[1], (std::vector<UString>{"c"}));

    // The switch on the second line is an ordinary row.
    ASSERT_EQ(ImportCSVFile(directory.Write("switch.csv", "A,B\nDECIMAL=COMMA\n1.5,2\n"), rows, decimalComma), 0);
    EXPECT_FALSE(decimalComma);
    // Three rows, not five: the second import replaces the two rows left from the first.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<UString>{"DECIMAL=COMMA"}));
}

TEST(CSVImport, DuplicateColumnIsNoted)
{
    TempDirectory directory;
    // The capture has to exist before the import, as the note is written during the call.
    Velk::System::LogCapture log;
    ImportControlColumnsFromCSV(directory.Write("dup.csv", "A,A\n1,2\n"));
    EXPECT_TRUE(log.Contains("\"A\" appears more than once"));
}

// Besides the two markers explained below, "<folder>" passes the temporary directory itself as the
// path.
struct FailureCase {
    const char* name;
    std::string content;  // the file written; "<none>" writes no file, "<empty path>" passes ""
    int code;
};

void PrintTo(FailureCase const& c, std::ostream* out)
{
    *out << c.name;
}

class CSVFailures : public testing::TestWithParam<FailureCase> {};

// Every reader refuses bad files with the message number and never reports success.
TEST_P(CSVFailures, EveryFormReportsTheNumber)
{
    FailureCase const& c = GetParam();
    TempDirectory directory;
    std::string path = c.content == "<empty path>" ? ""
                       : c.content == "<none>"     ? (directory.Path() / "missing.csv").string()
                       : c.content == "<folder>"   ? directory.Path().string()
                                                   : directory.Write("bad.csv", c.content);
    Velk::System::LogCapture log;

    // The outputs start with old content, so the checks show that a refusal clears them and does
    // not merely leave them alone.
    std::vector<std::vector<UString>> rows{{"old"}};
    bool decimalComma = true;
    int csvStatus = ImportCSVFile(path, rows, decimalComma);
    // A file without rows is no error for the row reader, which returns 0 and an empty list. The
    // column and value readers need data and report 1020023.
    EXPECT_EQ(csvStatus, c.code == 1020023 ? 0 : c.code);
    EXPECT_TRUE(rows.empty());
    // The flag must be off only after a refusal. A file holding nothing but the switch is read
    // with status 0, and its flag is left unchecked.
    if (csvStatus != 0) {
        EXPECT_FALSE(decimalComma);
    }

    double values[360];
    // Only the first element is set and looked at; the 5 must be overwritten with 0 even though
    // the import fails.
    values[0] = 5.0;
    EXPECT_EQ(ImportColumnValues(path, values), c.code);
    EXPECT_EQ(values[0], 0.0);

    try {
        ImportControlColumnsFromCSV(path);
        // Reached only if the raising form returns, which counts as a failure for every case.
        ADD_FAILURE() << "no error raised";
    } catch (Velk::Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), c.code);
        if (c.code == 1020023) {
            EXPECT_EQ(error.askText(), "Unexpected end of file.");
        }
    }

    std::vector<UString> names{"old"};
    std::vector<std::vector<double>> columns{{1.0}};
    // The calls above failed with the same number, so without this reset a code left by them could
    // satisfy the check below.
    ERROR_reset_last_failure_code();
    EXPECT_EQ(ImportControlColumnsFromCSV(path, names, columns), c.code);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(columns.empty());
    EXPECT_EQ(ERROR_ask_last_failure_code(), c.code);
    EXPECT_TRUE(log.Contains("severe error " + std::to_string(c.code)));
}

// The UTF-16 cases pass their byte count (2 + 8 = 10, and 4 + 2 = 6) because the text would
// otherwise end at its first zero byte. Some literals are split so that an escape does not take in
// the next character: "\0" followed by 1 would be one octal escape, and "\xDF" followed by e one
// hex escape.
INSTANTIATE_TEST_SUITE_P(Files, CSVFailures,
                         testing::Values(FailureCase{"EmptyPath", "<empty path>", 1020005},
                                         FailureCase{"MissingFile", "<none>", 1020014},
                                         FailureCase{"Folder", "<folder>", 1020014},
                                         FailureCase{"EmptyFile", "", 1020023},
                                         FailureCase{"OnlyBlankLines", "\n  \n\r\n\t\n", 1020023},
                                         FailureCase{"OnlyTheSwitch", "DECIMAL=COMMA\r\n", 1020023},
                                         FailureCase{"Utf16", std::string("\xFF\xFE" "A\0,\0B\0\n\0", 10), 1020035},
                                         FailureCase{"Utf16WithoutMark", std::string("A\0\n\0" "1\0", 6), 1020035},
                                         FailureCase{"Latin1", "Stra\xDF" "e\n1\n", 1020035},
                                         FailureCase{"UnclosedQuote", "\"A,B\n1\n", 1030020}),
                         [](testing::TestParamInfo<FailureCase> const& info) { return info.param.name; });

TEST(CSVImport, ColumnValuesAcrossOrDown)
{
    TempDirectory directory;
    std::array<double, 360> values{};
    // A single row is read across, and the entries it does not reach become 0.
    ASSERT_EQ(ImportColumnValues(directory.Write("across.csv", "1,2,3\n"), values.data()), 0);
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(values[1], 2.0);
    EXPECT_EQ(values[2], 3.0);
    for (std::size_t i = 3; i < 360; ++i)
        ASSERT_EQ(values[i], 0.0) << i;

    // With several rows the first field of each is taken: row 7 is "7.5,999" and gives 7.5. Of the
    // 400 rows the first 360 fill the array and the rest are dropped.
    std::string down;
    for (int i = 0; i < 400; ++i)
        down += std::to_string(i) + ".5,999\n";
    ASSERT_EQ(ImportColumnValues(directory.Write("down.csv", down), values.data()), 0);
    for (std::size_t i = 0; i < 360; ++i)
        ASSERT_EQ(values[i], i + 0.5) << i;

    ASSERT_EQ(ImportColumnValues(directory.Write("comma.csv", "DECIMAL=COMMA\n0,5;1,25\n"), values.data()), 0);
    EXPECT_EQ(values[0], 0.5);
    EXPECT_EQ(values[1], 1.25);
    // The array still holds the previous import, where this entry was 2.5, so 0 shows that unused
    // entries are cleared on each call.
    EXPECT_EQ(values[2], 0.0);
}

// A megabyte line is an ordinary, long row: no crash, no truncation.
TEST(CSVImport, MegabyteLineReadsAcross)
{
    TempDirectory directory;
    std::string line;
    int fields = 0;
    // Fields are added until the line has at least 1,048,576 bytes. They count up modulo 1000, so
    // the first 360 read 0 to 359.
    while (line.size() < (1u << 20))
        line += std::to_string(fields++ % 1000) + ",";
    std::array<double, 360> values{};
    ASSERT_EQ(ImportColumnValues(directory.Write("long.csv", line + "\n"), values.data()), 0);
    for (int i = 0; i < 360; ++i)
        ASSERT_EQ(values[static_cast<std::size_t>(i)], i) << i;
    std::vector<std::vector<UString>> rows;
    bool decimalComma = false;
    ASSERT_EQ(ImportCSVFile(directory.Write("long.csv", line), rows, decimalComma), 0);
    ASSERT_EQ(rows.size(), 1u);
    // The line ends in a comma, which adds one empty field after the last number. This file has no
    // line feed at its end, and its only line must still count.
    EXPECT_EQ(rows[0].size(), static_cast<std::size_t>(fields) + 1);
}

// Binary data is no UTF-8 text: refused with its number, never a crash.
TEST(CSVImport, BinaryGarbageIsRefused)
{
    TempDirectory directory;
    std::string garbage;
    // As 131 is odd, every 256 steps go through all byte values. The second byte is already 138
    // (0x8A), a UTF-8 continuation byte with no lead byte before it.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 131 + 7) % 256);
    std::vector<UString> names;
    std::vector<std::vector<double>> columns;
    EXPECT_EQ(ImportControlColumnsFromCSV(directory.Write("garbage.csv", garbage), names, columns), 1020035);
    EXPECT_TRUE(names.empty());
}

// Values that are no finite number are refused at import, naming file, line, column and axis; every
// form refuses them.
TEST(CSVImport, ValuesThatAreNoFiniteNumberAreRefused)
{
    TempDirectory directory;
    for (const char* value : {"nan", "inf", "-inf", "1e400", "1.5abc", "abc"}) {
        SCOPED_TRACE(value);
        std::string const path = directory.Write("bad.csv", std::string("A,B\n1,2\n\n3,") + value + "\n");
        try {
            ImportControlColumnsFromCSV(path);
            ADD_FAILURE() << "accepted";
        } catch (Velk::Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), 1020040);
            EXPECT_EQ(error.askText(), path + ", line 4, column 2 (\"B\"): \"" + value + "\" " +
                                           (std::string(value) == "1e400" ? "is out of range." :
                                            std::string(value) == "1.5abc" ? "has text after its number." :
                                                                              "is no decimal number."));
        }
        std::array<double, 360> values{};
        // Created after the first import, so it holds only what ImportColumnValues logs.
        Velk::System::LogCapture log;
        EXPECT_EQ(ImportColumnValues(directory.Write("down.csv", std::string("1\n") + value + "\n"), values.data()), 1020040);
        EXPECT_TRUE(log.Contains("line 2, column 1")) << value;
        // The first line, "1", is a good number, yet it must not stay in the array when a later
        // line is refused.
        EXPECT_EQ(values[0], 0.0);
    }
}

// Anything but a regular file is refused before it is read: a FIFO would block for ever.
TEST(CSVImport, FifoIsRefusedWithoutBlocking)
{
    TempDirectory directory;
    std::string const fifo = (directory.Path() / "curves.csv").string();
    // Opening a FIFO for reading waits until some process opens it for writing, and nothing here
    // ever does.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::vector<UString>> rows;
    bool decimalComma = false;
    Velk::System::LogCapture log;
    EXPECT_EQ(ImportCSVFile(fifo, rows, decimalComma), 1020014);
    EXPECT_TRUE(log.Contains("is a FIFO"));
    std::array<double, 360> values{};
    // A device that never ends is refused with the same number; reading it to its end would not
    // return.
    EXPECT_EQ(ImportColumnValues("/dev/zero", values.data()), 1020014);
}

// A bounded fuzzing run: every form reads a mutated curve file or refuses it with a host number; the
// raising form raises only host errors, and a refusal leaves no rows, names or columns.
TEST(CSVImport, MutatedFilesAreReadOrRefusedCleanly)
{
    TempDirectory directory;
    std::string base = "A,B,\"C D\"\n";
    // Row 4, for example, is "4,1.000000,-4e-1", so the mutations start from whole numbers,
    // decimals, signs and exponents.
    for (int i = 0; i < 30; ++i)
        base += std::to_string(i) + "," + std::to_string(i * 0.25) + ",-" + std::to_string(i) + "e-1\n";
    Velk::Test::InputMutator mutator(1108);
    Velk::System::LogCapture log;  // the severe errors of refused files
    for (int i = 0; i < 1000; ++i) {
        // Every third input starts with the switch while its fields are still separated by commas,
        // so the readers also meet files whose switch and separators disagree.
        std::string const path = directory.Write("mutated.csv", mutator.Mutate(i % 3 == 0 ? "DECIMAL=COMMA\n" + base : base));
        std::vector<std::vector<UString>> rows;
        bool decimalComma = false;
        if (ImportCSVFile(path, rows, decimalComma) != 0) {
            ASSERT_TRUE(rows.empty()) << "input " << i;
        }
        std::vector<UString> names;
        std::vector<std::vector<double>> columns;
        if (ImportControlColumnsFromCSV(path, names, columns) != 0) {
            ASSERT_TRUE(names.empty() && columns.empty()) << "input " << i;
        }
        // Holds after a refusal too, where both lists are empty.
        ASSERT_EQ(names.size(), columns.size());
        for (std::vector<double> const& column : columns)
            for (double value : column)
                ASSERT_TRUE(std::isfinite(value)) << "input " << i;
        std::array<double, 360> values{};
        // The status is ignored because reading and refusing are both allowed; the array must hold
        // finite numbers either way.
        ImportColumnValues(path, values.data());
        for (double value : values)
            ASSERT_TRUE(std::isfinite(value)) << "input " << i;
        try {
            // A host error is an accepted answer. Any other standard exception fails the test and
            // names the input.
            ImportControlColumnsFromCSV(path);
        } catch (Velk::Error::Exception const&) {
        } catch (std::exception const& error) {
            FAIL() << "input " << i << ": " << error.what();
        }
        // Keeps the messages of up to 1000 refused files from piling up in the capture.
        log.Clear();
    }
}

// Curve files always use '.' (or the switch's ','), whatever decimal mark the process locale has.
class DecimalCommaLocale : public testing::Test {
protected:
    void SetUp() override
    {
        // With a null name setlocale only asks for the current locale. The answer is copied
        // because later calls may overwrite the returned text.
        m_previous = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
            if (TrySet(name))
                return;
        // No such locale installed: make one that differs from "C" only in its decimal comma.
        std::string definition = m_directory.Write("comma.def",
                                                   "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                                   "grouping 3;3\nEND LC_NUMERIC\n");
        // Compiles the definition into the temporary directory, so nothing is installed on the
        // system.
        std::string command = "localedef -c -i '" + definition + "' -f UTF-8 '" +
                              (m_directory.Path() / "xx_XX.UTF-8").string() + "' >/dev/null 2>&1";
        // The exit status is not needed: if localedef is absent or fails, TrySet below finds no
        // locale and the test is skipped.
        std::system(command.c_str());
        ::setenv("LOCPATH", m_directory.Path().c_str(), 1);
        // LOCPATH tells the C library where to look for locales. It is set only around this call
        // so that later lookups are not redirected.
        TrySet("xx_XX.UTF-8");
        ::unsetenv("LOCPATH");
    }
    // The locale belongs to the whole process, so tests that run later would otherwise inherit the
    // decimal comma.
    void TearDown() override { std::setlocale(LC_NUMERIC, m_previous.c_str()); }

    bool TrySet(const char* name)
    {
        if (std::setlocale(LC_NUMERIC, name) == nullptr)
            return false;
        // Tests the effect and not the name: under a decimal comma strtod stops at the '.' and
        // returns 1. A locale that loads but keeps the '.' is turned down.
        m_active = std::strtod("1.5", nullptr) != 1.5;
        return m_active;
    }

    // Lives as long as the fixture, so the compiled locale and the test's files stay in place
    // until after TearDown.
    TempDirectory m_directory;
    std::string m_previous;
    bool m_active = false;
};

TEST_F(DecimalCommaLocale, NumbersAreReadInTheCLocale)
{
    if (!m_active)
        GTEST_SKIP() << "no locale with a decimal comma could be set up";
    // A reader that followed the process locale would stop at the '.' and see 1 and 2 here.
    ColumnsCase dot{"Dot", "A,B\n1.5,2.25\n", false, {{"A", {1.5}}, {"B", {2.25}}}};
    ExpectColumns(m_directory.Write("dot.csv", dot.file), dot);
    ColumnsCase comma{"Comma", "DECIMAL=COMMA\nA;B\n1,5;2,25\n", true, {{"A", {1.5}}, {"B", {2.25}}}};
    ExpectColumns(m_directory.Write("comma.csv", comma.file), comma);
}

}  // namespace

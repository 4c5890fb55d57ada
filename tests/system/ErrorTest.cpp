/*
 * Raises, converts, logs and decodes errors, then copies memory and splits, trims and compares
 * strings, and checks what the caller gets back. Thrown errors are caught and read field by field;
 * assertions and reports return normally, so a LogCapture opened before the call observes them.
 * The last failure code and the checking level are state outside the tests, so a test that depends
 * on one sets it first or puts it back.
 */
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "system/Velk_UString.hpp"

#include <gtest/gtest.h>

#include <cstring>

using Velk::UString;
using Velk::System::LogCapture;

TEST(HostError, RaiseCarriesNumberTextAndLocation)
{
    ERROR_reset_last_failure_code();
    try {
        ERROR_raise("file.cpp", 12, 80000135, "Attempt to use %s", "an invalid cycle angle domain.");
        // Reached only if the raise returned normally; without it a raise that did not throw would
        // skip the checks in the handler.
        FAIL();
    } catch (Velk::Error::Exception const& e) {
        EXPECT_EQ(e.askCode(), 80000135);
        EXPECT_EQ(e.askText(), "Attempt to use an invalid cycle angle domain.");
        EXPECT_EQ(e.askFile(), "file.cpp");
        EXPECT_EQ(e.askLine(), 12);
        EXPECT_FALSE(e.isSevere());
    }
    // Catching the exception does not clear the last failure code; the reset at the top shows that
    // this raise set it.
    EXPECT_EQ(ERROR_ask_last_failure_code(), 80000135);
}

TEST(HostError, RaiseWithoutTextUsesTheCatalogue)
{
    ERROR_register_message(424242, "A catalogue text.");
    try {
        VELK_SEVERE(424242);
        FAIL();
    } catch (Velk::Error::Exception const& e) {
        EXPECT_EQ(e.askText(), "A catalogue text.");
        EXPECT_TRUE(e.isSevere());
    }
    EXPECT_EQ(ERROR_decode_translated(424242), "A catalogue text.");
    // A number with no registered text still decodes to something readable that contains the
    // number.
    EXPECT_EQ(ERROR_decode(1), "Unknown message number 1");
}

TEST(HostError, SevereConvertKeepsHostErrorsAndWrapsOthers)
{
    auto converted = Velk::Error::Severe::Convert(std::runtime_error("boom"));
    EXPECT_EQ(converted.askCode(), Velk::Error::Severe::SystemExceptionCode);
    EXPECT_EQ(converted.askText(), "boom");
    EXPECT_TRUE(converted.isSevere());

    // An exception that already has a number keeps it, instead of getting SystemExceptionCode as
    // the runtime_error above does.
    Velk::Error::Exception original(77, "seventy-seven", "a.cpp", 3);
    auto kept = Velk::Error::Severe::Convert(original);
    EXPECT_EQ(kept.askCode(), 77);
    EXPECT_EQ(kept.askText(), "seventy-seven");
}

TEST(HostError, AssertionsLogAndReturnTheirVerdict)
{
    LogCapture log;
    int* observer = nullptr;
    // The macros return true when the assertion is broken, so a caller can leave early on a true
    // result. Here the pointer is null, which "never null" forbids, hence true and a log line.
    EXPECT_TRUE(ERROR_NEVER(observer == nullptr));
    EXPECT_TRUE(ERROR_ALWAYS(observer != nullptr));
    EXPECT_FALSE(ERROR_NEVER(observer != nullptr));
    EXPECT_TRUE(log.Contains("Never condition true: observer == nullptr"));
    EXPECT_TRUE(log.Contains("Always condition false: observer != nullptr"));
    ASSERT_EQ(log.Lines().size(), 2u);

    ERROR_CHECK(observer != nullptr);  // checking level 0: no check
    EXPECT_EQ(log.Lines().size(), 2u);
    // The level is shared state, so it goes back to 0 right after the check to keep later tests at
    // the default used above.
    MACH__checking_level = 1;
    ERROR_CHECK(observer != nullptr);
    MACH__checking_level = 0;
    EXPECT_TRUE(log.Contains("ASSERTION: observer != nullptr"));
}

TEST(HostError, ReportSevereSetsTheLastCodeWithoutThrowing)
{
    LogCapture log;
    ERROR_reset_last_failure_code();
    ERROR_report_severe("f.cpp", 1, 1020014, nullptr);
    EXPECT_EQ(ERROR_ask_last_failure_code(), 1020014);
    EXPECT_TRUE(log.Contains("1020014"));
    VELK_NOTE("Failed to facet %s: %s (%d).", "comp", "why", 3);
    EXPECT_TRUE(log.Contains("NOTE: Failed to facet comp: why (3)."));
}

TEST(HostMemory, StringCopyIsOwnedByTheCaller)
{
    char* copy = SM_string_copy("Presse");
    EXPECT_STREQ(copy, "Presse");
    SM_free(copy);
    // A null source gives an allocated empty string, not null, so it must be freed too.
    char* empty = SM_string_copy(nullptr);
    EXPECT_STREQ(empty, "");
    SM_free(empty);
    auto* zeros = static_cast<int*>(SM_calloc(4, sizeof(int)));
    EXPECT_EQ(zeros[3], 0);
    SM_free(zeros);
}

TEST(HostUString, SplitKeepsEmptyFields)
{
    // Every character in separators splits on its own. "A  B\nC\n" has two blanks in a row and a
    // newline at the end, which gives the empty second and last fields.
    struct Case {
        const char* text;
        const char* separators;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {""}},
        {"a,b,", ",", {"a", "b", ""}},
        {"A  B\nC\n", " \n", {"A", "", "B", "C", ""}},
        {"x;y", ",", {"x;y"}},
    };
    for (auto const& c : cases) {
        std::vector<std::string> got;
        for (auto const& f : UString(c.text).split(c.separators))
            got.push_back(f.utf8());
        EXPECT_EQ(got, c.fields) << c.text;
    }
    EXPECT_EQ(UString("A  B\nC\n").split(" \n", true).size(), 3u);
}

TEST(HostUString, TrimCaseAndOrder)
{
    EXPECT_EQ(UString(" \tA;B\r\n").trim(), "A;B");
    EXPECT_EQ(UString("decimal = comma\r").removeBlanks().toUpper(), "DECIMAL=COMMA");
    EXPECT_TRUE(UString("Decimal=Comma").equalsNoCase("DECIMAL=COMMA"));
    // Length counts characters, not bytes: seven for "Presse " and one for the two-byte letter
    // make 8.
    EXPECT_EQ(UString("Presse \xC3\x84").length(), 8u);
    UString::BytewiseComparator less;
    // Bytes are compared, so 'B' (0x42) sorts before 'a' (0x61), unlike in a dictionary.
    EXPECT_TRUE(less("B", "a"));
    EXPECT_TRUE(less("a", "b"));
    char* copy = UString("x").copy();
    EXPECT_STREQ(copy, "x");
    SM_free(copy);
}

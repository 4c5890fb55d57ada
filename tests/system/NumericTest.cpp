/*
 * Runs tables of texts through the number parsers and checks both the value and the reason for a
 * refusal. The Parse functions report a problem through an optional result and an out parameter,
 * while the Read functions throw an exception that names the place. Blanks around a number are
 * accepted, but anything else left after it is refused.
 */
#include "system/Velk_Error.hpp"
#include "system/Velk_Numeric.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <optional>
#include <string>

using Velk::System::NumberProblem;

namespace {

// A value is present exactly when problem is None. TextAfter means that a number was read and
// something remained: "0x10" stops after 0, and "1e" after 1. Overflow is refused, whereas
// "1e-400" is too small to represent and reads as 0.
struct DoubleCase {
    const char* text;
    std::optional<double> value;
    NumberProblem problem;
};

// What the schemas' xs:double admits is read, and nothing else: no infinity, no NaN, no hexadecimal,
// no overflow, no text after the number.
const DoubleCase kDoubleCases[] = {
    {"1.5", 1.5, NumberProblem::None},
    {"+5", 5.0, NumberProblem::None},
    {"-2.5e3", -2500.0, NumberProblem::None},
    {" \t7.\r\n", 7.0, NumberProblem::None},
    {".25", 0.25, NumberProblem::None},
    {"1E-2", 0.01, NumberProblem::None},
    {"1e-400", 0.0, NumberProblem::None},
    {"", std::nullopt, NumberProblem::Empty},
    {"   ", std::nullopt, NumberProblem::Empty},
    {"abc", std::nullopt, NumberProblem::NoNumber},
    {"nan", std::nullopt, NumberProblem::NoNumber},
    {"inf", std::nullopt, NumberProblem::NoNumber},
    {"-INF", std::nullopt, NumberProblem::NoNumber},
    {"0x10", std::nullopt, NumberProblem::TextAfter},
    {"+-1", std::nullopt, NumberProblem::NoNumber},
    {".", std::nullopt, NumberProblem::NoNumber},
    {"1.5mm", std::nullopt, NumberProblem::TextAfter},
    {"1 2", std::nullopt, NumberProblem::TextAfter},
    {"1,5", std::nullopt, NumberProblem::TextAfter},
    {"1e", std::nullopt, NumberProblem::TextAfter},
    {"1e400", std::nullopt, NumberProblem::OutOfRange},
    {"-1e400", std::nullopt, NumberProblem::OutOfRange},
};

}  // namespace

TEST(NumberRule, DoublesReadWhatTheSchemasAdmitAndRefuseTheRest)
{
    for (DoubleCase const& c : kDoubleCases) {
        NumberProblem problem = NumberProblem::None;
        std::optional<double> const value = Velk::System::ParseDouble(c.text, &problem);
        // The comparison is exact, with no tolerance, so "1E-2" must give the same double as the
        // literal 0.01.
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(problem, c.problem) << '"' << c.text << '"';
    }
}

TEST(NumberRule, IntegersReadTheWholeTextWithinTheirRange)
{
    // The three large numbers fail at different widths with the same answer: 2147483648 is one
    // above the int maximum, the next is the 64-bit maximum, and the last does not fit 64 bits at
    // all.
    struct Case {
        const char* text;
        std::optional<int> value;
        NumberProblem problem;
    } const cases[] = {
        {"+1", 1, NumberProblem::None},
        {" -42 ", -42, NumberProblem::None},
        {"2147483647", 2147483647, NumberProblem::None},
        {"2147483648", std::nullopt, NumberProblem::OutOfRange},
        {"9223372036854775807", std::nullopt, NumberProblem::OutOfRange},
        {"99999999999999999999", std::nullopt, NumberProblem::OutOfRange},
        {"3rd", std::nullopt, NumberProblem::TextAfter},
        {"1.0", std::nullopt, NumberProblem::TextAfter},
        {"", std::nullopt, NumberProblem::Empty},
        {"x", std::nullopt, NumberProblem::NoNumber},
    };
    for (Case const& c : cases) {
        NumberProblem problem = NumberProblem::None;
        EXPECT_EQ(Velk::System::ParseInt(c.text, &problem), c.value) << '"' << c.text << '"';
        EXPECT_EQ(problem, c.problem) << '"' << c.text << '"';
    }
    // The bounds are the caller's and the upper one is included: the text equals INT64_MAX and is
    // accepted.
    EXPECT_EQ(Velk::System::ParseInteger("9223372036854775807", 0, INT64_MAX), INT64_MAX);
}

// The raising forms name the place and quote the text.
TEST(NumberRule, RefusalNamesThePlaceAndTheText)
{
    try {
        Velk::System::ReadDouble("1e400", "curves.csv, line 3, column 2");
        FAIL();
    } catch (Velk::Error::Exception const& e) {
        EXPECT_EQ(e.askCode(), Velk::System::NUMBER_not_valid);
        EXPECT_EQ(e.askText(), "curves.csv, line 3, column 2: \"1e400\" is out of range.");
    }
    // A sign with no digit after it is refused, while the same sign before a digit is fine.
    EXPECT_THROW(Velk::System::ReadInt("+", "the attribute \"number\""), Velk::Error::Exception);
    EXPECT_EQ(Velk::System::ReadInt("+7", "the attribute \"number\""), 7);
}

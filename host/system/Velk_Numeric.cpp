/*
 * Turns text into numbers by one locale-independent rule. PrepareNumber strips blanks and a
 * leading '+' and rejects texts that do not start like a decimal number; ParseDouble and
 * ParseInteger then run from_chars and require it to consume everything left. Failures come back
 * as an empty optional with a NumberProblem, which ReadDouble and ReadInt turn into a raised
 * NUMBER_not_valid. StringToDoubleC and StringToLongC stand apart: they call the C conversions
 * directly, without PrepareNumber.
 */
#include "Velk_Numeric.hpp"

#include "Velk_Error.hpp"

#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace Velk::System {

namespace {

const bool g_messagesRegistered = [] {
    ERROR_register_message(NUMBER_not_valid, "The text is no valid number.");
    return true;
}();

// One "C" locale object for the whole process; it is never freed, like the C library's own.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// T appears in no parameter, so callers name it; problem may be null when the caller does not want
// the reason.
template <class T>
std::optional<T> Refuse(NumberProblem* problem, NumberProblem why)
{
    if (problem != nullptr)
        *problem = why;
    return std::nullopt;
}

// The text without its blanks and without a leading '+' (from_chars takes '-' only). Sets why and
// returns false when what is left cannot start a decimal number: from_chars alone would read "inf" and
// "nan".
bool PrepareNumber(std::string_view& text, NumberProblem& why)
{
    text = TrimBlanks(text);
    if (text.empty()) {
        why = NumberProblem::Empty;
        return false;
    }
    // digits skips the sign for the check below, while text keeps a '-' for from_chars. After a
    // '+' the two are equal, so "+-5" fails on its '-'.
    std::string_view digits = text;
    if (text.front() == '+') {
        text.remove_prefix(1);
        digits = text;
    } else if (text.front() == '-') {
        digits.remove_prefix(1);
    }
    // A point needs a digit after it: ".5" passes, "." and "-." do not.
    bool const startsNumber = !digits.empty() && (IsDigit(digits.front()) ||
                                                  (digits.front() == '.' && digits.size() > 1 && IsDigit(digits[1])));
    if (!startsNumber) {
        why = NumberProblem::NoNumber;
        return false;
    }
    return true;
}

}  // namespace

std::optional<double> ParseDouble(std::string_view text, NumberProblem* problem)
{
    NumberProblem why = NumberProblem::None;
    if (!PrepareNumber(text, why))
        return Refuse<double>(problem, why);
    double value = 0.0;
    auto const [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Tested before the error code, so "1e999x" is reported as TextAfter, not OutOfRange. "0x10"
    // ends here too: from_chars reads the 0 and stops at the x.
    if (stop != text.data() + text.size())
        return Refuse<double>(problem, NumberProblem::TextAfter);
    if (error == std::errc::result_out_of_range) {
        // from_chars reports underflow and overflow alike; the C conversion tells them apart.
        std::string const copy(text);
        // The conversion needs a terminating zero, which a string_view may lack, hence the copy.
        // "-1e-400" becomes -0.0 and passes the test below; "1e999" becomes infinity and is
        // refused.
        value = strtod_l(copy.c_str(), nullptr, CLocale());
        if (!(std::fabs(value) < 1.0))
            return Refuse<double>(problem, NumberProblem::OutOfRange);
    } else if (error != std::errc{}) {
        return Refuse<double>(problem, NumberProblem::NoNumber);
    }
    if (!std::isfinite(value))
        return Refuse<double>(problem, NumberProblem::OutOfRange);
    if (problem != nullptr)
        *problem = NumberProblem::None;
    return value;
}

std::optional<long long> ParseInteger(std::string_view text, long long minimum, long long maximum,
                                      NumberProblem* problem)
{
    NumberProblem why = NumberProblem::None;
    if (!PrepareNumber(text, why))
        return Refuse<long long>(problem, why);
    long long value = 0;
    auto const [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checked before stop, unlike in ParseDouble: a digit run too long for long long is OutOfRange
    // whatever follows it.
    if (error == std::errc::result_out_of_range)
        return Refuse<long long>(problem, NumberProblem::OutOfRange);
    // PrepareNumber also lets ".5" through, which does not start with an integer and fails here;
    // "1.5" stops at the point and becomes TextAfter.
    if (error != std::errc{})
        return Refuse<long long>(problem, NumberProblem::NoNumber);
    if (stop != text.data() + text.size())
        return Refuse<long long>(problem, NumberProblem::TextAfter);
    if (value < minimum || value > maximum)
        return Refuse<long long>(problem, NumberProblem::OutOfRange);
    if (problem != nullptr)
        *problem = NumberProblem::None;
    return value;
}

std::optional<int> ParseInt(std::string_view text, NumberProblem* problem)
{
    // "3000000000" fits long long but exceeds a 32-bit INT_MAX (2147483647), so it comes back as
    // OutOfRange and the cast below never changes the value.
    std::optional<long long> const value = ParseInteger(text, INT_MIN, INT_MAX, problem);
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

const char* DescribeNumberProblem(NumberProblem problem)
{
    switch (problem) {
    case NumberProblem::None:
        return "is a number";
    case NumberProblem::Empty:
        return "is empty where a number is needed";
    case NumberProblem::NoNumber:
        return "is no decimal number";
    case NumberProblem::TextAfter:
        return "has text after its number";
    case NumberProblem::OutOfRange:
        return "is out of range";
    }
    return "is no number";
}

std::string NumberProblemText(std::string_view where, std::string_view text, NumberProblem problem)
{
    std::string message(where);
    message += ": \"";
    message += text;
    message += "\" ";
    message += DescribeNumberProblem(problem);
    message += '.';
    return message;
}

namespace {

// The raising form of a parse: its value, or NUMBER_not_valid naming where.
template <class T>
T ValueOrRaise(std::optional<T> const& value, std::string_view text, std::string_view where, NumberProblem problem)
{
    // The message goes in as an argument of "%s", so a percent sign in the input is not read as a
    // format. The dereference after it relies on the raise not returning.
    if (!value)
        VELK_RAISE(NUMBER_not_valid, "%s", NumberProblemText(where, text, problem).c_str());
    return *value;
}

}  // namespace

double ReadDouble(std::string_view text, std::string_view where)
{
    NumberProblem problem = NumberProblem::None;
    std::optional<double> const value = ParseDouble(text, &problem);
    return ValueOrRaise(value, text, where, problem);
}

int ReadInt(std::string_view text, std::string_view where)
{
    NumberProblem problem = NumberProblem::None;
    std::optional<int> const value = ParseInt(text, &problem);
    return ValueOrRaise(value, text, where, problem);
}

double StringToDoubleC(const char* text, char** end)
{
    return strtod_l(text, end, CLocale());
}

long StringToLongC(const char* text, char** end, int base)
{
    return strtol_l(text, end, base, CLocale());
}

}  // namespace Velk::System

// Number conversion for everything the host and the module read from outside input.
//
// Numbers come from files written by other tools and by hand: XML definitions (attributes and
// elements), curve CSV files, part files. They are read by one rule, whatever the file and whatever the
// process locale (the C library's strtod follows LC_NUMERIC, so under a decimal comma "1.5" would read
// as 1):
//
//   number  = blanks sign? digits blanks          (an integer)
//           = blanks sign? decimal exponent? blanks  (a double: "1", "1.", ".5", "1.5e-3")
//   sign    = "+" | "-"          a leading '+' is allowed, as XML Schema's xs:int and xs:double allow it
//   blanks  = any of space, tab, carriage return, line feed
//
// Refused: an empty text, anything that is no decimal number (hexadecimal, "inf", "nan", "INF"), text
// after the number, and a value out of range (an integer outside its type, a double beyond the largest
// finite one). A double too small to represent reads as zero with its sign.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Velk::System {

/// Message number of a refused number.
enum NumberMessages : int {
    NUMBER_not_valid = 1020040,
};

/// Why a text is no number by the rule above.
enum class NumberProblem {
    None,
    Empty,       // nothing but blanks
    NoNumber,    // does not start with a decimal number
    TextAfter,   // a number followed by other text
    OutOfRange,  // beyond the type's range (for a double: not finite)
};

/// The text's double by the rule above; nothing when it is none, with the reason in *problem.
std::optional<double> ParseDouble(std::string_view text, NumberProblem* problem = nullptr);

/// The text's integer by the rule above when it lies in [minimum, maximum]; nothing otherwise, with the
/// reason in *problem.
std::optional<long long> ParseInteger(std::string_view text, long long minimum, long long maximum,
                                      NumberProblem* problem = nullptr);

/// ParseInteger over the range of int.
std::optional<int> ParseInt(std::string_view text, NumberProblem* problem = nullptr);

/// The reason in words, to follow the quoted text: "is no number", "is out of range", ...
const char* DescribeNumberProblem(NumberProblem problem);

/// The message of a refused number: "<where>: \"<text>\" <reason>."; where names the place (the file,
/// line and column, or the element and attribute).
std::string NumberProblemText(std::string_view where, std::string_view text, NumberProblem problem);

/// ParseDouble, raising NUMBER_not_valid with NumberProblemText when the text is no number.
/// @throws Velk::Error::Exception 1020040 when text is no finite decimal number.
double ReadDouble(std::string_view text, std::string_view where);

/// ParseInt, raising NUMBER_not_valid with NumberProblemText when the text is no int.
/// @throws Velk::Error::Exception 1020040 when text is no decimal integer in the range of int.
int ReadInt(std::string_view text, std::string_view where);

/// strtod in the "C" locale: skips leading white space, reads the longest leading number (decimal,
/// hexadecimal, "inf", "nan"), sets *end past it (to text when there is none) and errno to ERANGE on
/// overflow or underflow. For callers that scan a number out of longer text; a field or value that
/// must be a number is read with ParseDouble.
double StringToDoubleC(const char* text, char** end);

/// strtol in the "C" locale, with the same conventions.
long StringToLongC(const char* text, char** end, int base);

}  // namespace Velk::System

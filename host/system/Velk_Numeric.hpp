// Number conversion that does not depend on the process locale.
//
// The host reads numbers from files written by other tools (XML definitions, curve CSV files), whose
// decimal mark is always '.'. The C library's strtod and strtol follow LC_NUMERIC, so a process running
// under a locale with a decimal comma would read "1.5" as 1. These forms behave exactly like strtod and
// strtol in the "C" locale whatever the process locale is.
#pragma once

namespace Velk::System {

/// strtod in the "C" locale: skips leading white space, reads the longest leading number (decimal,
/// hexadecimal, "inf", "nan"), sets *end past it (to text when there is none) and errno to ERANGE on
/// overflow or underflow.
double StringToDoubleC(const char* text, char** end);

/// strtol in the "C" locale, with the same conventions.
long StringToLongC(const char* text, char** end, int base);

}  // namespace Velk::System

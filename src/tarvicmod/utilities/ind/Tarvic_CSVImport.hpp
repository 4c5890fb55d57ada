// Readers of curve files: comma-separated text written by other tools, read into rows of fields,
// into named value columns or into one list of 360 values.
//
// Format: UTF-8 text (a byte order mark is allowed; UTF-16 and other bytes that are no UTF-8 are
// refused), at most the host's input file size, one record per line. Lines end at a line feed, a
// carriage return and line feed, or a carriage return alone; each line is trimmed of ASCII white space
// at both ends. An optional first line "DECIMAL=COMMA" (blanks ignored, any case) switches the
// separator to ';' and makes ',' the decimal mark; only the first line can switch. Blank lines are
// skipped. A field that starts with a double quote is quoted as in CSV: separators inside it do not
// separate and two double quotes stand for one. Numbers are read by the host's number rule
// (System::ParseDouble), whatever the process locale is; a blank field reads 0.0, and any other field
// that is no finite number is refused with the file, line and column.
#pragma once

#include "system/Velk_UString.hpp"

#include <map>
#include <vector>

namespace Velk::Tarvic::Util {

using ControlColumns = std::map<Velk::UString, std::vector<double>, Velk::UString::BytewiseComparator>;

/// The rows of the file, in file order, and whether its first line switched on the decimal comma.
/// Returns 0; 1020005 for an empty path; 1020014 when the path names no regular file that can be read
/// (recorded as a host severe error with the reason); 1020035 for text that is not UTF-8, 1030020 for a
/// quoted field without its closing quote (recorded likewise), with no rows.
int ImportCSVFile(Velk::UString const& path, std::vector<std::vector<Velk::UString>>& rows, bool& decimalComma);

/// The columns of a file whose first row names them: for each non-empty (trimmed) name, one value per
/// following row, 0.0 where a row is short. A later column of the same name replaces the earlier one
/// (a host note says so). Ordered by the bytes of the names.
/// @throws Velk::Error::Exception 1020005, 1020014 or a read error as ImportCSVFile returns them;
///         1020023 "Unexpected end of file." when the file holds no row; 1020040 for a value that is no
///         finite number, naming the file, line, column and column name.
ControlColumns ImportControlColumnsFromCSV(Velk::UString const& path);

/// The same columns as names and value vectors, in name order. Returns 0, or the message number of the
/// failure (never 0 after a failure), which is also recorded as a host severe error.
int ImportControlColumnsFromCSV(Velk::UString const& path, std::vector<Velk::UString>& names,
                                std::vector<std::vector<double>>& columns);

/// Up to 360 values: the fields of the only row of a one-row file (values across), else the first
/// field of each row (values down). Values not in the file stay 0.0, values beyond 360 are ignored.
/// Returns 0; the result of ImportCSVFile when it fails; 1020023 when the file holds no row; 1020040
/// (recorded as a host severe error naming file, line and column) for a value that is no finite number.
int ImportColumnValues(Velk::UString const& path, double values[360]);

}  // namespace Velk::Tarvic::Util

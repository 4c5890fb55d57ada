#include "tarvicmod/utilities/ind/Tarvic_CSVImport.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Numeric.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace Velk::Tarvic::Util {

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

/// One row of the file and the line it was read from (1 for the first line of the file).
struct Row {
    std::vector<Velk::UString> fields;
    int line = 0;
};

struct CsvFile {
    std::vector<Row> rows;
    bool decimalComma = false;
};

[[noreturn]] void RefuseEncoding(Velk::UString const& path, std::string const& reason)
{
    VELK_RAISE(Velk::System::FILE_not_utf8, "%s %s; curve files are read as UTF-8 text.", path.utf8_str(), reason.c_str());
}

// The offset of the first byte that breaks UTF-8 (an overlong form, a surrogate or a value beyond
// U+10FFFF included), or npos when the whole text is UTF-8.
std::size_t FirstInvalidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        auto const byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned minimum = 0;
        unsigned value = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, value = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, value = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, value = byte & 0x07;
        } else {
            return i;
        }
        if (i + length > text.size())
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            auto const next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return i;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += length;
    }
    return std::string_view::npos;
}

// The fields of a trimmed line. A field that starts with a double quote (after blanks) is quoted, as
// CSV files written by spreadsheets quote them: separators inside it do not separate, two double quotes
// stand for one, and only blanks may follow the closing quote. Other fields are taken as they are.
std::vector<Velk::UString> SplitLine(std::string_view line, char separator, Velk::UString const& path, int lineNumber)
{
    std::vector<Velk::UString> fields;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        std::string field;
        if (start < line.size() && line[start] == '"') {
            std::size_t k = start + 1;
            bool closed = false;
            while (k < line.size()) {
                if (line[k] == '"') {
                    if (k + 1 < line.size() && line[k + 1] == '"') {
                        field += '"';
                        k += 2;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                field += line[k++];
            }
            if (!closed)
                VELK_RAISE(Velk::System::FILE_read_failed, "%s, line %d, column %zu: the quoted field has no closing quote.",
                           path.utf8_str(), lineNumber, fields.size() + 1);
            while (k < line.size() && (line[k] == ' ' || line[k] == '\t'))
                ++k;
            if (k < line.size() && line[k] != separator)
                VELK_RAISE(Velk::System::FILE_read_failed,
                           "%s, line %d, column %zu: text follows the closing quote of the field.", path.utf8_str(),
                           lineNumber, fields.size() + 1);
            i = k;
        } else {
            std::size_t const end = line.find(separator, i);
            field = std::string(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            i = end == std::string_view::npos ? line.size() : end;
        }
        fields.emplace_back(std::move(field));
        if (i >= line.size())
            break;
        ++i;  // past the separator; a separator at the end leaves an empty last field
        if (i == line.size()) {
            fields.emplace_back();
            break;
        }
    }
    return fields;
}

/// The rows of the file at path, with the lines they come from.
/// @throws Velk::Error::Exception 1020005 for an empty path; 1020014 when the path names no readable
///         regular file of at most the input file size; 1020035 for text that is not UTF-8; 1030020
///         for a quoted field that is not closed.
CsvFile ReadCsvFile(Velk::UString const& path)
{
    if (path.empty())
        VELK_RAISE(Velk::System::FILE_no_file_name);
    std::string content;
    std::string problem;
    if (Velk::System::ReadInputFile(path.utf8(), content, problem) != 0)
        VELK_RAISE(Velk::System::FILE_cannot_open, "The file cannot be opened: %s.", problem.c_str());

    // A byte order mark is the encoding's, not the text's: left in, it would hide the switch line and
    // become part of the first column's name.
    if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF"))
        RefuseEncoding(path, "is encoded in UTF-16");
    if (content.starts_with(Utf8ByteOrderMark))
        content.erase(0, Utf8ByteOrderMark.size());
    if (std::size_t const nul = content.find('\0'); nul != std::string::npos)
        RefuseEncoding(path, "holds a zero byte at offset " + std::to_string(nul) + " (UTF-16 or binary data)");
    if (std::size_t const bad = FirstInvalidUtf8(content); bad != std::string_view::npos)
        RefuseEncoding(path, "holds a byte at offset " + std::to_string(bad) + " that is no UTF-8");

    CsvFile file;
    char separator = ',';
    std::string_view rest = content;
    for (int lineNumber = 1; !rest.empty(); ++lineNumber) {
        // A line ends at a line feed, a carriage return and line feed, or a carriage return alone.
        std::size_t const end = rest.find_first_of("\r\n");
        std::string_view raw = rest.substr(0, end);
        if (end == std::string_view::npos)
            rest = {};
        else
            rest.remove_prefix(end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));

        Velk::UString const line = Velk::UString(std::string(raw)).trim();
        if (lineNumber == 1 && line.removeBlanks().equalsNoCase("DECIMAL=COMMA")) {
            file.decimalComma = true;
            separator = ';';
            continue;
        }
        if (line.empty())
            continue;
        file.rows.push_back(Row{SplitLine(line.utf8(), separator, path, lineNumber), lineNumber});
    }
    return file;
}

/// A value field: 0.0 when blank, else a finite number by the host's number rule (after the decimal
/// comma, when on, is turned into a point).
/// @throws Velk::Error::Exception 1020040 naming the file, line and column (and the column's name).
double ReadNumber(Velk::UString const& field, bool decimalComma, Velk::UString const& path, Row const& row,
                  std::size_t column, Velk::UString const& name = Velk::UString())
{
    std::string text = field.utf8();
    if (decimalComma)
        std::replace(text.begin(), text.end(), ',', '.');
    if (Velk::UString(text).trim().empty())
        return 0.0;
    // The place is named only for a refused number: spelling it out costs more than reading the number.
    if (std::optional<double> const value = Velk::System::ParseDouble(text))
        return *value;
    std::string where = path.utf8() + ", line " + std::to_string(row.line) + ", column " + std::to_string(column + 1);
    if (!name.empty())
        where += " (\"" + name.utf8() + "\")";
    return Velk::System::ReadDouble(text, where);
}

// Records a caught error as a host severe error with this location and returns its number, which is
// never 0: an exception that is no host error becomes the host's system-exception number.
int ReportCaught(const char* file, int line)
{
    Velk::Error::Exception error = Velk::Error::Severe::Convert(std::current_exception());
    ERROR_report_severe(file, line, error.askCode(), "%s", error.askText().c_str());
    return error.askCode();
}

}  // namespace

int ImportCSVFile(Velk::UString const& path, std::vector<std::vector<Velk::UString>>& rows, bool& decimalComma)
{
    rows.clear();
    decimalComma = false;
    if (path.empty())
        return Velk::System::FILE_no_file_name;
    try {
        CsvFile file = ReadCsvFile(path);
        rows.reserve(file.rows.size());
        for (Row& row : file.rows)
            rows.push_back(std::move(row.fields));
        decimalComma = file.decimalComma;
    } catch (...) {
        rows.clear();
        return ReportCaught(__FILE__, __LINE__);
    }
    return 0;
}

ControlColumns ImportControlColumnsFromCSV(Velk::UString const& path)
{
    CsvFile const file = ReadCsvFile(path);
    std::vector<Row> const& rows = file.rows;
    if (rows.empty())
        VELK_RAISE(Velk::System::FILE_unexpected_end, "Unexpected end of file.");

    ControlColumns columns;
    std::vector<Velk::UString> const& header = rows.front().fields;
    for (std::size_t c = 0; c < header.size(); ++c) {
        Velk::UString name = header[c].trim();
        if (name.empty())
            continue;
        std::vector<double> values;
        values.reserve(rows.size() - 1);
        for (std::size_t r = 1; r < rows.size(); ++r)
            values.push_back(c < rows[r].fields.size()
                                 ? ReadNumber(rows[r].fields[c], file.decimalComma, path, rows[r], c, name)
                                 : 0.0);
        if (columns.count(name) != 0)
            VELK_NOTE("The column \"%s\" appears more than once in %s; the values of its last column are used.",
                      name.utf8_str(), path.utf8_str());
        columns[name] = std::move(values);
    }
    return columns;
}

int ImportControlColumnsFromCSV(Velk::UString const& path, std::vector<Velk::UString>& names,
                                std::vector<std::vector<double>>& columns)
{
    names.clear();
    columns.clear();
    try {
        ControlColumns map = ImportControlColumnsFromCSV(path);
        names.reserve(map.size());
        columns.reserve(map.size());
        for (auto& [name, values] : map) {
            names.push_back(name);
            columns.push_back(std::move(values));
        }
    } catch (...) {
        names.clear();
        columns.clear();
        return ReportCaught(__FILE__, __LINE__);
    }
    return 0;
}

int ImportColumnValues(Velk::UString const& path, double values[360])
{
    std::fill(values, values + 360, 0.0);
    if (path.empty())
        return Velk::System::FILE_no_file_name;
    try {
        CsvFile const file = ReadCsvFile(path);
        if (file.rows.empty())
            return Velk::System::FILE_unexpected_end;
        std::size_t count = 0;
        if (file.rows.size() == 1) {
            Row const& row = file.rows.front();
            for (std::size_t c = 0; c < row.fields.size() && count < 360; ++c)
                values[count++] = ReadNumber(row.fields[c], file.decimalComma, path, row, c);
        } else {
            for (Row const& row : file.rows) {
                if (count == 360)
                    break;
                values[count++] = ReadNumber(row.fields.front(), file.decimalComma, path, row, 0);
            }
        }
    } catch (...) {
        std::fill(values, values + 360, 0.0);
        return ReportCaught(__FILE__, __LINE__);
    }
    return 0;
}

}  // namespace Velk::Tarvic::Util

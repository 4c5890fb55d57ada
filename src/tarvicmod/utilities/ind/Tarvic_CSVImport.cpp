#include "tarvicmod/utilities/ind/Tarvic_CSVImport.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Numeric.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <string>

namespace Velk::Tarvic::Util {

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

double ReadNumber(Velk::UString const& field, bool decimalComma)
{
    std::string text = field.utf8();
    if (decimalComma)
        std::replace(text.begin(), text.end(), ',', '.');
    return Velk::System::StringToDoubleC(text.c_str(), nullptr);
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
    // A folder opens as a stream on this platform and fails only when read.
    std::ifstream stream;
    if (CFI_ask_file_exist(path.utf8_str()) == 0)
        stream.open(path.utf8(), std::ios::in | std::ios::binary);
    if (!stream.is_open())
        return Velk::System::FILE_cannot_open;
    try {
        char separator = ',';
        bool firstLine = true;
        Velk::UString line;
        while (Velk::System::VASSO_GetLine(stream, line)) {
            // A byte order mark is the encoding's, not the text's: left in, it would hide the switch
            // line and become part of the first column's name.
            if (firstLine && line.startsWith(Utf8ByteOrderMark))
                line = Velk::UString(line.utf8().substr(Utf8ByteOrderMark.size()));
            line = line.trim();
            if (firstLine) {
                firstLine = false;
                if (line.removeBlanks().equalsNoCase("DECIMAL=COMMA")) {
                    decimalComma = true;
                    separator = ';';
                    continue;
                }
            }
            if (line.empty())
                continue;
            rows.push_back(line.split(std::string_view(&separator, 1)));
        }
    } catch (...) {
        return ReportCaught(__FILE__, __LINE__);
    }
    return 0;
}

ControlColumns ImportControlColumnsFromCSV(Velk::UString const& path)
{
    std::vector<std::vector<Velk::UString>> rows;
    bool decimalComma = false;
    if (int status = ImportCSVFile(path, rows, decimalComma); status != 0)
        VELK_RAISE(status);
    if (rows.empty())
        VELK_RAISE(Velk::System::FILE_unexpected_end, "Unexpected end of file.");

    ControlColumns columns;
    std::vector<Velk::UString> const& header = rows.front();
    for (std::size_t c = 0; c < header.size(); ++c) {
        Velk::UString name = header[c].trim();
        if (name.empty())
            continue;
        std::vector<double> values;
        values.reserve(rows.size() - 1);
        for (std::size_t r = 1; r < rows.size(); ++r)
            values.push_back(c < rows[r].size() ? ReadNumber(rows[r][c], decimalComma) : 0.0);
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
    std::vector<std::vector<Velk::UString>> rows;
    bool decimalComma = false;
    if (int status = ImportCSVFile(path, rows, decimalComma); status != 0)
        return status;
    if (rows.empty())
        return Velk::System::FILE_unexpected_end;

    std::size_t count = 0;
    if (rows.size() == 1) {
        for (Velk::UString const& field : rows.front()) {
            if (count == 360)
                break;
            values[count++] = ReadNumber(field, decimalComma);
        }
    } else {
        for (std::vector<Velk::UString> const& row : rows) {
            if (count == 360)
                break;
            values[count++] = ReadNumber(row.front(), decimalComma);
        }
    }
    return 0;
}

}  // namespace Velk::Tarvic::Util

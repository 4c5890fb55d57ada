#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControlData.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Numeric.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "update/Velk_Update.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace Velk::Tarvic {

namespace {

constexpr double kStepSizeDefault[] = {1.0};

// The longest field the import takes; a longer one refuses the file.
constexpr std::size_t kMaxFieldLength = 2048;
// The size of the buffer the export's path is put together in; a longer path is refused, not cut.
constexpr std::size_t kPathBufferSize = 3469;

const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_CONTROL_DATA_FILE_UNREADABLE, "The control data file could not be read.");
    ERROR_register_message(TVC_CONTROL_DATA_FILE_INVALID, "The control data file is not valid.");
    ERROR_register_message(TVC_CONTROL_DATA_FILE_UNWRITABLE, "The control data file could not be written.");
    ERROR_register_message(TVC_CONTROL_DATA_NAME_NOT_EXPORTABLE,
                           "An axis name cannot be written to the control data file as it is.");
    return true;
}();

using ColumnValues = std::array<double, ControlColumn::ColumnLength>;
using ColumnSignals = std::array<std::uint64_t, ControlColumn::ColumnLength>;

constexpr ColumnValues kZeroValues{};
constexpr ColumnSignals kZeroSignals{};

// One field of the control data file, as the tokenizer hands it out.
struct Field {
    std::string text;
    bool endsLine = false;  // a line feed or the end of the file ended it
    bool tooLong = false;
};

// Reads the fields of a file held in memory. A field ends at ',' or at a line feed, which also ends the
// line; the end of the file ends both. Quotes and apostrophes are dropped wherever they stand, a blank
// or a tab becomes one blank, every other control character (a carriage return, say) is dropped, and
// everything else stays, bytes of UTF-8 names included. A field with something other than blanks in it
// loses its leading and trailing blanks; a field of blanks only is handed out as those blanks.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : m_bytes(bytes) {}

    bool AtEnd() const noexcept { return m_at >= m_bytes.size(); }

    Field Next()
    {
        Field field;
        for (;;) {
            if (AtEnd()) {
                field.endsLine = true;
                break;
            }
            char const c = m_bytes[m_at++];
            if (c == ',')
                break;
            if (c == '\n') {
                field.endsLine = true;
                break;
            }
            if (c == '"' || c == '\'')
                continue;
            unsigned char const byte = static_cast<unsigned char>(c);
            if (c == ' ' || c == '\t')
                field.text += ' ';
            else if (byte < 0x20 || byte == 0x7f)
                continue;
            else
                field.text += c;
            if (field.text.size() > kMaxFieldLength)
                field.tooLong = true;
        }
        std::size_t const first = field.text.find_first_not_of(' ');
        if (first != std::string::npos)
            field.text = field.text.substr(first, field.text.find_last_not_of(' ') - first + 1);
        return field;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

bool IsBlank(std::string const& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

// Whether the import reads name, written as a header field, back as the same name.
bool ReadsBackAsItself(std::string const& name)
{
    FieldReader reader(name);
    Field const field = reader.Next();
    return reader.AtEnd() && field.endsLine && !field.tooLong && field.text == name && !IsBlank(name);
}

// The columns of a control data file, read in full before any column of the object changes.
struct ParsedFile {
    std::vector<UString> names;
    std::vector<ColumnValues> values;
};

// Parses bytes into parsed; false with the reason in problem when the file is refused.
bool ParseControlDataFile(std::string_view bytes, ParsedFile& parsed, std::string& problem)
{
    FieldReader reader(bytes);
    // The column of each header position, -1 for a position that names none.
    std::vector<int> columnOf;
    for (;;) {
        Field field = reader.Next();
        if (field.tooLong) {
            problem = "line 1: a field is longer than " + std::to_string(kMaxFieldLength) + " characters";
            return false;
        }
        // A blank first field names no axis: the export writes a single blank above its row numbers, so
        // taking it as a name would turn the row numbers into an axis called " " on every round trip. A
        // blank field anywhere else would drop its column without a word, so the file is refused.
        if (IsBlank(field.text)) {
            if (!columnOf.empty()) {
                problem = "line 1: header field " + std::to_string(columnOf.size() + 1) + " names no axis";
                return false;
            }
            columnOf.push_back(-1);
        } else {
            columnOf.push_back(static_cast<int>(parsed.names.size()));
            parsed.names.emplace_back(std::move(field.text));
        }
        if (field.endsLine)
            break;
    }
    parsed.values.assign(parsed.names.size(), kZeroValues);
    std::size_t const lastPosition = columnOf.size() - 1;

    for (int row = 0; row < ControlColumn::ColumnLength && !reader.AtEnd(); ++row) {
        for (std::size_t position = 0;; ++position) {
            Field field = reader.Next();
            if (field.tooLong) {
                problem = "line " + std::to_string(row + 2) + ": a field is longer than " +
                          std::to_string(kMaxFieldLength) + " characters";
                return false;
            }
            int const column = position < columnOf.size() ? columnOf[position] : -1;
            // A value by the host's number rule; a blank field is 0.0. False, with the place, for a value
            // that is no finite number.
            auto store = [&] {
                if (IsBlank(field.text))
                    return true;
                System::NumberProblem why = System::NumberProblem::None;
                std::optional<double> const value = System::ParseDouble(field.text, &why);
                if (!value) {
                    problem = "line " + std::to_string(row + 2) + ", field " + std::to_string(position + 1) + ": \"" +
                              field.text + "\" " + System::DescribeNumberProblem(why);
                    return false;
                }
                parsed.values[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = *value;
                return true;
            };
            if (!field.endsLine) {
                if (column >= 0 && !store())
                    return false;
                continue;
            }
            // How a row may end: after an unnamed position, as an empty line (which stores nothing), or
            // at the last header position. Ending at any other named position, the first included, leaves
            // the row's later columns without a value.
            if (column >= 0 && !(position == 0 && field.text.empty())) {
                if (position != lastPosition) {
                    problem = "line " + std::to_string(row + 2) + ": the row ends at field " +
                              std::to_string(position + 1) + ", before the last of the " +
                              std::to_string(columnOf.size()) + " header fields";
                    return false;
                }
                if (!store())
                    return false;
            }
            break;
        }
    }
    return true;
}

// Only a regular file of bounded size is read: a FIFO or device in its place would block or never end.
bool ReadWholeFile(std::string const& path, std::string& bytes)
{
    std::string problem;
    return System::ReadInputFile(path, bytes, problem) == 0;
}

}  // namespace

VELK_OM_REGISTER(SimulationControlData, "Velk::Tarvic::SimulationControlData", 1000, 0x0,
                 "Velk::Tarvic::ControlledAxesData", "Velk::Tarvic::SimulationControlData", 2,
                 VELK_OM_SIZE(SimulationControlData), 2904422533u,
                 VELK_OM_ATT(SimulationControlData, m_controlColumns, 1002, 0x1c04200, 0xffff0004, 0x10000,
                             "Velk::Tarvic::ControlColumn", nullptr),
                 VELK_OM_ATT(SimulationControlData, m_interimData, 1003, 0x10200, 0xffff0004, 0x10000,
                             "Velk::MORVEN_GENERIC_ENTITY", nullptr),
                 VELK_OM_ATT(SimulationControlData, m_strokesPerMinute, 1004, 0x0, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(SimulationControlData, m_rootKimComp, 1005, 0x404000, 0x4, 0x10000,
                             "Velk::QV_KIM_component", nullptr),
                 VELK_OM_ATT(SimulationControlData, m_currentAngle, 1006, 0x0, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(SimulationControlData, m_stepSize, 1007, 0x0, 0x6, 0x1, nullptr, kStepSizeDefault));

IAxisControlData* SimulationControlData::GetAxisControlData(UString const& name)
{
    return GetControlColumnByName(name);
}

std::vector<UString> SimulationControlData::GetControlledAxisNames() const
{
    std::vector<UString> names;
    for (OM::Object* entry : m_controlColumns)
        if (entry != nullptr)
            names.push_back(static_cast<ControlColumn*>(entry)->GetAxisName());
    return names;
}

double SimulationControlData::GetSynchronizedAxisValue(UString const& name, double angle) const
{
    ControlColumn const* column = GetControlColumnByName(name);
    return column != nullptr && column->IsEnabled() ? column->GetAxisValueAtAngle(angle) : 0.0;
}

void SimulationControlData::DeleteAxisControlData(UString const& name)
{
    RemoveControlColumn(GetControlColumnByName(name), true);
}

IAxisControlData* SimulationControlData::CreateAxisControlData(UString const& name)
{
    if (ControlColumn* existing = GetControlColumnByName(name))
        return existing;
    return AddControlColumn(name, kZeroValues, kZeroSignals);
}

IAxisControlData* SimulationControlData::CloneAxisControlData(UString const& from, UString const& to)
{
    ControlColumn* source = GetControlColumnByName(from);
    if (source == nullptr)
        return nullptr;
    if (from == to)
        return source;
    ColumnValues values;
    ColumnSignals signals;
    source->GetValues(values);
    source->GetSignals(signals);
    if (ControlColumn* target = GetControlColumnByName(to)) {
        target->SetValues(values);
        target->SetSignals(signals);
        return target;
    }
    return AddControlColumn(to, values, signals);
}

IAxisControlData* SimulationControlData::MoveAxisControlData(UString const& from, UString const& to)
{
    ControlColumn* source = GetControlColumnByName(from);
    if (source == nullptr)
        return nullptr;
    if (from == to)
        return source;
    // When to differs from from only in case, the first column named to may be the source itself: it
    // is renamed, never removed.
    for (;;) {
        ControlColumn* replaced = nullptr;
        for (OM::Object* entry : m_controlColumns) {
            auto* column = static_cast<ControlColumn*>(entry);
            if (column != nullptr && column != source && !to.empty() && column->GetAxisName().equalsNoCase(to)) {
                replaced = column;
                break;
            }
        }
        if (replaced == nullptr)
            break;
        RemoveControlColumn(replaced, true);
    }
    source->SetAxisName(to);
    return source;
}

ControlColumn* SimulationControlData::AddControlColumn(UString const& name,
                                                       std::span<double const, ControlColumn::ColumnLength> values,
                                                       std::span<std::uint64_t const, ControlColumn::ColumnLength> signals)
{
    CompressControlColumns();
    ControlColumn* column = ControlColumnFactory::Create(this, name, values, signals);
    SetControlColumn(GetControlColumnsLength(), column);
    return column;
}

ControlColumn* SimulationControlData::GetControlColumnByName(UString const& name) const
{
    if (name.empty())
        return nullptr;
    for (OM::Object* entry : m_controlColumns) {
        auto* column = static_cast<ControlColumn*>(entry);
        if (column != nullptr && column->GetAxisName().equalsNoCase(name))
            return column;
    }
    return nullptr;
}

void SimulationControlData::RemoveControlColumn(ControlColumn* column, bool deleteColumn)
{
    if (column == nullptr)
        return;
    for (int i = 0; i < GetControlColumnsLength(); ++i) {
        if (m_controlColumns[static_cast<std::size_t>(i)] == column) {
            SetControlColumn(i, nullptr);
            break;
        }
    }
    if (deleteColumn)
        UPDATE_log_object_to_delete(column);
    CompressControlColumns();
}

void SimulationControlData::RemoveAllControlColumns()
{
    std::vector<OM::Object*> const entries = m_controlColumns.values();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (entries[static_cast<std::size_t>(i)] == nullptr)
            continue;
        SetControlColumn(i, nullptr);
        UPDATE_log_object_to_delete(entries[static_cast<std::size_t>(i)]);
    }
    SetControlColumnsLength(0);
}

void SimulationControlData::CompressControlColumns()
{
    std::vector<OM::Object*> const entries = m_controlColumns.values();
    int kept = 0;
    for (OM::Object* entry : entries) {
        if (entry == nullptr)
            continue;
        // Only entries that move are written, so a list without gaps is left as it is (and not logged).
        if (entries[static_cast<std::size_t>(kept)] != entry)
            SetControlColumn(kept, static_cast<ControlColumn*>(entry));
        ++kept;
    }
    if (kept != GetControlColumnsLength())
        SetControlColumnsLength(kept);
}

void SimulationControlData::SetControlColumnsLength(int length)
{
    if (length < 0)
        OM::ThrowIndexOutOfRange(length, 0, m_controlColumns.GetLength() + 1);
    OM::Pattern::SetLength(this, m_controlColumnsAttId, length);
}

bool SimulationControlData::InitializeFromCsvFile(UString const& path)
{
    std::string bytes;
    if (!ReadWholeFile(path.utf8(), bytes)) {
        ERROR_report_severe(__FILE__, __LINE__, TVC_CONTROL_DATA_FILE_UNREADABLE,
                            "The control data file \"%s\" could not be opened.", path.utf8_str());
        return false;
    }
    ParsedFile parsed;
    std::string problem;
    if (!ParseControlDataFile(bytes, parsed, problem)) {
        ERROR_report_severe(__FILE__, __LINE__, TVC_CONTROL_DATA_FILE_INVALID,
                            "The control data file \"%s\" is not valid: %s.", path.utf8_str(), problem.c_str());
        return false;
    }
    RemoveAllControlColumns();
    for (std::size_t i = 0; i < parsed.names.size(); ++i)
        AddControlColumn(parsed.names[i], parsed.values[i], kZeroSignals);
    return true;
}

UString SimulationControlData::CreateTempCsvFile()
{
    CompressControlColumns();
    std::vector<ControlColumn*> columns;
    for (OM::Object* entry : m_controlColumns)
        columns.push_back(static_cast<ControlColumn*>(entry));
    if (columns.size() < 2)
        return UString();
    // Every row holds a value of every column: a column shorter than the first is refused before a
    // file exists, rather than halfway through writing it.
    int const rows = columns.front()->GetValuesLength();
    for (ControlColumn const* column : columns)
        if (column->GetValuesLength() < rows)
            OM::ThrowIndexOutOfRange(rows - 1, 0, column->GetValuesLength());
    // A name the import would read as another one (or as none) would change the columns on the way back.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string const name = columns[i]->GetAxisName().utf8();
        if (!ReadsBackAsItself(name)) {
            ERROR_report_severe(__FILE__, __LINE__, TVC_CONTROL_DATA_NAME_NOT_EXPORTABLE,
                                "The axis name \"%s\" of column %zu cannot be written to the control data file: "
                                "the file separates fields with ',' and line feeds, drops quotes, apostrophes and "
                                "control characters, and trims blanks, so it would not read back as that name.",
                                name.c_str(), i + 1);
            return UString();
        }
    }

    UString directory;
    UString unique;
    if (CFI_ask_temporary_directory(directory) != 0) {
        ERROR_report_severe(__FILE__, __LINE__, TVC_CONTROL_DATA_FILE_UNWRITABLE,
                            "There is no temporary directory for the control data file.");
        return UString();
    }
    CFI_create_unique_filename(unique);
    char buffer[kPathBufferSize];
    int const length = STR_snprintf(buffer, sizeof buffer, "%s%s%s%s%s", directory.utf8_str(),
                                    CFI_append_delimiter(directory.utf8_str()), "TVC_", unique.utf8_str(), ".csv");
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        ERROR_report_severe(__FILE__, __LINE__, TVC_CONTROL_DATA_FILE_UNWRITABLE,
                            "The path of the control data file in \"%s\" is too long.", directory.utf8_str());
        return UString();
    }
    std::string const path(buffer, static_cast<std::size_t>(length));

    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) {
        ERROR_report_severe(__FILE__, __LINE__, TVC_CONTROL_DATA_FILE_UNWRITABLE,
                            "The control data file \"%s\" could not be created.", path.c_str());
        return UString();
    }
    // The decimal point is '.' whatever the process locale is.
    out.imbue(std::locale::classic());
    out << " ,";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        out << (i == 0 ? "" : ",") << columns[i]->GetAxisName().utf8();
    }
    out << '\n' << std::fixed << std::setprecision(6);
    for (int row = 0; row < rows; ++row) {
        out << row << " ,";
        for (std::size_t i = 0; i < columns.size(); ++i)
            out << (i == 0 ? "" : ",") << columns[i]->GetValue(row);
        out << '\n';
    }
    out.close();
    if (out.fail()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        ERROR_report_severe(__FILE__, __LINE__, TVC_CONTROL_DATA_FILE_UNWRITABLE,
                            "The control data file \"%s\" could not be written.", path.c_str());
        return UString();
    }
    return UString(path);
}

SimulationControlData* SimulationControlDataFactory::Instance(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<SimulationControlData>(owner, [](SimulationControlData&) {});
}

}  // namespace Velk::Tarvic

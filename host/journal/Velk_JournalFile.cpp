// The journal writer: formats finished records as JSON Lines, numbers objects with handles and writes
// bind records for objects the journal did not make; the locators of bind records.
#include "journal/Velk_Journal.hpp"
#include "journal/Velk_KorrInternal.hpp"

#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "part/Velk_Entity.hpp"
#include "part/Velk_Part.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace Velk::Korr::Internal {

namespace {

// The form goes into the two low bits, so a tag and an address with the same number hash apart:
// value 5 gives 5 * 4 + 1 = 21 as a tag and 22 as a pointer. A fourth form would still fit; a
// fifth would spill into the value's bits.
struct IdentityHash {
    std::size_t operator()(Identity const& id) const noexcept
    {
        return std::hash<std::uint64_t>()(id.value * 4 + static_cast<std::uint64_t>(id.form));
    }
};

// State of the one recording. The handle map is the journal's memory of what it has already named:
// an identity in it is never bound again, and numbers are only ever counted up within a recording.
struct Writer {
    bool recording = false;
    bool toMemory = false;
    std::FILE* file = nullptr;
    std::vector<std::string> lines;
    std::unordered_map<Identity, int, IdentityHash> handles;
    int nextHandle = 1;
    std::string line;

    void Emit(std::string const& text)
    {
        if (toMemory) {
            lines.push_back(text);
        } else if (file) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fputc('\n', file);
        }
    }
};

Writer& TheWriter()
{
    // Allocated once and never deleted, so hooks and calls that run during static initialisation
    // or destruction still find a live writer.
    static auto* writer = new Writer;
    return *writer;
}

// Tags start again in a fresh session: what the framework knew of tagged objects is void.
OM::Internal::SessionResetHook s_forgetTags([] {
    // Only tags are forgotten; addresses keep their handles. nextHandle is not wound back, so if
    // tag 12 was "@3" before the reset, a new object that gets tag 12 is given a fresh number
    // instead of passing for "@3".
    auto& handles = TheWriter().handles;
    for (auto at = handles.begin(); at != handles.end();)
        at = at->first.form == Identity::Form::Tag ? handles.erase(at) : std::next(at);
    TheRegistry().objectClasses.clear();
});

void AppendInt(std::string& out, long long value)
{
    // The longest long long, -9223372036854775808, takes 20 characters, so the conversion cannot
    // run out of room and its error code is not looked at.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendHandleName(std::string& out, int handle)
{
    out += "\"@";
    AppendInt(out, handle);
    out += '"';
}

// Decodes one UTF-8 sequence at text[i]; answers its length, 0 when malformed.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four. A continuation byte in lead position matches none of these and answers 0.
    auto const c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    // Lead bytes 0xC0 and 0xC1 would spell an ASCII character in two bytes, which UTF-8 forbids.
    if (length == 2 && c < 0xC2)
        return 0;
    return length;
}

}  // namespace

void AppendDouble(std::string& out, double value)
{
    // JSON has no number for these three, so they are written as strings.
    if (std::isnan(value)) {
        out += "\"nan\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"inf\"" : "\"-inf\"";
        return;
    }
    // to_chars without a precision writes the shortest text that reads back to the same double,
    // independent of the locale: 0.1 stays 0.1. The longest such text has 24 characters.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        auto const c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        default: break;
        }
        // The remaining control characters become a four-digit escape, the two hex digits taken
        // from the byte's halves: 0x1B gives 1 and b.
        if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
            ++i;
            continue;
        }
        std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            // Bytes that are no UTF-8 cannot be written as JSON text: the replacement character stands in.
            out += "\\ufffd";
            // Only one byte is skipped, so reading picks up again at the next valid character. The
            // bytes E2 82 41 give two replacement characters and then a plain A.
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    out += '"';
}

namespace {

// Only looks handles up, it never assigns one: NumberHandles must have run for the record first.
// An identity without a handle is written as null, also where a tag is expected.
void AppendHandle(std::string& out, Identity id, bool asTag)
{
    if (id.form == Identity::Form::Null) {
        out += asTag ? "0" : "null";
        return;
    }
    auto found = TheWriter().handles.find(id);
    if (found == TheWriter().handles.end()) {
        out += "null";
        return;
    }
    AppendHandleName(out, found->second);
}

std::string ObjectName(OM::Object* object)
{
    if (auto* entity = dynamic_cast<RM_entity*>(object))
        return entity->GetName().utf8();
    if (auto* part = dynamic_cast<PART_part*>(object))
        return part->GetName().utf8();
    return {};
}

// Declared ahead because Locate and Bind call each other. The recursion is at most one level deep:
// binding an object binds its part, and a part's locator is built without another Bind.
int Bind(Identity id, std::string const& className);

// Builds the text by which a replay finds the object again. An empty answer means there is no such
// text (an address, a tag without an object, an object outside any part), and Bind then writes the
// locator as null.
std::string Locate(Identity id)
{
    if (id.form != Identity::Form::Tag)
        return {};
    OM::Object* object = OM::TagToPointer(static_cast<tag_t>(id.value));
    if (object == nullptr)
        return {};
    if (auto* part = dynamic_cast<PART_part*>(object)) {
        std::string file = part->GetFileName().utf8();
        return file.empty() ? "part-name:" + part->GetName().utf8() : "part:" + file;
    }
    PART_part* part = PART_ask_part_of_object_p(object);
    if (part == nullptr)
        return {};
    int const classId = object->GetOMClassId();
    int ordinal = 0;
    for (OM::Object* other : OM::ObjectsOfClass(part->GetTag(), classId)) {
        // Only objects of exactly this class count, so entries of another class in the list cannot
        // shift the number. The ordinal starts at 0: the third object of its class gets "#2".
        if (other->GetOMClassId() != classId)
            continue;
        if (other == object)
            break;
        ++ordinal;
    }
    // This may write the part's own bind record, which therefore stands in the journal before the
    // record whose locator refers to it.
    Identity partId{Identity::Form::Tag, part->GetTag()};
    int partHandle = Bind(partId, "VornOpen.Part");
    std::string locator = "@" + std::to_string(partHandle) + "/" + OM_ask_class_name(classId) + "#" + std::to_string(ordinal);
    return locator;
}

}  // namespace

namespace {

// Gives an object the journal did not make a handle, writing its bind record first.
int Bind(Identity id, std::string const& className)
{
    Writer& writer = TheWriter();
    auto found = writer.handles.find(id);
    if (found != writer.handles.end())
        return found->second;
    // The locator must be made before the handle is taken, as it may bind the part. For the first
    // object of a part not seen yet, the part becomes "@1" and the object "@2" with a locator
    // starting "@1/"; the other way round, the object's record would refer to a later line.
    std::string locator = Locate(id);
    int const handle = writer.nextHandle++;
    writer.handles.emplace(id, handle);
    std::string line = "{\"bind\":";
    AppendHandleName(line, handle);
    line += ",\"class\":";
    AppendString(line, className);
    line += ",\"locator\":";
    if (locator.empty())
        line += "null";
    else
        AppendString(line, locator);
    if (id.form == Identity::Form::Tag) {
        std::string name = ObjectName(OM::TagToPointer(static_cast<tag_t>(id.value)));
        if (!name.empty()) {
            line += ",\"name\":";
            AppendString(line, name);
        }
    }
    line += '}';
    writer.Emit(line);
    return handle;
}

// Gives a new identity the next handle without writing a line. A known identity keeps its handle
// and uses up no number, so returning an object twice leaves no gap.
void NumberResult(Identity id)
{
    if (id.form == Identity::Form::Null)
        return;
    Writer& writer = TheWriter();
    if (writer.handles.try_emplace(id, writer.nextHandle).second)
        ++writer.nextHandle;
}

// Results are numbered. The target and inputs of a top-level record that the journal has not seen are
// bound, their bind records written before it. Those of a nested record are numbered like results: a
// nested call's objects may have been made by the top-level call it runs in (an import's commit makes
// the occurrence it then mounts), so no locator can find them before that call is replayed, and a bind
// record between the nested records would end the group. The replayer binds them from the replayed
// nested call.
void NumberHandles(Record const& record, bool nested)
{
    auto const numberInput = [nested](Identity id, std::string const& className) {
        if (nested)
            NumberResult(id);
        else
            Bind(id, className);
    };
    // The target is numbered before the arguments, and those in declaration order. Handles are
    // thus given in the order in which they show up in the written record. Null identities are
    // left out: they have no handle and are written as 0 or null.
    if (record.thisForm == ThisForm::Ptr || record.thisForm == ThisForm::Tag)
        if (record.thisId.form != Identity::Form::Null)
            numberInput(record.thisId, record.ClassName());
    for (Argument const& arg : record.args) {
        bool const isHandle = arg.kind == ArgKind::Tag || arg.kind == ArgKind::Ptr;
        bool const isHandleArray = arg.kind == ArgKind::TagArray || arg.kind == ArgKind::PtrArray;
        if (!isHandle && !isHandleArray)
            continue;
        if (arg.dir == ArgDir::In) {
            if (isHandle && arg.value.handle.form != Identity::Form::Null)
                numberInput(arg.value.handle, arg.className);
        } else if (arg.value.present && !(record.code != 0)) {
            // Reached only for results and outputs of a successful call. After a failure
            // AppendRecord leaves their values out, so numbering them would use up handles that no
            // line mentions.
            if (isHandle)
                NumberResult(arg.value.handle);
            for (Identity const& id : arg.value.handles)
                NumberResult(id);
        }
    }
}

void AppendValue(std::string& out, Argument const& arg)
{
    Value const& v = arg.value;
    bool const asTag = arg.kind == ArgKind::Tag || arg.kind == ArgKind::TagArray;
    switch (arg.kind) {
    case ArgKind::Logical: out += v.logical ? "true" : "false"; return;
    case ArgKind::Double: AppendDouble(out, v.number); return;
    case ArgKind::String:
    case ArgKind::Pathname:
    case ArgKind::Utf8:
        if (v.isNull)
            out += "null";
        else
            AppendString(out, v.text);
        return;
    case ArgKind::Enum: {
        out += "{\"value\":";
        AppendInt(out, v.integer);
        // The name is an addition for readers; a value the enum has no name for is written with
        // the number alone.
        if (const char* member = Korr_ask_enum_member_name(arg.enumType, static_cast<int>(v.integer))) {
            out += ",\"member\":";
            AppendString(out, member);
        }
        out += '}';
        return;
    }
    case ArgKind::Tag:
    case ArgKind::Ptr: AppendHandle(out, v.handle, asTag); return;
    case ArgKind::Struct:
        if (v.isNull) {
            out += "null";
            return;
        }
        out += "{\"struct\":";
        AppendString(out, arg.className);
        out += ",\"values\":[";
        for (std::size_t i = 0; i < v.doubles.size(); ++i) {
            if (i)
                out += ',';
            AppendDouble(out, v.doubles[i]);
        }
        out += "]}";
        return;
    case ArgKind::DoubleArray:
    case ArgKind::PtrArray:
    case ArgKind::TagArray:
    case ArgKind::StringArray: {
        out += "{\"count\":";
        AppendInt(out, v.integer);
        out += ",\"values\":";
        // A null array that still reports entries is written as {"count":3,"values":null}, which
        // keeps it apart from an empty one, {"count":0,"values":[]}.
        if (v.isNull && v.integer > 0) {
            out += "null}";
            return;
        }
        out += '[';
        std::size_t const n = arg.kind == ArgKind::DoubleArray   ? v.doubles.size()
                              : arg.kind == ArgKind::StringArray ? v.texts.size()
                                                                 : v.handles.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i)
                out += ',';
            if (arg.kind == ArgKind::DoubleArray)
                AppendDouble(out, v.doubles[i]);
            else if (arg.kind == ArgKind::StringArray)
                AppendString(out, v.texts[i]);
            else
                AppendHandle(out, v.handles[i], asTag);
        }
        out += "]}";
        return;
    }
    }
}

// Appends the record as one line of JSON without changing any state. Parent, attributes,
// javascript name, class, nonnull and template are left out when they do not apply, so a missing
// key means the default.
void AppendRecord(std::string& out, Record const& record)
{
    out += "{\"seq\":";
    AppendInt(out, record.seq);
    out += ",\"depth\":";
    AppendInt(out, record.depth);
    if (record.depth > 0) {
        out += ",\"parent\":";
        AppendInt(out, record.parent);
    }
    out += ",\"class\":";
    AppendString(out, record.ClassName());
    out += ",\"kind\":\"";
    out += CallKindName(record.kind);
    out += "\",\"member\":";
    AppendString(out, record.Member());
    if (record.attributes) {
        out += ",\"attr\":";
        AppendInt(out, record.attributes);
    }
    if (!record.javascript.empty()) {
        out += ",\"js\":";
        AppendString(out, record.javascript);
    }
    out += ",\"this\":";
    switch (record.thisForm) {
    case ThisForm::None:
    case ThisForm::Implicit: out += "null"; break;
    case ThisForm::Ptr:
        out += "{\"ptr\":";
        AppendHandle(out, record.thisId, false);
        out += '}';
        break;
    case ThisForm::Tag:
        out += "{\"tag\":";
        AppendHandle(out, record.thisId, true);
        out += '}';
        break;
    }
    out += ",\"args\":[";
    bool first = true;
    for (Argument const& arg : record.args) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"dir\":\"";
        out += DirName(arg.dir);
        out += "\",\"kind\":\"";
        out += KindName(arg.kind);
        out += "\",\"name\":";
        AppendString(out, arg.Name());
        if (!arg.className.empty()) {
            out += ",\"class\":";
            AppendString(out, arg.className);
        }
        if (arg.nonNull)
            out += ",\"nonnull\":true";
        if (!arg.templateClass.empty()) {
            out += ",\"template\":";
            AppendString(out, arg.templateClass);
        }
        // Inputs are written whatever the code, since they were copied before the body ran;
        // results and outputs hold something to read only when the code is 0.
        bool const written = arg.dir == ArgDir::In ? arg.value.present : arg.value.present && record.code == 0;
        if (written) {
            out += ",\"value\":";
            AppendValue(out, arg);
        }
        out += '}';
    }
    out += "],\"code\":";
    AppendInt(out, record.code);
    out += ",\"status\":\"";
    out += StatusName(record.status);
    out += "\"}";
}

}  // namespace

// The recorder's sink: receives a finished top-level call followed by its nested calls. The first
// entry must be the top-level record, because its position alone decides whether objects are bound
// or merely numbered.
void WriteGroup(std::vector<Record*> const& group)
{
    Writer& writer = TheWriter();
    if (!writer.recording)
        return;
    for (Record* record : group) {
        if (record->suppressed)
            continue;
        // Must come before the formatting of the same record: it emits any bind lines straight
        // away and fills the handle map that AppendRecord reads. Suppressed records were skipped
        // above, so their objects get no handle here.
        NumberHandles(*record, record != group.front());
        writer.line.clear();
        AppendRecord(writer.line, *record);
        writer.Emit(writer.line);
    }
    // Flushed once per group, so that a later crash of the process does not lose the calls already
    // finished.
    if (writer.file)
        std::fflush(writer.file);
}

// Does not number anything, so objects without a handle in the current writer come out as null.
std::string FormatRecordForTest(Record const& record)
{
    std::string out;
    AppendRecord(out, record);
    return out;
}

}  // namespace Velk::Korr::Internal

namespace Velk::Korr {

using namespace Internal;

namespace {

// Takes over the file, which is closed by StopRecording or by the next Begin. The old file is
// closed before the writer is replaced, as its pointer would be lost otherwise. The fresh writer
// drops old lines and handles, so each journal starts at "@1" with its own sequence.
void Begin(bool toMemory, std::FILE* file)
{
    Writer& writer = TheWriter();
    if (writer.file)
        std::fclose(writer.file);
    writer = Writer{};
    writer.recording = true;
    writer.toMemory = toMemory;
    writer.file = file;
    Recorder::Get().ResetSequence();
    Recorder::Get().sink = &WriteGroup;
    std::string header = "{\"korr_journal\":";
    header += std::to_string(JournalFormatVersion);
    header += ",\"host\":\"velk\",\"module\":\"libtarvicmod\"}";
    writer.Emit(header);
}

}  // namespace

void Journal::StartRecording(std::string const& path)
{
    // Opened before Begin touches the writer, so a path that cannot be opened leaves a running
    // recording as it was. Binary mode keeps line ends as a bare newline.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        ERROR_raise(__FILE__, __LINE__, KORR_CANNOT_WRITE_JOURNAL, "Cannot write the journal %s", path.c_str());
    Begin(false, file);
}

void Journal::StartRecordingToMemory()
{
    Begin(true, nullptr);
}

// Keeps the lines in memory, so RecordedLines still answers them afterwards. Clearing the file
// pointer keeps a second stop, or the next start, from closing the file again.
void Journal::StopRecording()
{
    Writer& writer = TheWriter();
    if (writer.file)
        std::fclose(writer.file);
    writer.file = nullptr;
    writer.recording = false;
    Recorder::Get().sink = nullptr;
}

bool Journal::IsRecording()
{
    return TheWriter().recording;
}

// Refers to the writer's own list, which grows with each recorded line and is emptied by the next
// start; copy it to keep it.
std::vector<std::string> const& Journal::RecordedLines()
{
    return TheWriter().lines;
}

void Journal::WriteComment(std::string const& text)
{
    Writer& writer = TheWriter();
    if (!writer.recording)
        return;
    std::string line = "# ";
    // Line breaks become spaces, since the text after one would start a new line without '#' and
    // be read as a record: "a\nb" is written as "# a b".
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    writer.Emit(line);
}

}  // namespace Velk::Korr

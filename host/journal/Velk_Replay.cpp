// The journal reader and replayer.
//
// The reader takes the journal line by line: the header, then call and bind records. A top-level call
// record and the nested records after it form a group. Each group is replayed when the next group or
// bind record begins: the top-level record is called through its replay function; the wrapper records
// the call again, and the replayer pairs every record it starts with the expected ones (the top-level
// record, then the nested records in order), binds the handles of results as they come back and, with
// checking, compares codes and results. Nested records are checked and bound, never called on their own;
// objects a nested record names first (the top-level call may have made them) have no bind record and
// are bound from the replayed nested call.
//
// A damaged journal stops the replay at its line with exit code 2; nothing after it runs. A mismatch is
// reported with its seq and the replay goes on (exit code 1).
#include "journal/Velk_Journal.hpp"
#include "journal/Velk_KorrInternal.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <unordered_map>

namespace Velk::Korr {

using namespace Internal;

namespace {

using json = nlohmann::json;

/// A journal that cannot be read or bound: the message names the line.
struct BrokenJournal {
    std::string message;
};

bool s_onePass = true;
int s_readInOnePass = 0;

[[noreturn]] void Broken(int line, std::string const& text)
{
    throw BrokenJournal{"line " + std::to_string(line) + ": " + text};
}

/// The records of a group. They are kept from one group to the next, so that a record read later
/// takes over the room of one read before.
class RecordGroup {
public:
    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    Record& front() { return m_records.front(); }
    Record& operator[](std::size_t i) { return m_records[i]; }
    void clear() { m_size = 0; }

    /// A reset record after the group to read the next record into; the arguments it held are kept for
    /// the reader to use again.
    Record& Spare()
    {
        if (m_records.size() == m_size)
            m_records.emplace_back();
        Record& spare = m_records[m_size];
        std::vector<Argument> arguments = std::move(spare.args);
        spare.Reset();
        spare.args = std::move(arguments);
        return spare;
    }

    /// Adds the record (the spare one or another) at the end.
    void Add(Record&& record)
    {
        if (m_records.size() == m_size)
            m_records.emplace_back();
        Record& slot = m_records[m_size++];
        if (&slot != &record)
            std::swap(slot, record);
    }

private:
    std::vector<Record> m_records;
    std::size_t m_size = 0;
};

class Replayer final : public ReplayObserver {
public:
    explicit Replayer(ReplayOptions const& options) : m_options(options) {}

    ReplayResult Run(std::istream& in)
    {
        Recorder& recorder = Recorder::Get();
        ReplayObserver* savedObserver = recorder.observer;
        recorder.observer = this;
        try {
            ReadAll(in);
            if (m_result.exitCode == 0 && !m_sawHeader)
                throw BrokenJournal{"the journal is empty: no header line"};
        } catch (BrokenJournal const& broken) {
            m_result.exitCode = 2;
            m_result.messages.push_back(broken.message);
            m_result.messages.push_back("replay stopped at line " + std::to_string(m_result.line));
        }
        recorder.observer = savedObserver;
        return m_result;
    }

    // ---- Observing the replayed calls ----

    void OnStart(Record& record) override
    {
        if (m_active == nullptr)
            return;
        if (m_pairs.empty()) {
            if (record.depth != m_baseDepth)
                return;
            m_pairs.emplace_back(&record, &m_group.front());
            return;
        }
        if (m_diverged)
            return;
        std::size_t const next = m_nextChild + 1;
        if (next >= m_group.size()) {
            if (m_group.front().seq != 0)
                Mismatch(m_group.front(), "the replay made a nested call " + std::string(record.ClassName()) + "." +
                                              record.Member() + " that the journal does not have");
            m_diverged = true;
            return;
        }
        Record& expected = m_group[next];
        if (std::string_view(record.ClassName()) != expected.ClassName() || record.kind != expected.kind ||
            std::string_view(record.Member()) != expected.Member()) {
            Mismatch(expected, std::string("expected the nested call ") + expected.ClassName() + "." + expected.Member() +
                                   ", the replay made " + record.ClassName() + "." + record.Member());
            m_diverged = true;
            return;
        }
        m_nextChild = next;
        m_pairs.emplace_back(&record, &expected);
    }

    void OnArgumentsEnded(Record& record) override
    {
        Record* expected = ExpectedOf(record);
        if (expected == nullptr)
            return;
        std::string problem = CompareDeclarations(record, *expected);
        if (problem.empty())
            return;
        if (expected == &m_group.front())
            ReplayFailure("line " + std::to_string(expected->line) + ": " + problem);
        Mismatch(*expected, problem);
        m_diverged = true;
    }

    void OnEnd(Record& record) override
    {
        Record* expected = ExpectedOf(record);
        if (expected == nullptr)
            return;
        BindAndCheck(record, *expected);
        for (auto& pair : m_pairs)
            if (pair.first == &record)
                pair.first = nullptr;
    }

private:
    // ---- Reading ----

    void ReadAll(std::istream& in)
    {
        std::string line;
        int number = 0;
        while (!in.eof() && ReadLine(in, line, number + 1)) {
            ++number;
            m_result.line = number;
            if (m_options.progress)
                m_options.progress(number);
            std::size_t const first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos || line[first] == '#')
                continue;
            if (m_sawHeader && ScanCall(line, number))
                continue;
            json record;
            try {
                record = json::parse(line);
            } catch (json::exception const& e) {
                Broken(number, std::string("not a JSON record (") + e.what() + ")");
            }
            if (!record.is_object())
                Broken(number, "a record is a JSON object");
            if (!m_sawHeader) {
                ReadHeader(record, number);
                continue;
            }
            if (record.contains("korr_journal"))
                Broken(number, "a second header");
            if (record.contains("bind")) {
                Flush();
                ReadBind(record, number);
                continue;
            }
            ReadCall(record, number);
        }
        if (in.bad())
            Broken(number, "the journal could not be read to its end");
        Flush();
    }

    // A call record read in one pass: false for a line the general reader is to take.
    bool ScanCall(std::string const& line, int number)
    {
        if (!s_onePass)
            return false;
        Record& record = m_group.Spare();
        if (!ReadInLayout(line, m_layout, m_options.baseFolder, record) &&
            !ScanCallRecord(line, m_options.baseFolder, record, m_layout))
            return false;
        if (record.seq != 0) {
            if (record.seq <= m_lastSeq)
                return false;
            m_lastSeq = record.seq;
        }
        record.line = number;
        record.cls = FindClass(record.className);
        ++s_readInOnePass;
        AddToGroup(std::move(record), number);
        return true;
    }

    // Reads one line into the buffer, never more than the limit: false at the end of the journal.
    bool ReadLine(std::istream& in, std::string& line, int number)
    {
        m_result.line = number;
        // Left uninitialised: only what a line fills is touched.
        if (!m_buffer)
            m_buffer.reset(new char[JournalMaxLineBytes + 1]);
        in.getline(m_buffer.get(), static_cast<std::streamsize>(JournalMaxLineBytes + 1));
        std::streamsize const read = in.gcount();
        if (in.fail() && !in.eof())
            Broken(number, "the line is longer than " + std::to_string(JournalMaxLineBytes) + " bytes");
        if (read == 0 && in.eof())
            return false;
        // getline counts the delimiter it took; at the end of the journal there is none.
        std::size_t const length = static_cast<std::size_t>(in.eof() ? read : read - 1);
        line.assign(m_buffer.get(), length);
        if (in.eof())
            in.clear(std::ios::eofbit);
        return true;
    }

    void ReadHeader(json const& record, int number)
    {
        auto version = record.find("korr_journal");
        if (version == record.end())
            Broken(number, "the first record is no journal header");
        if (!version->is_number_integer() || version->get<long long>() != JournalFormatVersion)
            Broken(number, "journal format version " + version->dump() + " is not version " +
                               std::to_string(JournalFormatVersion) + ", which this host reads");
        m_sawHeader = true;
    }

    static std::string Text(json const& record, const char* key, int number, bool required)
    {
        auto at = record.find(key);
        if (at == record.end() || at->is_null()) {
            if (required)
                Broken(number, std::string("the record has no \"") + key + "\"");
            return {};
        }
        if (!at->is_string())
            Broken(number, std::string("\"") + key + "\" is no text");
        return at->get<std::string>();
    }

    static long long Integer(json const& value, std::string const& what, int number, long long low, long long high)
    {
        if (!value.is_number_integer())
            Broken(number, what + " is no integer");
        long long const v = value.is_number_unsigned() && value.get<unsigned long long>() > static_cast<unsigned long long>(high)
                                ? high + 1
                                : value.get<long long>();
        if (v < low || v > high)
            Broken(number, what + " " + value.dump() + " is out of range");
        return v;
    }

    static double Number(json const& value, std::string const& what, int number)
    {
        if (value.is_string()) {
            std::string const text = value.get<std::string>();
            if (text == "nan")
                return std::nan("");
            if (text == "inf")
                return HUGE_VAL;
            if (text == "-inf")
                return -HUGE_VAL;
        }
        if (!value.is_number())
            Broken(number, what + " is no number");
        double const v = value.get<double>();
        if (!std::isfinite(v))
            Broken(number, what + " " + value.dump() + " is no finite number");
        return v;
    }

    void ReadBind(json const& record, int number)
    {
        std::string const handle = Text(record, "bind", number, true);
        if (handle.size() < 2 || handle[0] != '@')
            Broken(number, "\"" + handle + "\" is no handle");
        if (m_handles.count(handle))
            Broken(number, "handle " + handle + " is bound twice");
        std::string const locator = Text(record, "locator", number, false);
        if (locator.empty())
            Broken(number, "handle " + handle + " has no locator: the object cannot be found");
        Identity found = Locate(locator, number);
        if (found.form == Identity::Form::Null)
            Broken(number, "no object at " + locator + " for " + handle);
        m_handles.emplace(handle, found);
    }

    Identity Locate(std::string const& locator, int number)
    {
        if (locator.rfind("part:", 0) == 0) {
            std::string file = locator.substr(5);
            if (PART_part* open = Part::FindPartByFileName(file))
                return {Identity::Form::Tag, open->GetTag()};
            std::filesystem::path path(file);
            if (path.is_relative() && !m_options.baseFolder.empty())
                path = std::filesystem::path(m_options.baseFolder) / path;
            std::error_code error;
            if (!std::filesystem::is_regular_file(path, error))
                Broken(number, "no part file " + path.string());
            try {
                return {Identity::Form::Tag, Part::LoadPart(path.string())->GetTag()};
            } catch (std::exception const& e) {
                Broken(number, "the part file " + path.string() + " cannot be opened: " + e.what());
            }
        }
        if (locator.rfind("part-name:", 0) == 0) {
            std::string const name = locator.substr(10);
            for (PART_part* part : Part::OpenParts())
                if (part->GetName() == name.c_str())
                    return {Identity::Form::Tag, part->GetTag()};
            return {};
        }
        std::size_t const slash = locator.find('/');
        std::size_t const hash = locator.rfind('#');
        if (slash == std::string::npos || hash == std::string::npos || hash < slash)
            Broken(number, "\"" + locator + "\" is no locator");
        Identity const partId = Resolve(locator.substr(0, slash), number);
        auto* part = ObjectOf<PART_part>(partId);
        if (part == nullptr)
            Broken(number, locator.substr(0, slash) + " is no part");
        int const classId = OM::ClassIdOf(locator.substr(slash + 1, hash - slash - 1));
        char* end = nullptr;
        std::string const ordinalText = locator.substr(hash + 1);
        long const ordinal = std::strtol(ordinalText.c_str(), &end, 10);
        if (classId == 0 || ordinalText.empty() || *end != '\0' || ordinal < 0)
            Broken(number, "\"" + locator + "\" names no class and place");
        long at = 0;
        for (OM::Object* object : OM::ObjectsOfClass(part->GetTag(), classId))
            if (object->GetOMClassId() == classId && at++ == ordinal)
                return {Identity::Form::Tag, object->GetOMTag()};
        return {};
    }

    Identity Resolve(std::string const& handle, int number)
    {
        auto found = m_handles.find(handle);
        if (found == m_handles.end())
            Broken(number, "handle " + handle + " is used before it is bound");
        return found->second;
    }

    /// A handle value: "@n", or 0 / null for no object. Returns the handle name ("" for none).
    static std::string HandleName(json const& value, std::string const& what, int number)
    {
        if (value.is_null())
            return {};
        if (value.is_number_integer() && value.get<long long>() == 0)
            return {};
        if (!value.is_string() || value.get<std::string>().size() < 2 || value.get<std::string>()[0] != '@')
            Broken(number, what + " is no handle");
        return value.get<std::string>();
    }

    void ReadValue(Argument& arg, json const& value, int number, std::string const& what)
    {
        Value& v = arg.value;
        v.present = true;
        switch (arg.kind) {
        case ArgKind::Logical:
            if (!value.is_boolean())
                Broken(number, what + " is no logical");
            v.logical = value.get<bool>();
            return;
        case ArgKind::Double: v.number = Number(value, what, number); return;
        case ArgKind::String:
        case ArgKind::Pathname:
        case ArgKind::Utf8:
            if (value.is_null()) {
                v.isNull = true;
                return;
            }
            if (!value.is_string())
                Broken(number, what + " is no text");
            v.text = value.get<std::string>();
            if (arg.kind == ArgKind::Pathname && arg.dir == ArgDir::In)
                v.text = ResolveJournalPath(std::move(v.text), m_options.baseFolder);
            return;
        case ArgKind::Enum: {
            if (!value.is_object())
                Broken(number, what + " is no enum value");
            auto member = value.find("member");
            auto number_ = value.find("value");
            if (number_ != value.end()) {
                v.integer = Integer(*number_, what, number, INT32_MIN, INT32_MAX);
            } else if (member != value.end() && member->is_string()) {
                int resolved = 0;
                auto const* type = TheRegistry().enums.count(arg.className) ? TheRegistry().enums[arg.className].get() : nullptr;
                if (!Korr_ask_enum_member_value(type, member->get<std::string>().c_str(), &resolved))
                    Broken(number, what + ": " + member->dump() + " is no member of " + arg.className);
                v.integer = resolved;
            } else {
                Broken(number, what + " has no enum value");
            }
            return;
        }
        case ArgKind::Tag:
        case ArgKind::Ptr:
            v.handleName = HandleName(value, what, number);
            v.isNull = v.handleName.empty();
            return;
        case ArgKind::Struct: {
            if (value.is_null()) {
                v.isNull = true;
                return;
            }
            auto values = value.is_object() ? value.find("values") : value.end();
            if (values == value.end() || !values->is_array())
                Broken(number, what + " is no struct");
            if (auto name = value.find("struct"); name != value.end() && name->is_string())
                arg.className = name->get<std::string>();
            arg.structType = Korr_lookup_struct(arg.className.c_str());
            if (arg.structType == nullptr)
                Broken(number, what + ": \"" + arg.className + "\" is no struct this host knows");
            for (json const& d : *values)
                v.doubles.push_back(Number(d, what, number));
            return;
        }
        case ArgKind::DoubleArray:
        case ArgKind::PtrArray:
        case ArgKind::TagArray:
        case ArgKind::StringArray: {
            auto count = value.is_object() ? value.find("count") : value.end();
            if (count == value.end())
                Broken(number, what + " is no array (no count)");
            v.integer = Integer(*count, what + " count", number, INT32_MIN, INT32_MAX);
            auto values = value.find("values");
            if (values == value.end() || values->is_null()) {
                v.isNull = true;
                return;
            }
            if (!values->is_array())
                Broken(number, what + " values are no array");
            for (json const& element : *values) {
                if (arg.kind == ArgKind::DoubleArray) {
                    v.doubles.push_back(Number(element, what, number));
                } else if (arg.kind == ArgKind::StringArray) {
                    if (!element.is_string())
                        Broken(number, what + " holds a value that is no text");
                    v.texts.push_back(element.get<std::string>());
                } else {
                    v.handleNames.push_back(HandleName(element, what, number));
                }
            }
            return;
        }
        }
    }

    void ReadCall(json const& object, int number)
    {
        Record record;
        record.line = number;
        record.className = Text(object, "class", number, true);
        record.cls = FindClass(record.className);
        record.ownedMember = Text(object, "member", number, true);
        std::string const kind = Text(object, "kind", number, false);
        if (!ParseCallKind(kind, &record.kind))
            Broken(number, "\"" + kind + "\" is no call kind (method, get or set)");
        if (auto at = object.find("seq"); at != object.end()) {
            record.seq = static_cast<int>(Integer(*at, "seq", number, 1, INT32_MAX));
            if (record.seq <= m_lastSeq)
                Broken(number, "seq " + std::to_string(record.seq) + " does not follow seq " + std::to_string(m_lastSeq));
            m_lastSeq = record.seq;
        }
        if (auto at = object.find("depth"); at != object.end())
            record.depth = static_cast<int>(Integer(*at, "depth", number, 0, 1000));
        if (auto at = object.find("parent"); at != object.end())
            record.parent = static_cast<int>(Integer(*at, "parent", number, 0, INT32_MAX));
        if (auto at = object.find("attr"); at != object.end())
            record.attributes = static_cast<int>(Integer(*at, "attr", number, INT32_MIN, INT32_MAX));
        record.javascript = Text(object, "js", number, false);
        if (auto at = object.find("code"); at != object.end()) {
            record.code = static_cast<int>(Integer(*at, "code", number, INT32_MIN, INT32_MAX));
            record.codePresent = true;
        }
        record.thisForm = ThisForm::Implicit;
        if (auto at = object.find("this"); at != object.end() && !at->is_null()) {
            if (!at->is_object() || at->size() != 1 || (!at->contains("ptr") && !at->contains("tag")))
                Broken(number, "\"this\" is null, {\"ptr\":...} or {\"tag\":...}");
            bool const isTag = at->contains("tag");
            record.thisForm = isTag ? ThisForm::Tag : ThisForm::Ptr;
            record.thisHandle = HandleName(isTag ? (*at)["tag"] : (*at)["ptr"], "the target", number);
        }
        if (auto at = object.find("args"); at != object.end() && !at->is_null()) {
            if (!at->is_array())
                Broken(number, "\"args\" is no array");
            int index = 0;
            for (auto const& a : *at) {
                ++index;
                std::string const what = "argument " + std::to_string(index);
                if (!a.is_object())
                    Broken(number, what + " is no object");
                Argument& arg = record.args.emplace_back();
                std::string const dir = Text(a, "dir", number, false);
                if (!ParseDirection(dir, &arg.dir))
                    Broken(number, what + ": \"" + dir + "\" is no direction (in, result or out)");
                std::string const kindName = Text(a, "kind", number, true);
                if (!ParseKind(kindName, &arg.kind))
                    Broken(number, what + ": \"" + kindName + "\" is no argument kind");
                arg.ownedName = Text(a, "name", number, false);
                arg.className = Text(a, "class", number, false);
                if (auto value = a.find("value"); value != a.end())
                    ReadValue(arg, *value, number, what + " (\"" + arg.ownedName + "\")");
                else if (arg.dir == ArgDir::In)
                    Broken(number, what + " (\"" + arg.ownedName + "\") is an input without a value");
            }
        }
        AddToGroup(std::move(record), number);
    }

    // A top-level record replays the group before it and begins the next.
    void AddToGroup(Record&& record, int number)
    {
        if (record.depth == 0)
            Flush();
        else if (m_group.empty())
            Broken(number, "a nested record without its top-level call");
        m_group.Add(std::move(record));
    }

    // ---- Replaying ----

    void Flush()
    {
        if (m_group.empty())
            return;
        ReplayGroup();
        m_group.clear();
    }

    void ResolveInputs(Record& record)
    {
        if (!record.thisHandle.empty())
            record.thisId = Resolve(record.thisHandle, record.line);
        for (Argument& arg : record.args)
            if (arg.dir == ArgDir::In && !arg.value.handleName.empty())
                arg.value.handle = Resolve(arg.value.handleName, record.line);
    }

    void ReplayGroup()
    {
        Record& top = m_group.front();
        m_result.line = top.line;
        ReplayFunction replay = FindReplayFunction(top);
        if (replay == nullptr)
            Broken(top.line, std::string("unknown member ") + CallKindName(top.kind) + " " + top.ClassName() + "." +
                                 top.Member() + (top.attributes ? " (attr " + std::to_string(top.attributes) + ")" : "") +
                                 (top.javascript.empty() ? "" : " (js " + top.javascript + ")"));
        ResolveInputs(top);
        Recorder& recorder = Recorder::Get();
        m_baseDepth = static_cast<int>(recorder.Depth());
        m_pairs.clear();
        m_nextChild = 0;
        m_diverged = false;
        m_active = &top;
        std::string failure;
        {
            Call call;
            BindCall(call, top);
            try {
                replay(call);
            } catch (Error::Exception const& e) {
                failure = e.askCode() == KORR_REPLAY_FAILED ? e.askText() : std::string("the call raised ") + e.what();
            } catch (std::exception const& e) {
                failure = std::string("the call raised ") + e.what();
            } catch (...) {
                failure = "the call raised an exception that is no std::exception";
            }
            recorder.CloseAbove(static_cast<std::size_t>(m_baseDepth), KORR_SYSTEM_EXCEPTION_CODE, Status::Aborted);
            recorder.failureInFlight = false;
        }
        m_active = nullptr;
        if (!failure.empty()) {
            if (failure.rfind("line ", 0) != 0)
                failure = "line " + std::to_string(top.line) + ": " + failure;
            throw BrokenJournal{failure};
        }
        if (m_pairs.empty())
            Broken(top.line, std::string("the replay function of ") + top.ClassName() + "." + top.Member() +
                                 " made no call of it");
        if (!m_diverged && m_nextChild + 1 < m_group.size())
            Mismatch(m_group[m_nextChild + 1], std::string("the replay did not make the nested call ") +
                                                   m_group[m_nextChild + 1].ClassName() + "." + m_group[m_nextChild + 1].Member());
        ++m_result.replayed;
        if (m_options.autotest)
            PrintResults(top);
    }

    // Journals repeat their members: the last look-up is kept.
    ReplayFunction FindReplayFunction(Record& top)
    {
        if (m_last.replay && m_last.className == top.className && m_last.kind == top.kind &&
            m_last.member == top.Member() && m_last.attributes == top.attributes && m_last.javascript == top.javascript) {
            top.cls = m_last.cls;
            return m_last.replay;
        }
        if (!FileInitializer::IsRegistered(top.ClassName()) && !Korr_is_class_created(top.ClassName()))
            Broken(top.line, std::string("unknown class ") + top.ClassName());
        FileInitializer::Initialize(top.ClassName());
        top.cls = FindClass(top.ClassName());
        ReplayFunction replay = Korr_find_replay_function(top.ClassName(), top.kind, top.Member(), top.attributes,
                                                          top.javascript.empty() ? nullptr : top.javascript.c_str());
        m_last = {top.className, top.kind, top.Member(), top.attributes, top.javascript, top.cls, replay};
        return replay;
    }

    void PrintResults(Record const& top)
    {
        if (m_options.autotestLines == nullptr)
            return;
        for (Argument const& arg : top.args) {
            if (arg.dir == ArgDir::In || (arg.kind != ArgKind::Ptr && arg.kind != ArgKind::Tag) || arg.value.handleName.empty())
                continue;
            auto found = m_handles.find(arg.value.handleName);
            if (found == m_handles.end() || found->second.form != Identity::Form::Tag)
                continue;
            tag_t const tag = static_cast<tag_t>(found->second.value);
            std::string cls = Korr_ask_object_class(tag);
            for (std::string& line : Autotest::Print(cls.empty() ? arg.className.c_str() : cls.c_str(), tag, arg.Name()))
                m_options.autotestLines->push_back(std::move(line));
        }
    }

    Record* ExpectedOf(Record const& record)
    {
        if (m_active == nullptr)
            return nullptr;
        for (auto& pair : m_pairs)
            if (pair.first == &record)
                return pair.second;
        return nullptr;
    }

    static std::string CompareDeclarations(Record const& live, Record const& expected)
    {
        if (live.args.size() != expected.args.size())
            return std::string(expected.ClassName()) + "." + expected.Member() + " takes " + std::to_string(live.args.size()) +
                   " arguments, the record has " + std::to_string(expected.args.size());
        for (std::size_t i = 0; i < live.args.size(); ++i) {
            Argument const& l = live.args[i];
            Argument const& e = expected.args[i];
            bool const textLike = (l.kind == ArgKind::String || l.kind == ArgKind::Pathname) &&
                                  (e.kind == ArgKind::String || e.kind == ArgKind::Pathname);
            if (l.dir != e.dir || (l.kind != e.kind && !textLike) || (!e.ownedName.empty() && e.ownedName != l.Name()))
                return "argument " + std::to_string(i + 1) + " is " + DirName(l.dir) + " " + KindName(l.kind) + " \"" +
                       l.Name() + "\", the record has " + DirName(e.dir) + " " + KindName(e.kind) + " \"" + e.ownedName + "\"";
        }
        return {};
    }

    void Mismatch(Record const& expected, std::string const& text)
    {
        if (m_result.exitCode < 1)
            m_result.exitCode = 1;
        std::string where = expected.seq ? "seq " + std::to_string(expected.seq) : "the call";
        m_result.messages.push_back(where + " (line " + std::to_string(expected.line) + ", " + expected.ClassName() + "." +
                                    expected.Member() + "): " + text);
    }

    /// Binds a handle to what the replay produced; a handle bound before must name the same object. What
    /// names the argument, made only for a message.
    template <class What>
    bool Bind(std::string const& handle, Identity live, Record const& expected, What const& what)
    {
        if (handle.empty())
            return live.form == Identity::Form::Null;
        auto [at, inserted] = m_handles.try_emplace(handle, live);
        if (inserted || at->second == live)
            return true;
        bool const gone = live.form == Identity::Form::Null && ObjectOf<void>(at->second) == nullptr;
        Mismatch(expected, what() + " is " + handle +
                               (gone ? ", an object deleted or closed before this call" : ", the replay gave another object"));
        return true;
    }

    // The target and the input handles are bound whatever the call answered: a nested record's may be
    // objects its top-level call made, which the journal names nowhere before.
    void BindAndCheck(Record const& live, Record const& expected)
    {
        if (!expected.thisHandle.empty())
            Bind(expected.thisHandle, live.thisId, expected, [] { return std::string("the target"); });
        bool const check = m_options.check;
        for (std::size_t i = 0; i < expected.args.size() && i < live.args.size(); ++i) {
            Argument const& e = expected.args[i];
            if (e.dir != ArgDir::In || !e.value.present || (e.kind != ArgKind::Tag && e.kind != ArgKind::Ptr))
                continue;
            auto const what = [&e] { return std::string("argument \"") + e.Name() + "\""; };
            if (!Bind(e.value.handleName, live.args[i].value.handle, expected, what) && check)
                Mismatch(expected, what() + " expected no object, replayed one");
        }
        if (check && expected.codePresent && expected.code != live.code) {
            Mismatch(expected, "code expected " + std::to_string(expected.code) + ", replayed " + std::to_string(live.code));
            return;
        }
        if (live.code != 0)
            return;
        for (std::size_t i = 0; i < expected.args.size() && i < live.args.size(); ++i) {
            Argument const& e = expected.args[i];
            Argument const& l = live.args[i];
            if (!e.value.present || (e.dir == ArgDir::In && (e.kind == ArgKind::Tag || e.kind == ArgKind::Ptr)))
                continue;
            auto const what = [&e] {
                return std::string(e.dir == ArgDir::In ? "argument" : "result") + " \"" + e.Name() + "\"";
            };
            if (e.kind == ArgKind::Tag || e.kind == ArgKind::Ptr) {
                if (!Bind(e.value.handleName, l.value.handle, expected, what) && check)
                    Mismatch(expected, what() + " expected no object, replayed one");
                continue;
            }
            if (e.kind == ArgKind::TagArray || e.kind == ArgKind::PtrArray) {
                if (check && e.value.integer != l.value.integer) {
                    Mismatch(expected, what() + " count expected " + std::to_string(e.value.integer) + ", replayed " +
                                           std::to_string(l.value.integer));
                    continue;
                }
                for (std::size_t k = 0; k < e.value.handleNames.size() && k < l.value.handles.size(); ++k)
                    Bind(e.value.handleNames[k], l.value.handles[k], expected,
                         [&what, k] { return what() + " element " + std::to_string(k); });
                continue;
            }
            if (!check || e.dir == ArgDir::In)
                continue;
            std::string difference = CompareValue(e, l);
            if (!difference.empty())
                Mismatch(expected, what() + " " + difference);
        }
    }

    bool SameDouble(double expected, double replayed) const
    {
        if (std::isnan(expected) || std::isnan(replayed))
            return std::isnan(expected) && std::isnan(replayed);
        if (expected == replayed)
            return true;
        return m_options.tolerance > 0 &&
               std::abs(expected - replayed) <= m_options.tolerance * std::max(std::abs(expected), std::abs(replayed));
    }

    std::string CompareValue(Argument const& e, Argument const& l) const
    {
        Value const& x = e.value;
        Value const& y = l.value;
        auto differs = [](std::string const& a, std::string const& b) { return "expected " + a + ", replayed " + b; };
        auto d = [](double v) { return FormatDouble(v); };
        switch (e.kind) {
        case ArgKind::Logical:
            return x.logical == y.logical ? "" : differs(x.logical ? "true" : "false", y.logical ? "true" : "false");
        case ArgKind::Double: return SameDouble(x.number, y.number) ? "" : differs(d(x.number), d(y.number));
        case ArgKind::String:
        case ArgKind::Pathname:
        case ArgKind::Utf8:
            if (x.isNull != y.isNull || x.text != y.text)
                return differs(x.isNull ? "null" : "\"" + x.text + "\"", y.isNull ? "null" : "\"" + y.text + "\"");
            return "";
        case ArgKind::Enum:
            return x.integer == y.integer ? "" : differs(std::to_string(x.integer), std::to_string(y.integer));
        case ArgKind::DoubleArray:
        case ArgKind::StringArray: {
            if (x.integer != y.integer)
                return "count " + differs(std::to_string(x.integer), std::to_string(y.integer));
            if (e.kind == ArgKind::DoubleArray) {
                for (std::size_t k = 0; k < x.doubles.size() && k < y.doubles.size(); ++k)
                    if (!SameDouble(x.doubles[k], y.doubles[k]))
                        return "element " + std::to_string(k) + " " + differs(d(x.doubles[k]), d(y.doubles[k]));
                if (x.doubles.size() != y.doubles.size() && !x.isNull)
                    return "values " + differs(std::to_string(x.doubles.size()), std::to_string(y.doubles.size()));
            } else {
                for (std::size_t k = 0; k < x.texts.size() && k < y.texts.size(); ++k)
                    if (x.texts[k] != y.texts[k])
                        return "element " + std::to_string(k) + " " + differs("\"" + x.texts[k] + "\"", "\"" + y.texts[k] + "\"");
                if (x.texts.size() != y.texts.size() && !x.isNull)
                    return "values " + differs(std::to_string(x.texts.size()), std::to_string(y.texts.size()));
            }
            return "";
        }
        default: return "";
        }
    }

    ReplayOptions const& m_options;
    ReplayResult m_result;
    bool m_sawHeader = false;
    int m_lastSeq = 0;
    RecordGroup m_group;
    // The last line scanned in one pass, as the pattern of the next: a record's reading depends on its
    // line and the base folder alone, so a line differing from it only in its values (the steps of a
    // cycle) reads as that record with its own values, and the same line again as the same record.
    LineLayout m_layout;
    std::unordered_map<std::string, Identity> m_handles;
    std::unique_ptr<char[]> m_buffer;
    struct LastLookUp {
        std::string className;
        CallKind kind = CallKind::Method;
        std::string member;
        int attributes = 0;
        std::string javascript;
        Korr_type_class_s* cls = nullptr;
        ReplayFunction replay = nullptr;
    } m_last;
    // The replay of the current group.
    Record* m_active = nullptr;
    int m_baseDepth = 0;
    std::vector<std::pair<Record*, Record*>> m_pairs;
    std::size_t m_nextChild = 0;
    bool m_diverged = false;
};

ReplayResult Replay(std::istream& in, ReplayOptions const& options)
{
    InitializeHostAutomation();
    s_readInOnePass = 0;
    bool recording = false;
    if (!options.recordPath.empty()) {
        try {
            Journal::StartRecording(options.recordPath);
            recording = true;
        } catch (std::exception const& e) {
            return {2, {std::string("cannot record the replay: ") + e.what()}, 0, 0};
        }
    }
    Replayer replayer(options);
    ReplayResult result = replayer.Run(in);
    if (recording)
        Journal::StopRecording();
    return result;
}

}  // namespace

ReplayResult ReplayJournalFile(std::string const& path, ReplayOptions const& options)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {2, {"cannot read the journal " + path}, 0, 0};
    std::error_code error;
    if (!options.recordPath.empty() && std::filesystem::equivalent(path, options.recordPath, error))
        return {2, {"the replay cannot be recorded into the journal it reads (" + path + ")"}, 0, 0};
    ReplayOptions withFolder = options;
    if (withFolder.baseFolder.empty())
        withFolder.baseFolder = std::filesystem::path(path).parent_path().string();
    return Replay(in, withFolder);
}

ReplayResult ReplayJournalText(std::string const& text, ReplayOptions const& options)
{
    // The text is read where it is, not copied into a string stream of its own.
    struct TextBuffer : std::streambuf {
        explicit TextBuffer(std::string const& text)
        {
            char* const begin = const_cast<char*>(text.data());
            setg(begin, begin, begin + text.size());
        }
    } buffer(text);
    std::istream in(&buffer);
    return Replay(in, options);
}

void Testing::ReadRecordsInOnePass(bool enabled)
{
    s_onePass = enabled;
}

int Testing::RecordsReadInOnePass()
{
    return s_readInOnePass;
}

}  // namespace Velk::Korr

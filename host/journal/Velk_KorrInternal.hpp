// The framework's own state, shared by the registries, the recorder, the journal writer and reader, the
// replayer and the autotest printer. Not for callers outside host/journal.
#pragma once

#include "journal/Velk_Korr.hpp"
#include "journal/Velk_Property.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct Korr_type_class_s {
    std::string name;
    bool created = false;
    bool hostRoot = false;
    std::string parent;
    std::string templateName;
    std::string elementClass;
    Velk::Korr::PrintFunction print = nullptr;
    Velk::Korr::PrintFunction customPrint = nullptr;
    Velk::Korr::BuilderInitialisationFunction initialise = nullptr;
    struct Accessor {
        std::string property;
        Velk::Korr::ReplayFunction getter;
        bool isTag;
        bool subobject;
    };
    std::vector<Accessor> accessors;
};

struct Korr_type_enum_s {
    std::string name;
    int size = 4;
    std::vector<std::pair<std::string, int>> members;
};

struct Korr_type_struct_s {
    std::string name;
    std::vector<std::string> fields;
};

namespace Velk::Korr::Internal {

/// A recorded or expected argument value.
struct Value {
    bool present = false;  // a value was recorded (results: only with code 0) or written
    bool isNull = false;   // null text, null struct, null pointer
    bool logical = false;
    double number = 0.0;
    long long integer = 0;  // enum value, array count
    std::string text;       // text, path, enum member, struct name
    Identity handle;        // tag or ptr
    std::string handleName; // expected records: the handle written ("@3"), "" for literal 0 / null
    std::vector<double> doubles;
    std::vector<Identity> handles;
    std::vector<std::string> handleNames;
    std::vector<std::string> texts;

    void Reset()
    {
        present = isNull = logical = false;
        number = 0.0;
        integer = 0;
        text.clear();
        handle = {};
        handleName.clear();
        doubles.clear();
        handles.clear();
        handleNames.clear();
        texts.clear();
    }
};

struct Argument {
    ArgDir dir = ArgDir::In;
    ArgKind kind = ArgKind::Logical;
    const char* name = "";
    std::string ownedName;  // expected records own their names
    std::string className;  // class, enum or struct record name
    Korr_type_enum_s const* enumType = nullptr;
    Korr_type_struct_s const* structType = nullptr;
    bool nonNull = false;
    std::string templateClass;
    Value value;
    // Live places of results and outputs.
    void* place = nullptr;
    int* countPlace = nullptr;
    IdentityReader readIdentity = nullptr;
    IdentityArrayReader readIdentityAt = nullptr;

    const char* Name() const { return ownedName.empty() ? name : ownedName.c_str(); }

    /// As a new argument, keeping the room of its texts and arrays.
    void Reset()
    {
        dir = ArgDir::In;
        kind = ArgKind::Logical;
        name = "";
        ownedName.clear();
        className.clear();
        enumType = nullptr;
        structType = nullptr;
        nonNull = false;
        templateClass.clear();
        value.Reset();
        place = nullptr;
        countPlace = nullptr;
        readIdentity = nullptr;
        readIdentityAt = nullptr;
    }
};

enum class ThisForm : std::uint8_t { None, Implicit, Ptr, Tag };
enum class Status : std::uint8_t { Open, Ok, Aborted, Rethrown };

struct Record {
    int seq = 0;
    int depth = 0;
    int parent = 0;
    Korr_type_class_s* cls = nullptr;
    std::string className;  // expected records
    CallKind kind = CallKind::Method;
    const char* member = "";
    std::string ownedMember;
    int attributes = 0;
    std::string javascript;
    ReplayFunction replay = nullptr;
    ThisForm thisForm = ThisForm::None;
    Identity thisId;
    std::string thisHandle;  // expected records
    std::vector<Argument> args;
    bool codePresent = false;
    int code = 0;
    Status status = Status::Open;
    bool suppressed = false;
    bool argumentsEnded = false;
    bool frameworkFailure = false;
    int line = 0;  // expected records: the journal line

    const char* ClassName() const { return cls ? cls->name.c_str() : className.c_str(); }
    const char* Member() const { return ownedMember.empty() ? member : ownedMember.c_str(); }
    void Reset();
};

const char* KindName(ArgKind kind);
const char* DirName(ArgDir dir);
const char* CallKindName(CallKind kind);
const char* StatusName(Status status);
bool ParseKind(std::string_view text, ArgKind* kind);
/// "method", "get" or "set" ("" is a method).
bool ParseCallKind(std::string_view text, CallKind* kind);
/// "in", "result" or "out" ("" is in).
bool ParseDirection(std::string_view text, ArgDir* dir);
bool IsArrayKind(ArgKind kind);

/// The registries. Leaked on purpose: static objects of libraries unregister from them at exit in any order.
struct Registry {
    std::unordered_map<std::string, std::unique_ptr<Korr_type_class_s>> classes;
    std::unordered_map<std::string, std::unique_ptr<Korr_type_enum_s>> enums;
    std::unordered_map<std::string, std::unique_ptr<Korr_type_struct_s>> structs;
    struct File {
        std::string name;
        ClassFunction initialize;
        ClassFunction destroy;
        bool ran = false;
    };
    std::vector<File> files;
    struct Interfaces {
        std::string name;
        IKRInterface* journalled;
        IKRInterface* unjournalled;
    };
    std::vector<Interfaces> interfaces;
    std::vector<std::pair<std::string, std::string>> creators;
    struct ReplayKey {
        std::string className;
        CallKind kind;
        std::string member;
        int attributes;
        std::string javascript;
        bool operator<(ReplayKey const& o) const
        {
            return std::tie(className, kind, member, attributes, javascript) <
                   std::tie(o.className, o.kind, o.member, o.attributes, o.javascript);
        }
    };
    std::map<ReplayKey, ReplayFunction> replays;
    std::unordered_map<tag_t, std::string> objectClasses;
};
Registry& TheRegistry();
Korr_type_class_s* FindClass(std::string const& name);
/// The accessor of a property on the class or its nearest ancestor that declares it (case-insensitive).
Korr_type_class_s::Accessor const* FindAccessor(std::string const& className, std::string const& property);

/// Observes the records of a replay: pairs them with the expected ones and binds handles.
class ReplayObserver {
public:
    virtual ~ReplayObserver() = default;
    /// A record started (not suppressed). May raise to stop the call.
    virtual void OnStart(Record& record) = 0;
    /// The arguments of a record are declared. May raise.
    virtual void OnArgumentsEnded(Record& record) = 0;
    /// A record ended with its results read (not suppressed).
    virtual void OnEnd(Record& record) = 0;
};

/// The recorder.
class Recorder {
public:
    static Recorder& Get();

    Record& Start(Korr_type_class_s* cls, CallKind kind, const char* member, ReplayFunction replay);
    /// The record being declared; null (with a note) when none is open.
    Record* Current();
    void End(int code);
    bool HadException(int code);
    /// Closes every record above depth with the code and status.
    void CloseAbove(std::size_t depth, int code, Status status);
    std::size_t Depth() const { return m_stack.size(); }

    int pauses = 0;
    bool forceHadException = false;
    /// Set while an error the framework raised inside a replayed call travels out of it.
    bool failureInFlight = false;
    void ResetSequence();
    std::vector<std::size_t> entryDepths;
    ReplayObserver* observer = nullptr;

    /// Called with every finished top-level group (top record first, then its nested records in start
    /// order; suppressed ones included, flagged).
    using GroupSink = void (*)(std::vector<Record*> const& group);
    GroupSink sink = nullptr;

private:
    void Finish(Record& record, int code, Status status);
    void CloseAbandonedAbove(std::uintptr_t frame);
    void ReadResults(Record& record);
    void RunCreatorPostStep(Record& record);
    std::vector<std::unique_ptr<Record>> m_pool;
    std::size_t m_used = 0;
    std::vector<Record*> m_stack;
    std::vector<Record*> m_group;
    int m_nextSeq = 1;
};

/// Points the call at the record whose arguments it hands out (and sizes its result places).
void BindCall(Call& call, Record const& record);
/// Raises KORR_REPLAY_FAILED with the text (the replay stops).
[[noreturn]] void ReplayFailure(std::string const& text);

/// Learns the object's class when it is more derived than what is known.
void NoteObjectClass(Identity identity, std::string const& className);

/// Calls a getter replay function for the object and answers the identity of the result and its
/// declared class (the journal paused).
bool CallGetter(ReplayFunction getter, Identity target, bool targetIsTag, Identity* value, std::string* className);

// Journal reader (Velk_KorrRecordScanner.cpp).
/// A path name of a journal read against the folder: a relative one is joined to it, others are kept.
std::string ResolveJournalPath(std::string text, std::string const& baseFolder);
/// Reads a call record in one pass into the record (reset; the arguments it holds from a record read
/// before are used again for this one's); relative input path names are read against the folder. False when the line is anything but a call record it can read in full (the record is then
/// left half-read): the general reader takes such lines. Its records are those the general reader makes.
bool ScanCallRecord(std::string_view line, std::string const& baseFolder, Record& record);

/// A call line read in one pass, as a pattern for the lines after it: the bytes around its values (the
/// values a call record's fields, scalar arguments and array elements take) and the record it read to.
/// A line with the same bytes around its values reads to that record with its own values.
struct LineLayout {
    enum class What : std::uint8_t { RecordInteger, ArgumentValue, DoubleElement, TextElement };
    struct Value {
        std::uint32_t start;  // where the value's reader starts (at any space before it)
        std::uint32_t end;    // just after the value
        What what;
        std::uint32_t index;    // RecordInteger: which key; otherwise the argument
        std::uint32_t element;  // array elements: which
    };
    std::string line;  // empty after a line the quick reader gives up on
    std::vector<Value> values;
    std::vector<Value> scanned;  // room for the values of the line being scanned
    Record record;
    // The record is kept once two lines in a row have the layout (a line alone costs no copy), never
    // for a record with a struct.
    bool usable = false;
};
/// ScanCallRecord that also makes the line the layout's, its record kept in it only when the line has the
/// layout of the line before (nothing of the line kept when it is not read).
bool ScanCallRecord(std::string_view line, std::string const& baseFolder, Record& record, LineLayout& layout);
/// Reads a line with the layout's bytes around its values into the record: the layout's record with the
/// line's own values, exactly what ScanCallRecord makes of the line. False for any other line (the
/// record is then left as a spare record: reset, its arguments to be used again).
bool ReadInLayout(std::string_view line, LineLayout const& layout, std::string const& baseFolder, Record& record);

// Journal writer (Velk_JournalFile.cpp).
void WriteGroup(std::vector<Record*> const& group);
void AppendDouble(std::string& out, double value);
void AppendString(std::string& out, std::string_view text);
/// Formats a record with handles taken from the writer's table (tests and benchmark).
std::string FormatRecordForTest(Record const& record);

/// Autotest runs (Velk_Autotest.cpp).
bool AutotestRunning();

}  // namespace Velk::Korr::Internal

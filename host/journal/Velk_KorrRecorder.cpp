// The recorder: the stack of open records, argument declarations, closing, the exception hand-back of
// the framework and the entry guard.
//
// Records left open. A wrapper's record is closed by the Korr_end_call of the same wrapper. When an
// exception that is no std::exception escapes a wrapper, its record stays open; the framework finds such
// records by the machine-stack frame of the wrapper that started each (the wrapper calls Korr_start_*,
// Korr_end_call and Korr_had_exception itself, so all three see its frame; a record's enclosing records
// were started by frames above it, its siblings by frames at the same place):
//  - Korr_end_call and Korr_had_exception close every record above the one started from the caller's
//    frame;
//  - Korr_start_* closes the records started from frames at or below the caller's, which cannot enclose
//    it;
//  - the entry guard closes what was opened since the entry, the replayer what a top-level call left.
#include "journal/Velk_KorrInternal.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace Velk::Korr::Internal {

namespace {

// Address of the wrapper's stack frame, refreshed by the exported start, end and had-exception
// calls before they enter the recorder. Zero means no frame is known, and the checks for abandoned
// records are then skipped.
thread_local std::uintptr_t t_callerFrame = 0;

void Note(std::string const& line)
{
    System::WriteLog(System::LogChannel::System, line);
}

}  // namespace

const char* KindName(ArgKind kind)
{
    switch (kind) {
    case ArgKind::Logical: return "logical";
    case ArgKind::Double: return "double";
    case ArgKind::String: return "string";
    case ArgKind::Pathname: return "pathname";
    case ArgKind::Utf8: return "utf8";
    case ArgKind::Enum: return "enum";
    case ArgKind::Tag: return "tag";
    case ArgKind::Ptr: return "ptr";
    case ArgKind::Struct: return "struct";
    case ArgKind::DoubleArray: return "double_array";
    case ArgKind::PtrArray: return "ptr_array";
    case ArgKind::TagArray: return "tag_array";
    case ArgKind::StringArray: return "string_array";
    }
    return "?";
}

// Reverse of KindName: the text must match a name exactly, case included. On failure it returns
// false and leaves *kind untouched, so a caller must test the result before using it.
bool ParseKind(std::string_view text, ArgKind* kind)
{
    // A kind missing from this list can still be written by KindName but is never recognised here,
    // so a new ArgKind has to be added in both places.
    static constexpr ArgKind all[] = {ArgKind::Logical, ArgKind::Double,      ArgKind::String,   ArgKind::Pathname,
                                      ArgKind::Utf8,    ArgKind::Enum,        ArgKind::Tag,      ArgKind::Ptr,
                                      ArgKind::Struct,  ArgKind::DoubleArray, ArgKind::PtrArray, ArgKind::TagArray,
                                      ArgKind::StringArray};
    // Every record's arguments name their kinds: the names are measured once.
    static auto const names = [] {
        std::array<std::string_view, std::size(all)> measured;
        for (std::size_t i = 0; i < measured.size(); ++i)
            measured[i] = KindName(all[i]);
        return measured;
    }();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (text == names[i]) {
            *kind = all[i];
            return true;
        }
    return false;
}

bool IsArrayKind(ArgKind kind)
{
    return kind == ArgKind::DoubleArray || kind == ArgKind::PtrArray || kind == ArgKind::TagArray ||
           kind == ArgKind::StringArray;
}

const char* DirName(ArgDir dir)
{
    // Whatever is neither In nor Result is named "out", so a further direction would be written as
    // "out" until it gets its own case.
    return dir == ArgDir::In ? "in" : dir == ArgDir::Result ? "result" : "out";
}

const char* CallKindName(CallKind kind)
{
    return kind == CallKind::Method ? "method" : kind == CallKind::Get ? "get" : "set";
}

const char* StatusName(Status status)
{
    switch (status) {
    case Status::Open: return "open";
    case Status::Ok: return "ok";
    case Status::Aborted: return "aborted";
    case Status::Rethrown: return "rethrown";
    }
    return "?";
}

// Records are pooled and handed out again, so every field has to return to its starting value
// here. A field added to Record without a line in this method would carry the value of an earlier
// call into a later one.
void Record::Reset()
{
    seq = depth = parent = 0;
    cls = nullptr;
    className.clear();
    kind = CallKind::Method;
    member = "";
    ownedMember.clear();
    attributes = 0;
    javascript.clear();
    replay = nullptr;
    thisForm = ThisForm::None;
    thisId = {};
    thisHandle.clear();
    args.clear();
    codePresent = false;
    code = 0;
    status = Status::Open;
    suppressed = argumentsEnded = frameworkFailure = false;
    line = 0;
}

namespace {

// The frame each open record was started from, kept beside the stack.
std::vector<std::uintptr_t>& Frames()
{
    static thread_local std::vector<std::uintptr_t> frames;
    return frames;
}

}  // namespace

Recorder& Recorder::Get()
{
    // Created on first use and never deleted, so code that runs in static destructors at exit can
    // still reach it.
    static auto* recorder = new Recorder;
    return *recorder;
}

// Opens a record beneath the innermost one still open. Abandoned records are closed first because
// depth, parent and inherited suppression are all taken from the top of the stack. The replay
// function is just kept with the record, not called here.
Record& Recorder::Start(Korr_type_class_s* cls, CallKind kind, const char* member, ReplayFunction replay)
{
    // Read once into a local, because closing records below runs the observer and the sink, and
    // recording calls made there would overwrite the shared value.
    std::uintptr_t const frame = t_callerFrame;
    // A record started from a frame that is not above the caller's cannot enclose this call: an
    // exception abandoned it.
    while (!m_stack.empty() && frame != 0 && Frames().back() != 0 && Frames().back() <= frame)
        Finish(*m_stack.back(), KORR_SYSTEM_EXCEPTION_CODE, Status::Aborted);
    if (m_used == m_pool.size())
        m_pool.push_back(std::make_unique<Record>());
    // The pool holds pointers, so records already on the stack or in the group stay where they are
    // when it grows. Slots are not reused until the top-level call has ended, since the group
    // still refers to closed records.
    Record& record = *m_pool[m_used++];
    record.Reset();
    record.cls = cls;
    record.kind = kind;
    record.member = member ? member : "";
    record.replay = replay;
    record.depth = static_cast<int>(m_stack.size());
    record.parent = m_stack.empty() ? 0 : m_stack.back()->seq;
    // Suppression is fixed when the record starts and passes down: a call nested in a suppressed
    // one stays suppressed even if the pause has ended meanwhile.
    record.suppressed = pauses > 0 || (!m_stack.empty() && m_stack.back()->suppressed);
    // A suppressed record takes no number, so pausing leaves no gap: with records 4 and 5 around a
    // paused call, the paused one has 0.
    record.seq = record.suppressed ? 0 : m_nextSeq++;
    m_stack.push_back(&record);
    // Frames() must grow and shrink together with m_stack, because the closing code uses one index
    // for both.
    Frames().push_back(frame);
    // The group keeps every record of the top-level call in starting order, closed and suppressed
    // ones included, until the sink has been given it.
    m_group.push_back(&record);
    if (observer && !record.suppressed)
        observer->OnStart(record);
    return record;
}

// Gives the record that declarations go to. It returns null after logging when no call is open, so
// each caller has to test the pointer; the declaration is then dropped rather than raising an
// error in the wrapper.
Record* Recorder::Current()
{
    if (m_stack.empty()) {
        Note("Journal: an argument was declared outside every call");
        return nullptr;
    }
    return m_stack.back();
}

// Closes the caller's own record as Ok with the given code. The abandoned records above it must go
// first, otherwise the code would be written to the innermost leftover and the caller's record
// would remain open.
void Recorder::End(int code)
{
    if (m_stack.empty()) {
        Note("Journal: Korr_end_call without an open call");
        return;
    }
    CloseAbandonedAbove(t_callerFrame);
    Finish(*m_stack.back(), code, Status::Ok);
}

// Tells a wrapper whether a framework failure is under way, and if so closes its record as
// rethrown. The failure flag is not cleared here but when the stack empties in Finish, so each
// enclosing wrapper that asks on the way out also gets true.
bool Recorder::HadException(int code)
{
    if (!forceHadException && !failureInFlight)
        return false;
    CloseAbandonedAbove(t_callerFrame);
    if (!m_stack.empty())
        Finish(*m_stack.back(), code, Status::Rethrown);
    return true;
}

// With records started from 0x9000, 0x8000 and 0x7000, an end call from 0x8000 finds its match at
// index 1 and finishes records until two are left, so the one from 0x7000 is aborted and the
// caller's is on top. If no record has the caller's frame, none is closed.
void Recorder::CloseAbandonedAbove(std::uintptr_t frame)
{
    // The wrapper ending a record calls from the frame it started the record from: the records above
    // the one started from this very frame were left open by an exception.
    if (frame == 0 || Frames().back() == frame)
        return;
    auto const& frames = Frames();
    // Searching from the top finds the innermost match, so an older record with the same frame
    // address is not mistaken for the caller's.
    for (std::size_t i = frames.size(); i-- > 0;) {
        if (frames[i] != frame)
            continue;
        while (m_stack.size() > i + 1)
            Finish(*m_stack.back(), KORR_SYSTEM_EXCEPTION_CODE, Status::Aborted);
        // Finish has shortened the very vector this loop walks, so the search must stop here.
        return;
    }
}

// Leaves the outermost depth records open. Each Finish takes its record off the stack, which is
// what ends the loop.
void Recorder::CloseAbove(std::size_t depth, int code, Status status)
{
    while (m_stack.size() > depth)
        Finish(*m_stack.back(), code, status);
}

void Recorder::ResetSequence()
{
    // The next record that is not suppressed gets number 1, which leaves 0 free to mean no parent
    // or no number.
    m_nextSeq = 1;
}

// Copies the wrapper's output variables into the record. It runs when the call ends because the
// places hold no results yet when they are declared, so they must stay valid until then. Arguments
// with direction In already took their values at declaration.
void Recorder::ReadResults(Record& record)
{
    for (Argument& arg : record.args) {
        if (arg.dir == ArgDir::In || arg.place == nullptr)
            continue;
        Value& v = arg.value;
        v.present = true;
        switch (arg.kind) {
        case ArgKind::Logical: v.logical = *static_cast<bool*>(arg.place); break;
        case ArgKind::Double: v.number = *static_cast<double*>(arg.place); break;
        case ArgKind::String:
        case ArgKind::Pathname:
        case ArgKind::Utf8: {
            char const* text = *static_cast<char**>(arg.place);
            // A null pointer and an empty string both leave the text empty; isNull is what tells
            // them apart.
            v.isNull = text == nullptr;
            if (text)
                v.text = text;
            break;
        }
        case ArgKind::Enum: v.integer = *static_cast<int*>(arg.place); break;
        case ArgKind::Tag: {
            tag_t tag = *static_cast<tag_t*>(arg.place);
            v.handle = tag ? Identity{Identity::Form::Tag, tag} : Identity{};
            break;
        }
        case ArgKind::Ptr:
            v.handle = arg.readIdentity(arg.place);
            v.isNull = v.handle.form == Identity::Form::Null;
            break;
        // A struct result is marked present, but none of its contents are copied.
        case ArgKind::Struct: break;
        case ArgKind::DoubleArray:
        case ArgKind::TagArray:
        case ArgKind::PtrArray:
        case ArgKind::StringArray: {
            // The count is read through its own pointer at this point, since the call fills it in
            // together with the array.
            int count = arg.countPlace ? *arg.countPlace : 0;
            v.integer = count;
            void* array = *static_cast<void**>(arg.place);
            v.isNull = array == nullptr;
            // The reported count and the null flag are kept even when there are no elements to
            // copy: a count of 3 with a null array gives integer 3, isNull set and empty lists.
            if (array == nullptr || count <= 0)
                break;
            if (arg.kind == ArgKind::DoubleArray) {
                v.doubles.assign(static_cast<double*>(array), static_cast<double*>(array) + count);
                break;
            }
            (arg.kind == ArgKind::StringArray ? v.texts.reserve(static_cast<std::size_t>(count))
                                              : v.handles.reserve(static_cast<std::size_t>(count)));
            for (int i = 0; i < count; ++i) {
                if (arg.kind == ArgKind::TagArray) {
                    tag_t tag = static_cast<tag_t*>(array)[i];
                    v.handles.push_back(tag ? Identity{Identity::Form::Tag, tag} : Identity{});
                } else if (arg.kind == ArgKind::PtrArray) {
                    // The reader is given the place, not the array pointer, because it alone knows
                    // the element type; the array pointer served just for the null test above.
                    v.handles.push_back(arg.readIdentityAt(arg.place, i));
                } else {
                    char const* text = static_cast<char**>(array)[i];
                    // Null entries become empty strings, so the list keeps one text per element
                    // and the indexes still match the caller's array.
                    v.texts.emplace_back(text ? text : "");
                }
            }
            break;
        }
        }
        // Remembers which class a returned object was declared with. Elements of tag and pointer
        // arrays are not noted.
        if ((arg.kind == ArgKind::Tag || arg.kind == ArgKind::Ptr) && !arg.className.empty())
            NoteObjectClass(v.handle, arg.className);
    }
}

// After a successful call that the registry lists as a creator, runs the initialisation function
// for the class of the object it made. It depends on ReadResults having filled in the handles. A
// creator is matched by class name and member name together.
void Recorder::RunCreatorPostStep(Record& record)
{
    if (record.cls == nullptr)
        return;
    auto const& creators = TheRegistry().creators;
    bool const isCreator = std::any_of(creators.begin(), creators.end(), [&](auto const& c) {
        return c.first == record.cls->name && c.second == record.member;
    });
    if (!isCreator)
        return;
    for (Argument const& arg : record.args) {
        // The first tag or pointer result decides. If its handle is not a tag, or its class has no
        // initialisation function, the step ends without trying later results.
        if (arg.dir == ArgDir::In || (arg.kind != ArgKind::Tag && arg.kind != ArgKind::Ptr))
            continue;
        if (arg.value.handle.form != Identity::Form::Tag)
            return;
        BuilderInitialisationFunction initialise = Korr_ask_initialisation_function(arg.className.c_str());
        if (initialise == nullptr)
            return;
        try {
            // The creator's record is still open here, so recorded calls made by the function are
            // nested beneath it.
            initialise(static_cast<tag_t>(arg.value.handle.value), false);
        } catch (std::exception const& e) {
            // The creating call itself has succeeded, so a standard exception from the
            // initialisation is logged and the record keeps its Ok status.
            Note(std::string("Journal: initialising the builder made by ") + record.cls->name + "." + record.member +
                 " raised: " + e.what());
        }
        return;
    }
}

// The common way a record closes: store the outcome, read results, tell the observer, take it off
// the stack, and hand over the group once the stack is empty. The observer is called after the
// results are read, so it sees their values.
void Recorder::Finish(Record& record, int code, Status status)
{
    record.code = code;
    record.codePresent = true;
    record.status = status;
    // Output places are read after a clean end alone. A failed call may not have filled them, and
    // those of an abandoned wrapper may have vanished with its stack frame.
    if (status == Status::Ok && code == 0) {
        ReadResults(record);
        RunCreatorPostStep(record);
    }
    if (observer && !record.suppressed)
        observer->OnEnd(record);
    // The post-step may have closed records of its own; this record is still on the stack.
    auto at = std::find(m_stack.begin(), m_stack.end(), &record);
    if (at != m_stack.end()) {
        // Anything still open above it goes with it.
        while (m_stack.back() != &record) {
            // Inner records are marked as aborted by hand, so their output places are not touched.
            Record* inner = m_stack.back();
            inner->status = Status::Aborted;
            inner->code = KORR_SYSTEM_EXCEPTION_CODE;
            inner->codePresent = true;
            m_stack.pop_back();
            Frames().pop_back();
        }
        m_stack.pop_back();
        Frames().pop_back();
    }
    // A nested record stops here. A top-level call with two nested calls therefore reaches the
    // sink once, with all three records.
    if (!m_stack.empty())
        return;
    // A framework error travels out of the calls it ran in, never further than the top-level call.
    failureInFlight = false;
    if (sink) {
        try {
            sink(m_group);
        } catch (std::exception const& e) {
            // Catching the exception lets the clean-up below run, so a failed write does not leave
            // old records in the next group.
            Note(std::string("Journal: writing a record failed: ") + e.what());
        }
    }
    m_group.clear();
    // Makes the whole pool available again. This has to wait until the group is cleared, as its
    // pointers refer to pool records.
    m_used = 0;
}

namespace {

// Adds an argument to the innermost open record, in declaration order, or returns null when no
// call is open. Callers finish filling it in before another one is declared.
Argument* NewArgument(ArgDir dir, ArgKind kind, const char* name)
{
    Record* record = Recorder::Get().Current();
    if (record == nullptr)
        return nullptr;
    Argument& arg = record->args.emplace_back();
    arg.dir = dir;
    arg.kind = kind;
    arg.name = name ? name : "";
    return &arg;
}

// Stores where the result will appear, not its value. ReadResults reads the place when the call
// ends successfully.
Argument* NewResult(ArgKind kind, void* place, const char* name, ArgDir dir = ArgDir::Result)
{
    Argument* arg = NewArgument(dir, kind, name);
    if (arg)
        arg->place = place;
    return arg;
}

}  // namespace

void DeclareThis(Identity identity, bool isTag)
{
    if (Record* record = Recorder::Get().Current()) {
        record->thisForm = isTag ? ThisForm::Tag : ThisForm::Ptr;
        record->thisId = identity;
    }
}

// The identity is taken now, before the call runs, so the record shows the object that was passed
// in. A null object is still recorded as present, with isNull set.
void DeclarePtrIn(Korr_type_class_s* cls, Identity identity, const char* name, bool nonNull)
{
    if (Argument* arg = NewArgument(ArgDir::In, ArgKind::Ptr, name)) {
        arg->className = Korr_ask_class_name(cls);
        arg->nonNull = nonNull;
        arg->value.present = true;
        arg->value.handle = identity;
        arg->value.isNull = identity.form == Identity::Form::Null;
    }
}

// The reader turns the typed pointer behind the untyped place into an identity, since the recorder
// does not know the pointer's real type.
void DeclarePtrResult(Korr_type_class_s* cls, void* place, IdentityReader reader, const char* name)
{
    if (Argument* arg = NewResult(ArgKind::Ptr, place, name)) {
        arg->className = Korr_ask_class_name(cls);
        arg->readIdentity = reader;
    }
}

void DeclarePtrArrayOut(Korr_type_class_s* cls, int* count, void* array, IdentityArrayReader reader, const char* name)
{
    if (Argument* arg = NewResult(ArgKind::PtrArray, array, name, ArgDir::Out)) {
        arg->className = Korr_ask_class_name(cls);
        arg->countPlace = count;
        arg->readIdentityAt = reader;
    }
}

void DeclareEnumIn(Korr_type_enum_s* type, int value, const char* name)
{
    if (Argument* arg = NewArgument(ArgDir::In, ArgKind::Enum, name)) {
        arg->className = Korr_ask_enum_name(type);
        arg->enumType = type;
        arg->value.present = true;
        arg->value.integer = value;
    }
}

void DeclareEnumResult(Korr_type_enum_s* type, void* place, const char* name)
{
    if (Argument* arg = NewResult(ArgKind::Enum, place, name)) {
        arg->className = Korr_ask_enum_name(type);
        arg->enumType = type;
    }
}

// Attaches a template class to the pointer result that currently holds the object. It must be
// called after the result variable is set and before the record ends; if no declared result holds
// the object, nothing changes.
void AssociateTemplate(Identity object, Korr_type_class_s* templateClass)
{
    Record* record = Recorder::Get().Current();
    if (record == nullptr || templateClass == nullptr)
        return;
    // The result that holds the object: its value is read when the record ends, so look at the places.
    for (Argument& arg : record->args) {
        if (arg.dir == ArgDir::In || arg.kind != ArgKind::Ptr || arg.place == nullptr)
            continue;
        if (arg.readIdentity(arg.place) == object) {
            arg.templateClass = templateClass->name;
            NoteObjectClass(object, templateClass->name);
            return;
        }
    }
}

}  // namespace Velk::Korr::Internal

using namespace Velk::Korr;
using namespace Velk::Korr::Internal;

namespace {

// The frame of the wrapper that calls: the frame pointer it saved on entry to this call (the project
// builds with frame pointers for this), measured by each exported recording call that a wrapper makes
// itself.
#pragma GCC diagnostic ignored "-Wframe-address"
#define KORR_NOTE_CALLER_FRAME() \
    t_callerFrame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(1))

}  // namespace

void Korr_start_call(Korr_type_class_s* cls, const char* member, ReplayFunction replay)
{
    // The macro has to be expanded in the exported function itself: level 1 means one call up from
    // where it stands, and in a helper that would be this function instead of the wrapper.
    KORR_NOTE_CALLER_FRAME();
    Recorder::Get().Start(cls, CallKind::Method, member, replay);
}

void Korr_start_property_call(Korr_type_class_s* cls, int getOrSet, const char* property, ReplayFunction replay)
{
    KORR_NOTE_CALLER_FRAME();
    // The value 2 means set; any other value is recorded as a get.
    Recorder::Get().Start(cls, getOrSet == 2 ? CallKind::Set : CallKind::Get, property, replay);
}

void Korr_set_method_attributes(int attributes)
{
    if (Record* record = Recorder::Get().Current())
        record->attributes = attributes;
}

void Korr_set_javascript_method(const char* name)
{
    if (Record* record = Recorder::Get().Current())
        record->javascript = name ? name : "";
}

void Korr_this(Velk::tag_t object)
{
    // A zero tag gives an empty identity, but the record still says that the object was given as a
    // tag.
    DeclareThis(object ? Identity{Identity::Form::Tag, object} : Identity{}, true);
}

void Korr_this_implicit()
{
    if (Record* record = Recorder::Get().Current())
        record->thisForm = ThisForm::Implicit;
}

void Korr_in_logical(bool const* address, const char* name)
{
    if (Argument* arg = NewArgument(ArgDir::In, ArgKind::Logical, name)) {
        arg->value.present = true;
        // A null address is recorded as false, with no mark that it was null; Korr_in_double
        // likewise records 0.0.
        arg->value.logical = address && *address;
    }
}

void Korr_in_double(double const* address, const char* name, int)
{
    if (Argument* arg = NewArgument(ArgDir::In, ArgKind::Double, name)) {
        arg->value.present = true;
        arg->value.number = address ? *address : 0.0;
    }
}

namespace {

void DeclareText(ArgKind kind, const char* text, const char* name)
{
    if (Argument* arg = NewArgument(ArgDir::In, kind, name)) {
        arg->value.present = true;
        // Passing null sets isNull, while passing "" leaves it false; the stored text is empty in
        // both cases.
        arg->value.isNull = text == nullptr;
        if (text)
            arg->value.text = text;
    }
}

}  // namespace

void Korr_in_string(const char* text, const char* name)
{
    DeclareText(ArgKind::String, text, name);
}

void Korr_in_pathname(const char* text, const char* name, bool)
{
    DeclareText(ArgKind::Pathname, text, name);
}

void Korr_in_tag(Korr_type_class_s* cls, Velk::tag_t const* address, const char* name)
{
    if (Argument* arg = NewArgument(ArgDir::In, ArgKind::Tag, name)) {
        arg->className = Korr_ask_class_name(cls);
        arg->value.present = true;
        Velk::tag_t tag = address ? *address : 0;
        arg->value.handle = tag ? Identity{Identity::Form::Tag, tag} : Identity{};
    }
}

// Reads the struct as a plain run of doubles whose length comes from the registered type: for a
// count of 3, the three doubles starting at address are copied. A type described here must
// therefore consist of doubles without gaps.
void Korr_in_struct(Korr_type_struct_s* type, void const* address, const char* name)
{
    if (Argument* arg = NewArgument(ArgDir::In, ArgKind::Struct, name)) {
        arg->className = Korr_ask_struct_name(type);
        arg->structType = type;
        arg->value.present = true;
        arg->value.isNull = address == nullptr;
        if (address) {
            auto const* values = static_cast<double const*>(address);
            arg->value.doubles.assign(values, values + Korr_ask_struct_double_count(type));
        }
    }
}

void Korr_in_double_array(int count, double const* values, const char* name)
{
    if (Argument* arg = NewArgument(ArgDir::In, ArgKind::DoubleArray, name)) {
        arg->value.present = true;
        // The count is kept as the caller gave it, even when it is zero or negative or the array
        // is null and no elements are copied.
        arg->value.integer = count;
        arg->value.isNull = values == nullptr;
        if (values && count > 0)
            arg->value.doubles.assign(values, values + count);
    }
}

void Korr_result_logical(bool* address, const char* name)
{
    NewResult(ArgKind::Logical, address, name);
}

void Korr_result_double(double* address, const char* name)
{
    NewResult(ArgKind::Double, address, name);
}

void Korr_result_string(char** address, const char* name)
{
    NewResult(ArgKind::String, address, name);
}

void Korr_result_utf8_string(TEXT_s** address, const char* name)
{
    NewResult(ArgKind::Utf8, address, name);
}

void Korr_result_tag(Korr_type_class_s* cls, Velk::tag_t* address, const char* name)
{
    if (Argument* arg = NewResult(ArgKind::Tag, address, name))
        arg->className = Korr_ask_class_name(cls);
}

namespace {

// Shared by the array results and outputs. Both pointers are kept and followed when the call ends;
// cls is null for arrays whose elements have no class.
void DeclareArrayResult(ArgKind kind, ArgDir dir, Korr_type_class_s* cls, int* count, void* values, const char* name)
{
    if (Argument* arg = NewResult(kind, values, name, dir)) {
        arg->countPlace = count;
        if (cls)
            arg->className = Korr_ask_class_name(cls);
    }
}

}  // namespace

void Korr_result_double_array(int* count, double** values, const char* name)
{
    DeclareArrayResult(ArgKind::DoubleArray, ArgDir::Result, nullptr, count, values, name);
}

void Korr_out_double_array(int* count, double** values, const char* name)
{
    DeclareArrayResult(ArgKind::DoubleArray, ArgDir::Out, nullptr, count, values, name);
}

void Korr_result_tag_array(Korr_type_class_s* cls, int* count, Velk::tag_t** values, const char* name, int)
{
    DeclareArrayResult(ArgKind::TagArray, ArgDir::Result, cls, count, values, name);
}

void Korr_result_string_array(int* count, char*** values, const char* name)
{
    DeclareArrayResult(ArgKind::StringArray, ArgDir::Result, nullptr, count, values, name);
}

// Marks the point between declaring and running the call. The observer can see the input values
// here, while results are still unread.
void Korr_end_of_arguments()
{
    Recorder& recorder = Recorder::Get();
    Record* record = recorder.Current();
    if (record == nullptr)
        return;
    record->argumentsEnded = true;
    if (recorder.observer && !record->suppressed)
        recorder.observer->OnArgumentsEnded(*record);
}

void Korr_end_call(int code)
{
    KORR_NOTE_CALLER_FRAME();
    Recorder::Get().End(code);
}

bool Korr_had_exception(int code)
{
    KORR_NOTE_CALLER_FRAME();
    return Recorder::Get().HadException(code);
}

// Remembers how many records are open on entry, so a failure inside the entry closes what it
// opened and leaves the caller's records alone. Entries can nest, hence a stack of depths.
void Korr_wnt_on_enter_function()
{
    Recorder& recorder = Recorder::Get();
    recorder.entryDepths.push_back(recorder.Depth());
}

// With 2 records open on entry and 4 now, the two newest are closed as aborted. Without a
// remembered entry the depth is 0 and every open record goes. The depth is read but not removed;
// that is left to the EntryScope destructor.
int Korr_wnt_exception(unsigned, void*)
{
    Recorder& recorder = Recorder::Get();
    std::size_t depth = recorder.entryDepths.empty() ? 0 : recorder.entryDepths.back();
    recorder.CloseAbove(depth, KORR_SYSTEM_EXCEPTION_CODE, Status::Aborted);
    return KORR_EXCEPTION_EXECUTE_HANDLER;
}

namespace Velk::Korr {

EntryScope::EntryScope()
{
    Korr_wnt_on_enter_function();
}

// Removes the depth pushed by the constructor, on normal exit and on unwinding alike, so scopes
// must end in the reverse order of their creation, as local variables do.
EntryScope::~EntryScope()
{
    auto& depths = Recorder::Get().entryDepths;
    if (!depths.empty())
        depths.pop_back();
}

// Gives back all the pauses this object still holds, so leaving a scope early cannot keep the
// journal paused.
JournalPauser::~JournalPauser()
{
    while (m_held > 0)
        ReleasePause();
}

// Pauses are counted per object and in total. If one pauser pauses twice and another once, the
// total is 3; destroying the first brings it to 1 and recording stays paused. Records already open
// are not affected, as suppression is decided at the start.
void JournalPauser::Pause()
{
    ++m_held;
    ++Recorder::Get().pauses;
}

void JournalPauser::ReleasePause()
{
    // An object can release no more than it holds, so an extra call does not undo another pauser's
    // pause.
    if (m_held == 0)
        return;
    --m_held;
    int& pauses = Recorder::Get().pauses;
    if (pauses > 0)
        --pauses;
}

// Answers for the recorder as a whole: it can be true although this object holds no pause.
bool JournalPauser::IsPaused()
{
    return Recorder::Get().pauses > 0;
}

namespace Testing {

// While set, Korr_had_exception reports a failure on every call, whether or not one is under way;
// it stays in force until called again with false.
void ForceHadException(bool force)
{
    Recorder::Get().forceHadException = force;
}

int OpenRecordDepth()
{
    return static_cast<int>(Recorder::Get().Depth());
}

}  // namespace Testing

}  // namespace Velk::Korr

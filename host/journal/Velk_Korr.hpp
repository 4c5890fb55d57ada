// The journaling and automation framework: class records, the registrations a library makes at load,
// the recorder that writes every automation call into the journal, the recorded call that replay
// functions receive, the entry guard of exported C entry points, and the autotest printer.
//
// How a call is recorded. A journal wrapper of a member runs, on the calling thread:
//   Korr_start_call / Korr_start_property_call      opens a record (nested under any record still open)
//   Korr_set_method_attributes, Korr_set_javascript_method, Korr_this_ptr / Korr_this / Korr_this_implicit
//   Korr_in_* / Korr_result_* / Korr_out_*          one per argument, in declaration order
//   Korr_end_of_arguments
//   ... the implementation body ...
//   Korr_AssociateTemplateTypeClass                 for list results
//   Korr_end_call(code)                             reads the results (code 0 only) and closes the record
// Inputs are copied when they are declared; results are read from their places when the record ends.
// A closed top-level record is written to the journal together with its nested records, unless it was
// paused (JournalPauser) or nested under a paused record.
//
// Invariants.
//  1. Records returned by the look-ups and Korr_create_class live as long as the process: a look-up and a
//     later create of one name give the same record, and Korr_destroy_class only clears what was created.
//  2. Registrations made during static initialisation never throw: a duplicate is logged and the first kept.
//  3. Each Korr_start_* is closed by exactly one Korr_end_call, or by Korr_had_exception answering true
//     (the framework closes the record then), or by the framework when an exception escaped: the next
//     Korr_end_call of an enclosing record, the entry guard and the replayer close what is still open
//     above them with status "aborted". The record stack is balanced after every top-level call.
//  4. The framework runs on one thread, the host's calling thread.
#pragma once

#include "om/Velk_Object.hpp"
#include "system/Velk_Error.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Velk::OM {
Object* TagToPointer(tag_t tag);
}

/// Marks the header's templates: each library keeps its own instances (a module exports only its own
/// entry points, never instances of the host's helpers).
#define KORR_LOCAL __attribute__((visibility("hidden")))

/// Host text handed out by automation getters: a zero-terminated UTF-8 copy made with Velk::UString::copy,
/// freed by the caller with SM_free.
typedef char TEXT_s;

/// Host records of classes (also template classes), enumerations and structs. Opaque to callers; the
/// record's name is asked with Korr_ask_class_name and its kin.
struct Korr_type_class_s;
struct Korr_type_enum_s;
struct Korr_type_struct_s;

namespace Velk::Korr {

class Call;

/// A replay function: takes the recorded call, calls the journal wrapper with its arguments and stores
/// the code with Call::SetCode.
using ReplayFunction = void (*)(Call& call);
/// A class's autotest print function: (address of the object's tag, name or null, depth).
using PrintFunction = void (*)(tag_t const* object, const char* name, int depth);
/// A builder class's initialisation function: (builder tag, needs defaults).
using BuilderInitialisationFunction = void (*)(tag_t builder, bool needsDefaults);
using ClassFunction = void (*)();

/// The base of every automation interface: slot 0 is the interface hash, the members follow.
class IKRInterface {
public:
    virtual std::uint32_t GetInterfaceHash() const = 0;

protected:
    ~IKRInterface() = default;
};

/// Registers an automation file's initialisation and destruction functions under the automation class
/// name while it lives (static objects of a library: from load to unload). Stores only.
class FileInitializer {
public:
    FileInitializer(const char* className, ClassFunction initialize, ClassFunction destroy);
    /// Runs the destruction function when the initialisation ran, then forgets the entry.
    ~FileInitializer();
    FileInitializer(FileInitializer const&) = delete;
    FileInitializer& operator=(FileInitializer const&) = delete;

    /// Runs the initialisation function registered for the class (each file once); an unknown name is a
    /// note in the system log. Returns whether a file of that name is registered.
    static bool Initialize(const char* className);
    /// Whether a file is registered under the name.
    static bool IsRegistered(const char* className);
    /// The registered names, in registration order.
    static std::vector<std::string> RegisteredNames();

private:
    const char* m_className;
};

/// Registers the journalled and unjournalled implementations of a class's automation interface.
class ClassInitializer {
public:
    ClassInitializer(const char* className, IKRInterface* journalled, IKRInterface* unjournalled);
    ~ClassInitializer();
    ClassInitializer(ClassInitializer const&) = delete;
    ClassInitializer& operator=(ClassInitializer const&) = delete;

    /// The implementation registered for the class, or null when none is.
    static IKRInterface* GetJournalledInterface(const char* className);
    static IKRInterface* GetUnjournalledInterface(const char* className);
    static std::vector<std::string> RegisteredNames();

    /// The same, cast to the interface type the caller knows the class to have.
    template <class I>
    KORR_LOCAL static I* GetJournalled(const char* className)
    {
        return static_cast<I*>(GetJournalledInterface(className));
    }
    template <class I>
    KORR_LOCAL static I* GetUnjournalled(const char* className)
    {
        return static_cast<I*>(GetUnjournalledInterface(className));
    }

private:
    const char* m_className;
};

/// Suppresses the journal while paused: calls started during a pause, and every call nested under them,
/// are recorded for nobody. Pauses count; a pauser releases the pause it still holds when it goes.
class JournalPauser {
public:
    JournalPauser() = default;
    ~JournalPauser();
    JournalPauser(JournalPauser const&) = delete;
    JournalPauser& operator=(JournalPauser const&) = delete;

    void Pause();
    void ReleasePause();
    /// Whether the journal is paused now (by any pauser).
    static bool IsPaused();

private:
    int m_held = 0;
};

/// Autotest printing options and switch.
class Autotest {
public:
    /// Whether the print functions print the API properties of the class (while an autotest print runs).
    static bool APIPrintEnabled(const char* className);
    /// 1: pointer properties print the object's details; 0: only the pointer's handle.
    static int m_objectDetails;
    /// 1: a print goes on into the sub-objects reached through the class's sub-object accessors.
    static int m_subobjectNesting;

    /// Prints the object through its class's print function (walking up the class chain to the first
    /// class that has one) and returns the printed lines. Handles ("@1", ...) number the objects in the
    /// order they are printed.
    static std::vector<std::string> Print(const char* className, tag_t object, const char* name = "object");
};

// Argument kinds, directions and call kinds of a record.
enum class ArgKind : std::uint8_t {
    Logical, Double, String, Pathname, Utf8, Enum, Tag, Ptr, Struct, DoubleArray, PtrArray, TagArray, StringArray
};
enum class ArgDir : std::uint8_t { In, Result, Out };
enum class CallKind : std::uint8_t { Method, Get, Set };

/// An object as the journal sees it: its tag when it is an object-manager object, else its address.
struct Identity {
    enum class Form : std::uint8_t { Null, Tag, Pointer };
    Form form = Form::Null;
    std::uint64_t value = 0;
    friend bool operator==(Identity const&, Identity const&) = default;
};

/// The identity of a pointer of any type (null, an object-manager object by tag, else its address).
template <class T>
KORR_LOCAL Identity IdentityOf(T const* object)
{
    if (object == nullptr)
        return {};
    if constexpr (std::is_base_of_v<OM::Object, T>) {
        return {Identity::Form::Tag, static_cast<OM::Object const*>(object)->GetOMTag()};
    } else if constexpr (std::is_polymorphic_v<T>) {
        if (auto const* managed = dynamic_cast<OM::Object const*>(object))
            return {Identity::Form::Tag, managed->GetOMTag()};
    }
    return {Identity::Form::Pointer, reinterpret_cast<std::uintptr_t>(static_cast<void const*>(object))};
}
KORR_LOCAL inline Identity IdentityOf(void const* object)
{
    return object ? Identity{Identity::Form::Pointer, reinterpret_cast<std::uintptr_t>(object)} : Identity{};
}
/// The object of an identity as T: a tag through the object manager, checked by dynamic_cast (null when
/// the object is not a T); an address as it was recorded.
template <class T>
KORR_LOCAL T* ObjectOf(Identity identity)
{
    if (identity.form == Identity::Form::Tag) {
        OM::Object* object = OM::TagToPointer(static_cast<tag_t>(identity.value));
        if constexpr (std::is_same_v<std::remove_cv_t<T>, void>)
            return object;
        else
            return dynamic_cast<T*>(object);
    }
    if (identity.form == Identity::Form::Pointer)
        return static_cast<T*>(reinterpret_cast<void*>(static_cast<std::uintptr_t>(identity.value)));
    return nullptr;
}

namespace Internal {
using IdentityReader = Identity (*)(void const* place);
using IdentityArrayReader = Identity (*)(void const* array, int index);
template <class T>
KORR_LOCAL Identity ReadIdentity(void const* place)
{
    return IdentityOf(*static_cast<T* const*>(place));
}
template <class T>
KORR_LOCAL Identity ReadIdentityAt(void const* array, int index)
{
    T* const* values = *static_cast<T* const* const*>(array);
    return values ? IdentityOf(values[index]) : Identity{};
}
void DeclareThis(Identity identity, bool isTag);
void DeclarePtrIn(Korr_type_class_s* cls, Identity identity, const char* name, bool nonNull);
void DeclarePtrResult(Korr_type_class_s* cls, void* place, IdentityReader reader, const char* name);
void DeclarePtrArrayOut(Korr_type_class_s* cls, int* count, void* array, IdentityArrayReader reader, const char* name);
void DeclareEnumIn(Korr_type_enum_s* type, int value, const char* name);
void DeclareEnumResult(Korr_type_enum_s* type, void* place, const char* name);
void AssociateTemplate(Identity object, Korr_type_class_s* templateClass);
}  // namespace Internal

/// The recorded call handed to a replay function. Arguments are numbered in declaration order from 0
/// (inputs and results alike). Inputs read as their recorded values; results and outputs are places in
/// the call that the wrapper writes to. A replay function that asks for an argument the record does not
/// have, or of another kind, raises (the replay stops with the line of the record).
class Call {
public:
    Call();
    ~Call();
    Call(Call const&) = delete;
    Call& operator=(Call const&) = delete;

    // The target.
    template <class T>
    KORR_LOCAL T* ThisPtr() const { return ObjectOf<T>(ThisIdentity()); }
    tag_t ThisTag() const;

    // Inputs.
    bool InLogical(int index) const;
    double InDouble(int index) const;
    /// Text or path name; null when the record holds null.
    const char* InString(int index) const;
    int InEnum(int index) const;
    tag_t InTag(int index) const;
    template <class T>
    KORR_LOCAL T* InPtr(int index) const { return ObjectOf<T>(InIdentity(index)); }
    /// The struct's doubles in layout order (9 for "VornOpen.Matrix3x3", 3 for "VornOpen.Point3d"), null
    /// for a null struct.
    double const* InStruct(int index) const;
    int InDoubleArrayCount(int index) const;
    double const* InDoubleArray(int index) const;

    // Places for results and outputs.
    bool* ResultLogical(int index);
    double* ResultDouble(int index);
    char** ResultString(int index);
    TEXT_s** ResultUtf8String(int index);
    int* ResultEnum(int index);
    tag_t* ResultTag(int index);
    template <class T>
    KORR_LOCAL T** ResultPtr(int index) { return reinterpret_cast<T**>(PointerPlace(index, ArgKind::Ptr)); }
    /// The count place of an array result or output.
    int* ResultCount(int index);
    double** ResultDoubleArray(int index);
    tag_t** ResultTagArray(int index);
    char*** ResultStringArray(int index);
    template <class T>
    KORR_LOCAL T*** OutPtrArray(int index) { return reinterpret_cast<T***>(PointerPlace(index, ArgKind::PtrArray)); }

    void SetCode(int code) { m_code = code; }
    int GetCode() const { return m_code; }

    /// The number of arguments of the record.
    int ArgumentCount() const;

    struct Impl;
    Impl& impl() { return *m_impl; }

private:
    Identity ThisIdentity() const;
    Identity InIdentity(int index) const;
    void** PointerPlace(int index, ArgKind kind);
    Impl* m_impl;
    int m_code = 0;
};

/// What a system exception filter answers.
inline constexpr int KORR_EXCEPTION_CONTINUE_SEARCH = 0;
inline constexpr int KORR_EXCEPTION_EXECUTE_HANDLER = 1;
/// The exception code the entry guard passes for a C++ exception caught at a C entry point.
inline constexpr unsigned KORR_CXX_EXCEPTION = 0xE06D7363u;
/// What an exported C entry point returns when its call ended in a system exception.
inline constexpr int KORR_SYSTEM_EXCEPTION_CODE = 65;
/// Set by a root property owner for a name no owner of the class chain knows.
inline constexpr int KORR_UNKNOWN_PROPERTY = 1900001;
/// Raised by the framework when a replayed call does not fit its record (the replay stops).
inline constexpr int KORR_REPLAY_FAILED = 1900002;
/// Raised by Korr_set_named_attribute_value for a path it cannot follow or a text it cannot read.
inline constexpr int KORR_BAD_ATTRIBUTE_VALUE = 1900003;

/// Marks the entry into an exported C entry point for the entry guard (see KORR_GUARDED_ENTRY).
class EntryScope {
public:
    EntryScope();
    ~EntryScope();
    EntryScope(EntryScope const&) = delete;
    EntryScope& operator=(EntryScope const&) = delete;
};

namespace Testing {
/// Makes Korr_had_exception answer true for every code while set.
void ForceHadException(bool force);
/// Records open now (0 between top-level calls).
int OpenRecordDepth();
/// Whether the replayer reads call records in one pass where it can (the default) or every record with
/// its general reader.
void ReadRecordsInOnePass(bool enabled);
/// The call records the last replay read in one pass.
int RecordsReadInOnePass();
}  // namespace Testing

}  // namespace Velk::Korr

// ---- Records ----------------------------------------------------------------------------------------

Korr_type_class_s* Korr_lookup_or_create_class(const char* name);
/// A template class: name (as "VornOpen.SelectBodyList") for the template ("VornOpen.SelectObjectList")
/// of the element class ("VornOpen.Body").
Korr_type_class_s* Korr_lookup_or_create_template_class(const char* name, const char* templateName,
                                                        const char* elementClassName);
Korr_type_enum_s* Korr_lookup_or_create_enum(const char* name, int size);
/// Appends a member; a member already there keeps its value (a different value is an assertion).
void Korr_add_enum_member(Korr_type_enum_s* type, const char* member, int value);
/// The struct record, null when the struct is not known (its host file was not initialised).
Korr_type_struct_s* Korr_lookup_struct(const char* name);
/// Creates the class: marks the record created with its parent and returns it. rootOfHost: the class is
/// a root class of a host automation file (its parent need not exist).
Korr_type_class_s* Korr_create_class(const char* name, const char* parentName, bool rootOfHost = false);
/// Clears the created flag, print and initialisation functions and accessors; the record stays.
void Korr_destroy_class(const char* name, const char* parentName);

/// The names of records (for messages and tests).
const char* Korr_ask_class_name(Korr_type_class_s const* cls);
const char* Korr_ask_enum_name(Korr_type_enum_s const* type);
const char* Korr_ask_struct_name(Korr_type_struct_s const* type);
/// Whether the class record is created (Korr_create_class ran and no destroy since).
bool Korr_is_class_created(const char* name);
/// The parent's name of a created class ("" when none).
std::string Korr_ask_parent_class_name(const char* name);
/// Whether className is ancestorName or derives from it.
bool Korr_class_derives_from(const char* className, const char* ancestorName);
/// The element class of a template class record, "" for an ordinary class.
std::string Korr_ask_template_element_class(const char* name);
/// The member value of an enum, or false when it has no such member.
bool Korr_ask_enum_member_value(Korr_type_enum_s const* type, const char* member, int* value);
/// The member name of an enum value, null when none has it.
const char* Korr_ask_enum_member_name(Korr_type_enum_s const* type, int value);
/// A struct made only of doubles: its record with the field names in layout order. Host files use it.
Korr_type_struct_s* Korr_create_double_struct(const char* name, std::vector<std::string> const& fields);
int Korr_ask_struct_double_count(Korr_type_struct_s const* type);

// ---- Registrations ----------------------------------------------------------------------------------

void Korr_register_creator_method_name(const char* factoryClassName, const char* methodName);
/// Every (factory class, method) registered, in order.
std::vector<std::pair<std::string, std::string>> Korr_ask_creator_method_names();
void Korr_test_register_print_fn(const char* className, Velk::Korr::PrintFunction print);
/// A further print function, called by Korr_test_print_call_custom_print_fn.
void Korr_test_register_custom_print_fn(const char* className, Velk::Korr::PrintFunction print);
void Korr_register_initialisation_function(const char* className, Velk::Korr::BuilderInitialisationFunction initialise);
Velk::Korr::BuilderInitialisationFunction Korr_ask_initialisation_function(const char* className);
/// Declares a pointer (or tag) valued property of the class, with the replay function of its getter.
/// subobject: the property holds a selection list, builder list or expression that belongs to the object.
void Korr_declare_ptr_property_accessor(Korr_type_class_s* cls, const char* property, Velk::Korr::ReplayFunction getter,
                                        int reserved, bool subobject);
void Korr_declare_tag_property_accessor(Korr_type_class_s* cls, const char* property, Velk::Korr::ReplayFunction getter,
                                        int reserved, bool subobject);
/// Registers the replay function of a member for replaying journals: (class, kind, member, method
/// attributes, javascript name or null). The two forms of an overloaded member differ in attributes or
/// javascript name. A duplicate is logged and the first kept.
void Korr_register_replay_function(const char* className, Velk::Korr::CallKind kind, const char* member, int attributes,
                                   const char* javascriptName, Velk::Korr::ReplayFunction replay);
Velk::Korr::ReplayFunction Korr_find_replay_function(const char* className, Velk::Korr::CallKind kind,
                                                     const char* member, int attributes, const char* javascriptName);

// ---- Recording --------------------------------------------------------------------------------------

void Korr_start_call(Korr_type_class_s* cls, const char* member, Velk::Korr::ReplayFunction replay);
/// getOrSet: 1 for a getter, 2 for a setter.
void Korr_start_property_call(Korr_type_class_s* cls, int getOrSet, const char* property, Velk::Korr::ReplayFunction replay);
void Korr_set_method_attributes(int attributes);
void Korr_set_javascript_method(const char* name);

template <class T>
KORR_LOCAL void Korr_this_ptr(T const* object)
{
    Velk::Korr::Internal::DeclareThis(Velk::Korr::IdentityOf(object), false);
}
void Korr_this(Velk::tag_t object);
void Korr_this_implicit();

void Korr_in_logical(bool const* address, const char* name);
void Korr_in_double(double const* address, const char* name, int reserved);
void Korr_in_string(const char* text, const char* name);
void Korr_in_pathname(const char* text, const char* name, bool reserved);
template <class E>
KORR_LOCAL void Korr_in_enum(Korr_type_enum_s* type, E const* address, const char* name)
{
    static_assert(sizeof(E) == 4, "an automation enum is a 32-bit integer");
    Velk::Korr::Internal::DeclareEnumIn(type, static_cast<int>(*address), name);
}
void Korr_in_tag(Korr_type_class_s* cls, Velk::tag_t const* address, const char* name);
template <class T>
KORR_LOCAL void Korr_in_ptr(Korr_type_class_s* cls, T* const* address, const char* name)
{
    Velk::Korr::Internal::DeclarePtrIn(cls, Velk::Korr::IdentityOf(static_cast<T const*>(*address)), name, false);
}
/// Declares a pointer the member refuses when null; the declaration itself never raises (the body reports).
template <class T>
KORR_LOCAL void Korr_in_non_null_ptr(Korr_type_class_s* cls, T* const* address, const char* name)
{
    Velk::Korr::Internal::DeclarePtrIn(cls, Velk::Korr::IdentityOf(static_cast<T const*>(*address)), name, true);
}
/// address: the struct (its doubles in layout order); null records a null struct.
void Korr_in_struct(Korr_type_struct_s* type, void const* address, const char* name);
void Korr_in_double_array(int count, double const* values, const char* name);

void Korr_result_logical(bool* address, const char* name);
void Korr_result_double(double* address, const char* name);
/// A text result: the body stores a copy made with SM_string_copy (the caller frees it).
void Korr_result_string(char** address, const char* name);
void Korr_result_utf8_string(TEXT_s** address, const char* name);
template <class E>
KORR_LOCAL void Korr_result_enum(Korr_type_enum_s* type, E* address, const char* name)
{
    static_assert(sizeof(E) == 4, "an automation enum is a 32-bit integer");
    Velk::Korr::Internal::DeclareEnumResult(type, static_cast<void*>(address), name);
}
void Korr_result_tag(Korr_type_class_s* cls, Velk::tag_t* address, const char* name);
template <class T>
KORR_LOCAL void Korr_result_ptr(Korr_type_class_s* cls, T** address, const char* name)
{
    Velk::Korr::Internal::DeclarePtrResult(cls, static_cast<void*>(address), &Velk::Korr::Internal::ReadIdentity<T>, name);
}
void Korr_result_double_array(int* count, double** values, const char* name);
void Korr_out_double_array(int* count, double** values, const char* name);
template <class T>
KORR_LOCAL void Korr_out_ptr_array(Korr_type_class_s* cls, int* count, T*** values, const char* name)
{
    Velk::Korr::Internal::DeclarePtrArrayOut(cls, count, static_cast<void*>(values), &Velk::Korr::Internal::ReadIdentityAt<T>,
                                             name);
}
void Korr_result_tag_array(Korr_type_class_s* cls, int* count, Velk::tag_t** values, const char* name, int reserved);
void Korr_result_string_array(int* count, char*** values, const char* name);

void Korr_end_of_arguments();
template <class T>
KORR_LOCAL void Korr_AssociateTemplateTypeClass(T const* object, Korr_type_class_s* templateClass)
{
    Velk::Korr::Internal::AssociateTemplate(Velk::Korr::IdentityOf(object), templateClass);
}
/// Closes the current record with the code (see invariant 3).
void Korr_end_call(int code);
/// Whether the error with this code arose from the framework inside the current record (a replayed call
/// that does not fit its record): then the framework closes the record itself ("rethrown") and the
/// wrapper raises the error again.
bool Korr_had_exception(int code);

/// The exception hand-back of a journal wrapper, for its catch (std::exception const& caught) block:
/// the caught exception as a severe host error, located at the wrapper's source (level 2); when
/// Korr_had_exception answers true for its code, the error is raised again (the framework has closed the
/// record); otherwise report() for codes above 65, handBack(2), Korr_end_call(code), and the code is
/// returned. Always inlined, so that the framework sees the wrapper's own frame.
[[gnu::always_inline]] KORR_LOCAL inline int Korr_hand_back_exception(std::exception const& caught, const char* sourceFile, int line)
{
    Velk::Error::Exception error = Velk::Error::Severe::Convert(caught);
    error.setLocation(sourceFile, line, 2);
    int const code = error.askCode();
    if (Korr_had_exception(code))
        error.Rethrow();
    if (code > 65)
        error.report();
    error.handBack(2);
    Korr_end_call(code);
    return code;
}

// ---- Exported C entry points ------------------------------------------------------------------------

/// Called first by an exported C entry point: marks the record depth at entry.
void Korr_wnt_on_enter_function();
/// The entry guard's filter: closes the records opened since the innermost entry with code 65 and
/// status "aborted" and answers KORR_EXCEPTION_EXECUTE_HANDLER, so the entry returns 65.
int Korr_wnt_exception(unsigned exceptionCode, void* exceptionInformation);

/// The body of an exported C entry point: KORR_GUARDED_ENTRY(return Wrapper(args...);)
/// Anything a C++ throw raises is caught and the entry returns 65; signals are not converted.
#define KORR_GUARDED_ENTRY(...)                                                                          \
    do {                                                                                                 \
        ::Velk::Korr::EntryScope korrEntryScope_;                                                        \
        try {                                                                                            \
            __VA_ARGS__                                                                                  \
        } catch (...) {                                                                                  \
            if (Korr_wnt_exception(::Velk::Korr::KORR_CXX_EXCEPTION, nullptr) ==                         \
                ::Velk::Korr::KORR_EXCEPTION_EXECUTE_HANDLER)                                            \
                return ::Velk::Korr::KORR_SYSTEM_EXCEPTION_CODE;                                         \
            throw;                                                                                       \
        }                                                                                                \
    } while (false)

// ---- Builders ---------------------------------------------------------------------------------------

/// Runs, paused, the initialisation function of the entry class for every entry builder of each builder
/// list reached through the class's (and its ancestors') sub-object accessors.
void Korr_traverse_builder_objects(Korr_type_class_s* cls, Velk::tag_t builder, bool needsDefaults);
/// Sets the attribute at path ("BackstopOffset.Value", "Disable") of the object from a text: every
/// segment but the last is followed through the declared accessors, the last is set through the property
/// owner of the object it reaches, the text read as that property's kind (a double read whole with the
/// host's number conversion; a logical "0", "1", "true" or "false"; an enum member name or integer; a tag
/// an integer; a string as it is). @throws KORR_BAD_ATTRIBUTE_VALUE, or the owner's error
void Korr_set_named_attribute_value(Velk::OM::Object* object, const char* path, const char* text);
/// Tells the framework the automation class of an object (the framework also learns it from declared
/// results and from Korr_traverse_builder_objects).
void Korr_note_object_class(Velk::tag_t object, const char* className);
/// The most derived automation class known for the object, "" when none.
std::string Korr_ask_object_class(Velk::tag_t object);

// ---- Autotest printing (lines go to the print run of Velk::Korr::Autotest::Print) --------------------

void Korr_test_print_tag_start(Velk::tag_t object, const char* name, int depth);
void Korr_test_print_tag_end();
void Korr_test_print_ptr_end();
void Korr_test_print_method_start(const char* getterName);
void Korr_test_print_method_end(const char* getterName);
void Korr_test_print_param_object(Velk::tag_t object, const char* argumentName, const char* className, int reserved);
void Korr_test_print_param_ptr(void const* object, const char* argumentName, const char* className, int reserved);
void Korr_test_print_error(const char* getterName, int code);
void Korr_test_print_subobjects_of_object(Velk::tag_t const* object, const char* name, int reserved);
/// Prints the object as an object of className: that class's print function, or its nearest ancestor's.
void Korr_test_print_tag_of_class(Velk::tag_t object, const char* className, const char* name, int reserved);
void Korr_test_print_call_custom_print_fn(Velk::tag_t const* object, const char* name, const char* className);

namespace Velk::Korr::Internal {
void PrintLine(std::string line);
std::string PrintHandle(Identity identity);
std::string FormatDouble(double value);
void PrintStringProp(const char* getter, const char* argument, int code, char* value);
void PrintEnumProp(const char* getter, const char* argument, Korr_type_enum_s* type, const char* enumName, int code, int value);
template <class T>
KORR_LOCAL T* PrintTarget(tag_t object)
{
    return ObjectOf<T>(Identity{Identity::Form::Tag, object});
}
}  // namespace Velk::Korr::Internal

template <class T>
KORR_LOCAL void Korr_test_print_string_prop(const char* getter, Velk::tag_t object, int (*body)(T*, char**), const char* argument)
{
    char* value = nullptr;
    int code = body(Velk::Korr::Internal::PrintTarget<T>(object), &value);
    Velk::Korr::Internal::PrintStringProp(getter, argument, code, value);
}
template <class T>
KORR_LOCAL void Korr_test_print_double_prop(const char* getter, Velk::tag_t object, int (*body)(T*, double*), const char* argument)
{
    double value = 0.0;
    int code = body(Velk::Korr::Internal::PrintTarget<T>(object), &value);
    Velk::Korr::Internal::PrintLine(code ? std::string("ERROR ") + getter + " " + std::to_string(code)
                                         : std::string("PROP double ") + argument + "=" +
                                               Velk::Korr::Internal::FormatDouble(value));
}
template <class T>
KORR_LOCAL void Korr_test_print_logical_prop(const char* getter, Velk::tag_t object, int (*body)(T*, bool*), const char* argument)
{
    bool value = false;
    int code = body(Velk::Korr::Internal::PrintTarget<T>(object), &value);
    Velk::Korr::Internal::PrintLine(code ? std::string("ERROR ") + getter + " " + std::to_string(code)
                                         : std::string("PROP logical ") + argument + "=" + (value ? "true" : "false"));
}
template <class T, class E>
KORR_LOCAL void Korr_test_print_enum_prop(const char* getter, Velk::tag_t object, Korr_type_enum_s* type, int (*body)(T*, E*),
                               const char* argument, const char* enumName)
{
    E value{};
    int code = body(Velk::Korr::Internal::PrintTarget<T>(object), &value);
    Velk::Korr::Internal::PrintEnumProp(getter, argument, type, enumName, code, static_cast<int>(value));
}
template <class T>
KORR_LOCAL void Korr_test_print_object_prop(const char* getter, Velk::tag_t object, int (*body)(T*, Velk::tag_t*), const char* argument,
                                 const char* className)
{
    Velk::tag_t value = 0;
    int code = body(Velk::Korr::Internal::PrintTarget<T>(object), &value);
    Velk::Korr::Internal::PrintLine(
        code ? std::string("ERROR ") + getter + " " + std::to_string(code)
             : std::string("PROP object ") + argument + "=" +
                   Velk::Korr::Internal::PrintHandle({value ? Velk::Korr::Identity::Form::Tag : Velk::Korr::Identity::Form::Null, value}) +
                   " " + (className ? className : ""));
}

// The autotest printer: one line per print call, objects shown by handles numbered in print order, so
// that printed lines can be compared with golden files across sessions.
#include "journal/Velk_KorrInternal.hpp"

#include "system/Velk_Memory.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace Velk::Korr {

// Turns calls from registered print functions into indented text lines, collected in one shared
// run record. Autotest::Print opens a fresh run, looks up the print function of the class and
// calls it; that function reports back through the Korr_test_print_ functions, which format a line
// and hand it to PrintLine. Start and end calls must be paired, because they move the shared depth
// that sets the indentation and bounds recursion. Lines sent while no run is open are dropped.
int Autotest::m_objectDetails = 0;
int Autotest::m_subobjectNesting = 0;

namespace Internal {

namespace {

struct PrintRun {
    bool running = false;
    int depth = 0;
    std::vector<std::string> lines;
    // Kept in order of first printing, so an entry's position plus one is its handle number.
    std::vector<std::pair<Identity, int>> handles;
};

PrintRun& Run()
{
    // Allocated once and never deleted, so the reference stays valid even for calls made during
    // static destruction.
    static auto* run = new PrintRun;
    return *run;
}

// Print functions call each other through the class chain; a chain that loops ends here.
constexpr int MaxPrintDepth = 32;

// Climbs from the class through its parents and takes the first print function found, so a derived
// class without one inherits its parent's. An unknown class ends the search with null, and the
// bound of 64 steps ends it when parent names form a loop.
PrintFunction PrintFunctionOf(std::string className)
{
    for (int guard = 0; guard < 64 && !className.empty(); ++guard) {
        Korr_type_class_s* cls = FindClass(className);
        if (cls == nullptr)
            return nullptr;
        if (cls->print)
            return cls->print;
        className = cls->parent;
    }
    return nullptr;
}

}  // namespace

bool AutotestRunning()
{
    return Run().running;
}

void PrintLine(std::string line)
{
    PrintRun& run = Run();
    if (!run.running)
        return;
    // Two spaces per level: at depth 2 the line starts with four spaces.
    run.lines.push_back(std::string(static_cast<std::size_t>(2 * std::max(0, run.depth)), ' ') + std::move(line));
}

// A null identity takes no number. Any other gets the next free one on first sight and the same
// one afterwards: printing A, B, A gives @1, @2, @1. Raw tags and addresses, which may differ
// between sessions, thus stay out of the lines.
std::string PrintHandle(Identity identity)
{
    if (identity.form == Identity::Form::Null)
        return "null";
    PrintRun& run = Run();
    for (auto const& [id, handle] : run.handles)
        if (id == identity)
            return "@" + std::to_string(handle);
    int handle = static_cast<int>(run.handles.size()) + 1;
    run.handles.emplace_back(identity, handle);
    return "@" + std::to_string(handle);
}

std::string FormatDouble(double value)
{
    // Handled before to_chars so that a NaN's sign or payload can't alter the text.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[32];
    // Without a precision argument, to_chars writes the shortest text that reads back as the same
    // double, independent of locale: 0.1 gives 0.1. That takes at most 24 characters, so the
    // buffer suffices.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Takes ownership of value: it is released on the error path too, and even when no run is open, so
// the caller must not use it afterwards. A null string prints as a bare null, distinct from an
// empty one, which prints as two quotes.
void PrintStringProp(const char* getter, const char* argument, int code, char* value)
{
    if (code != 0)
        PrintLine(std::string("ERROR ") + getter + " " + std::to_string(code));
    else
        PrintLine(std::string("PROP string ") + argument + "=" + (value ? "\"" + std::string(value) + "\"" : "null"));
    SM_free(value);
}

void PrintEnumProp(const char* getter, const char* argument, Korr_type_enum_s* type, const char* enumName, int code,
                   int value)
{
    if (code != 0) {
        PrintLine(std::string("ERROR ") + getter + " " + std::to_string(code));
        return;
    }
    // A value without a member name still prints its number, followed directly by the enum name.
    const char* member = Korr_ask_enum_member_name(type, value);
    PrintLine(std::string("PROP enum ") + argument + "=" + std::to_string(value) + (member ? std::string(" ") + member : "") +
              " " + (enumName ? enumName : ""));
}

}  // namespace Internal

using namespace Internal;

bool Autotest::APIPrintEnabled(const char*)
{
    return AutotestRunning();
}

std::vector<std::string> Autotest::Print(const char* className, tag_t object, const char* name)
{
    PrintRun& run = Run();
    // The outer run is set aside and put back at the end, so a Print made from within a print
    // function neither mixes its lines with the outer ones nor shifts their handle numbers.
    PrintRun saved = std::move(run);
    // Moving from the record doesn't reset its flag and depth, so a new one is assigned; numbering
    // restarts at @1 and indentation at zero.
    run = PrintRun{};
    run.running = true;
    if (PrintFunction print = PrintFunctionOf(className ? className : ""))
        print(&object, name, 0);
    else
        PrintLine(std::string("NO PRINT ") + (className ? className : ""));
    std::vector<std::string> lines = std::move(run.lines);
    run = std::move(saved);
    return lines;
}

}  // namespace Velk::Korr

using namespace Velk;
using namespace Velk::Korr;
using namespace Velk::Korr::Internal;

void Korr_test_print_tag_start(tag_t object, const char* name, int)
{
    PrintLine(std::string("OBJECT ") + (name ? name : "") + " " + PrintHandle({object ? Identity::Form::Tag : Identity::Form::Null, object}));
    // Raised after the line is written, so that OBJECT stays at the outer level and what follows
    // is indented.
    ++Run().depth;
}

void Korr_test_print_tag_end()
{
    // Lowered before END is written, which lines END up with its OBJECT. The check keeps an
    // unmatched end call from taking the depth below zero.
    if (Run().depth > 0)
        --Run().depth;
    PrintLine("END");
}

void Korr_test_print_ptr_end()
{
    Korr_test_print_tag_end();
}

void Korr_test_print_method_start(const char* getterName)
{
    PrintLine(std::string("METHOD ") + (getterName ? getterName : ""));
    ++Run().depth;
}

void Korr_test_print_method_end(const char*)
{
    // Closes the indentation without writing a line, unlike the end of an object.
    if (Run().depth > 0)
        --Run().depth;
}

void Korr_test_print_param_object(tag_t object, const char* argumentName, const char* className, int)
{
    PrintLine(std::string("PARAM object ") + (argumentName ? argumentName : "") + "=" +
              PrintHandle({object ? Identity::Form::Tag : Identity::Form::Null, object}) + " " + (className ? className : ""));
    // The parameter's contents follow its line only when the detail setting is exactly 1. Objects
    // that refer to each other would recurse forever; the depth limit stops this as nested start
    // calls raise the depth.
    if (object && Autotest::m_objectDetails == 1 && Run().depth < MaxPrintDepth) {
        std::string cls = Korr_ask_object_class(object);
        // The object's own class is preferred over the declared one, which serves as fallback when
        // the lookup gives an empty name.
        Korr_test_print_tag_of_class(object, cls.empty() ? className : cls.c_str(), argumentName, 0);
    }
}

void Korr_test_print_param_ptr(void const* object, const char* argumentName, const char* className, int)
{
    PrintLine(std::string("PARAM ptr ") + (argumentName ? argumentName : "") + "=" + PrintHandle(IdentityOf(object)) +
              " " + (className ? className : ""));
}

void Korr_test_print_error(const char* getterName, int code)
{
    PrintLine(std::string("ERROR ") + (getterName ? getterName : "") + " " + std::to_string(code));
}

// Visits the accessors of the object's own class first, then those of each parent, so inherited
// subobjects come last. Accessors not marked as subobjects are passed over, and a getter that
// fails leaves no line.
void Korr_test_print_subobjects_of_object(tag_t const* object, const char*, int)
{
    if (object == nullptr || *object == 0 || Run().depth >= MaxPrintDepth)
        return;
    std::string name = Korr_ask_object_class(*object);
    for (int guard = 0; guard < 64 && !name.empty(); ++guard) {
        Korr_type_class_s* cls = FindClass(name);
        if (cls == nullptr)
            break;
        for (auto const& accessor : cls->accessors) {
            if (!accessor.subobject)
                continue;
            Identity value;
            std::string valueClass;
            if (!CallGetter(accessor.getter, {Identity::Form::Tag, *object}, accessor.isTag, &value, &valueClass))
                continue;
            PrintLine("SUBOBJECT " + accessor.property + " " + PrintHandle(value) + " " + valueClass);
            if (value.form == Identity::Form::Tag) {
                // Raised around the nested print so that it is indented below its SUBOBJECT line
                // and counts towards the depth limit. Values that aren't tags get just the line.
                ++Run().depth;
                Korr_test_print_tag_of_class(static_cast<tag_t>(value.value), valueClass.c_str(), nullptr, 0);
                --Run().depth;
            }
        }
        name = cls->parent;
    }
}

// Prints into the current run, so handles carry on from those already given. A class without a
// print function adds nothing here, whereas Autotest::Print writes a NO PRINT line.
void Korr_test_print_tag_of_class(tag_t object, const char* className, const char* name, int)
{
    if (Run().depth >= MaxPrintDepth)
        return;
    if (PrintFunction print = PrintFunctionOf(className ? className : ""))
        print(&object, name, Run().depth);
}

void Korr_test_print_call_custom_print_fn(tag_t const* object, const char* name, const char* className)
{
    // Looks at the named class alone: a custom print function of a parent isn't used.
    Korr_type_class_s* cls = FindClass(className ? className : "");
    if (cls && cls->customPrint && object)
        cls->customPrint(object, name, Run().depth);
}

/*
 * Supplies the journal tests with a small builder class and a set of recorded functions around it.
 * The public wrappers at the end open a record, declare their arguments, run a body and close the
 * record; the replay functions read the arguments back and call the same wrappers, so a replay can
 * be recorded in turn. Class records are filled in once by InitializeClass, which the wrappers
 * reach through Ensure. Some functions fail, throw or nest on purpose, and RecordSampleSession
 * strings most of the ordinary calls together into a journal for other tests.
 */
#include "JournalTestClasses.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Property.hpp"

#include "display/Velk_Display.hpp"
#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Memory.hpp"

#include "journal/Velk_Journal.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Velk::Test {

// Describes the four stored fields. The last two rows are references and name the class they point
// to, which has to agree with what InitCreate stores and the getters read back.
VELK_OM_REGISTER(ArrowBuilder, "Velk::Test::ArrowBuilder", 0x80000000, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Test::ArrowBuilder", 0, VELK_OM_SIZE(ArrowBuilder), 0,
                 VELK_OM_ATT(ArrowBuilder, m_length, 0x80000000, 0x1, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ArrowBuilder, m_label, 0x80000001, 0x1, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ArrowBuilder, m_offset, 0x80000002, 0xc04001, 0x4, 0x10000, "Velk::EXP_expression", nullptr),
                 VELK_OM_ATT(ArrowBuilder, m_targets, 0x80000003, 0xc04001, 0x4, 0x10000, "Velk::SELECT_OBJECT_list", nullptr));

// The object is initialised before its references are set. The offset starts as the expression "0"
// in mm and the target list starts empty; the journal defaults of 10 and 2.5 come later, from
// InitializeBuilder.
void ArrowBuilder::InitCreate(PART_part* part)
{
    init_object(part);
    EXP_expression* offset = nullptr;
    EXP_create_system_exp(part->GetTag(), "0", "mm", &offset);
    OM::Pattern::SetReference(this, m_offsetAttId, offset);
    OM::Pattern::SetReference(this, m_targetsAttId, SELECT_OBJECT_listFactory::Create(part));
}

SELECT_OBJECT_list* ArrowBuilder::GetTargets() const
{
    return OM::Pattern::GetReference<SELECT_OBJECT_list>(m_targets);
}

void ArrowBuilder::SetLength(double length)
{
    OM::Pattern::SetValue(this, m_lengthAttId, m_length, length);
}

void ArrowBuilder::SetLabel(UString const& label)
{
    OM::Pattern::SetUtf8(this, m_labelAttId, label);
}

EXP_expression* ArrowBuilder::GetOffset() const
{
    return OM::Pattern::GetReference<EXP_expression>(m_offset);
}

int ArrowBuilder::validate_nothrow()
{
    // Written as "greater than 0 is good", so zero, negative lengths and NaN all give 7001.
    return m_length > 0 ? 0 : 7001;
}

// Validates first, so a bad length raises before anything is made. The direction is created
// through the journalled part interface, which puts a nested record below the commit. With length
// 4 and offset 2.5 the direction starts at (0, 0, 2.5) and runs along (4, 0, 0); its tag is the
// result.
tag_t ArrowBuilder::commit()
{
    validate();
    auto* part = ask_owning_part();
    Korr::Point3d const origin{0, 0, GetOffset()->GetValue()};
    Korr::Point3d const along{m_length, 0, 0};
    tag_t made = 0;
    auto* face = Korr::ClassInitializer::GetJournalled<Korr::IPartInterface>(Korr::PartClassName);
    // The interface reports failure by return code, while commit reports it by raising, so the
    // code is converted here.
    if (int code = face->CreateDirection(part, &origin, &along, &made); code != 0)
        ERROR_raise(__FILE__, __LINE__, code);
    return made;
}

namespace Arrow {

namespace {

constexpr const char* Source = "tests/journal/JournalTestClasses";

// The class records are null until InitializeClass has run, which is why the wrappers call Ensure
// before they start a record.
Korr_type_class_s* s_factory = nullptr;
Korr_type_class_s* s_builder = nullptr;
Korr_type_class_s* s_part = nullptr;
Korr_type_class_s* s_expression = nullptr;
Korr_type_class_s* s_selectBodyList = nullptr;
bool s_initialised = false;

void InitializeClass();
void DestroyClass() {}

void Ensure()
{
    if (!s_initialised)
        InitializeClass();
}

ArrowBuilder* Target(ArrowBuilder* builder)
{
    // Wrappers check their target's class before the body runs.
    if (builder == nullptr || !builder->IsOfClass(ArrowBuilderClassId))
        ERROR_severe(__FILE__, __LINE__, 68);
    return builder;
}

int CreateBody(PART_part* part, tag_t* builder)
{
    // Reports a null part by return code, not by exception, so the wrapper closes its record on
    // the normal path with that code.
    if (part == nullptr)
        return 80000122;
    *builder = ArrowBuilder::Create(part)->GetOMTag();
    return 0;
}

int FailBody(int code)
{
    // Code 0 gives a plain standard exception and other codes give a host error, so one function
    // covers both kinds that the wrappers catch.
    if (code == 0)
        throw std::runtime_error("not a host error");
    ERROR_raise(__FILE__, __LINE__, code, "failing on purpose");
}

int CrashBody()
{
    // An int is not a std::exception, so it passes the wrappers' catch clause and Korr_end_call is
    // not reached.
    throw 42;
}

// Makes a builder, crashes once, sets the length to 4 and commits, all through recorded calls,
// which nest below the caller's record. The commit adds a further level with its CreateDirection.
int NestBody(PART_part* part, tag_t* builder)
{
    if (int code = CreateArrowBuilder(part, builder); code != 0)
        return code;
    try {
        Crash();
    } catch (int) {
        // The crash leaves its record open; the next record finds it closed.
    }
    // The wrapper delivered a tag, which has to be turned into the object before the length can be
    // set.
    ArrowBuilder* b = OM::TagCast<ArrowBuilder>(*builder);
    SetLength(b, 4.0);
    auto* face = Korr::ClassInitializer::GetJournalled<Korr::IBuilderInterface>(Korr::BuilderClassName);
    tag_t made = 0;
    return face->Commit(*builder, &made);
}

int GatherBody(PART_part* part)
{
    if (part == nullptr)
        return 80000122;
    // The list and the direction are made by direct calls; just the Add at the end goes through a
    // journalled interface.
    auto* list = SELECT_OBJECT_listFactory::Create(part);
    double const point[3] = {0, 0, 0};
    double const along[3] = {0, 1, 0};
    tag_t direction = 0;
    if (int code = DIRR_create_doubles(part->GetTag(), point, along, 0, &direction); code != 0)
        return code;
    bool added = false;
    return Korr::ClassInitializer::GetJournalled<Korr::ISelectObjectListInterface>(Korr::SelectObjectListClassName)
        ->Add(list, direction, &added);
}

void ReplayCreate(Korr::Call& call)
{
    // Indices count the arguments in the order the wrapper declared them, results included, so the
    // result tag of this call is 1. The other replay functions follow the same rule.
    call.SetCode(CreateArrowBuilder(call.InPtr<PART_part>(0), call.ResultTag(1)));
}
void ReplayFail(Korr::Call& call)
{
    // Fail records its code as a double, so it is cast back to int here.
    call.SetCode(Fail(static_cast<int>(call.InDouble(0))));
}
void ReplayCrash(Korr::Call& call)
{
    call.SetCode(Crash());
}
void ReplayNest(Korr::Call& call)
{
    call.SetCode(Nest(call.InPtr<PART_part>(0), call.ResultTag(1)));
}
void ReplayGather(Korr::Call& call)
{
    call.SetCode(Gather(call.InPtr<PART_part>(0)));
}
void ReplayGetLength(Korr::Call& call)
{
    call.SetCode(GetLength(call.ThisPtr<ArrowBuilder>(), call.ResultDouble(0)));
}
void ReplaySetLength(Korr::Call& call)
{
    call.SetCode(SetLength(call.ThisPtr<ArrowBuilder>(), call.InDouble(0)));
}
void ReplayGetLabel(Korr::Call& call)
{
    call.SetCode(GetLabel(call.ThisPtr<ArrowBuilder>(), call.ResultString(0)));
}
void ReplaySetLabel(Korr::Call& call)
{
    call.SetCode(SetLabel(call.ThisPtr<ArrowBuilder>(), call.InString(0)));
}
void ReplayGetOffset(Korr::Call& call)
{
    call.SetCode(GetOffset(call.ThisPtr<ArrowBuilder>(), call.ResultPtr<EXP_expression>(0)));
}
void ReplayGetTargets(Korr::Call& call)
{
    call.SetCode(GetTargets(call.ThisPtr<ArrowBuilder>(), call.ResultPtr<SELECT_OBJECT_list>(0)));
}

// Called by the journal for a new builder. Sub-objects are visited first, then defaults are set if
// they were asked for or if the builder edits no existing object.
void InitializeBuilder(tag_t builder, bool needsDefaults)
{
    auto* b = OM::TagCast<ArrowBuilder>(builder);
    if (!needsDefaults)
        needsDefaults = b->GetObject() == nullptr;
    b->initialising = true;
    Korr_traverse_builder_objects(s_builder, builder, needsDefaults);
    if (needsDefaults) {
        // The defaults are set while recording is paused. Otherwise they would appear in the
        // journal as calls that the script did not make.
        Korr::JournalPauser pauser;
        pauser.Pause();
        Korr_set_named_attribute_value(b, "Length", "10");
        // The path goes through the "Offset" accessor declared in InitializeClass to the
        // expression, and sets its value there.
        Korr_set_named_attribute_value(b, "Offset.Value", "2.5");
        pauser.ReleasePause();
    }
    b->initialising = false;
}

int TestPrintLength(ArrowBuilder* builder, double* length)
{
    *length = builder->GetLength();
    return 0;
}

void TestPrint(tag_t const* object, const char* name, int depth)
{
    if (name)
        Korr_test_print_tag_start(*object, name, depth);
    if (Korr::Autotest::APIPrintEnabled(BuilderClass)) {
        Korr_test_print_double_prop("GetLength", *object, &TestPrintLength, "length");
        // Sub-objects are printed at the first nesting level alone, which keeps nested builders
        // from being expanded again.
        if (Korr::Autotest::m_subobjectNesting == 1)
            Korr_test_print_subobjects_of_object(object, name, 0);
        Korr_test_print_tag_of_class(*object, Korr::BuilderClassName, nullptr, 0);
    }
    Korr_test_print_call_custom_print_fn(object, name, BuilderClass);
    if (name)
        Korr_test_print_tag_end();
}

void InitializeClass()
{
    if (s_initialised)
        return;
    // Set before the work starts, so a call that comes back here during initialisation returns at
    // once instead of creating the classes twice.
    s_initialised = true;
    // The host classes come first, because the lookups below and the base class names of the test
    // classes refer to them.
    Velk::Korr::FileInitializer::Initialize("VornOpen.Session");
    s_part = Korr_lookup_or_create_class("VornOpen.Part");
    s_expression = Korr_lookup_or_create_class("VornOpen.Expression");
    Korr_lookup_or_create_class("VornOpen.Builder");
    s_factory = Korr_create_class(FactoryClass, "VornOpen.Object");
    s_builder = Korr_create_class(BuilderClass, "VornOpen.Builder");
    Korr_test_register_print_fn(BuilderClass, &TestPrint);
    Korr_register_initialisation_function(BuilderClass, &InitializeBuilder);
    // A typed selection list: it has the members of the general list but is recorded under its own
    // name with bodies as its element type.
    s_selectBodyList = Korr_lookup_or_create_template_class("VornOpen.SelectBodyList", "VornOpen.SelectObjectList",
                                                            "VornOpen.Body");
    Korr_declare_ptr_property_accessor(s_builder, "Offset", &ReplayGetOffset, 0, true);
    Korr_declare_ptr_property_accessor(s_builder, "Targets", &ReplayGetTargets, 0, true);
    using Velk::Korr::CallKind;
    // A replay function is found by class, kind and name. That is why "Length" and "Label" can
    // appear twice below, once for Get and once for Set.
    Korr_register_replay_function(FactoryClass, CallKind::Method, "CreateArrowBuilder", 0, nullptr, &ReplayCreate);
    Korr_register_replay_function(FactoryClass, CallKind::Method, "Fail", 0, nullptr, &ReplayFail);
    Korr_register_replay_function(FactoryClass, CallKind::Method, "Crash", 0, nullptr, &ReplayCrash);
    Korr_register_replay_function(FactoryClass, CallKind::Method, "Nest", 0, nullptr, &ReplayNest);
    Korr_register_replay_function(FactoryClass, CallKind::Method, "Gather", 0, nullptr, &ReplayGather);
    Korr_register_replay_function(BuilderClass, CallKind::Get, "Length", 0, nullptr, &ReplayGetLength);
    Korr_register_replay_function(BuilderClass, CallKind::Set, "Length", 0, nullptr, &ReplaySetLength);
    Korr_register_replay_function(BuilderClass, CallKind::Get, "Label", 0, nullptr, &ReplayGetLabel);
    Korr_register_replay_function(BuilderClass, CallKind::Set, "Label", 0, nullptr, &ReplaySetLabel);
    Korr_register_replay_function(BuilderClass, CallKind::Get, "Offset", 0, nullptr, &ReplayGetOffset);
    Korr_register_replay_function(BuilderClass, CallKind::Get, "Targets", 0, nullptr, &ReplayGetTargets);
}

/// The property owner of "Test.ArrowBuilder": Length (double, read and write) and Label (string).
class ArrowBuilderOwner final : public Korr::TaggedObjectPropertyOwner {
public:
    // The object registers itself, so it has to live as long as the mapper may use it; the static
    // s_owner sees to that.
    ArrowBuilderOwner() { Korr::PropertyMapper::RegisterPropertyOwner(BuilderClass, "VornOpen.Builder", this); }

    void ListProperties(OM::Object* object, Property::List& list) override
    {
        list.SetValue("Length", GetPropertyValue(object, "Length"));
        list.SetValue("Label", GetPropertyValue(object, "Label"));
        // Its own properties come first, then the superclass owner adds those of the general
        // builder.
        Korr::PropertyMapper::GetSuperclassOwner(this)->ListProperties(object, list);
    }
    void ApplyProperties(OM::Object* object, Property::List& list) override
    {
        // Properties missing from the list are skipped and keep their value on the builder.
        for (const char* name : {"Length", "Label"})
            if (Property::Value* value = list.GetProperty(name))
                SetPropertyValue(object, name, value);
        Korr::PropertyMapper::GetSuperclassOwner(this)->ApplyProperties(object, list);
    }
    std::unique_ptr<Property::Value> GetPropertyValue(OM::Object* object, const char* name) override
    {
        // For an object of another class the cast gives null, and the two getters then answer with
        // 0.0 and a null string instead of failing.
        auto* builder = dynamic_cast<ArrowBuilder*>(object);
        if (UString(name).equalsNoCase("Length"))
            return std::make_unique<Property::Double>(builder ? builder->GetLength() : 0.0);
        if (UString(name).equalsNoCase("Label"))
            return std::make_unique<Property::String>(builder ? builder->GetLabel().c_str() : nullptr);
        return Korr::PropertyMapper::GetSuperclassOwner(this)->GetPropertyValue(object, name);
    }
    int SetPropertyValue(OM::Object* object, const char* name, Property::Value const* value) override
    {
        auto* builder = dynamic_cast<ArrowBuilder*>(object);
        // A missing value or one of the wrong kind falls through to the superclass owner. A
        // matching one is set through the wrapper, so the change is journalled like a direct call.
        if (UString(name).equalsNoCase("Length") && value && value->GetKind() == Property::Kind::Double)
            return SetLength(builder, static_cast<Property::Double const*>(value)->GetValue());
        if (UString(name).equalsNoCase("Label") && value && value->GetKind() == Property::Kind::String)
            return SetLabel(builder, static_cast<Property::String const*>(value)->GetValue());
        return Korr::PropertyMapper::GetSuperclassOwner(this)->SetPropertyValue(object, name, value);
    }
};

// Both class names lead to the same initialiser, whichever is asked for first; the flag there
// makes the second run do nothing.
Velk::Korr::FileInitializer s_factoryFile(FactoryClass, &InitializeClass, &DestroyClass);
Velk::Korr::FileInitializer s_builderFile(BuilderClass, &InitializeClass, &DestroyClass);
struct CreatorName {
    // Names the factory method that creates a builder, so that the journal can tell creator calls
    // from others.
    CreatorName() { Korr_register_creator_method_name(FactoryClass, "CreateArrowBuilder"); }
} s_creatorName;
ArrowBuilderOwner s_owner;

}  // namespace

// The pattern of the wrappers below: the result is cleared before the try block, so a failure
// leaves 0 behind; arguments are declared before the body runs, so a failing call still has them
// in its record; and a body's error code closes the record with Korr_end_call, whereas an
// exception goes through Korr_hand_back_exception.
int CreateArrowBuilder(PART_part* part, tag_t* builder)
{
    Ensure();
    *builder = 0;
    try {
        Korr_start_call(s_factory, "CreateArrowBuilder", &ReplayCreate);
        Korr_this_implicit();
        Korr_in_non_null_ptr(s_part, &part, "part");
        Korr_result_tag(s_builder, builder, "builder");
        Korr_end_of_arguments();
        int code = CreateBody(part, builder);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int Fail(int code)
{
    Ensure();
    try {
        Korr_start_call(s_factory, "Fail", &ReplayFail);
        Korr_this_implicit();
        // The recorder takes a double by address, so the code is copied into one; an int fits a
        // double exactly.
        double asDouble = code;
        Korr_in_double(&asDouble, "code", 0);
        Korr_end_of_arguments();
        int result = FailBody(code);
        Korr_end_call(result);
        return result;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// Its body throws an int, which the catch clause below does not match. The exception reaches the
// caller with the record still open.
int Crash()
{
    Ensure();
    try {
        Korr_start_call(s_factory, "Crash", &ReplayCrash);
        Korr_this_implicit();
        Korr_end_of_arguments();
        int result = CrashBody();
        Korr_end_call(result);
        return result;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// The record is open while NestBody runs, which is what makes the calls in there its children.
int Nest(PART_part* part, tag_t* builder)
{
    Ensure();
    *builder = 0;
    try {
        Korr_start_call(s_factory, "Nest", &ReplayNest);
        Korr_this_implicit();
        Korr_in_non_null_ptr(s_part, &part, "part");
        Korr_result_tag(s_builder, builder, "builder");
        Korr_end_of_arguments();
        int code = NestBody(part, builder);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int Gather(PART_part* part)
{
    Ensure();
    try {
        Korr_start_call(s_factory, "Gather", &ReplayGather);
        Korr_this_implicit();
        Korr_in_non_null_ptr(s_part, &part, "part");
        Korr_end_of_arguments();
        int code = GatherBody(part);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int GetLength(ArrowBuilder* builder, double* length)
{
    Ensure();
    *length = 0.0;
    try {
        // The getters pass 1 and the setters pass 2 as the kind of property access, in line with
        // the Get and Set replay registrations under the same name.
        Korr_start_property_call(s_builder, 1, "Length", &ReplayGetLength);
        Korr_this_ptr(builder);
        Korr_result_double(length, "length");
        Korr_end_of_arguments();
        *length = Target(builder)->GetLength();
        Korr_end_call(0);
        return 0;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int SetLength(ArrowBuilder* builder, double length)
{
    Ensure();
    try {
        Korr_start_property_call(s_builder, 2, "Length", &ReplaySetLength);
        Korr_this_ptr(builder);
        Korr_in_double(&length, "length", 0);
        Korr_end_of_arguments();
        // Stores the length unchecked: 0 or a negative value is accepted here and refused later by
        // commit with 7001.
        Target(builder)->SetLength(length);
        Korr_end_call(0);
        return 0;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int GetLabel(ArrowBuilder* builder, char** label)
{
    Ensure();
    *label = nullptr;
    try {
        Korr_start_property_call(s_builder, 1, "Label", &ReplayGetLabel);
        Korr_this_ptr(builder);
        // The result is a copy, so it stays valid when the label changes or the builder is
        // deleted, and the caller has to free it.
        Korr_result_string(label, "label");
        Korr_end_of_arguments();
        *label = Target(builder)->GetLabel().copy();
        Korr_end_call(0);
        return 0;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int SetLabel(ArrowBuilder* builder, const char* label)
{
    Ensure();
    try {
        Korr_start_property_call(s_builder, 2, "Label", &ReplaySetLabel);
        Korr_this_ptr(builder);
        Korr_in_string(label, "label");
        Korr_end_of_arguments();
        // A null label is stored as an empty one.
        Target(builder)->SetLabel(label ? label : "");
        Korr_end_call(0);
        return 0;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int GetOffset(ArrowBuilder* builder, EXP_expression** offset)
{
    Ensure();
    *offset = nullptr;
    try {
        Korr_start_property_call(s_builder, 1, "Offset", &ReplayGetOffset);
        Korr_this_ptr(builder);
        // Hands out the builder's own expression, not a copy, so a value set on it changes the
        // offset that commit reads.
        Korr_result_ptr(s_expression, offset, "offset");
        Korr_end_of_arguments();
        *offset = Target(builder)->GetOffset();
        Korr_end_call(0);
        return 0;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int GetTargets(ArrowBuilder* builder, SELECT_OBJECT_list** targets)
{
    Ensure();
    *targets = nullptr;
    try {
        Korr_start_property_call(s_builder, 1, "Targets", &ReplayGetTargets);
        Korr_this_ptr(builder);
        Korr_result_ptr(s_selectBodyList, targets, "targets");
        Korr_end_of_arguments();
        *targets = Target(builder)->GetTargets();
        // The list object itself is a general one. This ties it to the body list class, so that
        // later calls on it are recorded under that type.
        Korr_AssociateTemplateTypeClass(*targets, s_selectBodyList);
        Korr_end_call(0);
        return 0;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

extern "C" int XKR_TEST_ARROW_FACTORY_Crash()
{
    // The guard macro wraps the call, as the int thrown by Crash must not cross a C interface.
    KORR_GUARDED_ENTRY(return Crash(););
}

void EnsureRegistered()
{
    Ensure();
}

// A session of host and test calls: a new part, a direction, a point, an arrow builder (its creator
/// initialises it), its length and label set, its offset expression set through the expression's
/// interface, a commit with its nested call, the builder destroyed, a direction found by class and
/// a selection list filled.
std::vector<std::string> RecordSampleSession(std::filesystem::path const& folder)
{
    using namespace Velk::Korr;
    // Starts before the first call, so the journal also holds the creation of the part that the
    // later records refer to.
    Journal::StartRecordingToMemory();
    Journal::WriteComment("a recorded session");
    auto* session = ClassInitializer::GetJournalled<ISessionInterface>(SessionClassName);
    auto* partFace = ClassInitializer::GetJournalled<IPartInterface>(PartClassName);
    auto* builderFace = ClassInitializer::GetJournalled<IBuilderInterface>(BuilderClassName);
    auto* expressionFace = ClassInitializer::GetJournalled<IExpressionInterface>(ExpressionClassName);
    auto* listFace = ClassInitializer::GetJournalled<ISelectObjectListInterface>(SelectObjectListClassName);
    PART_part* part = nullptr;
    EXPECT_EQ(session->NewPart((folder / "line.vprt").c_str(), &part), 0);
    // The last coordinate is the double next to 0.3 that 0.1 + 0.2 gives. It needs 17 significant
    // digits, so a journal that rounds would change it.
    Point3d const origin{0.1, 0.2, 0.30000000000000004};
    Point3d const along{0, 0, 1};
    tag_t direction = 0;
    tag_t point = 0;
    EXPECT_EQ(partFace->CreateDirection(part, &origin, &along, &direction), 0);
    EXPECT_EQ(partFace->CreatePoint(part, &origin, &point), 0);
    tag_t builder = 0;
    EXPECT_EQ(CreateArrowBuilder(part, &builder), 0);
    auto* arrow = OM::TagCast<ArrowBuilder>(builder);
    // One third has no exact decimal form, which puts the same demand on the text of a double
    // argument.
    EXPECT_EQ(SetLength(arrow, 1.0 / 3.0), 0);
    // The label mixes an arrow outside ASCII with quotation marks, so the journal has to keep
    // UTF-8 and escape the quotes.
    EXPECT_EQ(SetLabel(arrow, "Pfeil \xE2\x86\x92 \"one\""), 0);
    EXP_expression* offset = nullptr;
    EXPECT_EQ(GetOffset(arrow, &offset), 0);
    // Replaces the default of 2.5, so the commit below makes its direction at (0, 0, -7.25).
    EXPECT_EQ(expressionFace->SetValue(offset, -7.25), 0);
    double length = 0;
    EXPECT_EQ(GetLength(arrow, &length), 0);
    SELECT_OBJECT_list* targets = nullptr;
    EXPECT_EQ(GetTargets(arrow, &targets), 0);
    bool added = false;
    EXPECT_EQ(listFace->Add(targets, direction, &added), 0);
    EXPECT_EQ(listFace->Add(targets, point, &added), 0);
    int count = 0;
    tag_t* objects = nullptr;
    EXPECT_EQ(listFace->GetObjects(targets, &count, &objects), 0);
    // The array of tags belongs to the caller, while the objects in it stay with the part.
    SM_free(objects);
    tag_t made = 0;
    EXPECT_EQ(builderFace->Commit(builder, &made), 0);
    // After this the pointers arrow, offset and targets must not be used.
    EXPECT_EQ(builderFace->Destroy(builder), 0);
    tag_t found = 0;
    // A lookup that fails on purpose, so that the sample also holds a record with an error code.
    EXPECT_EQ(partFace->FindObject(part, "nothing", "Velk::DIRECTION_entity", &found), KORR_OBJECT_NOT_FOUND);
    Journal::StopRecording();
    return Journal::RecordedLines();
}


}  // namespace Arrow

}  // namespace Velk::Test

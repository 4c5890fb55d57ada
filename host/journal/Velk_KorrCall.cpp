// The recorded call that replay functions receive, and the builder services that call getters through
// their replay functions: Korr_traverse_builder_objects and Korr_set_named_attribute_value.
#include "journal/Velk_KorrInternal.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "system/Velk_Numeric.hpp"
#include "update/Velk_BuilderList.hpp"

#include <cerrno>
#include <cstdlib>

namespace Velk::Korr {

using namespace Internal;

namespace Internal {

[[noreturn]] void ReplayFailure(std::string const& text)
{
    Recorder::Get().failureInFlight = true;
    throw Error::Exception(KORR_REPLAY_FAILED, text, __FILE__, __LINE__, Error::Level::Severe);
}

}  // namespace Internal

/// Places of results and outputs, one per argument.
struct Call::Impl {
    Record const* record = nullptr;
    struct Slot {
        bool logical = false;
        double number = 0.0;
        int integer = 0;
        tag_t tag = 0;
        void* pointer = nullptr;
        int count = 0;
    };
    std::vector<Slot> slots;

    Argument const& Arg(int index, ArgKind kind, bool input) const
    {
        if (record == nullptr || index < 0 || index >= static_cast<int>(record->args.size()))
            ReplayFailure("the record has no argument " + std::to_string(index + 1));
        Argument const& arg = record->args[static_cast<std::size_t>(index)];
        bool const kindFits = arg.kind == kind || (kind == ArgKind::String && arg.kind == ArgKind::Pathname) ||
                              (kind == ArgKind::Pathname && arg.kind == ArgKind::String);
        if (!kindFits || (arg.dir == ArgDir::In) != input)
            ReplayFailure("argument " + std::to_string(index + 1) + " (\"" + arg.Name() + "\") is " + DirName(arg.dir) +
                          " " + KindName(arg.kind) + ", not " + (input ? "in " : "result ") + KindName(kind));
        return arg;
    }
    Slot& SlotOf(int index) { return slots[static_cast<std::size_t>(index)]; }
};

Call::Call() : m_impl(new Impl) {}

Call::~Call()
{
    // The caller of a member owns its results: free what the wrapper wrote.
    if (m_impl->record) {
        for (std::size_t i = 0; i < m_impl->slots.size() && i < m_impl->record->args.size(); ++i) {
            Argument const& arg = m_impl->record->args[i];
            Impl::Slot& slot = m_impl->slots[i];
            if (arg.dir == ArgDir::In || slot.pointer == nullptr)
                continue;
            if (arg.kind == ArgKind::StringArray) {
                auto** texts = static_cast<char**>(slot.pointer);
                for (int k = 0; k < slot.count; ++k)
                    SM_free(texts[k]);
            }
            if (arg.kind != ArgKind::Ptr)
                SM_free(slot.pointer);
        }
    }
    delete m_impl;
}

void Internal::BindCall(Call& call, Record const& record)
{
    call.impl().record = &record;
    call.impl().slots.assign(record.args.size(), {});
}

Identity Call::ThisIdentity() const
{
    return m_impl->record ? m_impl->record->thisId : Identity{};
}

tag_t Call::ThisTag() const
{
    Identity id = ThisIdentity();
    if (id.form == Identity::Form::Pointer)
        ReplayFailure("the target is no tagged object");
    return static_cast<tag_t>(id.value);
}

int Call::ArgumentCount() const
{
    return m_impl->record ? static_cast<int>(m_impl->record->args.size()) : 0;
}

bool Call::InLogical(int index) const
{
    return m_impl->Arg(index, ArgKind::Logical, true).value.logical;
}

double Call::InDouble(int index) const
{
    return m_impl->Arg(index, ArgKind::Double, true).value.number;
}

const char* Call::InString(int index) const
{
    Argument const& arg = m_impl->Arg(index, ArgKind::String, true);
    return arg.value.isNull ? nullptr : arg.value.text.c_str();
}

int Call::InEnum(int index) const
{
    return static_cast<int>(m_impl->Arg(index, ArgKind::Enum, true).value.integer);
}

tag_t Call::InTag(int index) const
{
    Identity id = m_impl->Arg(index, ArgKind::Tag, true).value.handle;
    if (id.form == Identity::Form::Pointer)
        ReplayFailure("argument " + std::to_string(index + 1) + " is no tagged object");
    return static_cast<tag_t>(id.value);
}

Identity Call::InIdentity(int index) const
{
    return m_impl->Arg(index, ArgKind::Ptr, true).value.handle;
}

double const* Call::InStruct(int index) const
{
    Argument const& arg = m_impl->Arg(index, ArgKind::Struct, true);
    if (arg.value.isNull)
        return nullptr;
    if (static_cast<int>(arg.value.doubles.size()) != Korr_ask_struct_double_count(arg.structType))
        ReplayFailure("argument " + std::to_string(index + 1) + " holds " + std::to_string(arg.value.doubles.size()) +
                      " values, not the " + std::to_string(Korr_ask_struct_double_count(arg.structType)) + " of " +
                      arg.className);
    return arg.value.doubles.data();
}

int Call::InDoubleArrayCount(int index) const
{
    Argument const& arg = m_impl->Arg(index, ArgKind::DoubleArray, true);
    // The count never reaches past the recorded values.
    long long count = arg.value.integer;
    if (count < 0)
        count = 0;
    if (count > static_cast<long long>(arg.value.doubles.size()))
        count = static_cast<long long>(arg.value.doubles.size());
    return static_cast<int>(count);
}

double const* Call::InDoubleArray(int index) const
{
    Argument const& arg = m_impl->Arg(index, ArgKind::DoubleArray, true);
    return arg.value.isNull ? nullptr : arg.value.doubles.data();
}

bool* Call::ResultLogical(int index)
{
    m_impl->Arg(index, ArgKind::Logical, false);
    return &m_impl->SlotOf(index).logical;
}

double* Call::ResultDouble(int index)
{
    m_impl->Arg(index, ArgKind::Double, false);
    return &m_impl->SlotOf(index).number;
}

char** Call::ResultString(int index)
{
    m_impl->Arg(index, ArgKind::String, false);
    return reinterpret_cast<char**>(&m_impl->SlotOf(index).pointer);
}

TEXT_s** Call::ResultUtf8String(int index)
{
    m_impl->Arg(index, ArgKind::Utf8, false);
    return reinterpret_cast<TEXT_s**>(&m_impl->SlotOf(index).pointer);
}

int* Call::ResultEnum(int index)
{
    m_impl->Arg(index, ArgKind::Enum, false);
    return &m_impl->SlotOf(index).integer;
}

tag_t* Call::ResultTag(int index)
{
    m_impl->Arg(index, ArgKind::Tag, false);
    return &m_impl->SlotOf(index).tag;
}

void** Call::PointerPlace(int index, ArgKind kind)
{
    m_impl->Arg(index, kind, false);
    return &m_impl->SlotOf(index).pointer;
}

int* Call::ResultCount(int index)
{
    if (m_impl->record == nullptr || index < 0 || index >= static_cast<int>(m_impl->record->args.size()) ||
        !IsArrayKind(m_impl->record->args[static_cast<std::size_t>(index)].kind))
        ReplayFailure("argument " + std::to_string(index + 1) + " is no array");
    return &m_impl->SlotOf(index).count;
}

double** Call::ResultDoubleArray(int index)
{
    return reinterpret_cast<double**>(PointerPlace(index, ArgKind::DoubleArray));
}

tag_t** Call::ResultTagArray(int index)
{
    return reinterpret_cast<tag_t**>(PointerPlace(index, ArgKind::TagArray));
}

char*** Call::ResultStringArray(int index)
{
    return reinterpret_cast<char***>(PointerPlace(index, ArgKind::StringArray));
}

namespace Internal {

bool CallGetter(ReplayFunction getter, Identity target, bool targetIsTag, Identity* value, std::string* className)
{
    if (getter == nullptr)
        return false;
    Record record;
    record.thisForm = targetIsTag ? ThisForm::Tag : ThisForm::Ptr;
    record.thisId = target;
    Argument& arg = record.args.emplace_back();
    arg.dir = ArgDir::Result;
    arg.kind = targetIsTag ? ArgKind::Tag : ArgKind::Ptr;
    arg.name = "value";
    Call call;
    BindCall(call, record);
    {
        JournalPauser pause;
        pause.Pause();
        bool const failing = Recorder::Get().failureInFlight;
        try {
            getter(call);
        } catch (Error::Exception const& e) {
            // A getter that does not fit the accessor's declaration gives no object.
            if (e.askCode() != KORR_REPLAY_FAILED)
                throw;
            Recorder::Get().failureInFlight = failing;
            return false;
        }
    }
    if (call.GetCode() != 0)
        return false;
    Call::Impl& impl = call.impl();
    if (targetIsTag) {
        tag_t tag = impl.slots[0].tag;
        *value = tag ? Identity{Identity::Form::Tag, tag} : Identity{};
    } else {
        // Getters of object-manager objects hand out the object; the identity is its tag.
        auto* object = static_cast<OM::Object*>(impl.slots[0].pointer);
        *value = object ? Identity{Identity::Form::Tag, object->GetOMTag()} : Identity{};
    }
    *className = value->form == Identity::Form::Tag ? Korr_ask_object_class(static_cast<tag_t>(value->value)) : std::string();
    return true;
}

}  // namespace Internal

}  // namespace Velk::Korr

using namespace Velk;
using namespace Velk::Korr;
using namespace Velk::Korr::Internal;

namespace {

[[noreturn]] void BadAttribute(std::string const& text)
{
    ERROR_raise(__FILE__, __LINE__, KORR_BAD_ATTRIBUTE_VALUE, "%s", text.c_str());
}

std::unique_ptr<Property::Value> ParseInto(Property::Value const& kind, std::string const& path, const char* text)
{
    std::string const t = text ? text : "";
    switch (kind.GetKind()) {
    case Property::Kind::String: return std::make_unique<Property::String>(text);
    case Property::Kind::Double: {
        char* end = nullptr;
        errno = 0;
        double value = System::StringToDoubleC(t.c_str(), &end);
        if (t.empty() || end == t.c_str() || *end != '\0' || errno == ERANGE)
            BadAttribute("The value \"" + t + "\" of " + path + " is no number");
        return std::make_unique<Property::Double>(value);
    }
    case Property::Kind::Logical:
        if (t == "1" || t == "true")
            return std::make_unique<Property::Logical>(true);
        if (t == "0" || t == "false")
            return std::make_unique<Property::Logical>(false);
        BadAttribute("The value \"" + t + "\" of " + path + " is no logical");
    case Property::Kind::Enum: {
        auto const& e = static_cast<Property::Enum const&>(kind);
        auto value = std::make_unique<Property::Enum>(e.GetNames(), e.GetMap());
        int member = 0;
        if (e.FindMember(t.c_str(), &member)) {
            value->SetValue(member);
            return value;
        }
        char* end = nullptr;
        errno = 0;
        long number = System::StringToLongC(t.c_str(), &end, 10);
        if (t.empty() || *end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
            BadAttribute("The value \"" + t + "\" of " + path + " is no member of its enumeration");
        value->SetValue(static_cast<int>(number));
        return value;
    }
    case Property::Kind::Tag: {
        char* end = nullptr;
        errno = 0;
        long number = System::StringToLongC(t.c_str(), &end, 10);
        if (t.empty() || *end != '\0' || errno == ERANGE || number < 0 || number > static_cast<long>(UINT32_MAX))
            BadAttribute("The value \"" + t + "\" of " + path + " is no tag");
        return std::make_unique<Property::Tag>(static_cast<tag_t>(number));
    }
    case Property::Kind::Subobject: break;
    }
    BadAttribute(path + " names an object, which a text cannot set");
}

}  // namespace

void Korr_set_named_attribute_value(OM::Object* object, const char* path, const char* text)
{
    std::string const fullPath = path ? path : "";
    if (object == nullptr)
        BadAttribute("No object to set " + fullPath + " of");
    std::vector<UString> segments = UString(fullPath).split(".");
    Identity current{Identity::Form::Tag, object->GetOMTag()};
    std::string className = Korr_ask_object_class(object->GetOMTag());
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        auto const* accessor = FindAccessor(className, segments[i].utf8());
        if (accessor == nullptr)
            BadAttribute("\"" + segments[i].utf8() + "\" of " + fullPath + " is no object property of " +
                         (className.empty() ? std::string("the object") : className));
        Identity next;
        std::string nextClass;
        if (!CallGetter(accessor->getter, current, accessor->isTag, &next, &nextClass) ||
            next.form == Identity::Form::Null)
            BadAttribute("\"" + segments[i].utf8() + "\" of " + fullPath + " gives no object");
        current = next;
        className = nextClass;
    }
    auto* target = ObjectOf<OM::Object>(current);
    if (target == nullptr || segments.empty() || segments.back().empty())
        BadAttribute("No attribute " + fullPath);
    Property::Owner* owner = PropertyMapper::GetOwner(className.c_str());
    std::string const name = segments.back().utf8();
    std::unique_ptr<Property::Value> present = owner->GetPropertyValue(target, name.c_str());
    if (!present)
        BadAttribute("No property \"" + name + "\" of " + (className.empty() ? std::string("the object") : className));
    std::unique_ptr<Property::Value> value = ParseInto(*present, fullPath, text);
    if (int code = owner->SetPropertyValue(target, name.c_str(), value.get()); code != 0)
        ERROR_raise(__FILE__, __LINE__, code, "Setting %s to \"%s\" failed", fullPath.c_str(), text ? text : "");
}

void Korr_traverse_builder_objects(Korr_type_class_s* cls, tag_t builder, bool needsDefaults)
{
    if (cls == nullptr || builder == 0)
        return;
    NoteObjectClass({Identity::Form::Tag, builder}, cls->name);
    JournalPauser pause;
    pause.Pause();
    std::string name = cls->name;
    for (int guard = 0; guard < 64 && !name.empty(); ++guard) {
        Korr_type_class_s* at = FindClass(name);
        if (at == nullptr)
            break;
        for (auto const& accessor : at->accessors) {
            if (!accessor.subobject)
                continue;
            Identity value;
            std::string valueClass;
            if (!CallGetter(accessor.getter, {Identity::Form::Tag, builder}, accessor.isTag, &value, &valueClass))
                continue;
            auto* list = ObjectOf<UICOMPKR_list>(value);
            Korr_type_class_s* listClass = FindClass(valueClass);
            if (list == nullptr || listClass == nullptr || listClass->elementClass.empty())
                continue;  // selection lists and expressions are left alone
            BuilderInitialisationFunction initialise = Korr_ask_initialisation_function(listClass->elementClass.c_str());
            for (KRX_BASE_BUILDER* entry : list->GetBuilders()) {
                if (entry == nullptr)
                    continue;
                NoteObjectClass({Identity::Form::Tag, entry->GetOMTag()}, listClass->elementClass);
                if (initialise)
                    initialise(entry->GetOMTag(), needsDefaults);
            }
        }
        name = at->parent;
    }
}

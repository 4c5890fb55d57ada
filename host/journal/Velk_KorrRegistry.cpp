// The registries of the framework: records, files, interfaces, creator names, replay functions.
//
// Everything here can run during static initialisation of a library: nothing throws, a duplicate is
// logged and the first registration kept. The registries are leaked so that static objects of other
// libraries can unregister at exit in any order.
#include "journal/Velk_KorrInternal.hpp"

#include "system/Velk_Log.hpp"

#include <algorithm>
#include <cstring>

namespace Velk::Korr::Internal {

namespace {

void Log(std::string const& line)
{
    try {
        System::WriteLog(System::LogChannel::System, line);
    } catch (...) {
        // Logging during static initialisation must not end the process.
    }
}

std::string Str(const char* text)
{
    return text ? text : "";
}

}  // namespace

Registry& TheRegistry()
{
    static auto* registry = new Registry;
    return *registry;
}

Korr_type_class_s* FindClass(std::string const& name)
{
    auto& classes = TheRegistry().classes;
    auto found = classes.find(name);
    return found == classes.end() ? nullptr : found->second.get();
}

Korr_type_class_s::Accessor const* FindAccessor(std::string const& className, std::string const& property)
{
    std::string name = className;
    for (int guard = 0; guard < 64 && !name.empty(); ++guard) {
        Korr_type_class_s* cls = FindClass(name);
        if (cls == nullptr)
            return nullptr;
        for (auto const& accessor : cls->accessors)
            if (UString(accessor.property).equalsNoCase(property))
                return &accessor;
        name = cls->parent;
    }
    return nullptr;
}

void NoteObjectClass(Identity identity, std::string const& className)
{
    if (identity.form != Identity::Form::Tag || className.empty())
        return;
    auto& known = TheRegistry().objectClasses;
    auto [at, inserted] = known.try_emplace(static_cast<tag_t>(identity.value), className);
    if (!inserted && at->second != className && Korr_class_derives_from(className.c_str(), at->second.c_str()))
        at->second = className;
}

}  // namespace Velk::Korr::Internal

using namespace Velk::Korr::Internal;

Korr_type_class_s* Korr_lookup_or_create_class(const char* name)
{
    auto& slot = TheRegistry().classes[Str(name)];
    if (!slot) {
        slot = std::make_unique<Korr_type_class_s>();
        slot->name = Str(name);
    }
    return slot.get();
}

Korr_type_class_s* Korr_lookup_or_create_template_class(const char* name, const char* templateName,
                                                        const char* elementClassName)
{
    Korr_type_class_s* cls = Korr_lookup_or_create_class(name);
    if (cls->templateName.empty()) {
        cls->templateName = Str(templateName);
        cls->elementClass = Str(elementClassName);
        // A template class answers its template's members.
        if (cls->parent.empty())
            cls->parent = cls->templateName;
        cls->created = true;
        Korr_lookup_or_create_class(templateName);
        Korr_lookup_or_create_class(elementClassName);
    } else if (cls->templateName != Str(templateName) || cls->elementClass != Str(elementClassName)) {
        Log("Journal: template class " + cls->name + " is already " + cls->templateName + " of " + cls->elementClass);
    }
    return cls;
}

Korr_type_enum_s* Korr_lookup_or_create_enum(const char* name, int size)
{
    auto& slot = TheRegistry().enums[Str(name)];
    if (!slot) {
        slot = std::make_unique<Korr_type_enum_s>();
        slot->name = Str(name);
        slot->size = size;
    }
    return slot.get();
}

void Korr_add_enum_member(Korr_type_enum_s* type, const char* member, int value)
{
    if (type == nullptr)
        return;
    for (auto const& existing : type->members) {
        if (existing.first == Str(member)) {
            if (existing.second != value)
                Log("Journal: enum " + type->name + " member " + existing.first + " keeps value " +
                    std::to_string(existing.second) + ", not " + std::to_string(value));
            return;
        }
    }
    type->members.emplace_back(Str(member), value);
}

Korr_type_struct_s* Korr_lookup_struct(const char* name)
{
    auto& structs = TheRegistry().structs;
    auto found = structs.find(Str(name));
    return found == structs.end() ? nullptr : found->second.get();
}

Korr_type_struct_s* Korr_create_double_struct(const char* name, std::vector<std::string> const& fields)
{
    auto& slot = TheRegistry().structs[Str(name)];
    if (!slot) {
        slot = std::make_unique<Korr_type_struct_s>();
        slot->name = Str(name);
        slot->fields = fields;
    }
    return slot.get();
}

int Korr_ask_struct_double_count(Korr_type_struct_s const* type)
{
    return type ? static_cast<int>(type->fields.size()) : 0;
}

Korr_type_class_s* Korr_create_class(const char* name, const char* parentName, bool rootOfHost)
{
    Korr_type_class_s* cls = Korr_lookup_or_create_class(name);
    if (cls->created && cls->parent != Str(parentName))
        Log("Journal: class " + cls->name + " is created again with parent " + Str(parentName) + " (was " + cls->parent + ")");
    cls->created = true;
    cls->parent = Str(parentName);
    cls->hostRoot = rootOfHost;
    if (parentName && *parentName)
        Korr_lookup_or_create_class(parentName);
    return cls;
}

void Korr_destroy_class(const char* name, const char* parentName)
{
    Korr_type_class_s* cls = FindClass(Str(name));
    if (cls == nullptr)
        return;
    cls->created = false;
    cls->print = nullptr;
    cls->customPrint = nullptr;
    cls->initialise = nullptr;
    cls->accessors.clear();
    // Replay functions point into the library that goes.
    auto& replays = TheRegistry().replays;
    for (auto at = replays.begin(); at != replays.end();)
        at = at->first.className == cls->name ? replays.erase(at) : std::next(at);
}

const char* Korr_ask_class_name(Korr_type_class_s const* cls)
{
    return cls ? cls->name.c_str() : "";
}
const char* Korr_ask_enum_name(Korr_type_enum_s const* type)
{
    return type ? type->name.c_str() : "";
}
const char* Korr_ask_struct_name(Korr_type_struct_s const* type)
{
    return type ? type->name.c_str() : "";
}

bool Korr_is_class_created(const char* name)
{
    Korr_type_class_s* cls = FindClass(Str(name));
    return cls && cls->created;
}

std::string Korr_ask_parent_class_name(const char* name)
{
    Korr_type_class_s* cls = FindClass(Str(name));
    return cls ? cls->parent : std::string();
}

bool Korr_class_derives_from(const char* className, const char* ancestorName)
{
    std::string name = Str(className);
    std::string const ancestor = Str(ancestorName);
    for (int guard = 0; guard < 64 && !name.empty(); ++guard) {
        if (name == ancestor)
            return true;
        Korr_type_class_s* cls = FindClass(name);
        if (cls == nullptr)
            return false;
        name = cls->parent;
    }
    return false;
}

std::string Korr_ask_template_element_class(const char* name)
{
    Korr_type_class_s* cls = FindClass(Str(name));
    return cls ? cls->elementClass : std::string();
}

bool Korr_ask_enum_member_value(Korr_type_enum_s const* type, const char* member, int* value)
{
    if (type == nullptr)
        return false;
    for (auto const& m : type->members)
        if (m.first == Str(member)) {
            *value = m.second;
            return true;
        }
    return false;
}

const char* Korr_ask_enum_member_name(Korr_type_enum_s const* type, int value)
{
    if (type == nullptr)
        return nullptr;
    for (auto const& m : type->members)
        if (m.second == value)
            return m.first.c_str();
    return nullptr;
}

void Korr_register_creator_method_name(const char* factoryClassName, const char* methodName)
{
    auto& creators = TheRegistry().creators;
    std::pair<std::string, std::string> entry(Str(factoryClassName), Str(methodName));
    if (std::find(creators.begin(), creators.end(), entry) != creators.end()) {
        Log("Journal: creator method " + entry.first + "." + entry.second + " is registered twice");
        return;
    }
    creators.push_back(std::move(entry));
}

std::vector<std::pair<std::string, std::string>> Korr_ask_creator_method_names()
{
    return TheRegistry().creators;
}

void Korr_test_register_print_fn(const char* className, Velk::Korr::PrintFunction print)
{
    Korr_lookup_or_create_class(className)->print = print;
}

void Korr_test_register_custom_print_fn(const char* className, Velk::Korr::PrintFunction print)
{
    Korr_lookup_or_create_class(className)->customPrint = print;
}

void Korr_register_initialisation_function(const char* className, Velk::Korr::BuilderInitialisationFunction initialise)
{
    Korr_lookup_or_create_class(className)->initialise = initialise;
}

Velk::Korr::BuilderInitialisationFunction Korr_ask_initialisation_function(const char* className)
{
    Korr_type_class_s* cls = FindClass(Str(className));
    return cls ? cls->initialise : nullptr;
}

namespace {

void DeclareAccessor(Korr_type_class_s* cls, const char* property, Velk::Korr::ReplayFunction getter, bool isTag,
                     bool subobject)
{
    if (cls == nullptr)
        return;
    for (auto& accessor : cls->accessors)
        if (accessor.property == Str(property)) {
            Log("Journal: accessor " + cls->name + "." + accessor.property + " is declared twice");
            return;
        }
    cls->accessors.push_back({Str(property), getter, isTag, subobject});
}

}  // namespace

void Korr_declare_ptr_property_accessor(Korr_type_class_s* cls, const char* property, Velk::Korr::ReplayFunction getter,
                                        int, bool subobject)
{
    DeclareAccessor(cls, property, getter, false, subobject);
}

void Korr_declare_tag_property_accessor(Korr_type_class_s* cls, const char* property, Velk::Korr::ReplayFunction getter,
                                        int, bool subobject)
{
    DeclareAccessor(cls, property, getter, true, subobject);
}

void Korr_register_replay_function(const char* className, Velk::Korr::CallKind kind, const char* member, int attributes,
                                   const char* javascriptName, Velk::Korr::ReplayFunction replay)
{
    Registry::ReplayKey key{Str(className), kind, Str(member), attributes, Str(javascriptName)};
    auto [at, inserted] = TheRegistry().replays.emplace(std::move(key), replay);
    if (!inserted && at->second != replay)
        Log("Journal: replay function of " + Str(className) + "." + Str(member) + " is registered twice");
}

Velk::Korr::ReplayFunction Korr_find_replay_function(const char* className, Velk::Korr::CallKind kind,
                                                     const char* member, int attributes, const char* javascriptName)
{
    auto& replays = TheRegistry().replays;
    auto found = replays.find({Str(className), kind, Str(member), attributes, Str(javascriptName)});
    return found == replays.end() ? nullptr : found->second;
}

void Korr_note_object_class(Velk::tag_t object, const char* className)
{
    NoteObjectClass({Velk::Korr::Identity::Form::Tag, object}, Str(className));
}

std::string Korr_ask_object_class(Velk::tag_t object)
{
    auto& known = TheRegistry().objectClasses;
    auto found = known.find(object);
    return found == known.end() ? std::string() : found->second;
}

namespace Velk::Korr {

FileInitializer::FileInitializer(const char* className, ClassFunction initialize, ClassFunction destroy)
    : m_className(className)
{
    auto& files = TheRegistry().files;
    for (auto const& file : files)
        if (file.name == Str(className)) {
            Log("Journal: automation file " + file.name + " is registered twice; the first stays");
            m_className = nullptr;
            return;
        }
    files.push_back({Str(className), initialize, destroy, false});
}

FileInitializer::~FileInitializer()
{
    if (m_className == nullptr)
        return;
    auto& files = TheRegistry().files;
    auto found = std::find_if(files.begin(), files.end(), [&](auto const& f) { return f.name == m_className; });
    if (found == files.end())
        return;
    Registry::File file = *found;
    files.erase(found);
    if (file.ran && file.destroy) {
        try {
            file.destroy();
        } catch (std::exception const& e) {
            Log(std::string("Journal: destroying ") + file.name + " raised: " + e.what());
        }
    }
}

bool FileInitializer::Initialize(const char* className)
{
    auto& files = TheRegistry().files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].name != Str(className))
            continue;
        if (!files[i].ran) {
            files[i].ran = true;
            if (ClassFunction initialize = files[i].initialize)
                initialize();
        }
        return true;
    }
    Log("Journal: no automation file " + Str(className) + " to initialise");
    return false;
}

bool FileInitializer::IsRegistered(const char* className)
{
    auto const& files = TheRegistry().files;
    return std::any_of(files.begin(), files.end(), [&](auto const& f) { return f.name == Str(className); });
}

std::vector<std::string> FileInitializer::RegisteredNames()
{
    std::vector<std::string> names;
    for (auto const& file : TheRegistry().files)
        names.push_back(file.name);
    return names;
}

ClassInitializer::ClassInitializer(const char* className, IKRInterface* journalled, IKRInterface* unjournalled)
    : m_className(className)
{
    auto& interfaces = TheRegistry().interfaces;
    for (auto const& entry : interfaces)
        if (entry.name == Str(className)) {
            Log("Journal: interfaces of " + entry.name + " are registered twice; the first stay");
            m_className = nullptr;
            return;
        }
    interfaces.push_back({Str(className), journalled, unjournalled});
}

ClassInitializer::~ClassInitializer()
{
    if (m_className == nullptr)
        return;
    auto& interfaces = TheRegistry().interfaces;
    interfaces.erase(std::remove_if(interfaces.begin(), interfaces.end(), [&](auto const& e) { return e.name == m_className; }),
                     interfaces.end());
}

IKRInterface* ClassInitializer::GetJournalledInterface(const char* className)
{
    for (auto const& entry : TheRegistry().interfaces)
        if (entry.name == Str(className))
            return entry.journalled;
    return nullptr;
}

IKRInterface* ClassInitializer::GetUnjournalledInterface(const char* className)
{
    for (auto const& entry : TheRegistry().interfaces)
        if (entry.name == Str(className))
            return entry.unjournalled;
    return nullptr;
}

std::vector<std::string> ClassInitializer::RegisteredNames()
{
    std::vector<std::string> names;
    for (auto const& entry : TheRegistry().interfaces)
        names.push_back(entry.name);
    return names;
}

}  // namespace Velk::Korr

#include "journal/Velk_Property.hpp"

#include "journal/Velk_KorrInternal.hpp"
#include "system/Velk_Log.hpp"

#include <algorithm>

namespace Velk::Property {

void String::SetValue(const char* text)
{
    m_null = text == nullptr;
    m_text = text ? UString(text) : UString();
}

std::string String::Describe() const
{
    return m_null ? "null" : "\"" + m_text.utf8() + "\"";
}

std::string Double::Describe() const
{
    return Korr::Internal::FormatDouble(m_value);
}

Enum::StringVector* Enum::CreateStringVector(const char* list)
{
    auto* names = new StringVector;
    for (UString const& name : UString(list ? list : "").split(",", true))
        if (UString trimmed = name.trim(); !trimmed.empty())
            names->push_back(trimmed.utf8());
    return names;
}

Enum::EnumMap* Enum::CreateEnumMap(StringVector const* names)
{
    auto* map = new EnumMap;
    if (names)
        for (std::size_t i = 0; i < names->size(); ++i)
            map->emplace((*names)[i], static_cast<int>(i));
    return map;
}

const char* Enum::GetMemberName() const
{
    if (m_map)
        for (auto const& [name, value] : *m_map)
            if (value == m_value)
                return name.c_str();
    return nullptr;
}

bool Enum::FindMember(const char* name, int* value) const
{
    if (m_map == nullptr || name == nullptr)
        return false;
    auto found = m_map->find(name);
    if (found == m_map->end())
        return false;
    *value = found->second;
    return true;
}

std::string Enum::Describe() const
{
    const char* member = GetMemberName();
    return member ? member : std::to_string(m_value);
}

std::string Subobject::Describe() const
{
    return m_object ? m_className + " #" + std::to_string(m_object->GetOMTag()) : "null";
}

void List::SetValue(const char* name, std::unique_ptr<Value> value)
{
    std::string const key = name ? name : "";
    for (auto& entry : m_entries)
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    m_entries.emplace_back(key, std::move(value));
}

Value* List::GetProperty(const char* name) const
{
    std::string_view const key = name ? name : "";
    for (auto const& entry : m_entries)
        if (entry.first == key)
            return entry.second.get();
    return nullptr;
}

bool List::Has(const char* name) const
{
    std::string_view const key = name ? name : "";
    return std::any_of(m_entries.begin(), m_entries.end(), [&](auto const& e) { return e.first == key; });
}

std::vector<std::string> List::Names() const
{
    std::vector<std::string> names;
    for (auto const& entry : m_entries)
        names.push_back(entry.first);
    return names;
}

}  // namespace Velk::Property

namespace Velk::Korr {

namespace {

/// The owner at the root of every chain: it knows no name.
class RootOwner final : public Property::Owner {
public:
    void ListProperties(OM::Object*, Property::List&) override {}
    void ApplyProperties(OM::Object*, Property::List&) override {}
    std::unique_ptr<Property::Value> GetPropertyValue(OM::Object*, const char*) override { return nullptr; }
    int SetPropertyValue(OM::Object*, const char*, Property::Value const*) override { return KORR_UNKNOWN_PROPERTY; }
};

struct Registration {
    std::string className;
    std::string parent;
    Property::Owner* owner;
};

std::vector<Registration>& Owners()
{
    static auto* owners = new std::vector<Registration>;
    return *owners;
}

Registration const* FindByClass(std::string const& className)
{
    for (auto const& r : Owners())
        if (r.className == className)
            return &r;
    return nullptr;
}

}  // namespace

TaggedObjectPropertyOwner::~TaggedObjectPropertyOwner()
{
    PropertyMapper::UnregisterPropertyOwner(this);
}

void PropertyMapper::RegisterPropertyOwner(const char* className, const char* parentClassName, Property::Owner* owner)
{
    try {
        std::string const name = className ? className : "";
        if (FindByClass(name)) {
            System::WriteLog(System::LogChannel::System,
                             "Journal: a second property owner for " + name + " is not registered");
            return;
        }
        Owners().push_back({name, parentClassName ? parentClassName : "", owner});
    } catch (...) {
        // Registration runs during static initialisation: nothing may leave it.
    }
}

void PropertyMapper::UnregisterPropertyOwner(Property::Owner const* owner)
{
    auto& owners = Owners();
    owners.erase(std::remove_if(owners.begin(), owners.end(), [&](auto const& r) { return r.owner == owner; }),
                 owners.end());
}

Property::Owner* PropertyMapper::GetRootOwner()
{
    static RootOwner root;
    return &root;
}

Property::Owner* PropertyMapper::GetOwner(const char* className)
{
    std::string name = className ? className : "";
    for (int guard = 0; guard < 64 && !name.empty(); ++guard) {
        if (Registration const* r = FindByClass(name))
            return r->owner;
        name = Korr_ask_parent_class_name(name.c_str());
    }
    return GetRootOwner();
}

Property::Owner* PropertyMapper::GetSuperclassOwner(Property::Owner const* owner)
{
    for (auto const& r : Owners())
        if (r.owner == owner)
            return r.parent.empty() ? GetRootOwner() : GetOwner(r.parent.c_str());
    return GetRootOwner();
}

Property::Owner* PropertyMapper::GetOwnerOfObject(OM::Object const* object)
{
    if (object == nullptr)
        return GetRootOwner();
    return GetOwner(Korr_ask_object_class(object->GetOMTag()).c_str());
}

std::vector<std::pair<std::string, std::string>> PropertyMapper::RegisteredOwners()
{
    std::vector<std::pair<std::string, std::string>> result;
    for (auto const& r : Owners())
        result.emplace_back(r.className, r.parent);
    return result;
}

}  // namespace Velk::Korr

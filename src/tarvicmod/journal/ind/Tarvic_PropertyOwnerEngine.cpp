/*
 * Answers property requests for one class from a table of property descriptions and passes what
 * the table does not settle to the owner of the superclass. A read goes from the entry's read
 * function through a PropertyContent into a typed value; a write takes the opposite way after a
 * check of its kind. Listing and applying handle the class's own entries first, then the parent's.
 * Nonzero codes of the table's functions are raised as errors.
 */
#include "tarvicmod/journal/ind/Tarvic_PropertyOwnerEngine.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"

#include <strings.h>

namespace Velk::Tarvic::Journal {

namespace {

constexpr int kNullObject = 68;
constexpr int kBadValue = 68;

// A null on either side matches nothing, so an entry without a key can still be found by its name.
bool SameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// Reads a value's content as the property's kind; false when the value is null or of another kind.
bool ContentOf(OwnProperty const& property, Property::Value const* value, PropertyContent& content)
{
    // The kinds must agree exactly, since the casts below are unchecked: a Double offered for a
    // Logical property is refused, not converted.
    if (value == nullptr || value->GetKind() != property.kind)
        return false;
    switch (property.kind) {
    case Property::Kind::String:
        // Only the pointer is taken, without a copy; unlike the text a read function delivers,
        // this one is not freed here.
        content.text = const_cast<char*>(static_cast<Property::String const*>(value)->GetValue());
        return true;
    case Property::Kind::Double:
        content.number = static_cast<Property::Double const*>(value)->GetValue();
        return true;
    case Property::Kind::Logical:
        content.logical = static_cast<Property::Logical const*>(value)->GetValue();
        return true;
    case Property::Kind::Enum:
        content.enumValue = static_cast<Property::Enum const*>(value)->GetValue();
        return true;
    case Property::Kind::Tag:
        content.tag = static_cast<Property::Tag const*>(value)->GetValue();
        return true;
    // Sub-objects can be read but not assigned, so a write that gets this far ends in the error of
    // SetPropertyValue.
    case Property::Kind::Subobject:
        return false;
    }
    return false;
}

}  // namespace

// The table is held as a span, not copied, so it must outlive the owner. The owner registers its
// own address, so it must not be moved afterwards.
OwnPropertyOwner::OwnPropertyOwner(const char* className, const char* parentClassName, const char* sourceFile,
                                   std::span<OwnProperty const> properties)
    : m_sourceFile(sourceFile), m_properties(properties)
{
    Velk::Korr::PropertyMapper::RegisterPropertyOwner(className, parentClassName, this);
}

OwnPropertyOwner::~OwnPropertyOwner() = default;

// Case does not matter, and the first entry whose name or key matches wins, so the table's order
// decides between duplicates.
OwnProperty const* OwnPropertyOwner::Find(const char* name) const
{
    for (OwnProperty const& property : m_properties) {
        if (SameName(name, property.name) || SameName(name, property.key))
            return &property;
    }
    return nullptr;
}

Property::Owner& OwnPropertyOwner::Parent() const
{
    return *Velk::Korr::PropertyMapper::GetSuperclassOwner(this);
}

std::unique_ptr<Property::Value> OwnPropertyOwner::MakeValue(OwnProperty const& property, OM::Object* object)
{
    PropertyContent content;
    // Without an object the read is skipped and the value carries the initial content, which still
    // shows the property's kind.
    if (object != nullptr) {
        if (int const code = property.read(object, content))
            ERROR_raise(m_sourceFile, __LINE__, code, "prop err");
    }
    switch (property.kind) {
    case Property::Kind::String: {
        auto value = std::make_unique<Property::String>();
        value->SetValue(content.text);
        // The text from the read function is freed here, so that function has to deliver an
        // allocated one.
        SM_free(content.text);
        return value;
    }
    case Property::Kind::Double:
        return std::make_unique<Property::Double>(content.number);
    case Property::Kind::Logical:
        return std::make_unique<Property::Logical>(content.logical);
    case Property::Kind::Enum: {
        // Names and map are built at the first request and kept per table entry, keyed by its
        // address. The map is made from the names, so the names come first.
        EnumMembers& members = m_enums[&property];
        if (!members.names) {
            members.names.reset(Property::Enum::CreateStringVector(property.detail));
            members.map.reset(Property::Enum::CreateEnumMap(members.names.get()));
        }
        auto value = std::make_unique<Property::Enum>(members.names.get(), members.map.get());
        value->SetValue(content.enumValue);
        return value;
    }
    case Property::Kind::Tag:
        return std::make_unique<Property::Tag>(content.tag);
    case Property::Kind::Subobject: {
        auto value = std::make_unique<Property::Subobject>();
        value->SetValue(content.object);
        value->SetClassName(property.detail);
        return value;
    }
    }
    return nullptr;
}

std::unique_ptr<Property::Value> OwnPropertyOwner::MakeOwnPropertyValue(OM::Object* object, const char* name)
{
    OwnProperty const* property = Find(name);
    // Null means that the name is not in the table, which GetPropertyValue takes as the sign to
    // ask the parent.
    return property ? MakeValue(*property, object) : nullptr;
}

void OwnPropertyOwner::ListProperties(OM::Object* object, Property::List& list)
{
    for (OwnProperty const& property : m_properties)
        list.SetValue(property.name, MakeValue(property, object));
    Parent().ListProperties(object, list);
}

void OwnPropertyOwner::ApplyProperties(OM::Object* object, Property::List& list)
{
    for (OwnProperty const& property : m_properties) {
        // Read-only and set-ignored entries are passed over without an error, as are properties
        // the list does not hold.
        if (property.access == Access::ReadWrite && list.Has(property.name))
            SetPropertyValue(object, property.name, list.GetProperty(property.name));
    }
    Parent().ApplyProperties(object, list);
}

std::unique_ptr<Property::Value> OwnPropertyOwner::GetPropertyValue(OM::Object* object, const char* name)
{
    if (object == nullptr)
        ERROR_raise(m_sourceFile, __LINE__, kNullObject, "null ptr");
    if (std::unique_ptr<Property::Value> value = MakeOwnPropertyValue(object, name))
        return value;
    return Parent().GetPropertyValue(object, name);
}

int OwnPropertyOwner::SetPropertyValue(OM::Object* object, const char* name, Property::Value const* value)
{
    OwnProperty const* property = Find(name);
    // A read-only entry is treated like an unknown name: the parent decides what becomes of the
    // write.
    if (property == nullptr || property->access == Access::ReadOnly)
        return Parent().SetPropertyValue(object, name, value);
    // The value is dropped without even a check of its kind, and the caller sees success.
    if (property->access == Access::SetIgnored)
        return 0;
    PropertyContent content;
    if (!ContentOf(*property, value, content))
        ERROR_raise(m_sourceFile, __LINE__, kBadValue, "prop err");
    if (int const code = property->write(object, content))
        ERROR_raise(m_sourceFile, __LINE__, code, "prop err");
    return 0;
}

}  // namespace Velk::Tarvic::Journal

// Properties of automation objects by name: the property values and list, property owners and the
// property mapper that finds the owner of a class and of its parent classes.
//
// An owner knows the own properties of one automation class and hands every other name to the owner of
// the parent class (PropertyMapper::GetSuperclassOwner). Parents are resolved when asked, not when
// registered, so an owner may register before its parent's. The chain ends in the host's root owner,
// which knows no name: its GetPropertyValue answers null and its SetPropertyValue KORR_UNKNOWN_PROPERTY.
#pragma once

#include "journal/Velk_Korr.hpp"
#include "system/Velk_UString.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velk::Property {

enum class Kind { String, Double, Logical, Enum, Tag, Subobject };

/// A property value. Each value an owner hands out is a new object owned by the caller.
class Value {
public:
    virtual ~Value() = default;
    virtual Kind GetKind() const = 0;
    /// The value as journals and messages show it.
    virtual std::string Describe() const = 0;
};

class String : public Value {
public:
    String() = default;
    explicit String(const char* text) { SetValue(text); }
    Kind GetKind() const override { return Kind::String; }
    /// Null makes a null text.
    void SetValue(const char* text);
    void SetValue(UString const& text) { m_text = text; m_null = false; }
    /// The text; null when null.
    const char* GetValue() const { return m_null ? nullptr : m_text.c_str(); }
    UString const& GetUString() const { return m_text; }
    bool IsNull() const { return m_null; }
    std::string Describe() const override;

private:
    UString m_text;
    bool m_null = true;
};

class Double : public Value {
public:
    Double() = default;
    explicit Double(double value) : m_value(value) {}
    Kind GetKind() const override { return Kind::Double; }
    void SetValue(double value) { m_value = value; }
    double GetValue() const { return m_value; }
    std::string Describe() const override;

private:
    double m_value = 0.0;
};

class Logical : public Value {
public:
    Logical() = default;
    explicit Logical(bool value) : m_value(value) {}
    Kind GetKind() const override { return Kind::Logical; }
    void SetValue(bool value) { m_value = value; }
    bool GetValue() const { return m_value; }
    std::string Describe() const override { return m_value ? "true" : "false"; }

private:
    bool m_value = false;
};

/// An enumeration value: an integer with the member names of its enumeration.
class Enum : public Value {
public:
    using StringVector = std::vector<std::string>;
    using EnumMap = std::map<std::string, int>;

    /// The member names of a list "OnlyUnmounted,All" (blanks around names dropped). The caller keeps it.
    static StringVector* CreateStringVector(const char* list);
    /// Member name to value, 0, 1, ... in the order of the names.
    static EnumMap* CreateEnumMap(StringVector const* names);

    /// names and map are borrowed: they must outlive the value (owners make them once per class).
    Enum(StringVector const* names, EnumMap const* map) : m_names(names), m_map(map) {}
    Kind GetKind() const override { return Kind::Enum; }
    void SetValue(int value) { m_value = value; }
    int GetValue() const { return m_value; }
    /// The member name of the value, null when no member has it.
    const char* GetMemberName() const;
    /// The value of a member name (exact match), false when none.
    bool FindMember(const char* name, int* value) const;
    StringVector const* GetNames() const { return m_names; }
    EnumMap const* GetMap() const { return m_map; }
    std::string Describe() const override;

private:
    StringVector const* m_names;
    EnumMap const* m_map;
    int m_value = 0;
};

class Tag : public Value {
public:
    Tag() = default;
    explicit Tag(tag_t value) : m_value(value) {}
    Kind GetKind() const override { return Kind::Tag; }
    void SetValue(tag_t value) { m_value = value; }
    tag_t GetValue() const { return m_value; }
    std::string Describe() const override { return std::to_string(m_value); }

private:
    tag_t m_value = 0;
};

/// An object that belongs to the owner's object (a selection list, builder list or expression), with
/// the automation class name of the object.
class Subobject : public Value {
public:
    Subobject() = default;
    Kind GetKind() const override { return Kind::Subobject; }
    void SetValue(OM::Object* object) { m_object = object; }
    OM::Object* GetValue() const { return m_object; }
    void SetClassName(const char* className) { m_className = className ? className : ""; }
    const char* GetClassName() const { return m_className.c_str(); }
    std::string Describe() const override;

private:
    OM::Object* m_object = nullptr;
    std::string m_className;
};

/// Named values in the order they were first set.
class List {
public:
    List() = default;
    List(List const&) = delete;
    List& operator=(List const&) = delete;

    /// Sets (or replaces) the value of name; the list takes the value over. A null value is kept as null.
    void SetValue(const char* name, std::unique_ptr<Value> value);
    void SetValue(const char* name, Value* value) { SetValue(name, std::unique_ptr<Value>(value)); }
    /// The value of name, null when the list has none; the list keeps it.
    Value* GetProperty(const char* name) const;
    bool Has(const char* name) const;
    /// The names in order.
    std::vector<std::string> Names() const;
    std::size_t Size() const { return m_entries.size(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<Value>>> m_entries;
};

/// The owner of the properties of one automation class.
class Owner {
public:
    virtual ~Owner() = default;
    /// Adds a value for every property of the object's class chain (with a null object: empty values).
    virtual void ListProperties(OM::Object* object, List& list) = 0;
    /// Sets every writable property of the class chain from the list.
    virtual void ApplyProperties(OM::Object* object, List& list) = 0;
    /// A new value of the property, or null when no owner of the chain knows the name.
    virtual std::unique_ptr<Value> GetPropertyValue(OM::Object* object, const char* name) = 0;
    /// 0, or a message number.
    virtual int SetPropertyValue(OM::Object* object, const char* name, Value const* value) = 0;
};

}  // namespace Velk::Property

namespace Velk::Korr {

/// The base of the owners of automation classes whose objects are tagged objects. Its destructor takes
/// the owner out of the property mapper.
class TaggedObjectPropertyOwner : public Property::Owner {
public:
    TaggedObjectPropertyOwner() = default;
    ~TaggedObjectPropertyOwner() override;
    TaggedObjectPropertyOwner(TaggedObjectPropertyOwner const&) = delete;
    TaggedObjectPropertyOwner& operator=(TaggedObjectPropertyOwner const&) = delete;
};

class PropertyMapper {
public:
    /// Registers the owner of className, whose parent automation class is parentClassName. Never throws:
    /// a second owner for a class is logged and not registered.
    static void RegisterPropertyOwner(const char* className, const char* parentClassName, Property::Owner* owner);
    /// Takes the owner out (every class it was registered for).
    static void UnregisterPropertyOwner(Property::Owner const* owner);
    /// The owner registered for the parent class of the owner's class, now; the root owner when the
    /// parent has none (or the owner is not registered).
    static Property::Owner* GetSuperclassOwner(Property::Owner const* owner);
    /// The owner registered for the class or, failing that, for its nearest ancestor; the root owner when
    /// none is.
    static Property::Owner* GetOwner(const char* className);
    /// The owner of the object's automation class (Korr_ask_object_class), the root owner when unknown.
    static Property::Owner* GetOwnerOfObject(OM::Object const* object);
    /// The host's root owner.
    static Property::Owner* GetRootOwner();
    /// (class, parent) of every registered owner, in registration order.
    static std::vector<std::pair<std::string, std::string>> RegisteredOwners();
};

}  // namespace Velk::Korr

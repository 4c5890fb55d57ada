// The engine of the module's property owners. Each automation class's owner is a generated subclass
// that hands the engine its table of own properties; the engine matches names, builds property values
// through the class's unjournalled interface, writes them through its journalled interface (so every
// property write is journalled like a call of the setter), and hands every other name to the owner of
// the parent automation class.
#pragma once

#include "journal/Velk_Property.hpp"

#include <map>
#include <memory>
#include <span>

namespace Velk::Tarvic::Journal {

/// The code a generated read or write gives for an object (or a tagged value) of another class than
/// the property's: the owner raises it as "prop err".
inline constexpr int kWrongObjectClass = 68;

enum class Access {
    ReadWrite,   // listed, got, applied and set
    ReadOnly,    // listed and got; a set goes to the parent owner
    SetIgnored,  // listed and got; a set is accepted and does nothing
};

/// The content of a property value as the interface reads and writes it.
struct PropertyContent {
    char* text = nullptr;  // a host copy (SM_string_copy) the reader frees
    double number = 0.0;
    bool logical = false;
    int enumValue = 0;
    tag_t tag = 0;
    OM::Object* object = nullptr;
};

/// One own property of an owner, in the owner's list order.
struct OwnProperty {
    const char* name;    // camel case, the automation property name
    const char* key;     // snake case, null for a one-word name
    Property::Kind kind;
    const char* detail;  // the member list of an enum ("Linear,Rotary"), the class of a subobject
    Access access;
    /// Reads the value through the unjournalled interface; 0 or the interface's code.
    int (*read)(OM::Object* object, PropertyContent& content);
    /// Writes it through the journalled interface (null unless ReadWrite); 0 or the interface's code.
    int (*write)(OM::Object* object, PropertyContent const& content);
};

class OwnPropertyOwner : public Velk::Korr::TaggedObjectPropertyOwner {
public:
    ~OwnPropertyOwner() override;

    /// For each own property in list order its value (empty values for a null object), then the
    /// parent owner's. @throws "prop err" with the getter's code when a getter fails
    void ListProperties(OM::Object* object, Property::List& list) override;
    /// Sets each own writable property from the list (a property the list lacks is skipped), then
    /// hands the list to the parent owner. @throws "prop err" as SetPropertyValue
    void ApplyProperties(OM::Object* object, Property::List& list) override;
    /// The own property's value, else the parent owner's answer. @throws 68 "null ptr" for a null
    /// object; "prop err" with the getter's code when the getter fails
    std::unique_ptr<Property::Value> GetPropertyValue(OM::Object* object, const char* name) override;
    /// Sets an own writable property through the journalled setter (0), accepts a set-ignored one (0),
    /// hands any other name to the parent owner and returns its answer. @throws "prop err" 68 for a
    /// null value or one of another kind, "prop err" with the setter's code when the setter fails
    int SetPropertyValue(OM::Object* object, const char* name, Property::Value const* value) override;

    /// The value of an own property, null when the name is no own property.
    std::unique_ptr<Property::Value> MakeOwnPropertyValue(OM::Object* object, const char* name);

protected:
    /// Registers the owner of className (whose parent automation class is parentClassName) with the
    /// property mapper. properties must outlive the owner.
    OwnPropertyOwner(const char* className, const char* parentClassName, const char* sourceFile,
                     std::span<OwnProperty const> properties);

private:
    OwnProperty const* Find(const char* name) const;
    std::unique_ptr<Property::Value> MakeValue(OwnProperty const& property, OM::Object* object);
    Property::Owner& Parent() const;

    const char* m_sourceFile;
    std::span<OwnProperty const> m_properties;
    // The member names and enum maps of the enum properties, made once.
    struct EnumMembers {
        std::unique_ptr<Property::Enum::StringVector> names;
        std::unique_ptr<Property::Enum::EnumMap> map;
    };
    std::map<OwnProperty const*, EnumMembers> m_enums;
};

}  // namespace Velk::Tarvic::Journal

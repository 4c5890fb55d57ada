// The optional-attribute holder of an object (its om_opt_att_values): the optional attributes (storage
// 0x4000000, no member) that hold a value. Every object has one, whether or not its class counts the
// om_opt_att_values record; it is saved, loaded and undone with the object. Read and write single values
// with the primitives of Velk_ObjectManager.hpp (HasOptionalValue, AskOptionalDouble, ...).
#pragma once

#include "om/Velk_Object.hpp"

#include <vector>

namespace Velk::OM {

/// A view of one object's holder, valid while the object lives.
class OptAttValue {
public:
    explicit OptAttValue(Object const* object) : m_object(object) {}

    Object const* GetObject() const { return m_object; }
    /// Whether no optional attribute of the object holds a value.
    bool IsEmpty() const { return GetCount() == 0; }
    int GetCount() const;
    /// The optional attributes that hold a value, in attribute-id order.
    std::vector<AttributeId> GetAttributes() const;
    bool Has(AttributeId attribute) const;

private:
    Object const* m_object;
};

}  // namespace Velk::OM

// A persistent map from UTF-8 keys to UTF-8 values, a managed object like the object maps
// (Velk_ObjectMap.hpp): logged for undo, saved with its part, deleted with its owner. Each key is held
// once; entries are kept in byte-wise order of their keys, so enumeration does not depend on history.
#pragma once

#include "om/Velk_HelperObject.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Velk::OM {

VELK_OM_CLASS_ID(StringMap);

class StringMap : public HelperObject {
    VELK_OM_CLASS(StringMap, HelperObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_keys);
    VELK_OM_ATTRIBUTE_ID(m_values);

    /// Sets key's value, entering the key when it is new. Setting the value a key already has changes
    /// nothing and logs nothing.
    void SetValue(UString const& key, UString const& value);
    /// The value of key, or nothing when the key is not there.
    std::optional<UString> FindValue(UString const& key) const;
    bool HasKey(UString const& key) const { return FindValue(key).has_value(); }
    /// Removes key: true when it was there.
    bool RemoveKey(UString const& key);
    void RemoveAll();

    int GetCount() const { return m_keys.GetLength(); }
    /// The keys in byte-wise order (a copy), and the entries in the same order.
    std::vector<UString> GetKeys() const;
    std::vector<std::pair<UString, UString>> GetEntries() const;

private:
    friend class StringMapFactory;
    friend struct StringMapEdit;
    Vla<std::string> m_keys;  // sorted byte-wise; entry i is (m_keys[i], m_values[i])
    Vla<std::string> m_values;
};

class StringMapFactory {
public:
    /// A new, empty string map in the part of owner, deleted with owner.
    static StringMap* create(Object* owner);
};

}  // namespace Velk::OM

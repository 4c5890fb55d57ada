// A place in the part where other modules and scripts keep their own settings for a press line: a
// persistent map from text keys to text values. The pairs live in a host string map that the store
// makes for itself and that goes with it: deleted with the store, brought back when the deletion is
// undone, saved and loaded with the part.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"

#include <vector>

namespace Velk::OM {
class StringMap;
}

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(ClientDataStore);

class ClientDataStore : public OM::TaggedObject {
    VELK_OM_CLASS(ClientDataStore, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_keyValueStore);

    /// Binds the new store to the part of owner and makes its (empty) string map.
    void InitCreate(OM::Object* owner);

    /// Stores value under key, replacing any value the key had. Keys and values are UTF-8 texts; the
    /// empty text is a key like any other.
    void Set(UString const& key, UString const& value);
    /// The value of key; the empty text when the store does not hold the key.
    UString Get(UString const& key) const;
    bool Exists(UString const& key) const;
    /// Removes key and its value; a key the store does not hold changes nothing.
    void Delete(UString const& key);
    void Clear();
    /// Every key once, in byte-wise order.
    std::vector<UString> GetKeys() const;

    /// "VornOpen.Tarvic.ClientDataStore", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// Object::destroy deletes the store now, its string map with it.
    void cascade_destroy() override;

private:
    OM::StringMap* GetKeyValueStore() const;

    OM::Object* m_keyValueStore = nullptr;
};

class ClientDataStoreFactory {
public:
    /// A new, empty store in the part of owner (a part, or an object in it).
    static ClientDataStore* Create(OM::Object* owner);
};

}  // namespace Velk::Tarvic

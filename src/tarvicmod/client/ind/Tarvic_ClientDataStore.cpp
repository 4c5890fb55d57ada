#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_StringMap.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/signal/ind/Tarvic_TaggedObjectCreation.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(ClientDataStore, "Velk::Tarvic::ClientDataStore", 100, 0x0, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::ClientDataStore", 1, VELK_OM_SIZE(ClientDataStore), 409306371u,
                 VELK_OM_ATT(ClientDataStore, m_keyValueStore, 101, 0x1804000, 0x4, 0x10000, "Velk::OM::StringMap",
                             nullptr));

void ClientDataStore::InitCreate(OM::Object* /*owner*/)
{
    // The factory made the store in the owner's part already; the map is made for the store itself,
    // so that it lives and dies with the store rather than with the owner.
    OM::Pattern::SetReference(this, m_keyValueStoreAttId, OM::StringMapFactory::create(this));
}

OM::StringMap* ClientDataStore::GetKeyValueStore() const
{
    auto* map = OM::Pattern::GetReference<OM::StringMap>(m_keyValueStore);
    // Only a part file written by something else can bring a store without its map.
    ERROR_NEVER(nullptr == map);
    return map;
}

void ClientDataStore::Set(UString const& key, UString const& value)
{
    if (OM::StringMap* map = GetKeyValueStore())
        map->SetValue(key, value);
}

UString ClientDataStore::Get(UString const& key) const
{
    OM::StringMap const* map = GetKeyValueStore();
    return map ? map->FindValue(key).value_or(UString()) : UString();
}

bool ClientDataStore::Exists(UString const& key) const
{
    OM::StringMap const* map = GetKeyValueStore();
    return map != nullptr && map->HasKey(key);
}

void ClientDataStore::Delete(UString const& key)
{
    if (OM::StringMap* map = GetKeyValueStore())
        map->RemoveKey(key);
}

void ClientDataStore::Clear()
{
    if (OM::StringMap* map = GetKeyValueStore())
        map->RemoveAll();
}

std::vector<UString> ClientDataStore::GetKeys() const
{
    OM::StringMap const* map = GetKeyValueStore();
    return map ? map->GetKeys() : std::vector<UString>{};
}

char* ClientDataStore::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.ClientDataStore");
}

void ClientDataStore::cascade_destroy()
{
    // The string map is not cleared or deleted by hand here: it was made for the store, so the object
    // manager deletes it in the same deletion as the store. Clearing the reference now would bring the
    // store back without its pairs when the deletion is undone.
    OM::TaggedObject::cascade_destroy();
}

ClientDataStore* ClientDataStoreFactory::Create(OM::Object* owner)
{
    ClientDataStore* store = Detail::CreateTaggedInOwnerPart<ClientDataStore>(owner);
    try {
        store->InitCreate(owner);
    } catch (...) {
        OM_delete_object(store);
        throw;
    }
    return store;
}

}  // namespace Velk::Tarvic

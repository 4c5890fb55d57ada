// The automation members of "VornOpen.Tarvic.ClientDataStore". A null key (or, for Set, a null value)
// answers 80000143 and changes nothing.
#include "tarvicmod/client/ind/kr_tarvic_client_data_store_korr.hpp"

#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"
#include "tarvicmod/utilities/ind/Tarvic_AutomationResults.hpp"

namespace Velk::Tarvic {

namespace {

/// Message number of a null key or value.
constexpr int kNullKeyOrValue = 80000143;

}  // namespace

// Get, Exists and Delete refuse a null key as Set does, rather than reading a text from nothing.
int ClientDataStoreJournalImpl::Get(ClientDataStore* store, const char* key, char** value)
{
    if (key == nullptr)
        return kNullKeyOrValue;
    *value = store->Get(UString(key)).copy();
    return 0;
}

int ClientDataStoreJournalImpl::Set(ClientDataStore* store, const char* key, const char* value)
{
    if (key == nullptr || value == nullptr)
        return kNullKeyOrValue;
    store->Set(UString(key), UString(value));
    return 0;
}

int ClientDataStoreJournalImpl::Exists(ClientDataStore* store, const char* key, bool* exists)
{
    if (key == nullptr)
        return kNullKeyOrValue;
    *exists = store->Exists(UString(key));
    return 0;
}

int ClientDataStoreJournalImpl::Delete(ClientDataStore* store, const char* key)
{
    if (key == nullptr)
        return kNullKeyOrValue;
    store->Delete(UString(key));
    return 0;
}

int ClientDataStoreJournalImpl::Clear(ClientDataStore* store)
{
    store->Clear();
    return 0;
}

int ClientDataStoreJournalImpl::GetKeys(ClientDataStore* store, int* count, char*** keys)
{
    return Automation::HandOutTexts(store->GetKeys(), count, keys);
}

}  // namespace Velk::Tarvic

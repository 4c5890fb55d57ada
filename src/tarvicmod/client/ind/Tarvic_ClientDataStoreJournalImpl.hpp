// The automation members of "VornOpen.Tarvic.ClientDataStore". A null key (or, for Set, a null value)
// answers 80000143 and changes nothing.
#pragma once

namespace Velk::Tarvic {
class ClientDataStore;
}

namespace Velk::Tarvic::ClientDataStoreJournalImpl {

/// The caller's copy of the key's value; the empty text when the store does not hold the key.
int Get(ClientDataStore* store, const char* key, char** value);
int Set(ClientDataStore* store, const char* key, const char* value);
int Exists(ClientDataStore* store, const char* key, bool* exists);
int Delete(ClientDataStore* store, const char* key);
int Clear(ClientDataStore* store);
/// The keys in the store's order, each the caller's SM_string_copy in an SM_alloc array; nothing for an
/// empty store; 80000151 with count 0, a null array and nothing left allocated when memory runs out.
int GetKeys(ClientDataStore* store, int* count, char*** keys);

}  // namespace Velk::Tarvic::ClientDataStoreJournalImpl

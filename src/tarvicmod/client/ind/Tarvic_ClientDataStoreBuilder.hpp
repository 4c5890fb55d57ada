// The builder of a new client data store. It only makes the store; the caller attaches it to the
// part's simulation setup (SimulationSetup::SetClientDataStore), so a commit never changes which store
// the setup uses.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk::Tarvic {

class ClientDataStore;

VELK_OM_CLASS_ID(ClientDataStoreBuilder);

class ClientDataStoreBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(ClientDataStoreBuilder, KRX_BUILDER)
public:
    /// "VornOpen.Tarvic.ClientDataStoreBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;

    /// Makes a new, empty store in the owning part, records it as the builder's object and returns its
    /// tag. Attaches nothing and runs no update. Without an owning part it reports the broken condition
    /// ("Never condition true: nullptr == owningPart"), makes nothing and returns 0.
    tag_t commit() override;

    /// The store of the last commit; null before one.
    ClientDataStore* GetStore() const;
};

class ClientDataStoreBuilderFactory {
public:
    /// A new builder bound to part.
    static ClientDataStoreBuilder* Create(PART_part* part);
};

}  // namespace Velk::Tarvic

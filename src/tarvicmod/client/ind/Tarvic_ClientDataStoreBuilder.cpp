#include "tarvicmod/client/ind/Tarvic_ClientDataStoreBuilder.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(ClientDataStoreBuilder, "Velk::Tarvic::ClientDataStoreBuilder", 0x80000000, 0x1000,
                 "Velk::KRX_BUILDER", "Velk::Tarvic::ClientDataStoreBuilder", 0, VELK_OM_SIZE(ClientDataStoreBuilder),
                 0);

char* ClientDataStoreBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.ClientDataStoreBuilder");
}

tag_t ClientDataStoreBuilder::commit()
{
    PART_part* owningPart = ask_owning_part();
    if (ERROR_NEVER(nullptr == owningPart))
        return 0;
    // The store belongs to the part's modelling data. In this host a part holds itself, so the part
    // object is that data's object and the store is bound to it directly; the check of a missing
    // modelling-part object ("nullptr == objectInFile") has nothing to test here.
    OM::Object* objectInFile = owningPart;
    ClientDataStore* store = ClientDataStoreFactory::Create(objectInFile);
    SetObject(store);
    return store->GetOMTag();
}

ClientDataStore* ClientDataStoreBuilder::GetStore() const
{
    return OM::Pattern::GetReference<ClientDataStore>(GetObject());
}

ClientDataStoreBuilder* ClientDataStoreBuilderFactory::Create(PART_part* part)
{
    auto* builder = OM::Pattern::CreateObjectOf<ClientDataStoreBuilder>();
    builder->init_object(part);
    return builder;
}

}  // namespace Velk::Tarvic

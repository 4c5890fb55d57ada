#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilderJournalImpl.hpp"

#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"

namespace Velk::Tarvic {

int SetPressModelBuilderJournalImpl::IsPressModelAlreadyLoaded(SetPressModelBuilder* builder, bool* loaded)
{
    *loaded = builder->IsPressModelAlreadyLoaded();
    return 0;
}

}  // namespace Velk::Tarvic

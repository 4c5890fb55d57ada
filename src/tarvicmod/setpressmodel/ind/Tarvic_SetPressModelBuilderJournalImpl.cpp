// The hand-written automation member of "VornOpen.Tarvic.SetPressModelBuilder".
#include "tarvicmod/setpressmodel/ind/kr_tarvic_set_press_model_builder_korr.hpp"

#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"

namespace Velk::Tarvic {

int SetPressModelBuilderJournalImpl::IsPressModelAlreadyLoaded(SetPressModelBuilder* builder, bool* loaded)
{
    *loaded = builder->IsPressModelAlreadyLoaded();
    // The answer goes out through loaded, which is written without a check and so must point to a
    // bool; the returned 0 carries no answer.
    return 0;
}

}  // namespace Velk::Tarvic

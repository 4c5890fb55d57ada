// The automation members of "VornOpen.Tarvic.SimulationSetup". Each answers 80000122 for a null setup.
#include "tarvicmod/simulationsetup/ind/kr_tarvic_simulation_setup_korr.hpp"

#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"

namespace Velk::Tarvic {

namespace {

/// Message number of a member called without setup.
constexpr int kNoSetup = 80000122;

}  // namespace

int SimulationSetupJournalImpl::GetControlItemManager(SimulationSetup* setup, ControlItemManager** manager)
{
    if (setup == nullptr)
        return kNoSetup;
    *manager = setup->GetControlItemManager();
    return 0;
}

int SimulationSetupJournalImpl::GetClientDataStore(SimulationSetup* setup, ClientDataStore** store)
{
    if (setup == nullptr)
        return kNoSetup;
    *store = setup->GetClientDataStore();
    return 0;
}

int SimulationSetupJournalImpl::SetClientDataStore(SimulationSetup* setup, ClientDataStore* store)
{
    if (setup == nullptr)
        return kNoSetup;
    setup->SetClientDataStore(store);
    return 0;
}

}  // namespace Velk::Tarvic

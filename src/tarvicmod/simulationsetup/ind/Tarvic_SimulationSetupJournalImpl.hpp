// The automation members of "VornOpen.Tarvic.SimulationSetup". Each answers 80000122 for a null setup.
#pragma once

namespace Velk::Tarvic {
class ClientDataStore;
class ControlItemManager;
class SimulationSetup;
}  // namespace Velk::Tarvic

namespace Velk::Tarvic::SimulationSetupJournalImpl {

/// The setup's control item manager; null when it has none.
int GetControlItemManager(SimulationSetup* setup, ControlItemManager** manager);
/// The setup's client data store; null when it has none.
int GetClientDataStore(SimulationSetup* setup, ClientDataStore** store);
/// Makes the store the setup's (null: none); the store it had stays in the part.
int SetClientDataStore(SimulationSetup* setup, ClientDataStore* store);

}  // namespace Velk::Tarvic::SimulationSetupJournalImpl

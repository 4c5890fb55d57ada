// The one root object of the module in a part: it references everything the module keeps there. Every
// operation that works on a part finds its objects through it.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ISimulationController.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk::Tarvic {

class SimulationController;
class SignalHolderManager;
class DefaultCollisionManager;
class PressModelRoot;
class ControlItemManager;
class ClientDataStore;
class SignalSynchronizerManager;
class CollisionManager;
class KinematicModel;
class CamCollisionHelper;

VELK_OM_CLASS_ID(SimulationSetup);

class SimulationSetup : public BaseTypes::ExtendedObject, public ISignalRecordsForValidationProvider {
    VELK_OM_CLASS(SimulationSetup, BaseTypes::ExtendedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_simulationController);
    VELK_OM_ATTRIBUTE_ID(m_originalPressModelPartOcc);
    VELK_OM_ATTRIBUTE_ID(m_signalHolderManager);
    VELK_OM_ATTRIBUTE_ID(m_defaultCollisionManager);
    VELK_OM_ATTRIBUTE_ID(m_pressModelRoot);
    VELK_OM_ATTRIBUTE_ID(m_controlItemManager);
    VELK_OM_ATTRIBUTE_ID(m_clientDataStore);
    VELK_OM_ATTRIBUTE_ID(m_signalSynchronizerManager);
    VELK_OM_ATTRIBUTE_ID(m_collisionManager);
    VELK_OM_ATTRIBUTE_ID(m_kinematicModel);

    /// The part's setup: the first one the part holds, or a new one (referencing nothing) when it holds
    /// none.
    static SimulationSetup* GetInstance(PART_part const& part);
    /// Whether the part holds a setup; creates nothing.
    static bool HasInstance(PART_part const& part);

    /// Binds a new setup to the part.
    void InitInstance(PART_part const& part);

    VELK_OM_INTERFACES(BaseTypes::ExtendedObject, ISignalRecordsForValidationProvider)
    VELK_OM_BASE_OBJECT()

    /// The signals to validate: the controller's answer; none without a controller.
    ControllerNode::SignalSet GetSignalRecordsForValidation() const override;

    /// "VornOpen.Tarvic.SimulationSetup", a copy the caller frees with SM_free.
    char* ask_journal_class_name() const;
    /// 3601.
    int GetEntityType() const override;

    SimulationController* GetSimulationController() const;
    SignalHolderManager* GetSignalHolderManager() const;
    PressModelRoot* GetPressModelRoot() const;
    ControlItemManager* GetControlItemManager() const;
    ClientDataStore* GetClientDataStore() const;
    SignalSynchronizerManager* GetSignalSynchronizerManager() const;
    CollisionManager* GetCollisionManager() const;
    tag_t GetOriginalPressModelPartOcc() const { return m_originalPressModelPartOcc; }
    /// The kinematic model; brings its geometry trees up to date first and, when they changed, runs a
    /// host update before handing it out.
    KinematicModel* GetKinematicModel() const;

    // The setters replace the reference (null or 0 clears); the previous object is neither deleted nor
    // logged for deletion.
    void SetSimulationController(SimulationController* controller);
    void SetSignalHolderManager(SignalHolderManager* manager);
    void SetKinematicModel(KinematicModel* model);
    void SetPressModelRoot(PressModelRoot* root);
    void SetControlItemManager(ControlItemManager* manager);
    void SetClientDataStore(ClientDataStore* store);
    void SetSignalSynchronizerManager(SignalSynchronizerManager* manager);
    void SetCollisionManager(CollisionManager* manager);
    void SetOriginalPressModelPartOcc(tag_t occurrence);

    /// Clears the references to the controller, the signal holder manager, the kinematic model, the press
    /// model root, the control item manager, the signal synchronizer manager and the collision manager,
    /// logging each old object for deletion at the next update; then removes the press model part's
    /// instance from the part. Keeps the client data store and the default collision manager.
    /// Not atomic: reading the kinematic model may run a host update, which carries out the deletions
    /// logged before it; and when removing the instance fails, the references stay cleared.
    /// @throws the assembly's message number when the instance cannot be removed
    void Reset();

    /// A new cam collision helper over the controller, the kinematic model and the part's cam collision
    /// faceting tolerance.
    /// @throws 80000138 without a controller, 80000139 without a kinematic model (nothing created)
    Memory::SharedPtr<CamCollisionHelper> CreateCamCollisionHelper();

private:
    void RemoveDataMembers();
    void RemovePressModelPartOcc();
    // Kept for parts that hold one; no operation reads or writes it.
    DefaultCollisionManager* GetDefaultCollisionManager() const;
    void SetDefaultCollisionManager(DefaultCollisionManager* manager);

    OM::Object* m_simulationController = nullptr;
    tag_t m_originalPressModelPartOcc = 0;
    OM::Object* m_signalHolderManager = nullptr;
    OM::Object* m_pressModelRoot = nullptr;
    OM::Object* m_controlItemManager = nullptr;
    OM::Object* m_clientDataStore = nullptr;
    OM::Object* m_signalSynchronizerManager = nullptr;
    OM::Object* m_collisionManager = nullptr;
    OM::Object* m_kinematicModel = nullptr;
};

class SimulationSetupFactory {
public:
    /// A new setup in the part.
    VELK_OM_FACTORY_METHOD(SimulationSetup, Instance, InitInstance)
};

// Message numbers of the setup.
inline constexpr int TVC_SETUP_NO_CONTROLLER = 80000138;
inline constexpr int TVC_SETUP_NO_KINEMATIC_MODEL = 80000139;

}  // namespace Velk::Tarvic

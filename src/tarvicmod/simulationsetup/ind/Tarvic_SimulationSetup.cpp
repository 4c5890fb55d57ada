/*
 * Keeps the module's objects of one part reachable through a single setup object and takes them
 * apart again on a reset. The references are stored as plain object pointers: the getters cast
 * them to their class, and the setters write them through the attribute id. Reset first logs what
 * hangs below the controller and its managers, then clears and logs the owners, and last removes
 * the press model instance. Reading the kinematic model is the exception among the getters,
 * because it can run a host update; the reset and the cam collision helper both order their steps
 * around that.
 */
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"

#include "part/Velk_Assembly.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionManager.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerTree.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizer.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerRule.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"
#include "tarvicmod/utilities/ind/Tarvic_CamCollisionHelper.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "update/Velk_Update.hpp"

#include <set>

namespace Velk::Tarvic {

// There is no attribute 1005, and the optional default collision manager lives in the object's
// optional-attribute holder without a system record of its own.
VELK_OM_REGISTER(SimulationSetup, "Velk::Tarvic::SimulationSetup", 1000, 0x0, "Velk::BaseTypes::ExtendedObject",
                 "Velk::Tarvic::SimulationSetup", 10, VELK_OM_SIZE(SimulationSetup), 644960571u,
                 VELK_OM_ATT(SimulationSetup, m_simulationController, 1001, 0xc04000, 0x4, 0x10000,
                             "Velk::Tarvic::SimulationController", nullptr),
                 VELK_OM_ATT(SimulationSetup, m_originalPressModelPartOcc, 1002, 0x404000, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(SimulationSetup, m_signalHolderManager, 1003, 0xc04000, 0x4, 0x10000,
                             "Velk::Tarvic::SignalHolderManager", nullptr),
                 VELK_OM_OPTIONAL_ATT(SimulationSetup, m_defaultCollisionManager, 1004, 0x4c0c000, 0x4, 0x10000,
                                      "Velk::Tarvic::DefaultCollisionManager", nullptr),
                 VELK_OM_ATT(SimulationSetup, m_pressModelRoot, 1006, 0xc04000, 0x4, 0x10000,
                             "Velk::Tarvic::PressModelRoot", nullptr),
                 VELK_OM_ATT(SimulationSetup, m_controlItemManager, 1007, 0xc04000, 0x4, 0x10000,
                             "Velk::Tarvic::ControlItemManager", nullptr),
                 VELK_OM_ATT(SimulationSetup, m_clientDataStore, 1008, 0xc04000, 0x4, 0x10000,
                             "Velk::Tarvic::ClientDataStore", nullptr),
                 VELK_OM_ATT(SimulationSetup, m_signalSynchronizerManager, 1009, 0xc04000, 0x4, 0x10000,
                             "Velk::Tarvic::SignalSynchronizerManager", nullptr),
                 VELK_OM_ATT(SimulationSetup, m_collisionManager, 1010, 0xc04000, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionManager", nullptr),
                 VELK_OM_ATT(SimulationSetup, m_kinematicModel, 1011, 0xc04000, 0x4, 0x10000,
                             "Velk::Tarvic::KinematicModel", nullptr));

namespace {

// The constructor of the one static object registers both texts while the module loads, so they
// are known before CreateCamCollisionHelper can raise either number and ask for its translation.
struct Messages {
    Messages()
    {
        ERROR_register_message(TVC_SETUP_NO_CONTROLLER, "Simulation has no controller yet.");
        ERROR_register_message(TVC_SETUP_NO_KINEMATIC_MODEL, "Simulation has no kinematic model yet.");
    }
} s_messages;

}  // namespace

// Creates a setup as a side effect when the part has none, so a pure query should ask HasInstance
// first. If the part holds several, the first one the iterator yields is used and the others are
// ignored.
SimulationSetup* SimulationSetup::GetInstance(PART_part const& part)
{
    BaseTypes::IteratorByClass setups(part, SimulationSetupClassId);
    if (!setups.empty())
        return static_cast<SimulationSetup*>(setups.First());
    return SimulationSetupFactory::Instance(part);
}

bool SimulationSetup::HasInstance(PART_part const& part)
{
    return !BaseTypes::IteratorByClass(part, SimulationSetupClassId).empty();
}

// Only the part is bound here. The references keep their null initialisers, so the getters answer
// null until the matching setter has run.
void SimulationSetup::InitInstance(PART_part const& part)
{
    InitExtendedObject(part.GetOMTag());
}

char* SimulationSetup::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.SimulationSetup");
}

int SimulationSetup::GetEntityType() const
{
    return 3601;
}

// Null as long as no controller was set. Callers must test for it, as
// GetSignalRecordsForValidation does.
SimulationController* SimulationSetup::GetSimulationController() const
{
    return OM::Pattern::GetReference<SimulationController>(m_simulationController);
}

SignalHolderManager* SimulationSetup::GetSignalHolderManager() const
{
    return OM::Pattern::GetReference<SignalHolderManager>(m_signalHolderManager);
}

PressModelRoot* SimulationSetup::GetPressModelRoot() const
{
    return OM::Pattern::GetReference<PressModelRoot>(m_pressModelRoot);
}

ControlItemManager* SimulationSetup::GetControlItemManager() const
{
    return OM::Pattern::GetReference<ControlItemManager>(m_controlItemManager);
}

ClientDataStore* SimulationSetup::GetClientDataStore() const
{
    return OM::Pattern::GetReference<ClientDataStore>(m_clientDataStore);
}

SignalSynchronizerManager* SimulationSetup::GetSignalSynchronizerManager() const
{
    return OM::Pattern::GetReference<SignalSynchronizerManager>(m_signalSynchronizerManager);
}

CollisionManager* SimulationSetup::GetCollisionManager() const
{
    return OM::Pattern::GetReference<CollisionManager>(m_collisionManager);
}

// Goes by attribute id because this optional attribute has no data member in the class, unlike the
// references read above.
DefaultCollisionManager* SimulationSetup::GetDefaultCollisionManager() const
{
    return OM::Pattern::GetReference<DefaultCollisionManager>(
        OM::AskReferencedObject(this, m_defaultCollisionManagerAttId));
}

// Although const, this is no plain read. Without a model, or when UpdateGeometryComponents reports
// no change, no update runs and the pointer is simply returned. Otherwise a whole host update runs
// inside the call, so a caller must not have half-finished changes pending that an update may not
// see.
KinematicModel* SimulationSetup::GetKinematicModel() const
{
    auto* model = OM::Pattern::GetReference<KinematicModel>(m_kinematicModel);
    // After a load the geometry trees are empty; the first request builds them, and the update lets the
    // objects that follow the trees catch up before the caller sees the model.
    if (model != nullptr && model->UpdateGeometryComponents())
        UPDATE_do_update();
    return model;
}

// The write names the attribute by its id instead of assigning the member, so the object manager
// takes part in the change. This holds for the other setters too; a direct assignment would bypass
// it.
void SimulationSetup::SetSimulationController(SimulationController* controller)
{
    OM::Pattern::SetReference(this, m_simulationControllerAttId, controller);
}

void SimulationSetup::SetSignalHolderManager(SignalHolderManager* manager)
{
    OM::Pattern::SetReference(this, m_signalHolderManagerAttId, manager);
}

void SimulationSetup::SetKinematicModel(KinematicModel* model)
{
    OM::Pattern::SetReference(this, m_kinematicModelAttId, model);
}

void SimulationSetup::SetPressModelRoot(PressModelRoot* root)
{
    OM::Pattern::SetReference(this, m_pressModelRootAttId, root);
}

void SimulationSetup::SetControlItemManager(ControlItemManager* manager)
{
    OM::Pattern::SetReference(this, m_controlItemManagerAttId, manager);
}

void SimulationSetup::SetClientDataStore(ClientDataStore* store)
{
    OM::Pattern::SetReference(this, m_clientDataStoreAttId, store);
}

void SimulationSetup::SetSignalSynchronizerManager(SignalSynchronizerManager* manager)
{
    OM::Pattern::SetReference(this, m_signalSynchronizerManagerAttId, manager);
}

void SimulationSetup::SetCollisionManager(CollisionManager* manager)
{
    OM::Pattern::SetReference(this, m_collisionManagerAttId, manager);
}

void SimulationSetup::SetDefaultCollisionManager(DefaultCollisionManager* manager)
{
    OM::Pattern::SetReference(this, m_defaultCollisionManagerAttId, manager);
}

// The occurrence is a plain tag and not an object reference, so it goes through SetValue, which
// takes the member along with the attribute id. 0 stands for no occurrence.
void SimulationSetup::SetOriginalPressModelPartOcc(tag_t occurrence)
{
    OM::Pattern::SetValue(this, m_originalPressModelPartOccAttId, m_originalPressModelPartOcc, occurrence);
}

ControllerNode::SignalSet SimulationSetup::GetSignalRecordsForValidation() const
{
    // Without a controller there is nothing to validate.
    SimulationController const* controller = GetSimulationController();
    return controller ? controller->GetSignalRecordsForValidation() : ControllerNode::SignalSet{};
}

// Can be repeated after a failure. If removing the instance raises, the data members are already
// null while the occurrence tag is still set, so a second call logs no owners again and goes
// straight to another attempt at the instance.
void SimulationSetup::Reset()
{
    RemoveDataMembers();
    RemovePressModelPartOcc();
}

namespace {

// Walks the unit tree depth first. The set doubles as the visited mark: a unit that is already in
// it ends the recursion, so one reached along two paths is handled once and a cycle cannot loop.
// For example, a root with two children of three axes each and no synchronisations adds three
// units and six axes.
void CollectUnit(ControllerNode* unit, std::set<OM::Object*, Detail::ByTag>& doomed)
{
    if (unit == nullptr || !doomed.insert(unit).second)
        return;
    if (OM::Object* const synchronization = unit->GetControllerSynchronization())
        doomed.insert(synchronization);
    for (AxisControlData* axis : unit->GetAxesInternal())
        doomed.insert(axis);
    for (ControllerNode* child : unit->GetChildren())
        CollectUnit(child, doomed);
}

/// What a controller, its control item manager and its signal synchronizer manager made and nothing
/// else refers to: the controller's driver and tree with every unit, its synchronisation and its axes,
/// the manager's axis columns and signals, the synchronizers with their rules. Logged for deletion with
/// their owners, so that a replaced press line leaves nothing behind.
void LogControllerContentsForDeletion(SimulationController* controller, ControlItemManager* items,
                                      SignalSynchronizerManager* synchronizers)
{
    // Everything is gathered in a set before anything is logged. An object reached from two
    // owners, such as a rule shared by two synchronizers, is thus logged once, and no owner is
    // read after its contents were logged.
    std::set<OM::Object*, Detail::ByTag> doomed;
    if (controller != nullptr) {
        if (OM::Object* const driver = controller->GetSimulationControllerDriver())
            doomed.insert(driver);
        if (ControllerTree* const tree = controller->GetControllerTree()) {
            doomed.insert(tree);
            CollectUnit(tree->GetRootController(), doomed);
        }
    }
    if (items != nullptr) {
        for (AxisControlColumn* column : items->GetAxisControlColumns())
            doomed.insert(column);
        for (SignalRecordImpl* signal : items->GetSignals())
            doomed.insert(signal);
    }
    if (synchronizers != nullptr) {
        for (SignalSynchronizer* synchronizer : synchronizers->GetSynchronizers()) {
            doomed.insert(synchronizer);
            // A synchronizer may have no rule; null must not enter the set, since the loop below
            // logs every entry.
            if (OM::Object* const rule = synchronizer->GetRule())
                doomed.insert(rule);
        }
    }
    for (OM::Object* object : doomed)
        UPDATE_log_object_to_delete(object);
}

}  // namespace

void SimulationSetup::RemoveDataMembers()
{
    // Has to come before the first clear: the contents are found only through the owners, and once
    // the references are null these getters would answer null and the contents would stay in the
    // part.
    LogControllerContentsForDeletion(GetSimulationController(),
                                     GetControlItemManager(), GetSignalSynchronizerManager());
    // Each step reads the object, clears the reference, then logs the old object for deletion. The
    // kinematic model is read through GetKinematicModel, so that a pending geometry update runs first.
    auto clear = [this](OM::AttributeId attribute, OM::Object* old) {
        // The old pointer was read when the argument was evaluated, so it survives clearing the
        // reference. Clearing first means the setup no longer refers to the object when it is
        // logged. An attribute that was already null is cleared again and logs nothing.
        OM::SetReferencedObject(this, attribute, static_cast<OM::Object*>(nullptr));
        if (old != nullptr)
            UPDATE_log_object_to_delete(old);
    };
    clear(m_simulationControllerAttId, m_simulationController);
    clear(m_signalHolderManagerAttId, m_signalHolderManager);
    // The controller and signal holder references are already null when this argument is
    // evaluated, so an update started here finds a setup without them.
    clear(m_kinematicModelAttId, GetKinematicModel());
    clear(m_pressModelRootAttId, m_pressModelRoot);
    clear(m_controlItemManagerAttId, m_controlItemManager);
    clear(m_signalSynchronizerManagerAttId, m_signalSynchronizerManager);
    // The collision manager goes with the models, pairs, rules and adapters it made: nothing else
    // refers to them, and they would stay in the part for good.
    if (CollisionManager* const collision = GetCollisionManager())
        collision->LogCollisionSetUpForDeletion();
    // Comes after the call above, which needs the manager still referenced in order to reach it.
    clear(m_collisionManagerAttId, m_collisionManager);
}

// Three cases: with tag 0 nothing happens; with an occurrence that has no instance only the tag is
// cleared; with an instance the component is removed, the tag cleared and the instance logged for
// deletion.
void SimulationSetup::RemovePressModelPartOcc()
{
    tag_t const occurrence = m_originalPressModelPartOcc;
    if (occurrence == 0)
        return;
    // Asked before the removal, because the instance is found through the occurrence and is needed
    // again at the end.
    tag_t const instance = OCC_ask_instance_of_part_occ(occurrence);
    if (instance != 0) {
        // A non-zero result is the message number to raise. The raise leaves before the tag is
        // cleared, so the setup still knows the occurrence whose instance is in place.
        if (int const failure = ASSY_remove_component(instance))
            VELK_RAISE(failure, "%s", ERROR_decode_translated(failure).c_str());
    }
    // Cleared also when the occurrence has no instance (any more), so that after a reset the setup refers
    // to no press model part.
    SetOriginalPressModelPartOcc(0);
    if (instance != 0)
        UPDATE_log_entity_to_delete(instance);
}

// Checks the controller first, on the bare member, so that a setup without one fails before
// GetKinematicModel can start an update. With both missing, the controller's number is the one
// raised.
Memory::SharedPtr<CamCollisionHelper> SimulationSetup::CreateCamCollisionHelper()
{
    if (m_simulationController == nullptr)
        VELK_RAISE(TVC_SETUP_NO_CONTROLLER, "%s", ERROR_decode_translated(TVC_SETUP_NO_CONTROLLER).c_str());
    KinematicModel* model = GetKinematicModel();
    if (model == nullptr)
        VELK_RAISE(TVC_SETUP_NO_KINEMATIC_MODEL, "%s", ERROR_decode_translated(TVC_SETUP_NO_KINEMATIC_MODEL).c_str());
    PART_part const* part = PART_ask_part_of_object_p(this);
    // An object outside any part looks up tag 0, which gives the default 0.5 unless a value was
    // set for that tag.
    double const tolerance = CustomerDefaults::GetCamCollisionFacetingTolerance(part != nullptr ? part->GetTag() : 0);
    // Read only after GetKinematicModel, so the reference is taken from the state that a possible
    // update left behind.
    ISimulationController& controller = *GetSimulationController();
    return Memory::MakeShared<CamCollisionHelper>(controller, *model, tolerance);
}

}  // namespace Velk::Tarvic

/*
 * Creates a part's simulation controller when the builder holds none and, with the read flag set,
 * has a controller definition file read into it. A caller gets a builder from the factory, sets
 * the remaining managers, the path and the flag, and then commits. validate_nothrow reports
 * missing inputs as error numbers; commit does not call it, since the reader checks for itself and
 * throws. The setters store through the object manager by attribute id, and the getters turn the
 * untyped stored references back into their classes.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerBuilder.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"

namespace Velk::Tarvic {

namespace {
constexpr bool kFalse[] = {false};

// The lambda runs during static initialisation, so no other code has to call it; the bool only
// gives it something to initialise. validate_nothrow can return four of these numbers, while
// 80000131 comes up only once the file is actually read.
const bool g_messagesRegistered = [] {
    ERROR_register_message(80000131, "The controller definition file is not valid.");
    ERROR_register_message(80000132, "The controller definition schema file could not be found.");
    ERROR_register_message(80000133, "The controller definition file does not exist.");
    ERROR_register_message(80000140, "The signal holder manager could not be found when loading the controller.");
    ERROR_register_message(80000144, "The control item manager could not be found when loading the controller.");
    return true;
}();

}  // namespace

// Each manager is registered as a reference together with the class it must have. The read flag
// takes its default from kFalse, so a new builder reads no file until SetReadFromDefinitionFile
// turns that on.
VELK_OM_REGISTER(SimulationControllerBuilder, "Velk::Tarvic::SimulationControllerBuilder", 0x80000005, 0x1000,
                 "Velk::KRX_BUILDER", "Velk::Tarvic::SimulationControllerBuilder", 0,
                 VELK_OM_SIZE(SimulationControllerBuilder), 0,
                 VELK_OM_ATT(SimulationControllerBuilder, m_signalHolderManager, 0x80000000, 0x4001, 0x4, 0x10000,
                             "Velk::Tarvic::SignalHolderManager", nullptr),
                 VELK_OM_ATT(SimulationControllerBuilder, m_controlItemManager, 0x80000001, 0x404001, 0x4, 0x10000,
                             "Velk::Tarvic::ControlItemManager", nullptr),
                 VELK_OM_ATT(SimulationControllerBuilder, m_signalSynchronizerManager, 0x80000002, 0x4001, 0x4, 0x10000,
                             "Velk::Tarvic::SignalSynchronizerManager", nullptr),
                 VELK_OM_ATT(SimulationControllerBuilder, m_controllerDefinitionFilePath, 0x80000003, 0x10000201, 0x10,
                             0x0, nullptr, nullptr),
                 VELK_OM_ATT(SimulationControllerBuilder, m_shouldReadDefinitionFromFile, 0x80000004, 0x1, 0x0, 0x1,
                             nullptr, kFalse));

SimulationController* SimulationControllerBuilder::GetObject() const
{
    return OM::Pattern::GetReference<SimulationController>(KRX_BUILDER::GetObject());
}

ControlItemManager* SimulationControllerBuilder::GetControlItemManager() const
{
    return OM::Pattern::GetReference<ControlItemManager>(m_controlItemManager);
}

// Private, unlike the setters of the other two managers: the factory passes the item manager in
// when it creates the builder.
void SimulationControllerBuilder::SetControlItemManager(ControlItemManager* manager)
{
    OM::Pattern::SetReference(this, m_controlItemManagerAttId, manager);
}

SignalHolderManager* SimulationControllerBuilder::GetSignalHolderManager() const
{
    return OM::Pattern::GetReference<SignalHolderManager>(m_signalHolderManager);
}

void SimulationControllerBuilder::SetSignalHolderManager(SignalHolderManager* manager)
{
    OM::Pattern::SetReference(this, m_signalHolderManagerAttId, manager);
}

SignalSynchronizerManager* SimulationControllerBuilder::GetSignalSynchronizerManager() const
{
    return OM::Pattern::GetReference<SignalSynchronizerManager>(m_signalSynchronizerManager);
}

void SimulationControllerBuilder::SetSignalSynchronizerManager(SignalSynchronizerManager* manager)
{
    OM::Pattern::SetReference(this, m_signalSynchronizerManagerAttId, manager);
}

void SimulationControllerBuilder::SetControllerDefinitionFilePath(UString const& path)
{
    OM::Pattern::SetUtf8(this, m_controllerDefinitionFilePathAttId, path);
}

void SimulationControllerBuilder::SetReadFromDefinitionFile(bool read)
{
    OM::Pattern::SetValue(this, m_shouldReadDefinitionFromFileAttId, m_shouldReadDefinitionFromFile, read);
}

UString SimulationControllerBuilder::GetValidationSchemaFilePath()
{
    return System::SearchServices::LocateConfigFile(
        UString("$TARVIC_APP_DIR/schema/Tarvic_ControllerDefinitionSchema.xsd"),
        UString("src/tarvicmod/simulationcontroller/ind/Tarvic_ControllerDefinitionSchema.xsd"), false, false);
}

// Returns at the first failed check, so a caller learns of one problem at a time: with both the
// schema and the definition missing, the answer is 80000132 and the definition is not looked for.
// The synchronizer manager is not checked, because a definition can be read without one.
int SimulationControllerBuilder::validate_nothrow()
{
    if (!IsReadFromDefinitionFileSet())
        return 0;
    UString const schema = GetValidationSchemaFilePath();
    // CFI_ask_file_exist answers 0 for a file that exists, so any other result is the missing
    // case.
    if (CFI_ask_file_exist(schema.utf8_str()) != 0) {
        System::WriteLog(System::LogChannel::System,
                         "Controller xml validation file could not be found at " + schema.utf8() + ".");
        return 80000132;
    }
    UString const definition = GetControllerDefinitionFilePath();
    if (CFI_ask_file_exist(definition.utf8_str()) != 0) {
        System::WriteLog(System::LogChannel::System,
                         "Controller definition file does not exist at " + definition.utf8() + ".");
        return 80000133;
    }
    if (GetSignalHolderManager() == nullptr)
        return 80000140;
    if (GetControlItemManager() == nullptr)
        return 80000144;
    return 0;
}

tag_t SimulationControllerBuilder::commit()
{
    // The controller has to exist before the definition is read, because the reader fills the
    // builder's object. It is set on the builder at once, so a second commit finds it and creates
    // no other.
    if (GetObject() == nullptr)
        SetObject(SimulationControllerFactory::Instance(ask_owning_part()));
    if (IsReadFromDefinitionFileSet())
        ReadControllerDefinition();
    // Asked for again because the object may have been set only a few steps above.
    SimulationController* controller = GetObject();
    return controller ? controller->GetTag() : 0;
}

char* SimulationControllerBuilder::ask_journal_class_name() const
{
    return SM_string_copy("not_implemented");
}

// Sets only the part, the controller and the item manager. For a read from file the caller still
// has to set the path, the flag and the signal holder manager, without which validate_nothrow
// answers 80000140.
SimulationControllerBuilder* SimulationControllerBuilderFactory::CreateFromObject(PART_part& part,
                                                                                  ControlItemManager* itemManager,
                                                                                  SimulationController* controller)
{
    SimulationControllerBuilder* builder = OM::Pattern::CreateObjectOf<SimulationControllerBuilder>();
    try {
        builder->init_object(&part);
        builder->SetObject(controller);
        builder->SetControlItemManager(itemManager);
    } catch (...) {
        // Nobody else holds the builder yet, so one whose set-up fails is deleted here before the
        // exception goes on; otherwise it would stay behind with no one to delete it.
        OM_delete_object(builder);
        throw;
    }
    return builder;
}

}  // namespace Velk::Tarvic

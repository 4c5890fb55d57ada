// The builder that creates a part's simulation controller when it has none and, when asked to, reads a
// controller definition file into it: the control units, their axes and signals, the mount-point
// signal holders and the signal synchronisations.
//
// Reading replaces the previous content: every unit but "default" and "cam unit" goes, every registered
// column and signal is deleted, and the file's objects are created. The whole file is read and checked
// first (parse, schema, every record, every CycleFactor, the managers), so a definition that fails
// leaves the previous controller content as it was.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk::Tarvic {

class ControlItemManager;
class SignalHolderManager;
class SignalSynchronizerManager;
class SimulationController;

VELK_OM_CLASS_ID(SimulationControllerBuilder);

class SimulationControllerBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(SimulationControllerBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_signalHolderManager);
    VELK_OM_ATTRIBUTE_ID(m_controlItemManager);
    VELK_OM_ATTRIBUTE_ID(m_signalSynchronizerManager);
    VELK_OM_ATTRIBUTE_ID(m_controllerDefinitionFilePath);
    VELK_OM_ATTRIBUTE_ID(m_shouldReadDefinitionFromFile);

    /// The controller the builder edits; null before one exists.
    SimulationController* GetObject() const;
    /// Whether the builder has a controller to edit.
    bool IsInEditMode() const { return GetObject() != nullptr; }

    ControlItemManager* GetControlItemManager() const;
    SignalHolderManager* GetSignalHolderManager() const;
    void SetSignalHolderManager(SignalHolderManager* manager);
    /// Without one, the file's synchronisations are not read.
    SignalSynchronizerManager* GetSignalSynchronizerManager() const;
    void SetSignalSynchronizerManager(SignalSynchronizerManager* manager);

    UString GetControllerDefinitionFilePath() const { return m_controllerDefinitionFilePath.GetUString(); }
    void SetControllerDefinitionFilePath(UString const& path);
    bool IsReadFromDefinitionFileSet() const { return m_shouldReadDefinitionFromFile; }
    void SetReadFromDefinitionFile(bool read);

    /// The located schema "Tarvic_ControllerDefinitionSchema.xsd": "$TARVIC_APP_DIR/schema/", else the
    /// module's source folder of the simulation controller.
    static UString GetValidationSchemaFilePath();

    /// 0 when the read flag is off (nothing else is checked); else, in this order, 80000132 (schema
    /// missing, logged), 80000133 (definition missing, logged), 80000140 (no signal holder manager),
    /// 80000144 (no control item manager), or 0.
    int validate_nothrow() override;
    /// Creates the controller when there is none (in the builder's part), reads the definition when the
    /// read flag is set, and returns the controller's tag. Runs no update of its own.
    /// @throws the reader's errors: 80000144, 80000133, 80000132, 80000131 (not valid), 80000140,
    ///         80000135 (a CycleFactor below 1); after any of them the controller is as it was.
    tag_t commit() override;

    /// A new copy of "not_implemented" (the builder is not journaled), freed with SM_free.
    virtual char* ask_journal_class_name() const;

private:
    friend class SimulationControllerBuilderFactory;
    void SetControlItemManager(ControlItemManager* manager);
    void ReadControllerDefinition();

    OM::Object* m_signalHolderManager = nullptr;
    OM::Object* m_controlItemManager = nullptr;
    OM::Object* m_signalSynchronizerManager = nullptr;
    OM::Utf8String m_controllerDefinitionFilePath;
    bool m_shouldReadDefinitionFromFile = false;
};

class SimulationControllerBuilderFactory {
public:
    /// A builder in part for controller (null: commit creates one). The item manager is a pointer: the
    /// press-line set-up creates its controller before any control item manager exists.
    static SimulationControllerBuilder* CreateFromObject(PART_part& part, ControlItemManager* itemManager,
                                                         SimulationController* controller);
};

}  // namespace Velk::Tarvic

// The set-up of a press line: the builder that turns a press model part into the press line of its
// owning part. The caller gives the path of the press model part and, optionally, of a press model
// definition, a controller definition and controller curves; commit then replaces whatever press line the
// owning part held by a new one: the press model part as an assembly component, its machine kinematics
// cloned, the controller, the press model tree, the managers, the controller definition, the curves and
// the collision manager with its default models.
//
// A commit replaces the press line whole or not at all. Everything after validation runs under an undo
// mark of its own, so a commit that fails at any step (a bad definition, a missing collision definition,
// curves that cannot be placed) leaves the owning part with the press line it had before: the earlier
// objects, their references from the setup and the earlier press model component. What validation did
// stays: it loads the press model part into the session, and that part stays loaded.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk {
class SIM_KIM_main;
}

namespace Velk::Tarvic {

class SimulationSetup;

/// Message numbers of the press line set-up.
enum SetPressModelMessages : int {
    /// Raised: the press model part's load condition is 2 (another file of the same part name is open).
    SET_PRESS_MODEL_part_name_clash = 80000104,
    /// Raised: the press model part could not be loaded and the load reported no reason.
    SET_PRESS_MODEL_load_failed = 80000105,
    /// Raised: the press model part has no machine-kinematics main object.
    SET_PRESS_MODEL_no_kinematics = 80000106,
    /// Raised: the machine kinematics has no kinematics model.
    SET_PRESS_MODEL_no_kinematics_model = 80000119,
    /// Raised: the kinematics model has no root component.
    SET_PRESS_MODEL_no_root_component = 80000120,
    /// Raised: a controller definition is given but its file does not exist.
    SET_PRESS_MODEL_no_controller_definition = 80000133,
    /// Raised: controller curves are given but their file does not exist.
    SET_PRESS_MODEL_no_controller_curves = 80000134,
    /// Noted (not raised): a press model definition is given but its file does not exist, so the tree
    /// is built from the classifications of the kinematic components.
    SET_PRESS_MODEL_definition_missing_note = 80000370,
};

VELK_OM_CLASS_ID(SetPressModelBuilder);

class SetPressModelBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(SetPressModelBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_pressModelPartPath);
    VELK_OM_ATTRIBUTE_ID(m_pressModelDefinitionFilePath);
    VELK_OM_ATTRIBUTE_ID(m_controllerDefinitionFilePath);
    VELK_OM_ATTRIBUTE_ID(m_controllerCurvesFilePath);
    VELK_OM_ATTRIBUTE_ID(m_pressModelPart);
    VELK_OM_ATTRIBUTE_ID(m_pressModelKimMain);

    /// Binds the builder to its owning part.
    void InitCreate(PART_part* part);

    // The four paths; an unset path reads as empty. The setters log undo first.
    UString GetPressModelPartPath() const;
    void SetPressModelPartPath(UString const& path);
    UString GetPressModelDefinitionFilePath() const;
    void SetPressModelDefinitionFilePath(UString const& path);
    UString GetControllerDefinitionFilePath() const;
    void SetControllerDefinitionFilePath(UString const& path);
    UString GetControllerCurvesFilePath() const;
    void SetControllerCurvesFilePath(UString const& path);

    /// The press model part and its machine-kinematics main object, as the last successful validation
    /// found them; null before.
    PART_part* GetPressModelPart() const;
    SIM_KIM_main* GetPressModelKimMain() const;

    /// Whether the owning part already holds a press line: it has a simulation setup (none is created by
    /// asking) whose press model component is set.
    bool IsPressModelAlreadyLoaded() const;

    /// "VornOpen.Tarvic.SetPressModelBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;

    /// 0, or the first failure in this order: 1020001 (no press model part file), 80000133 (controller
    /// definition given but missing), 80000134 (curves given but missing), 80000104 (part-load condition
    /// 2), the load's first status code or 80000105 (load failed), 80000106 (no machine kinematics),
    /// 80000119 (no kinematics model), 80000120 (no root component). On success the press model part
    /// and its main object are recorded. Loads the press model part, which stays loaded; the owning part
    /// is not touched.
    int validate_nothrow() override;

    /// Validates, then sets the press line up in the owning part, replacing the one it held (its client
    /// data store is kept). Returns 0.
    /// @throws what validate_nothrow reports; the assembly's number when the component cannot be added;
    ///         the errors of the press model definition (80000166 to 80000168), of the controller builder
    ///         and definition (as severe errors), of the machine adjustments, of the curves import and of
    ///         the collision model definition (80000152 to 80000156). After any of them the owning part
    ///         is as it was before the commit.
    tag_t commit() override;

private:
    void SetUp(PART_part& owningPart);
    tag_t AddPressModelComponent(PART_part& owningPart, SimulationSetup& setup);
    void BuildPressModelTree(PART_part& owningPart, SimulationSetup& setup);
    void ReadControllerDefinition(SimulationSetup& setup);
    void ImportControllerCurves(SimulationSetup& setup);
    void SetUpCollision(SimulationSetup& setup);

    OM::Utf8String m_pressModelPartPath;
    OM::Utf8String m_pressModelDefinitionFilePath;
    OM::Utf8String m_controllerDefinitionFilePath;
    OM::Utf8String m_controllerCurvesFilePath;
    OM::Object* m_pressModelPart = nullptr;
    OM::Object* m_pressModelKimMain = nullptr;
};

class SetPressModelBuilderFactory {
public:
    /// A new builder for the owning part.
    VELK_OM_FACTORY_METHOD(SetPressModelBuilder, Create, InitCreate)
};

}  // namespace Velk::Tarvic

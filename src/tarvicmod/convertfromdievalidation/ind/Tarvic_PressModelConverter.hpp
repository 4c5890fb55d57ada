// The conversion of the host's older stamping press model into a press line of this system.
//
// A driver makes a converter while the displayed assembly (the root part) holds the older press model as a
// component, names the new press model part (and, optionally, a new kinematics part), and calls
// CreateNewParts, Convert and RemoveOldPressModelFromAssembly in that order:
//  - CreateNewParts makes the new parts: the kinematics part (a component of the root part, or the root
//    part itself when no name is given) and the press model part, a component of the kinematics part.
//  - Convert clones the older machine kinematics into the kinematics part, carrying this system's
//    classification names, links the older model's bodies into the press model part, and builds the
//    press-line objects (root, operations, mount points, cams, lifters, user motions, machine adjustments,
//    cushion controls, press geometries) and a controller with the older stroke rate and axis values.
//  - RemoveOldPressModelFromAssembly deletes the older press model's components from the root part.
//
// Failures leave the user's parts as they were. The new parts and everything Convert makes are built
// under an undo mark set by CreateNewParts: when CreateNewParts or Convert fails, everything since that
// mark is undone, the converter forgets the new parts, and the root part is the root and work part again.
// RemoveOldPressModelFromAssembly runs only after a successful Convert, under a mark of its own.
#pragma once

#include "stamping/Velk_Stamping.hpp"
#include "system/Velk_UString.hpp"

#include <functional>
#include <map>
#include <set>

namespace Velk {
class QV_KIM;
class QV_KIM_component;
class QV_KIM_junction;
}  // namespace Velk

namespace Velk::Tarvic {

class Operation;
class QVKimModel;
class TVCData;

/// Message numbers of the conversion.
enum PressModelConverterMessages : int {
    /// No active older press model, or no readable kinematics with a root component.
    PRESS_MODEL_CONVERTER_no_old_press_model = 3790003,
    /// No name for the new press model part.
    PRESS_MODEL_CONVERTER_no_press_model_part_name = 670068,
    /// A file for a new part exists already.
    PRESS_MODEL_CONVERTER_part_file_exists = 1020004,
    /// Convert before the new parts were made.
    PRESS_MODEL_CONVERTER_no_new_parts = 670006,
    /// The older press model is removed only after a successful conversion.
    PRESS_MODEL_CONVERTER_not_converted = 80000381,
};

class PressModelConverter {
public:
    /// The steps of a conversion, in the order they run.
    enum class Step {
        CreateKinematicsPart,
        CreatePressModelPart,
        ActivateKinematicsPart,
        ReadOldPressModel,
        PrepareOldJunctions,
        CreateKinematics,
        CreateController,
        CloneRootComponent,
        CreatePressModelRoot,
        CreateOperations,
        CloneComponents,
        AddInterfaceObjects,
        AddPressDataObjects,
        FinishConversion,
        RemoveOldPressModel,
    };
    /// Called as each step begins; what it raises fails that step like any error of the step.
    using StepObserver = std::function<void(Step)>;

    /// The root part is the session's current one, and the older press model the one it shows.
    /// @throws 3790003 "Could not find old press model in assembly" when there is none.
    PressModelConverter();
    /// Releases the older model's description. A conversion that CreateNewParts began stays as it is.
    ~PressModelConverter();
    PressModelConverter(PressModelConverter const&) = default;
    PressModelConverter& operator=(PressModelConverter const&) = default;

    void SetNewKinematicsPartName(UString const& name) { m_newKinematicsPartName = name; }
    UString GetNewKinematicsPartName() const { return m_newKinematicsPartName; }
    void SetNewPressModelPartName(UString const& name) { m_newPressModelPartName = name; }
    UString GetNewPressModelPartName() const { return m_newPressModelPartName; }
    /// The new press model part and the kinematics part; 0 before CreateNewParts (and after a failure).
    tag_t GetNewPressModelPart() const { return m_pressModelPart; }
    tag_t GetNewKinematicsPart() const { return m_kinematicsPart; }

    void SetStepObserver(StepObserver observer) { m_stepObserver = std::move(observer); }

    /// 0, or 670068 (no press model part name), 1020004 (a part file exists), or the number of any
    /// other failure (reported as a severe error; everything the call made is undone).
    int CreateNewParts();
    /// 0, or 670006 (CreateNewParts has not run), 3790003 (no older model, kinematics or root component),
    /// or the number of any other failure (reported as a severe error). After a failure every change since
    /// CreateNewParts, the new parts included, is undone.
    int Convert();
    /// 0, or 80000381 (Convert has not succeeded), or the number of a failure (reported as a severe
    /// error; nothing is removed then).
    int RemoveOldPressModelFromAssembly();

private:
    void Notify(Step step) const;
    void MakeRootAndWorkPart(tag_t part) const;
    /// Undoes everything since CreateNewParts and forgets the new parts.
    void AbandonConversion();
    /// Empties the maps, sets and operations a Convert fills.
    void ClearConversionData();
    void ConvertSteps();
    void PrepareOldJunctions(QV_KIM_component& oldRoot);
    QV_KIM_component* CloneKimObj(QV_KIM_component& oldComponent, bool withChildren);
    void CloneGeometry(QV_KIM_component& oldComponent, QV_KIM_component& newComponent);
    void CloneAxis(QV_KIM_component& oldComponent, QV_KIM_component& newComponent);
    QV_KIM_junction* CloneKimJunct(QV_KIM_junction& oldJunction);
    tag_t CreateLinkedBodyInDispPart(tag_t rootOccurrence);
    tag_t KeepAttachedPart(tag_t rootOccurrence, int operation);
    void CreateOperations(QV_KIM_component& newRoot);
    void CloneRootChildren(QV_KIM_component& oldRoot, QV_KIM_component& newRoot);
    void AddInterfaceObjects();
    void AddMountPoints();
    void AddMotions();
    void AddPressData();
    void AddPressDataObjects(QV_KIM_component& component);
    QV_KIM_component* NewComponentOf(tag_t oldComponent) const;
    QV_KIM_component* NewComponentOfBody(tag_t oldBody) const;
    TVCData* ObjectOn(QV_KIM_component* component) const;
    void Bind(TVCData& object, QV_KIM_component& component) const;

    tag_t m_rootPart = 0;
    UString m_newKinematicsPartName;
    tag_t m_kinematicsPart = 0;
    UString m_newPressModelPartName;
    tag_t m_pressModelPart = 0;
    tag_t m_pressModelInstance = 0;
    tag_t m_kinematicsInstance = 0;
    STAMPING_UI_press_model_info_s m_oldPressModel;
    std::map<tag_t, tag_t> m_componentMap;
    std::map<tag_t, tag_t> m_junctionMap;
    std::set<tag_t> m_slideBodies;
    std::set<tag_t> m_bolsterBodies;
    std::set<tag_t> m_cushionBodies;
    std::set<tag_t> m_transferBodies;
    std::set<tag_t> m_partBodies;
    std::set<tag_t> m_unknownBodies;

    // Beyond the conversion's own data: the undo mark of the conversion (0 when none is open), whether
    // Convert succeeded, the new kinematics, the operations made, the operation each new piece of
    // geometry came from (-1: none), the attached parts kept in the new press model part (old occurrence
    // to new) and the step observer.
    bool m_markOpen = false;
    int m_conversionMark = 0;
    bool m_converted = false;
    tag_t m_kim = 0;
    tag_t m_model = 0;
    std::vector<tag_t> m_operations;
    std::map<tag_t, int> m_operationOfGeometry;
    std::map<tag_t, tag_t> m_keptAttachedParts;
    StepObserver m_stepObserver;
};

}  // namespace Velk::Tarvic

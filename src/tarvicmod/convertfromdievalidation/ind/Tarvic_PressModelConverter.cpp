/*
 * Converts an older press model, found in the assembly of the root part, into a new kinematics
 * model with its linked geometry, operations and press objects. CreateNewParts sets an undo mark
 * and makes the parts, Convert fills them, and RemoveOldPressModelFromAssembly takes the old model
 * out only after a successful Convert. Inside Convert the old component tree is cloned first, and
 * maps from old tags to new ones are filled on the way. The later steps find their targets through
 * those maps, so the steps cannot be reordered freely. A std::exception caught in creation or
 * conversion undoes back to the mark and clears that state.
 */
#include "tarvicmod/convertfromdievalidation/ind/Tarvic_PressModelConverter.hpp"

#include "display/Velk_Display.hpp"
#include "features/Velk_Features.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "kinematics/Velk_MachineContainer.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Layers.hpp"
#include "part/Velk_Part.hpp"
#include "solid/Velk_LinkedBody.hpp"
#include "solid/Velk_SolidBody.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_L10N.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace Velk::Tarvic {

namespace {

// The lambda runs during static initialisation, so the texts are registered before a converter can
// raise or return one of these codes. The bool exists only to give that call a place to run.
const bool g_messagesRegistered = [] {
    ERROR_register_message(PRESS_MODEL_CONVERTER_no_old_press_model, "Could not find old press model in assembly");
    ERROR_register_message(PRESS_MODEL_CONVERTER_no_press_model_part_name,
                           "No name is given for the new press model part.");
    ERROR_register_message(PRESS_MODEL_CONVERTER_part_file_exists, "A file for a new part already exists.");
    ERROR_register_message(PRESS_MODEL_CONVERTER_no_new_parts,
                           "The new parts of the conversion have not been created.");
    ERROR_register_message(PRESS_MODEL_CONVERTER_not_converted,
                           "The old press model is removed only after a successful conversion.");
    return true;
}();

// The quotation marks are part of the mark names. Setting, undoing and deleting a mark all pass
// the same constant, so the name cannot drift between the calls.
constexpr const char* kConversionMark = "\"Convert Press Model\"";
constexpr const char* kRemovalMark = "\"Remove Old Press Model\"";
constexpr const char* kContext = "Tarvic::PressModelConversion";
/// Radians to degrees as the older model's back stops are converted (kept as it is, not 180/pi rounded).
constexpr double kRadiansToDegrees = 57.29577951308235;
/// Solid bodies on layers above this one are not taken into the new press model part.
constexpr int kLastModelLayer = 256;

/// What the conversion makes for an attachment of each kind: the linked body's name suffix, the mount
/// type of a mount point made for it and the press geometry type of a component holding its bodies.
struct AttachmentKind {
    const char* suffix;
    int mountType;
    // The numbers that AddPressDataObjects picks from the body sets are the same as these, so a
    // change here has to be made there too.
    int pressComponentType;
};

// Kinds 1 and 5 are treated alike. An unlisted kind gets -1 as its mount type, which
// AddMountPoints takes as a sign to leave the new mount point's type alone.
AttachmentKind KindOf(int kind)
{
    switch (kind) {
    case 0: return {"_Slide", 2, 1};
    case 1: return {"_Bolster", 1, 2};
    case 2: return {"_Cushion", 4, 4};
    case 3: return {"_Transfer", 13, 5};
    case 4: return {"_Part", 12, 6};
    case 5: return {"_Bolster", 1, 2};
    default: return {"_Unknown", -1, -1};
    }
}

// Changes ASCII letters only. Digits, underscores and the bytes of multi-byte characters pass
// through, so "Operation03_Slide" becomes "OPERATION03_SLIDE".
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The static_cast itself checks nothing, so classId must be the class id that belongs to T. Where
// an object may be absent, the caller tests the result for null.
template <class T>
T* As(tag_t tag, int classId)
{
    return static_cast<T*>(OM::TagToTypedPointer(tag, classId));
}

QV_KIM_component* HostComponent(tag_t tag) { return As<QV_KIM_component>(tag, QV_KIM_componentClassId); }

/// The degree of freedom on the component or the first one above it.
QV_KIM_degof* FirstAxisUpwards(QV_KIM_component* component)
{
    // The walk starts at the component itself, so its own axis wins over one further up. A null
    // component falls straight through to the null result.
    for (QV_KIM_component* at = component; at != nullptr; at = at->GetParent())
        if (at->GetDegof() != nullptr)
            return at->GetDegof();
    return nullptr;
}

/// The component's geometry and that of every component below it, in traversal order.
std::vector<tag_t> GeometryBelow(QV_KIM_component& component)
{
    std::vector<tag_t> geometry;
    // The callback returns false so that the traversal goes on to the next component.
    component.ForEach([&](QV_KIM_component* at) {
        for (tag_t const tag : at->GetGeometry())
            geometry.push_back(tag);
        return false;
    });
    return geometry;
}

/// The first part occurrence of part in the holding part, or 0.
tag_t PartOccurrenceIn(tag_t holdingPart, tag_t part)
{
    // With several occurrences of the same part, the first in the part's object order is taken.
    // Callers get 0 when the part does not occur there.
    for (OM::Object* object : OM::ObjectsOfClass(holdingPart, OCC_part_occurrenceClassId)) {
        auto const* occurrence = static_cast<OCC_part_occurrence const*>(object);
        if (occurrence->GetPrototypePart() != nullptr && occurrence->GetPrototypePart()->GetTag() == part)
            return occurrence->GetTag();
    }
    return 0;
}

// Finds the occurrence of a body inside one particular part occurrence by comparing prototypes.
// Returns 0 if the tag is no part occurrence or none of its members stands for the body.
tag_t MemberOf(tag_t partOccurrence, tag_t body)
{
    auto const* occurrence = As<OCC_part_occurrence>(partOccurrence, OCC_part_occurrenceClassId);
    if (occurrence == nullptr)
        return 0;
    for (OCC_entity_occurrence const* member : occurrence->GetMembers())
        if (member->GetPrototype() != nullptr && member->GetPrototype()->GetTag() == body)
            return member->GetTag();
    return 0;
}

bool IsModelSolid(tag_t body)
{
    // The layer is compared only after it was read successfully, so a body whose layer cannot be
    // read is rejected. Layer 256 still counts as model geometry, layer 257 does not.
    int layer = 0;
    return As<SOLID_body>(body, SOLID_bodyClassId) != nullptr && OBJ_ask_layer(body, &layer) == 0 &&
           layer <= kLastModelLayer;
}

/// Adds a new part to the parent part at the identity; the instance.
tag_t AddComponent(tag_t parent, tag_t child)
{
    OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
        PART_ask_occ_part_of_part(parent), PART_ask_occ_part_of_part(child), Math::TransformMatrix::Identity(), "",
        "", -1, true);
    int const result = ASSY_add_part_to_assembly(data, true);
    // The instance tag is read before the data object is logged for deletion, and the result is
    // tested after that, so the data object is given up on failure as well.
    tag_t const instance = data->GetCreatedInstanceTag();
    UPDATE_log_object_to_delete(data);
    if (result != 0)
        ERROR_raise(__FILE__, __LINE__, result, "%s", ERROR_decode(result).c_str());
    return instance;
}

// Raises on failure instead of returning a code, so it has to be called where the exception is
// caught, as in CreateNewParts.
tag_t CreatePart(UString const& name, int units)
{
    tag_t part = 0;
    if (int const result = PART_create_part(name.c_str(), units, &part))
        ERROR_raise(__FILE__, __LINE__, result, "%s", ERROR_decode(result).c_str());
    return part;
}

// The file query answers 0 when the file exists. Every other result counts as no file.
bool PartFileExists(UString const& name) { return CFI_ask_file_exist(name.c_str()) == 0; }

}  // namespace

// Remembers the root part of the moment, which is the assembly that all later steps return to.
// Without an active press model the constructor raises, so no converter comes into being.
PressModelConverter::PressModelConverter()
{
    m_rootPart = CONTEXT_ask_root_part();
    if (STAMPING_UI_ask_active_press_model(&m_oldPressModel) != 0)
        VELK_RAISE(PRESS_MODEL_CONVERTER_no_old_press_model, "Could not find old press model in assembly");
}

PressModelConverter::~PressModelConverter()
{
    STAMPING_UI_free_press_operations(&m_oldPressModel);
    // Deleting the mark does not undo anything. If the converter is destroyed between
    // CreateNewParts and Convert, the new parts therefore stay.
    if (m_markOpen)
        UNDO_HM_delete_mark(m_conversionMark, kConversionMark);
}

void PressModelConverter::Notify(Step step) const
{
    if (m_stepObserver)
        m_stepObserver(step);
}

// Both settings are changed together so that reading through the root part and creating in the
// work part refer to the same part. Steps that need them to differ set one of them directly
// afterwards.
void PressModelConverter::MakeRootAndWorkPart(tag_t part) const
{
    Part::Context::SetRootPart(part);
    Part::Context::SetWorkPart(part);
}

// Takes back everything since the conversion mark and forgets the tags of what was made. It can be
// called without an open mark, in which case it only resets the state and the part context.
void PressModelConverter::AbandonConversion()
{
    // The context may still be on a part that the undo takes away, so it moves back to the
    // assembly first.
    MakeRootAndWorkPart(m_rootPart);
    if (m_markOpen) {
        UNDO_HM_undo_to_mark(m_conversionMark, kConversionMark);
        UNDO_HM_delete_mark(m_conversionMark, kConversionMark);
        m_markOpen = false;
    }
    // These objects were made after the mark and are gone once it is undone. The zeros also make
    // Convert refuse to run until CreateNewParts has succeeded again.
    m_kinematicsPart = m_pressModelPart = m_pressModelInstance = m_kinematicsInstance = 0;
    m_kim = m_model = 0;
    ClearConversionData();
    MakeRootAndWorkPart(m_rootPart);
}

// The maps and sets hold tags from a single conversion run. Convert empties them before it starts,
// because a leftover entry would make a clone step reuse an object of an earlier run.
void PressModelConverter::ClearConversionData()
{
    m_operations.clear();
    m_componentMap.clear();
    m_junctionMap.clear();
    m_operationOfGeometry.clear();
    m_keptAttachedParts.clear();
    for (auto* set : {&m_slideBodies, &m_bolsterBodies, &m_cushionBodies, &m_transferBodies, &m_partBodies,
                      &m_unknownBodies})
        set->clear();
}

// Returns 0 or an error code and does not let a std::exception out of the creation steps. The name
// and file checks come before the mark is set, so a refusal there leaves the assembly and any open
// conversion as they were.
int PressModelConverter::CreateNewParts()
{
    // The new parts are created in the units of the assembly's root part.
    int units = 0;
    PART_ask_units(m_rootPart, &units);
    if (m_newPressModelPartName.empty())
        return PRESS_MODEL_CONVERTER_no_press_model_part_name;
    // The kinematics part name is optional and is checked only when given. The press model part
    // name is known to be non-empty here.
    if ((!m_newKinematicsPartName.empty() && PartFileExists(m_newKinematicsPartName)) ||
        PartFileExists(m_newPressModelPartName))
        return PRESS_MODEL_CONVERTER_part_file_exists;

    // A second call before Convert throws away the parts of the first call, so at most one
    // conversion mark is open at a time.
    if (m_markOpen)
        AbandonConversion();
    int markError = 0;
    m_conversionMark = UNDO_HM_set_mark(1, kConversionMark, &markError);
    if (markError != 0) {
        ERROR_report_severe(__FILE__, __LINE__, markError, "Failed to set mark");
        return markError;
    }
    // Set only after the mark exists, since AbandonConversion and the destructor use this flag to
    // decide whether there is a mark to handle.
    m_markOpen = true;
    m_converted = false;
    try {
        MakeRootAndWorkPart(m_rootPart);
        // Without a separate name the assembly's root part itself takes the new kinematics, and
        // m_kinematicsInstance stays 0. With a name, the assembly holds the kinematics part, which
        // in turn holds the press model part.
        m_kinematicsPart = m_rootPart;
        if (!m_newKinematicsPartName.empty()) {
            Notify(Step::CreateKinematicsPart);
            m_kinematicsPart = CreatePart(m_newKinematicsPartName, units);
            m_kinematicsInstance = AddComponent(m_rootPart, m_kinematicsPart);
        }
        Notify(Step::CreatePressModelPart);
        m_pressModelPart = CreatePart(m_newPressModelPartName, units);
        m_pressModelInstance = AddComponent(m_kinematicsPart, m_pressModelPart);
        Notify(Step::ActivateKinematicsPart);
        MakeRootAndWorkPart(m_kinematicsPart);
        UPDATE_do_update();
        DISP_fit_view();
    } catch (std::exception const& error) {
        Error::Exception const severe = Error::Severe::Convert(error);
        ERROR_report_severe(__FILE__, __LINE__, severe.askCode(), "%s", severe.askText().c_str());
        AbandonConversion();
        return severe.askCode();
    }
    return 0;
}

// Needs the parts from a successful CreateNewParts. m_kinematicsInstance is not tested because it
// is rightly 0 when the root part takes the kinematics.
int PressModelConverter::Convert()
{
    if (m_kinematicsPart == 0 || m_pressModelPart == 0 || m_pressModelInstance == 0)
        return PRESS_MODEL_CONVERTER_no_new_parts;
    ClearConversionData();
    MakeRootAndWorkPart(m_kinematicsPart);
    try {
        Notify(Step::ReadOldPressModel);
        // The root part is the one the older model is seen from while it is read.
        Part::Context::SetRootPart(m_rootPart);
        int const found = STAMPING_UI_ask_active_press_model(&m_oldPressModel);
        // The context is switched back before the result is looked at, so it is the same whether
        // or not a press model was found.
        MakeRootAndWorkPart(m_kinematicsPart);
        if (found != 0)
            VELK_RAISE(PRESS_MODEL_CONVERTER_no_old_press_model);
        STAMPING_UI_ensure_press_model_loaded(&m_oldPressModel);
        ConvertSteps();
    } catch (std::exception const& error) {
        Error::Exception const severe = Error::Severe::Convert(error);
        ERROR_report_severe(__FILE__, __LINE__, severe.askCode(), "%s", severe.askText().c_str());
        AbandonConversion();
        return severe.askCode();
    }
    // Deleting the mark accepts the result. From here on AbandonConversion can no longer take this
    // conversion back.
    if (m_markOpen) {
        UNDO_HM_delete_mark(m_conversionMark, kConversionMark);
        m_markOpen = false;
    }
    // This flag is what allows RemoveOldPressModelFromAssembly to run. CreateNewParts clears it
    // again.
    m_converted = true;
    return 0;
}

// Runs the conversion in a fixed order and reports failure by raising, which Convert turns into an
// undo and an error code. Each step relies on objects or map entries that the earlier ones left
// behind.
void PressModelConverter::ConvertSteps()
{
    SIM_KIM_main* oldMain = As<SIM_KIM_main>(m_oldPressModel.kinematics_main, SIM_KIM_mainClassId);
    SIM_KIM* oldKim = oldMain != nullptr ? oldMain->GetKim() : nullptr;
    // Later steps, such as AddPressData, reach the old root component without testing for null
    // again, so they depend on this check.
    if (oldKim == nullptr || oldKim->AskRootComponentCount() == 0)
        VELK_RAISE(PRESS_MODEL_CONVERTER_no_old_press_model);
    // Extra root components are only noted. Component 0 is the one that gets converted, and
    // NewComponentOfBody searches below that one too.
    if (oldKim->AskRootComponentCount() > 1)
        VELK_NOTE("Should be one root compononet in press model, found %d", oldKim->AskRootComponentCount());
    QV_KIM_component* oldRoot = oldKim->AskRootComponent(0);

    Notify(Step::PrepareOldJunctions);
    // The junction step changes objects that belong to the old part, so that part is the work part
    // for it. The next step switches back to the kinematics part.
    Part::Context::SetWorkPart(m_oldPressModel.part);
    PrepareOldJunctions(*oldRoot);

    Notify(Step::CreateKinematics);
    MakeRootAndWorkPart(m_kinematicsPart);
    QV_DLQ* container = QV_DLQ_create(m_kinematicsPart);
    SIM_KIM_main* main = SIM_KIM_main_create(m_kinematicsPart);
    QV_KIM* kim = QV_KIM_create(m_kinematicsPart);
    container->SetKinematicsMain(main);
    main->SetKim(static_cast<SIM_KIM*>(kim));
    kim->SetName(System::L10N::Localize(__FILE__, "TarvicTreeLeafTitle", "TARVIC", kContext));
    // CloneKimObj and CreateOperations create their components in the model behind this tag, so it
    // must be set before either of them runs.
    m_kim = kim->GetTag();
    QVKimModel* model = QVKimModelFactory::CreateFromSIMKIM(*main);
    // Bind looks up the model through this tag to get component adapters, so no press object can
    // be bound earlier.
    m_model = model->GetTag();

    Notify(Step::CreateController);
    PART_part* kinematicsPart = As<PART_part>(m_kinematicsPart, PART_partClassId);
    SimulationSetup* setup = SimulationSetup::GetInstance(*kinematicsPart);
    SimulationController* controller = SimulationControllerFactory::Instance(setup);
    setup->SetSimulationController(controller);
    controller->SetStrokeRate(m_oldPressModel.stroke_rate);
    for (STAMPING_UI_control_axis_s const& axis : m_oldPressModel.axes) {
        // Names are trimmed first, and an axis whose name is blank gets no column.
        UString const name = UString(axis.name).trim();
        if (name.empty())
            continue;
        AxisControlColumn* column = AxisControlColumnFactory::Create(controller);
        column->SetDisplayName(name);
        // Motions refer to their axis by name. AddMotions later writes the older axis name into
        // the motion, and this is the column name it has to match.
        column->SetReferenceName(name);
        controller->AddAxis(column, controller->GetDefaultControllerUnit());
        column->ResetFromVector(axis.values, BaseCycleAngle<360>(360.0));
    }

    Notify(Step::CloneRootComponent);
    // Only the root is cloned here. Its children follow in CloneRootChildren, because each of them
    // may belong below an operation component that does not exist yet.
    QV_KIM_component* newRoot = CloneKimObj(*oldRoot, false);
    setup->SetOriginalPressModelPartOcc(OCC_ask_part_occ_of_instance(m_pressModelInstance));

    Notify(Step::CreatePressModelRoot);
    kim->SetRootComponent(0, newRoot);
    // The root object must be bound to the new root component before CreateOperations, which reads
    // it from there to make it the parent of the operations.
    PressModelRoot* root = PressModelRootFactory::Create(m_kinematicsPart);
    root->SetKinematicComponent(model->GetComponentAdapter(newRoot));
    root->SetDisplayName(newRoot->GetName());
    root->SetClassifications(Util::GetTVCClassification(newRoot));
    PART_part const* oldPart = As<PART_part>(m_oldPressModel.part, PART_partClassId);
    root->SetDescription(UString("Press model converted from: ") + (oldPart != nullptr ? oldPart->GetName() : UString()));
    setup->SetKinematicModel(model);
    setup->SetPressModelRoot(root);

    Notify(Step::CreateOperations);
    // The operations come before the child components, since CloneRootChildren hangs the clones
    // below them.
    CreateOperations(*newRoot);

    Notify(Step::CloneComponents);
    CloneRootChildren(*oldRoot, *newRoot);

    Notify(Step::AddInterfaceObjects);
    AddInterfaceObjects();

    Notify(Step::AddPressDataObjects);
    // Comes after the interface objects because it gives press geometry only to components that
    // still have no object of their own.
    AddPressDataObjects(*newRoot);

    Notify(Step::FinishConversion);
    newRoot->ForEach([](QV_KIM_component* component) {
        if (auto* object = dynamic_cast<TVCData*>(component->GetTvcData()))
            object->SetVersion(-1);
        return false;
    });
    // The update builds the geometry trees of the new components' geometry.
    UPDATE_log_object_to_update(model);
    UPDATE_do_update();
}

// Puts the coordinate systems used by the old junctions on the part's work layer and into its
// model reference set, if it has one. Covers the junctions of each component as well as the one
// its axis refers to.
void PressModelConverter::PrepareOldJunctions(QV_KIM_component& oldRoot)
{
    int workLayer = LAYER_default_layer;
    LAYER_ask_work_layer(m_oldPressModel.part, &workLayer);
    tag_t const referenceSet = PART_ask_model_reference_set(m_oldPressModel.part);
    std::set<tag_t> done;
    oldRoot.ForEach([&](QV_KIM_component* component) {
        std::vector<QV_KIM_junction*> junctions;
        for (int i = 0; i < component->AskJunctionCount(); ++i)
            junctions.push_back(component->AskJunction(i));
        if (component->GetDegof() != nullptr && component->GetDegof()->GetJunction() != nullptr)
            junctions.push_back(component->GetDegof()->GetJunction());
        for (QV_KIM_junction* junction : junctions) {
            tag_t const csys = junction->GetCsys();
            // Several junctions may share one coordinate system. The set's insert reports whether
            // the tag is new, so each system is handled once.
            if (csys == 0 || !done.insert(csys).second)
                continue;
            OBJ_set_layer(csys, workLayer);
            if (referenceSet != 0)
                REFSET_add_members(referenceSet, 1, &csys);
        }
        return false;
    });
}

// Clones one component with its geometry, junctions and axis, and with withChildren also
// everything below it. The clone is returned unattached, and the caller decides where it hangs.
QV_KIM_component* PressModelConverter::CloneKimObj(QV_KIM_component& oldComponent, bool withChildren)
{
    Part::Context::SetWorkPart(m_kinematicsPart);
    QV_KIM_component* created = QV_KIM_componentFactory::object(m_kim, false);
    // This entry is how motions, mount points and press data find the new component for an old
    // one. A component that is not cloned here is invisible to them.
    m_componentMap[oldComponent.GetTag()] = created->GetTag();

    for (UString const& userClass : oldComponent.GetUserClasses())
        created->add_user_class(userClass.c_str());
    if (!oldComponent.GetName().empty())
        created->SetName(oldComponent.GetName());
    bool collisionEnabled = true;
    QV_KIM_component_ask_collision_enabled(&oldComponent, &collisionEnabled);
    QV_KIM_component_set_collision_enabled(created, collisionEnabled);
    int colour = 0;
    // The colour is copied only if the old component can report one. Otherwise the new component
    // keeps its own.
    if (QV_KIM_component_ask_colour(&oldComponent, &colour) == 0)
        QV_KIM_component_set_colour(created, colour);

    CloneGeometry(oldComponent, *created);
    for (int i = 0; i < oldComponent.AskJunctionCount(); ++i)
        created->AddJunction(CloneKimJunct(*oldComponent.AskJunction(i)));
    CloneAxis(oldComponent, *created);

    if (withChildren)
        for (QV_KIM_component* child : oldComponent.GetChildren())
            if (int const result = created->AttachChild(CloneKimObj(*child, true), 0, 0))
                VELK_SEVERE(result, "Cannot attach the clone of \"%s\"", child->GetNameUtf8().c_str());

    // The class added below depends on the finished clone, so this comes after CloneGeometry and
    // CloneAxis. A component with both an axis and geometry gets "TVC_CON" only, and one with
    // neither gets just "TVC_SYS".
    created->add_user_class("TVC_SYS");
    if (created->GetDegof() != nullptr)
        created->add_user_class("TVC_CON");
    else if (created->AskGeometryCount() > 0)
        created->add_user_class("TVC_COMP");
    return created;
}

// Old geometry may be a whole part occurrence, a body occurrence or a plain body. Attached parts
// are mounted as parts, whereas solid bodies are replaced by linked bodies in the new press model
// part.
void PressModelConverter::CloneGeometry(QV_KIM_component& oldComponent, QV_KIM_component& newComponent)
{
    for (tag_t const geometry : oldComponent.GetGeometry()) {
        if (OCC_is_part_occurrence(geometry)) {
            tag_t const part = OCC_ask_prototype_of_occ(geometry);
            int operation = -1, attachment = -1;
            // The part is looked up among the attachments of the operations. All of the
            // attachment's occurrences are mounted, and the part's bodies are not linked one by
            // one.
            if (STAMPING_UI_where_is_attach_part(&m_oldPressModel, part, &operation, &attachment) == 0) {
                auto const& attached = m_oldPressModel.operations[static_cast<std::size_t>(operation)]
                                           .attach_assemblies[static_cast<std::size_t>(attachment)];
                for (tag_t const occurrence : attached.attached_occurrences)
                    newComponent.MountGeometry(KeepAttachedPart(occurrence, operation), 0);
                continue;
            }
            // The cycle starts from 0 and hands back the next body each time, ending on an error
            // or when it returns 0. A body without an occurrence in the root assembly is passed
            // over.
            for (tag_t body = 0; ES_cycle_entities_by_subtype(part, RM_solid_body_type, RM_solid_body_subtype, &body) == 0 &&
                                 body != 0;)
                if (IsModelSolid(body))
                    if (tag_t const rootOccurrence =
                            STAMPING_UI_ask_root_occurrence(&m_oldPressModel, MemberOf(geometry, body)))
                        newComponent.MountGeometry(CreateLinkedBodyInDispPart(rootOccurrence), 0);
            continue;
        }
        // The layer and class tests need the body itself, while the lookup in the root assembly
        // below needs the geometry as it was mounted.
        tag_t const body = OCC_is_entity_occurrence(geometry) ? OCC_ask_prototype_of_occ(geometry) : geometry;
        if (!IsModelSolid(body))
            continue;
        if (tag_t const rootOccurrence = STAMPING_UI_ask_root_occurrence(&m_oldPressModel, geometry))
            newComponent.MountGeometry(CreateLinkedBodyInDispPart(rootOccurrence), 0);
    }
}

// Copies the axis, if there is one, with its type, direction, limits and settings. AddMotions may
// change settings 0 and 1 afterwards for a rotary cam.
void PressModelConverter::CloneAxis(QV_KIM_component& oldComponent, QV_KIM_component& newComponent)
{
    QV_KIM_degof const* oldAxis = oldComponent.GetDegof();
    if (oldAxis == nullptr)
        return;
    QV_KIM_degof* axis = QV_KIM_degof_create(newComponent.GetTag());
    axis->SetType(oldAxis->GetType());
    axis->SetDirection(oldAxis->GetDirection());
    axis->SetFlag(oldAxis->GetFlag());
    axis->SetIndex(oldAxis->GetIndex());
    for (int pair = 0; pair < 2; ++pair) {
        axis->SetLowerLimit(pair, oldAxis->GetLowerLimit(pair));
        axis->SetUpperLimit(pair, oldAxis->GetUpperLimit(pair));
    }
    for (int setting = 0; setting < QV_KIM_degof::SettingCount; ++setting)
        axis->SetSetting(setting, oldAxis->GetSetting(setting));
    axis->SetDirectField(oldAxis->GetDirectField());
    QV_KIM_degof_set_default_motion_settings(axis);
    if (!oldAxis->GetName().empty())
        axis->SetName(oldAxis->GetName());
    // Goes through CloneKimJunct so that an axis junction which the component also lists ends up
    // as the same new junction.
    if (QV_KIM_junction* oldJunction = oldAxis->GetJunction())
        axis->SetJunction(CloneKimJunct(*oldJunction));
    newComponent.SetDegof(axis);
}

QV_KIM_junction* PressModelConverter::CloneKimJunct(QV_KIM_junction& oldJunction)
{
    // A junction used in several places is cloned once, so what was shared in the old model stays
    // shared in the new one.
    if (auto const found = m_junctionMap.find(oldJunction.GetTag()); found != m_junctionMap.end())
        return As<QV_KIM_junction>(found->second, QV_KIM_junctionClassId);

    // The frame in the root part: the old coordinate system (or the junction's own frame without one),
    // carried out of the part that holds it.
    Math::Point3 origin = oldJunction.GetOrigin();
    Math::Matrix3 rows = oldJunction.GetOrientation();
    tag_t framePart = oldJunction.GetOMPartTag();
    if (auto const* csys = As<CSYSTEM>(oldJunction.GetCsys(), CSYSTEMClassId)) {
        rows = csys->GetOriginMatrix(origin);
        framePart = csys->GetOMPartTag();
    }
    // A frame already given in the root part needs no conversion. Otherwise it is multiplied by
    // the placement of the holding part: with that part shifted by 100 along x, an origin of (10,
    // 0, 0) becomes (110, 0, 0).
    if (framePart != m_rootPart) {
        Math::TransformMatrix toRoot;
        if (tag_t const occurrence = PartOccurrenceIn(m_rootPart, framePart))
            OCC_ask_kq_transform_of_occ(occurrence, toRoot);
        // The junction keeps its axes as matrix rows, while the transform is built from the
        // transposed matrix. The result is transposed back below, and leaving out either step
        // would invert the rotation.
        Math::TransformMatrix const frame = toRoot * Math::TransformMatrix::FromRotationAndOrigin(rows.Transposed(), origin);
        origin = frame.GetOrigin();
        rows = frame.GetRotation().Transposed();
    }

    QV_KIM_junction* junction = QV_KIM_junction_create(m_kinematicsPart);
    if (!oldJunction.GetName().empty())
        junction->SetName(oldJunction.GetName());
    junction->SetOrigin(origin);
    junction->SetOrientation(rows);
    double const originValues[3] = {origin.x, origin.y, origin.z};
    tag_t csys = 0;
    if (int const result = ES_create_csys(m_kinematicsPart, originValues, rows.values.data(), &csys))
        VELK_SEVERE(result, "Cannot create the coordinate system of junction \"%s\"", oldJunction.GetNameUtf8().c_str());
    As<RM_entity>(csys, RM_entityClassId)
        ->SetName(oldJunction.GetName().empty() ? UString("JUNCTION_CSYS") : oldJunction.GetName());
    junction->SetCsys(csys);
    m_junctionMap[oldJunction.GetTag()] = junction->GetTag();
    return junction;
}

// Returns the geometry to mount: the linked body's occurrence in the root assembly if it can be
// found, or else the linked body itself. Also records the body's role and operation for the later
// steps.
tag_t PressModelConverter::CreateLinkedBodyInDispPart(tag_t rootOccurrence)
{
    tag_t const body = OCC_ask_prototype_of_occ(rootOccurrence);
    // A body that already lives in the new press model part is used as it is, without a link to
    // itself and without an entry in the role sets.
    if (PART_ask_part_of_object(body) == m_pressModelPart)
        return rootOccurrence;

    tag_t feature = 0, linked = 0;
    if (int const result = LUMA_create_linked_body(rootOccurrence, m_pressModelPart, 0, &feature, &linked))
        ERROR_raise(__FILE__, __LINE__, result, "%s", ERROR_decode(result).c_str());
    // The link is associative, so the new body follows its source. The feature is updated once the
    // option is set.
    LUMA_set_option(feature, LUMA_option_associative, true);
    LUMA_update_feature(feature);

    int operation = -1, attachment = -1;
    std::string name = "Unknown";
    std::set<tag_t>* bodies = &m_unknownBodies;
    if (STAMPING_UI_ask_operation_of_occurrence(&m_oldPressModel, rootOccurrence, &operation, &attachment) == 0) {
        char text[32];
        // The operation index is zero-based here and padded to two digits. Operation 0 with an
        // attachment of kind 0 gives "OPERATION00_SLIDE" once the name is in capitals.
        std::snprintf(text, sizeof text, "Operation%2.2d", operation);
        name = text;
        if (attachment >= 0) {
            int const kind = m_oldPressModel.operations[static_cast<std::size_t>(operation)]
                                 .attach_assemblies[static_cast<std::size_t>(attachment)]
                                 .kind;
            name += KindOf(kind).suffix;
            // The position in this array is the attachment kind, with kind 5 sharing the set of
            // kind 1. A kind outside 0 to 5 must not index it, and such a body stays in the
            // unknown set.
            std::set<tag_t>* const byKind[] = {&m_slideBodies, &m_bolsterBodies, &m_cushionBodies,
                                               &m_transferBodies, &m_partBodies, &m_bolsterBodies};
            if (kind >= 0 && kind <= 5)
                bodies = byKind[kind];
        }
    }
    As<RM_entity>(linked, RM_entityClassId)->SetName(UString(Upper(name)));
    tag_t const occurrence = MemberOf(PartOccurrenceIn(m_rootPart, m_pressModelPart), linked);
    tag_t const result = occurrence != 0 ? occurrence : linked;
    bodies->insert(result);
    // A body without an operation is recorded with -1. CloneRootChildren finds that entry and does
    // not ask the old model about the new body.
    m_operationOfGeometry[result] = operation;
    return result;
}

// Returns the occurrence to mount for an attached part. The part is added to the new press model
// part only when its occurrence lies at or below the old press model's.
tag_t PressModelConverter::KeepAttachedPart(tag_t rootOccurrence, int operation)
{
    // An attached part that occurs only through the older press model part would go with it when that is
    // removed; it becomes a component of the new press model part at the same place instead.
    auto const* occurrence = As<OCC_part_occurrence>(rootOccurrence, OCC_part_occurrenceClassId);
    bool belowOldModel = false;
    for (OCC_part_occurrence const* at = occurrence; at != nullptr; at = at->GetParentOccurrence())
        belowOldModel = belowOldModel || at->GetTag() == m_oldPressModel.occurrence;
    if (!belowOldModel)
        return rootOccurrence;
    // The same occurrence can be asked for more than once, so it is looked up first. Otherwise the
    // part would be added again for each request.
    if (auto const kept = m_keptAttachedParts.find(rootOccurrence); kept != m_keptAttachedParts.end())
        return kept->second;

    tag_t const pressModelOccurrence = PartOccurrenceIn(m_rootPart, m_pressModelPart);
    Math::TransformMatrix pressModelPlacement;
    if (auto const* pressModel = As<OCC_part_occurrence>(pressModelOccurrence, OCC_part_occurrenceClassId))
        pressModelPlacement = pressModel->GetTransform();
    PART_part const* part = occurrence->GetPrototypePart();
    // The new component's placement is relative to the press model part, so that part's own
    // placement is taken out first. With the press model at x = 100 and the attached part at x =
    // 130, the component is placed at x = 30 and appears at 130 again.
    OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
        PART_ask_occ_part_of_part(m_pressModelPart), PART_ask_occ_part_of_part(part->GetTag()),
        Math::InvertRigid(pressModelPlacement) * occurrence->GetTransform(), "", part->GetName().c_str(), -1, true);
    int const result = ASSY_add_part_to_assembly(data, true);
    tag_t const instance = data->GetCreatedInstanceTag();
    UPDATE_log_object_to_delete(data);
    if (result != 0)
        ERROR_raise(__FILE__, __LINE__, result, "%s", ERROR_decode(result).c_str());
    tag_t kept = 0;
    // Looks below the press model's occurrence in the root part for the child made from the new
    // instance. If there is none, the system is asked for an occurrence of the instance instead.
    if (auto const* pressModel = As<OCC_part_occurrence>(pressModelOccurrence, OCC_part_occurrenceClassId))
        for (OCC_part_occurrence const* child : pressModel->GetChildOccurrences())
            if (child->GetInstance() != nullptr && child->GetInstance()->GetTag() == instance)
                kept = child->GetTag();
    if (kept == 0)
        kept = OCC_ask_part_occ_of_instance(instance);
    m_keptAttachedParts[rootOccurrence] = kept;
    m_operationOfGeometry[kept] = operation;
    return kept;
}

// Ties a new press object to its component and takes over the component's name, so the component
// must already have its final name. From then on ObjectOn is expected to find the object on that
// component.
void PressModelConverter::Bind(TVCData& object, QV_KIM_component& component) const
{
    auto* model = As<QVKimModel>(m_model, QVKimModelClassId);
    object.SetKinematicComponent(model->GetComponentAdapter(&component));
    object.SetDisplayName(component.GetName());
}

// Makes one component and one operation object for each old operation. The position in
// m_operations equals the old operation index, which CloneRootChildren, AddMountPoints and
// AddPressData rely on when indexing it.
void PressModelConverter::CreateOperations(QV_KIM_component& newRoot)
{
    auto* kim = As<QV_KIM>(m_kim, QV_KIMClassId);
    auto* root = dynamic_cast<PressModelRoot*>(newRoot.GetTvcData());
    UString const title = System::L10N::Localize(__FILE__, "PressStationOperationTitle", "OPERATION", kContext);
    for (std::size_t i = 0; i < m_oldPressModel.operations.size(); ++i) {
        QV_KIM_component* component = QV_KIM_componentFactory::object(m_kim, false);
        char number[16];
        // Names count from 1 while SetOperationIndex below counts from 0, so the first operation
        // ends in "_01" and has index 0.
        std::snprintf(number, sizeof number, "_%02d", static_cast<int>(i + 1));
        UString name = title + number;
        bool taken = false;
        // The new component is already part of the model at this point, so it is left out of the
        // comparison.
        for (QV_KIM_component const* other : kim->GetComponents())
            taken = taken || (other != component && other->GetName() == name);
        if (taken)
            QV_KIM_create_default_comp_name(kim, component, name + "_", name);
        component->SetName(name);
        newRoot.AttachChild(component, 0, 0);

        Operation* operation = OperationFactory::Create(m_kinematicsPart);
        Bind(*operation, *component);
        operation->SetOperationIndex(static_cast<int>(i));
        // With "TVC_OPER", so that the component reads back as an operation.
        operation->SetClassifications(operation->GetClassificationBits() | Classification::OPER);
        operation->SetUserDescription(UString(m_oldPressModel.operations[i].name).trim());
        if (root != nullptr) {
            root->AddLineComponent(operation);
            operation->SetParent(root);
        }
        m_operations.push_back(operation->GetTag());
    }
}

// Clones each branch below the old root and hangs it below the operation its geometry belongs to.
// A branch for which no operation is found goes directly below the new root.
void PressModelConverter::CloneRootChildren(QV_KIM_component& oldRoot, QV_KIM_component& newRoot)
{
    for (QV_KIM_component* oldChild : oldRoot.GetChildren()) {
        QV_KIM_component* clone = CloneKimObj(*oldChild, true);
        QV_KIM_component* parent = &newRoot;
        // The first geometry with a valid operation decides for the whole branch. If the
        // geometries give -1 and then 2, the branch goes below the third operation's component.
        for (tag_t const geometry : GeometryBelow(*clone)) {
            // A linked body stands for the body it was linked from.
            int operation = -1, attachment = -1;
            if (auto const linked = m_operationOfGeometry.find(geometry); linked != m_operationOfGeometry.end())
                operation = linked->second;
            else
                STAMPING_UI_ask_operation_of_occurrence(&m_oldPressModel, geometry, &operation, &attachment);
            if (operation >= 0 && static_cast<std::size_t>(operation) < m_operations.size()) {
                auto const* object = As<Operation>(m_operations[static_cast<std::size_t>(operation)], OperationClassId);
                parent = object->GetKimComp();
                break;
            }
        }
        if (int const result = parent->AttachChild(clone, 0, 0))
            VELK_SEVERE(result, "Cannot attach the clone of \"%s\"", oldChild->GetNameUtf8().c_str());
    }
}

// Answers only for components cloned so far, so it is of use once CloneRootChildren has run. An
// unknown tag gives null, which the callers take as a reason to skip the object.
QV_KIM_component* PressModelConverter::NewComponentOf(tag_t oldComponent) const
{
    auto const found = m_componentMap.find(oldComponent);
    return found == m_componentMap.end() ? nullptr : HostComponent(found->second);
}

// Goes from an old body to the old component that holds it and from there to the clone. Any
// missing link on that way gives null.
QV_KIM_component* PressModelConverter::NewComponentOfBody(tag_t oldBody) const
{
    auto const* oldMain = As<SIM_KIM_main>(m_oldPressModel.kinematics_main, SIM_KIM_mainClassId);
    if (oldBody == 0 || oldMain == nullptr || oldMain->GetKim() == nullptr)
        return nullptr;
    QV_KIM_component const* oldRoot = oldMain->GetKim()->AskRootComponent(0);
    QV_KIM_component const* holder = oldRoot != nullptr ? oldRoot->FindComponentOfGeometry(oldBody) : nullptr;
    return holder != nullptr ? NewComponentOf(holder->GetTag()) : nullptr;
}

TVCData* PressModelConverter::ObjectOn(QV_KIM_component* component) const
{
    return component != nullptr ? dynamic_cast<TVCData*>(component->GetTvcData()) : nullptr;
}

void PressModelConverter::AddInterfaceObjects()
{
    // Mount points come first, because motions look for a parent among the objects above them.
    // Press data comes last, because cushions refer to the mount points and to the objects on the
    // slide components.
    AddMountPoints();
    AddMotions();
    AddPressData();
}

void PressModelConverter::AddMountPoints()
{
    for (std::size_t i = 0; i < m_oldPressModel.operations.size(); ++i) {
        auto* operation = As<Operation>(m_operations[i], OperationClassId);
        for (STAMPING_UI_attach_assembly_s const& attached : m_oldPressModel.operations[i].attach_assemblies) {
            // An attachment without parts gets no mount point. All parts of an attachment lead to
            // the same component, and one that already carries an object is skipped.
            for (std::size_t part = 0; part < attached.attached_parts.size(); ++part) {
                QV_KIM_component* component = NewComponentOf(attached.component);
                if (component == nullptr || ObjectOn(component) != nullptr)
                    continue;
                MountPoint* mountPoint = MountPointFactory::Create(m_kinematicsPart);
                Bind(*mountPoint, *component);
                if (int const mountType = KindOf(attached.kind).mountType; mountType >= 0)
                    mountPoint->SetMountType(static_cast<TVC_MountLocationTypes_t>(mountType));
                mountPoint->SetClassifications(mountPoint->GetClassificationBits());
                operation->AddMountPoint(mountPoint);
                mountPoint->SetParent(operation);
            }
        }
    }
}

// The first pass makes a new object for each old motion whose body lies on a cloned component. The
// second connects lifters with their slave motions, which may come later in the list than the
// lifter itself.
void PressModelConverter::AddMotions()
{
    std::map<tag_t, tag_t> newObjectOf;
    for (tag_t const oldTag : m_oldPressModel.motion_objects) {
        auto const* old = As<Stravo::MotionObject>(oldTag, Stravo::MotionObjectClassId);
        QV_KIM_component* bodyComponent = NewComponentOfBody(old->GetBody());
        if (bodyComponent == nullptr)
            continue;
        std::vector<double> values = old->GetValues();
        // Pads short value lists with zeros to six entries, so that the indices 0 to 5 below are
        // valid. Longer lists are not cut.
        values.resize(std::max<std::size_t>(values.size(), 6), 0.0);
        int const classId = old->GetOMClassId();
        Motion* motion = nullptr;
        DrivenCam* cam = nullptr;
        if (classId == Stravo::LinearCamClassId) {
            auto* linear = LinearCamFactory::Create(m_kinematicsPart);
            linear->SetBackStopOffset(values[0]);
            cam = linear;
        } else if (classId == Stravo::RotaryCamClassId) {
            auto* rotary = RotaryCamFactory::Create(m_kinematicsPart);
            // The old value is in radians, and the cam's offset is set in degrees: 0.5 becomes
            // about 28.65. The axis settings below take the unconverted value, always zero or
            // negative, here -0.5.
            rotary->SetBackStopOffset(values[0] * kRadiansToDegrees);
            if (QV_KIM_degof* axis = bodyComponent->GetDegof()) {
                axis->SetSetting(0, -std::abs(values[0]));
                axis->SetSetting(1, -std::abs(values[0]));
            }
            cam = rotary;
        } else if (classId == Stravo::HydraulicLifterClassId) {
            auto* lifter = HydraulicLifterFactory::Create(m_kinematicsPart);
            lifter->SetBackStopOffset(values[0]);
            lifter->SetRamMaxLift(values[1]);
            lifter->SetRamToPlungerRatio(values[2]);
            cam = lifter;
        } else if (classId == Stravo::UserMotionClassId) {
            auto* user = UserMotionFactory::Create(m_kinematicsPart);
            user->SetMotionType(old->GetMotionType() != 0 ? 1 : 0);
            user->SetCurveFromType(old->GetMotionType() != 0 ? 1 : 0);
            user->SetPressStart(values[0]);
            user->SetPressStop(values[1]);
            user->SetReturnStart(values[2]);
            user->SetReturnStop(values[3]);
            user->SetInitialValue(values[4]);
            user->SetPeakValue(values[5]);
            motion = user;
        } else {
            continue;
        }
        // Cams are also kept as cam because they alone get a drive and are finalized in their own
        // branch. The steps they share with user motions work through motion.
        if (cam != nullptr)
            motion = cam;
        Bind(*motion, *bodyComponent);
        motion->SetClassifications(motion->GetClassificationBits());
        motion->SetIsSlaveInterfaceObject(old->IsSlave());
        // The curve keeps the older axis name, which the controller columns made above carry.
        OM::Pattern::SetUtf8(motion, Motion::m_controlColumnNameAttId, old->GetAxisName());
        // A motion hangs below the nearest mount point or motion above its component.
        for (QV_KIM_component* at = bodyComponent->GetParent(); at != nullptr; at = at->GetParent())
            if (auto* parent = OM::Pattern::GetInterface<IMotionParent>(at->GetTvcData())) {
                motion->SetParent(parent);
                parent->AddChildMotion(motion);
                break;
            }
        if (cam != nullptr) {
            CamDrive* drive = nullptr;
            // The drive is optional: a cam whose drive body has no new component is finalized
            // without one.
            if (QV_KIM_component* driveComponent = NewComponentOfBody(old->GetDriveBody())) {
                drive = CamDriveFactory::Create(m_kinematicsPart);
                Bind(*drive, *driveComponent);
                drive->SetClassifications(drive->GetClassificationBits());
                drive->SetIsSlaveInterfaceObject(true);
                cam->SetDrive(drive);
            }
            cam->Finalize();
            if (!old->GetName().empty()) {
                cam->SetUserDescription(old->GetName());
                if (drive != nullptr) {
                    drive->SetUserDescription(old->GetName());
                    drive->Finalize();
                }
            }
        } else {
            if (!old->GetName().empty())
                motion->SetUserDescription(old->GetName());
            motion->Finalize();
        }
        // Keyed by the old tag, so that the second pass can get from an old lifter to its new
        // object.
        newObjectOf[oldTag] = motion->GetTag();
    }
    for (tag_t const oldTag : m_oldPressModel.motion_objects) {
        auto const* old = As<Stravo::MotionObject>(oldTag, Stravo::MotionObjectClassId);
        if (old->GetOMClassId() != Stravo::HydraulicLifterClassId || old->GetSlaveMotion() == nullptr)
            continue;
        auto* lifter = As<HydraulicLifter>(newObjectOf[oldTag], HydraulicLifterClassId);
        // The slave is found through the component of its body. It is connected only if the object
        // there is a user motion.
        auto* slave = dynamic_cast<UserMotion*>(ObjectOn(NewComponentOfBody(old->GetSlaveMotion()->GetBody())));
        if (lifter != nullptr && slave != nullptr)
            lifter->SetSlaveUserMotion(slave);
    }
}

// Turns old slide controls into machine adjustments and both kinds of old cushion control into
// cushion controls. Other classes, and objects whose body has no new component, are skipped.
void PressModelConverter::AddPressData()
{
    auto* root = dynamic_cast<PressModelRoot*>(ObjectOn(NewComponentOf(
        As<SIM_KIM_main>(m_oldPressModel.kinematics_main, SIM_KIM_mainClassId)->GetKim()->AskRootComponent(0)->GetTag())));
    for (tag_t const oldTag : m_oldPressModel.press_data_objects) {
        auto const* old = As<Stravo::MotionObject>(oldTag, Stravo::MotionObjectClassId);
        QV_KIM_component* component = NewComponentOfBody(old->GetBody());
        if (component == nullptr)
            continue;
        int const classId = old->GetOMClassId();
        if (classId == Stravo::SlideControlModClassId) {
            std::vector<double> values = old->GetValues();
            // Guarantees the four values read below, with zeros for missing ones.
            values.resize(std::max<std::size_t>(values.size(), 4), 0.0);
            MachineAdjustment* adjustment = MachineAdjustmentFactory::Create(m_kinematicsPart);
            Bind(*adjustment, *component);
            adjustment->SetDefaultHeight(values[0]);
            adjustment->SetMinOffset(values[1]);
            adjustment->SetMaxOffset(values[2]);
            adjustment->SetCurrentHeightOffset(values[3]);
            adjustment->SetClassifications(adjustment->GetClassificationBits());
            if (root != nullptr) {
                root->AddMachineAdjustment(adjustment);
                adjustment->AddParent(root);
            }
            // The adjustment can have two parents, the press model root and the operation it
            // belongs to. It is finalized after both have been set.
            if (Operation* operation = adjustment->AskOperation()) {
                operation->AddMachineAdjustment(adjustment);
                adjustment->AddParent(operation);
            }
            adjustment->Finalize();
            continue;
        }
        if (classId != Stravo::CushionControlModClassId && classId != Stravo::CushionControlMod2ClassId)
            continue;
        double lifts[4] = {0.0, 0.0, 0.0, 0.0};
        STAMPING_UI_ask_cushion_values(&m_oldPressModel, oldTag, lifts);
        CushionControl* cushion = CushionControlFactory::Create(m_kinematicsPart);
        Bind(*cushion, *component);
        cushion->SetVentLiftDist(lifts[0]);
        // The two durations are whole numbers, so the old values are rounded to the nearest: 2.6
        // becomes 3.
        cushion->SetVentStayDuration(static_cast<int>(std::lround(lifts[1])));
        cushion->SetBinderLiftDist(lifts[2]);
        cushion->SetBinderLiftDuration(static_cast<int>(std::lround(lifts[3])));
        // Operation numbers count from 1. For number 0 the subtraction wraps to a huge index,
        // which is why the number itself is tested before the index is used.
        std::size_t const index = static_cast<std::size_t>(old->GetOperationNumber() - 1);
        if (old->GetOperationNumber() >= 1 && index < m_oldPressModel.operations.size()) {
            for (STAMPING_UI_attach_assembly_s const& attached : m_oldPressModel.operations[index].attach_assemblies) {
                QV_KIM_component* attachedComponent = NewComponentOf(attached.component);
                // The first slide attachment that has an object supplies the drive, and the first
                // cushion attachment with a mount point supplies the cushion mount.
                if (attached.kind == Stravo::AttachSlide && cushion->GetDrive() == nullptr)
                    cushion->SetDrive(ObjectOn(attachedComponent));
                if (attached.kind == Stravo::AttachCushion && cushion->GetCushionMount() == nullptr) {
                    cushion->SetCushionMount(dynamic_cast<MountPoint*>(ObjectOn(attachedComponent)));
                    // The controlling axis may sit on the cushion's component or on one above it.
                    // Its name becomes the control column name, which ties the cushion to a column
                    // of the simulation controller.
                    if (QV_KIM_degof const* axis = FirstAxisUpwards(attachedComponent))
                        cushion->SetControlColumnName(axis->GetName());
                }
            }
            auto* operation = As<Operation>(m_operations[index], OperationClassId);
            operation->AddCushionControl(cushion);
            cushion->SetParent(static_cast<ICushionControlParent*>(operation));
        }
        cushion->SetClassifications(cushion->GetClassificationBits());
        cushion->Finalize();
    }
}

// Visits the component and everything below it. A component that has no object yet gets one press
// geometry, typed by the first of its bodies that is found in a role set.
void PressModelConverter::AddPressDataObjects(QV_KIM_component& component)
{
    if (ObjectOn(&component) == nullptr) {
        for (tag_t const body : component.GetGeometry()) {
            // The sets hold the tags that CreateLinkedBodyInDispPart returned, and those same tags
            // were mounted as geometry, so a plain lookup is enough. Bodies in none of these sets
            // leave the type at -1 and are passed over.
            int type = -1;
            if (m_slideBodies.count(body))
                type = 1;
            else if (m_bolsterBodies.count(body))
                type = 2;
            else if (m_cushionBodies.count(body))
                type = 4;
            else if (m_transferBodies.count(body))
                type = 5;
            else if (m_partBodies.count(body))
                type = 6;
            if (type < 0)
                continue;
            PressGeometry* geometry = PressGeometryFactory::Create(m_kinematicsPart);
            Bind(*geometry, component);
            geometry->SetComponentType(static_cast<TVC_PressComponentTypes_t>(type));
            // A slide or bolster carries the die bit that the press component parser reads its type from.
            std::uint64_t const roleBit = type == 1 ? Classification::UD : type == 2 ? Classification::LD : 0;
            geometry->SetClassifications(geometry->GetClassificationBits() | roleBit);
            if (Operation* operation = geometry->AskOperation()) {
                operation->AddPressGeometry(geometry);
                geometry->AddParent(operation);
            }
            // One press geometry stands for the whole component, so the remaining bodies are not
            // looked at.
            break;
        }
    }
    for (QV_KIM_component* child : component.GetChildren())
        AddPressDataObjects(*child);
}

// Works under an undo mark of its own, so a failure here takes back only the removal and leaves
// the finished conversion in place.
int PressModelConverter::RemoveOldPressModelFromAssembly()
{
    if (!m_converted)
        return PRESS_MODEL_CONVERTER_not_converted;
    int markError = 0;
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark(1, kRemovalMark, &markError);
    if (markError != 0) {
        ERROR_report_severe(__FILE__, __LINE__, markError, "Failed to set mark");
        return markError;
    }
    try {
        Notify(Step::RemoveOldPressModel);
        // The instances are collected before any is deleted, since deleting components changes the
        // objects the first loop runs over.
        std::vector<tag_t> instances;
        for (OM::Object* object : OM::ObjectsOfClass(m_rootPart, OCC_part_occurrenceClassId)) {
            auto const* occurrence = static_cast<OCC_part_occurrence const*>(object);
            // Only occurrences without a parent occurrence are taken, so the old part is not
            // removed from inside other subassemblies.
            if (occurrence->GetParentOccurrence() == nullptr && occurrence->GetPrototypePart() != nullptr &&
                occurrence->GetPrototypePart()->GetTag() == m_oldPressModel.part)
                instances.push_back(OCC_ask_instance_of_part_occ(occurrence->GetTag()));
        }
        for (tag_t const instance : instances)
            if (int const result = OCC_delete_component(instance))
                ERROR_raise(__FILE__, __LINE__, result, "%s", ERROR_decode(result).c_str());
        UPDATE_do_update();
    } catch (std::exception const& error) {
        Error::Exception const severe = Error::Severe::Convert(error);
        ERROR_report_severe(__FILE__, __LINE__, severe.askCode(), "%s", severe.askText().c_str());
        // The work part is set before the undo, and the assembly becomes root and work part again
        // once the mark is gone.
        Part::Context::SetWorkPart(m_kinematicsPart);
        UNDO_HM_undo_to_mark(mark, kRemovalMark);
        UNDO_HM_delete_mark(mark, kRemovalMark);
        MakeRootAndWorkPart(m_rootPart);
        return severe.askCode();
    }
    UNDO_HM_delete_mark(mark, kRemovalMark);
    return 0;
}

}  // namespace Velk::Tarvic

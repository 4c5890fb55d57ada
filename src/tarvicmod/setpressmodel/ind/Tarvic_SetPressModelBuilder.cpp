#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"

#include "features/Velk_Features.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_LibraryCallback.hpp"
#include "system/Velk_Memory.hpp"
#include "update/Velk_Update.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilderListBuilder.hpp"
#include "tarvicmod/motioncurves/ind/Tarvic_MotionCurvesBuilder.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_PressComponentParser.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_PressModelXmlParser.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_RollBackOnFailure.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerBuilder.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_TVCData.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include <exception>
#include <filesystem>
#include <string>

namespace Velk::Tarvic {

VELK_OM_REGISTER(SetPressModelBuilder, "Velk::Tarvic::SetPressModelBuilder", 0x80000006, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Tarvic::SetPressModelBuilder", 0, VELK_OM_SIZE(SetPressModelBuilder), 0,
                 VELK_OM_ATT(SetPressModelBuilder, m_pressModelPartPath, 0x80000000, 0x10000201, 0x10, 0x0, nullptr,
                             nullptr),
                 VELK_OM_ATT(SetPressModelBuilder, m_pressModelDefinitionFilePath, 0x80000001, 0x10000201, 0x10, 0x0,
                             nullptr, nullptr),
                 VELK_OM_ATT(SetPressModelBuilder, m_controllerDefinitionFilePath, 0x80000002, 0x10000201, 0x10, 0x0,
                             nullptr, nullptr),
                 VELK_OM_ATT(SetPressModelBuilder, m_controllerCurvesFilePath, 0x80000003, 0x10000201, 0x10, 0x0,
                             nullptr, nullptr),
                 VELK_OM_ATT(SetPressModelBuilder, m_pressModelPart, 0x80000004, 0x4001, 0x4, 0x10000,
                             "Velk::PART_part", nullptr),
                 VELK_OM_ATT(SetPressModelBuilder, m_pressModelKimMain, 0x80000005, 0x4001, 0x4, 0x10000,
                             "Velk::SIM_KIM_main", nullptr));

namespace {

const bool g_messagesRegistered = [] {
    ERROR_register_message(SET_PRESS_MODEL_part_name_clash,
                           "Another part with the name of the press model part is already open.");
    ERROR_register_message(SET_PRESS_MODEL_load_failed, "The press model part could not be loaded.");
    ERROR_register_message(SET_PRESS_MODEL_no_kinematics, "The press model part has no machine kinematics.");
    ERROR_register_message(SET_PRESS_MODEL_no_kinematics_model,
                           "The machine kinematics of the press model part has no kinematics model.");
    ERROR_register_message(SET_PRESS_MODEL_no_root_component,
                           "The kinematics model of the press model part has no root component.");
    ERROR_register_message(SET_PRESS_MODEL_no_controller_curves, "The controller curves file does not exist.");
    ERROR_register_message(SET_PRESS_MODEL_definition_missing_note,
                           "The press model definition file does not exist; the press model is built from the "
                           "classifications of its kinematic components.");
    return true;
}();

bool FileExists(std::string const& path) { return !path.empty() && CFI_ask_file_exist(path.c_str()) == 0; }

/// Whether something is at path that is no file to read: a folder, or a link that is dangling or loops.
/// Only a path at which nothing is found is a definition that is not there.
bool NamesSomethingElse(std::string const& path)
{
    std::error_code error;
    if (path.empty() || FileExists(path))
        return false;
    std::filesystem::file_type const type = std::filesystem::symlink_status(path, error).type();
    return !error && type != std::filesystem::file_type::not_found;
}

// The folder a part-load condition is asked with: the file's own folder, as the host's directory query
// gives it (the path up to its last delimiter).
std::string FolderOf(std::string const& path) { return std::filesystem::path(path).parent_path().string(); }

// The load status record is released on every way out of validation.
class LoadStatus {
public:
    LoadStatus() = default;
    ~LoadStatus() { PART_free_load_status(&m_status); }
    LoadStatus(LoadStatus const&) = delete;
    LoadStatus& operator=(LoadStatus const&) = delete;
    PART_load_status_t* operator->() { return &m_status; }
    PART_load_status_t* get() { return &m_status; }

private:
    PART_load_status_t m_status;
};

// The first component, in the traversal order, whose ID is text (exactly). The kinematic traversal only
// prunes the subtree on a true answer and goes on with the siblings, so every visit after the first match
// answers true and is never taken.
KinematicComponent* FindComponentById(KinematicModel const& model, UString const& text)
{
    KinematicComponent* found = nullptr;
    model.TraverseOnly([&](KinematicComponent* component) {
        if (found != nullptr)
            return true;
        if (component != nullptr && component->GetIDString() == text)
            found = component;
        return found != nullptr;
    });
    return found;
}

QV_KIM_component* HostComponentOf(KinematicComponent* component)
{
    if (component == nullptr || !component->IsOfClass(QVKimComponentClassId))
        return nullptr;
    return static_cast<QVKimComponent*>(component)->GetKimComponent();
}

/// Whether a component is free to be bound: no press-line object stands for it yet.
bool IsUnbound(KinematicComponent* component)
{
    QV_KIM_component* const host = HostComponentOf(component);
    return host != nullptr && host->GetTvcData() == nullptr;
}

/// The station that an operation of a definition stands for: the nearest component at or above one of
/// its children's components that is classified as an operation ("TVC_SYS" with "TVC_OPER"), which is the
/// component the classifications would have made the operation from. The children are asked in the order
/// of GetChildren; null when none of them lies under such a component.
KinematicComponent* StationOf(Operation const& operation)
{
    constexpr std::uint64_t station = Classification::SYS | Classification::OPER;
    for (TVCData const* child : operation.GetChildren()) {
        for (KinematicComponent* at = child->GetKinematicComponent(); at != nullptr; at = at->GetParentComponent()) {
            if ((Util::GetTVCClassification(HostComponentOf(at)) & station) == station)
                return at;
        }
    }
    return nullptr;
}

/// Binds the root of a definition's tree to the root component of the model and each operation to its
/// station, as the tree made from the classifications is bound: the objects below then find their
/// operation (and its index) through the kinematics. A station already taken by another object is left
/// to it, and the operation stays unbound.
void BindStations(PressModelRoot& root, KinematicModel const& model)
{
    if (KinematicComponent* const top = model.GetRootComponent(); IsUnbound(top))
        root.SetKinematicComponent(top);
    for (Operation* operation : root.GetLineComponents()) {
        if (operation->GetKinematicComponent() != nullptr)
            continue;
        if (KinematicComponent* const station = StationOf(*operation); IsUnbound(station))
            operation->SetKinematicComponent(station);
    }
}

}  // namespace

void SetPressModelBuilder::InitCreate(PART_part* part)
{
    init_object(part);
}

UString SetPressModelBuilder::GetPressModelPartPath() const { return m_pressModelPartPath.GetUString(); }
void SetPressModelBuilder::SetPressModelPartPath(UString const& path)
{
    OM::Pattern::SetUtf8(this, m_pressModelPartPathAttId, path);
}
UString SetPressModelBuilder::GetPressModelDefinitionFilePath() const
{
    return m_pressModelDefinitionFilePath.GetUString();
}
void SetPressModelBuilder::SetPressModelDefinitionFilePath(UString const& path)
{
    OM::Pattern::SetUtf8(this, m_pressModelDefinitionFilePathAttId, path);
}
UString SetPressModelBuilder::GetControllerDefinitionFilePath() const
{
    return m_controllerDefinitionFilePath.GetUString();
}
void SetPressModelBuilder::SetControllerDefinitionFilePath(UString const& path)
{
    OM::Pattern::SetUtf8(this, m_controllerDefinitionFilePathAttId, path);
}
UString SetPressModelBuilder::GetControllerCurvesFilePath() const { return m_controllerCurvesFilePath.GetUString(); }
void SetPressModelBuilder::SetControllerCurvesFilePath(UString const& path)
{
    OM::Pattern::SetUtf8(this, m_controllerCurvesFilePathAttId, path);
}

PART_part* SetPressModelBuilder::GetPressModelPart() const
{
    return OM::Pattern::GetReference<PART_part>(m_pressModelPart);
}

SIM_KIM_main* SetPressModelBuilder::GetPressModelKimMain() const
{
    return OM::Pattern::GetReference<SIM_KIM_main>(m_pressModelKimMain);
}

bool SetPressModelBuilder::IsPressModelAlreadyLoaded() const
{
    PART_part const* part = ask_owning_part();
    if (part == nullptr || !SimulationSetup::HasInstance(*part))
        return false;
    return SimulationSetup::GetInstance(*part)->GetOriginalPressModelPartOcc() != 0;
}

char* SetPressModelBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.SetPressModelBuilder");
}

int SetPressModelBuilder::validate_nothrow()
{
    std::string const partPath = m_pressModelPartPath.utf8();
    if (CFI_ask_file_exist(partPath.c_str()) != 0)
        return System::FILE_does_not_exist;
    std::string const controllerDefinition = m_controllerDefinitionFilePath.utf8();
    if (!controllerDefinition.empty() && !FileExists(controllerDefinition))
        return SET_PRESS_MODEL_no_controller_definition;
    std::string const curves = m_controllerCurvesFilePath.utf8();
    if (!curves.empty() && !FileExists(curves))
        return SET_PRESS_MODEL_no_controller_curves;
    // A definition path that names a folder or a broken link is a definition that cannot be read, like
    // the controller definition's; only a definition that is not there gives way to the classifications.
    std::string const pressModelDefinition = m_pressModelDefinitionFilePath.utf8();
    if (NamesSomethingElse(pressModelDefinition)) {
        VELK_NOTE("The press model definition %s is no file that can be read (a folder, or a dangling or looping "
                  "link).",
                  pressModelDefinition.c_str());
        return PRESS_MODEL_DEFINITION_no_file;
    }
    if (PART_ask_part_load_condition(FolderOf(partPath).c_str(), partPath.c_str(), nullptr) == 2)
        return SET_PRESS_MODEL_part_name_clash;

    LoadStatus status;
    tag_t const pressModelPart = PART_load(partPath.c_str(), 0, status.get());
    if (status->failed != 0 || pressModelPart == 0)
        return status->n_parts > 0 && status->statuses != nullptr ? status->statuses[0] : SET_PRESS_MODEL_load_failed;

    auto const* quenta = System::LibraryCallbackRegistrant::GetInterface<Tooling::IQuentaUtilityInterface>(
        Tooling::IQuentaUtilityInterface::LibraryName);
    SIM_KIM_main* const main = quenta != nullptr ? quenta->AskKinematicsMainOfPart(pressModelPart) : nullptr;
    if (main == nullptr)
        return SET_PRESS_MODEL_no_kinematics;
    SIM_KIM const* const kinematics = main->GetKim();
    if (kinematics == nullptr)
        return SET_PRESS_MODEL_no_kinematics_model;
    if (kinematics->AskRootComponent(0) == nullptr)
        return SET_PRESS_MODEL_no_root_component;

    OM::Pattern::SetReference(this, m_pressModelKimMainAttId, main);
    OM::Pattern::SetReference(this, m_pressModelPartAttId, OM::TagCast<PART_part>(pressModelPart));
    return 0;
}

tag_t SetPressModelBuilder::commit()
{
    validate();
    PART_part* const owningPart = ask_owning_part();
    if (MACH__checking_level > 0)
        ERROR_ALWAYS(owningPart != nullptr);
    if (owningPart == nullptr)
        VELK_SEVERE(OM::OM_INVALID_TAG);
    // The reset below drops the previous press line before any of the new one exists, and every later
    // step can still fail (a definition that does not read, a missing collision definition, curves that
    // do not fit). The set-up therefore runs under a mark: a failure takes back the new objects and the
    // reset alike, the update queue included, so the previous line is neither lost nor half replaced.
    Internal::RollBackOnFailure("\"Set Press Model Mark\"", [&] {
        SetUp(*owningPart);
        return 0;
    });
    return 0;
}

void SetPressModelBuilder::SetUp(PART_part& owningPart)
{
    SimulationSetup* const setup = SimulationSetup::GetInstance(owningPart);
    if (MACH__checking_level > 0)
        ERROR_ALWAYS(setup != nullptr);
    setup->Reset();

    tag_t const instance = AddPressModelComponent(owningPart, *setup);

    SIM_KIM_main* const source = GetPressModelKimMain();
    if (source == nullptr)
        VELK_RAISE(SET_PRESS_MODEL_no_kinematics);
    CM_part* const modellingPart = PART_ask_cm_part_of_part_p(&owningPart);
    if (modellingPart == nullptr)
        VELK_SEVERE(OM::OM_INVALID_TAG);
    KinematicModel* const kinematicModel = QVKimModelFactory::CloneFromSIMKIM(modellingPart, *source, instance);
    if (MACH__checking_level > 0)
        ERROR_ALWAYS(kinematicModel != nullptr);
    setup->SetKinematicModel(kinematicModel);

    {
        SimulationControllerBuilder* const builder =
            SimulationControllerBuilderFactory::CreateFromObject(owningPart, setup->GetControlItemManager(), nullptr);
        BuilderDeletionGuard const guard(builder);
        builder->commit();
        SimulationController* const controller = builder->GetObject();
        if (MACH__checking_level > 0)
            ERROR_ALWAYS(controller != nullptr);
        setup->SetSimulationController(controller);
    }

    BuildPressModelTree(owningPart, *setup);

    {
        MachineAdjustmentBuilderListBuilder* const adjustments =
            MachineAdjustmentBuilderListBuilderFactory::Instance(&owningPart);
        BuilderDeletionGuard const guard(adjustments);
        adjustments->commit();
    }

    setup->SetSignalHolderManager(SignalHolderManagerFactory::Create(setup));
    setup->SetControlItemManager(ControlItemManagerFactory::Create(setup));
    setup->SetSignalSynchronizerManager(SignalSynchronizerManagerFactory::Create(setup));

    if (FileExists(m_controllerDefinitionFilePath.utf8()))
        ReadControllerDefinition(*setup);
    if (FileExists(m_controllerCurvesFilePath.utf8()))
        ImportControllerCurves(*setup);

    SetUpCollision(*setup);
    UPDATE_do_update();
}

tag_t SetPressModelBuilder::AddPressModelComponent(PART_part& owningPart, SimulationSetup& setup)
{
    PART_part* const pressModelPart = GetPressModelPart();
    if (pressModelPart == nullptr)
        VELK_RAISE(SET_PRESS_MODEL_load_failed);
    char* strippedName = nullptr;
    PART_get_stripped_part_name(pressModelPart->GetTag(), &strippedName);
    std::string const componentName = strippedName != nullptr ? strippedName : "";
    SM_free(strippedName);

    OCC::InstanceCreationData* const data = OCC::InstanceCreationDataFactory::NewInstance(
        PART_ask_occ_part_of_part(owningPart.GetTag()), PART_ask_occ_part_of_part(pressModelPart->GetTag()),
        Math::TransformMatrix::Identity(), "", componentName.c_str(), -1, true);
    BuilderDeletionGuard const guard(data);
    if (int const failure = ASSY_add_part_to_assembly(data, true))
        VELK_RAISE(failure, "%s", ERROR_decode(failure).c_str());
    tag_t const instance = data->GetCreatedInstanceTag();
    setup.SetOriginalPressModelPartOcc(OCC_ask_part_occ_of_instance(instance));
    return instance;
}

void SetPressModelBuilder::BuildPressModelTree(PART_part& owningPart, SimulationSetup& setup)
{
    KinematicModel* const kinematicModel = setup.GetKinematicModel();
    if (MACH__checking_level > 0)
        ERROR_ALWAYS(kinematicModel != nullptr);
    std::string const definition = m_pressModelDefinitionFilePath.utf8();
    if (FileExists(definition)) {
        PressModelXmlParser parser(setup.GetTag(), UString(definition));
        PressModelRoot* const root = parser.Parse();
        // A reference that names no component leaves its object unbound; the set-up goes on.
        if (kinematicModel != nullptr) {
            for (auto const& [object, reference] : parser.GetTvcDataToKinematicReferenceMap()) {
                if (KinematicComponent* component = FindComponentById(*kinematicModel, reference))
                    object->SetKinematicComponent(component);
            }
            BindStations(*root, *kinematicModel);
        }
        // What the classifications give every object and the definition cannot state: the cushion
        // controls' faceting tolerance and, once bound, the update notifiers and the out-of-date flag.
        double const tolerance = CustomerDefaults::GetCamCollisionFacetingTolerance(owningPart.GetTag());
        for (Operation* operation : root->GetLineComponents())
            for (CushionControl* cushion : operation->GetCushionControls())
                cushion->SetCamCollisionFacetingTolerance(tolerance);
        root->Traverse([](TVCData* object) {
            object->Finalize();
            return true;
        });
        setup.SetPressModelRoot(root);
        return;
    }
    // A definition that was asked for but is not there is not an error: the tree comes from the
    // classifications, as without a definition. The note tells the user that the file was not used.
    if (!definition.empty())
        VELK_NOTE("%s (%s)", ERROR_decode_translated(SET_PRESS_MODEL_definition_missing_note).c_str(),
                  definition.c_str());
    PressComponentParser parser(setup.GetTag(), kinematicModel);
    parser.SetCamCollisionFacetingTolerance(CustomerDefaults::GetCamCollisionFacetingTolerance(owningPart.GetTag()));
    setup.SetPressModelRoot(parser.Parse());
}

void SetPressModelBuilder::ReadControllerDefinition(SimulationSetup& setup)
{
    SimulationController* const controller = setup.GetSimulationController();
    ControlItemManager* const controlItemManager = setup.GetControlItemManager();
    PART_part* const owningPart = PART_ask_part_of_object_p(&setup);
    if (ERROR_NEVER(nullptr == controller) || ERROR_NEVER(nullptr == controlItemManager) ||
        ERROR_NEVER(nullptr == owningPart))
        return;
    SimulationControllerBuilder* builder = nullptr;
    try {
        builder = SimulationControllerBuilderFactory::CreateFromObject(*owningPart, controlItemManager, controller);
        BuilderDeletionGuard const guard(builder);
        builder->SetSignalHolderManager(setup.GetSignalHolderManager());
        builder->SetSignalSynchronizerManager(setup.GetSignalSynchronizerManager());
        builder->SetControllerDefinitionFilePath(UString(m_controllerDefinitionFilePath.utf8()));
        builder->SetReadFromDefinitionFile(true);
        builder->validate();
        builder->commit();
    } catch (...) {
        Error::Exception severe = Error::Severe::Convert(std::current_exception());
        severe.setLocation(__FILE__, __LINE__);
        severe.Rethrow();
    }
}

void SetPressModelBuilder::ImportControllerCurves(SimulationSetup& setup)
{
    ControlItemManager* const controlItemManager = setup.GetControlItemManager();
    SimulationController* const controller = setup.GetSimulationController();
    PART_part* const owningPart = PART_ask_part_of_object_p(&setup);
    if (ERROR_NEVER(nullptr == controlItemManager) || ERROR_NEVER(nullptr == controller) ||
        ERROR_NEVER(nullptr == owningPart))
        return;
    MotionCurvesBuilder* const builder = MotionCurvesBuilderFactory::Create(
        owningPart, controlItemManager, static_cast<IMotionCurveAxisController*>(controller));
    BuilderDeletionGuard const guard(builder);
    builder->SetCurveFile(UString(m_controllerCurvesFilePath.utf8()));
    builder->validate();
    builder->commit();
}

void SetPressModelBuilder::SetUpCollision(SimulationSetup& setup)
{
    CollisionManager* const manager = CollisionManagerFactory::Create(setup.GetPressModelRoot());
    setup.SetCollisionManager(manager);
    manager->CreateDefaultModels();
    manager->UpdateDefaultCollisionModels();
    UPDATE_log_object_to_update(manager);
}

}  // namespace Velk::Tarvic

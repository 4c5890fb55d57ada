#include "tarvicmod/motioncurves/ind/Tarvic_MotionCurvesBuilder.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ISimulationController.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/utilities/ind/Tarvic_CSVImport.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ErrorTrackerItem.hpp"
#include "undo/Velk_Undo.hpp"

#include <exception>
#include <string>

namespace Velk::Tarvic {

VELK_OM_REGISTER(MotionCurvesBuilder, "Velk::Tarvic::MotionCurvesBuilder", 0x80000003, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Tarvic::MotionCurvesBuilder", 0, VELK_OM_SIZE(MotionCurvesBuilder), 0,
                 VELK_OM_ATT(MotionCurvesBuilder, m_curveFile, 0x80000000, 0x201, 0xd, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionCurvesBuilder, m_errors, 0x80000001, 0x1, 0xf, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MotionCurvesBuilder, m_controller, 0x80000002, 0x4001, 0x4, 0x10000, "Velk::OM::Object",
                             nullptr));

namespace {

// 80000144 keeps the text the controller builder registers for it.
const bool g_messagesRegistered = [] {
    ERROR_register_message(MOTION_CURVES_no_control_unit, "No control unit was found for an axis of the motion curves.");
    ERROR_register_message(MOTION_CURVES_no_controller, "The motion curves builder has no simulation controller.");
    ERROR_register_message(MOTION_CURVES_new_axis,
                           "A motion curve names no axis of the controller; a new axis was created for it.");
    ERROR_register_message(MOTION_CURVES_axis_takes_no_curve,
                           "A motion curve names an axis of the controller that takes no curve.");
    return true;
}();

/// An axis of that name in the controller's tree that is no curve column (a machine adjustment's constant
/// value); null when there is none, and for a controller face that is not the simulation controller.
AxisControlData const* AxisWithoutCurveNamed(IMotionCurveAxisController const& controller, UString const& name)
{
    OM::Object const* const object = controller.GetBaseOMObject();
    if (object == nullptr || !object->IsOfClass(SimulationControllerClassId))
        return nullptr;
    ControllerTree const* const tree = static_cast<SimulationController const*>(object)->GetControllerTree();
    if (tree == nullptr)
        return nullptr;
    return tree->FindAxis([&name](AxisControlData const* axis) {
        return axis->GetReferenceName() == name && !axis->IsOfClass(AxisControlColumnClassId);
    });
}

}  // namespace

void MotionCurvesBuilder::InitCreate(PART_part* part, ControlItemManager* manager, IMotionCurveAxisController* controller)
{
    init_object(part);
    SetObject(manager);
    SetErrors(new ErrorTracker());
    SetController(controller);
}

UString MotionCurvesBuilder::GetCurveFile() const
{
    return UString(m_curveFile.GetChars());
}

void MotionCurvesBuilder::SetCurveFile(UString const& path)
{
    OM::Pattern::SetBytes(this, m_curveFileAttId, path.c_str());
}

IMotionCurveAxisController* MotionCurvesBuilder::GetController() const
{
    return OM::Pattern::GetInterface<IMotionCurveAxisController>(m_controller);
}

void MotionCurvesBuilder::SetController(IMotionCurveAxisController* controller)
{
    // Held as a reference to the object behind the face, so that deleting the controller clears it
    // instead of leaving a dangling pointer.
    OM::Pattern::SetReference(this, m_controllerAttId, controller);
}

void MotionCurvesBuilder::SetErrors(ErrorTracker* errors)
{
    bool known = errors == nullptr;
    for (auto const& owned : m_ownedTrackers)
        known = known || owned.get() == errors;
    if (!known)
        m_ownedTrackers.emplace_back(errors);
    OM::Pattern::SetOpaque(this, m_errors, errors);
}

ControlItemManager* MotionCurvesBuilder::GetObject() const
{
    OM::Object* object = KRX_BUILDER::GetObject();
    if (object != nullptr && MACH__checking_level > 0)
        ERROR_ALWAYS(object->IsOfClass(ControlItemManagerClassId));
    return OM::Pattern::GetReference<ControlItemManager>(object);
}

int MotionCurvesBuilder::validate_nothrow()
{
    std::string const path = m_curveFile.bytes();
    if (path.empty())
        return System::FILE_no_file_name;
    // Only "missing" stops here; any other answer of the file check is left to the read-access check.
    if (CFI_ask_file_exist(path.c_str()) == 1)
        return System::FILE_does_not_exist;
    if (CFI_is_access_permitted(path.c_str(), 4) != 0)
        return System::FILE_access_denied;
    if (GetController() == nullptr)
        return MOTION_CURVES_no_controller;
    return 0;
}

tag_t MotionCurvesBuilder::commit()
{
    ImportColumns();
    return 0;
}

void MotionCurvesBuilder::ImportColumns()
{
    // The whole file is read before anything changes.
    Util::ControlColumns const columns = Util::ImportControlColumnsFromCSV(GetCurveFile());
    ControlItemManager* manager = GetObject();
    if (manager == nullptr)
        VELK_RAISE(MOTION_CURVES_no_control_item_manager);
    IMotionCurveAxisController* controller = GetController();
    if (controller == nullptr)
        VELK_RAISE(MOTION_CURVES_no_controller);

    // Columns are installed one by one, and a later one can still fail (no unit, a unit with an invalid
    // domain, a refusal of the controller). The import runs under an undo mark so that such a failure
    // takes back the columns already changed, and the file is imported whole or not at all.
    // One axis per name. A column named like an axis of the controller that takes no curve (a machine
    // adjustment's constant value) would give the name a second axis, hidden by the first: such a file is
    // refused before anything changes.
    for (auto const& [columnName, values] : columns) {
        if (AxisWithoutCurveNamed(*controller, columnName) != nullptr)
            ERROR_raise(__FILE__, __LINE__, MOTION_CURVES_axis_takes_no_curve,
                        "The column \"%s\" of the motion curves file %s names an axis of the controller that takes "
                        "no curve (a machine adjustment sets its value); the file is not imported.",
                        columnName.c_str(), GetCurveFile().utf8().c_str());
    }

    const char* const markName = "\"Import Motion Curves Mark\"";
    int markError = 0;
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark(1, markName, &markError);
    if (markError != 0)
        ERROR_severe(__FILE__, __LINE__, markError, "Failed to set mark");
    std::vector<UString> newAxes;
    try {
        for (auto const& [columnName, values] : columns) {
            // clang 14 does not let a lambda capture a structured binding; a named reference it can.
            UString const& name = columnName;
            AxisControlColumn* column =
                manager->FindFirstAxis([&name](AxisControlColumn const* axis) { return axis->GetReferenceName() == name; });
            if (column == nullptr) {
                column = AxisControlColumnFactory::Create(manager);
                column->SetDisplayName(name);
                column->SetReferenceName(name);
                manager->AddAxisControlColumn(column);
                newAxes.push_back(name);
            }
            ControllerNode* unit = controller->FindControllerNodeForAxis(column);
            if (unit == nullptr)
                ERROR_raise(__FILE__, __LINE__, MOTION_CURVES_no_control_unit, "%s (axis \"%s\")",
                            ERROR_decode_translated(MOTION_CURVES_no_control_unit).c_str(), name.c_str());
            BaseCycleDomain<360> const domain = unit->GetControlDomain();
            controller->AddAxis(column, unit);
            column->ResetFromVector(values, domain.GetMaxDomainAngle());
        }
    } catch (...) {
        Error::Exception const severe = Error::Severe::Convert(std::current_exception());
        if (int const undoError = UNDO_HM_undo_to_mark(mark, markName))
            ERROR_severe(__FILE__, __LINE__, undoError, "Failed to undo mark");
        if (int const deleteError = UNDO_HM_delete_mark(mark, markName))
            ERROR_severe(__FILE__, __LINE__, deleteError, "Failed to delete mark");
        severe.Rethrow();
    }
    // The mark only guards the import; the import itself belongs to whatever undo step the caller is in.
    if (int const deleteError = UNDO_HM_delete_mark(mark, markName))
        ERROR_severe(__FILE__, __LINE__, deleteError, "Failed to delete mark");

    // Reported only once the import stands, so that the tracker never names an axis that was taken back.
    if (m_errors != nullptr)
        for (UString const& name : newAxes)
            m_errors->Append(Memory::MakeShared<ErrorTrackerItem>(
                this, MOTION_CURVES_new_axis, UString("New axis \"" + name.utf8() + "\" in the default unit"), false));
}

char* MotionCurvesBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.MotionCurvesBuilder");
}

void MotionCurvesBuilder::cascade_destroy()
{
    // The controller reference goes with the builder and the trackers are freed with the builder's
    // memory: clearing or freeing them here would leave a builder whose deletion is undone without its
    // controller, or pointing at a freed tracker.
    KRX_BUILDER::cascade_destroy();
}

MotionCurvesBuilder* MotionCurvesBuilderFactory::Create(PART_part* part, ControlItemManager* manager,
                                                        IMotionCurveAxisController* controller)
{
    auto* builder = OM::Pattern::CreateObjectOf<MotionCurvesBuilder>();
    try {
        builder->InitCreate(part, manager, controller);
    } catch (...) {
        OM_delete_object(builder);
        throw;
    }
    return builder;
}

}  // namespace Velk::Tarvic

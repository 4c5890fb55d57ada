/*
 * Edits the value of one machine adjustment and, on commit, makes it the constant value of that
 * axis in the simulation controller. The builder takes the current value from the adjustment and
 * holds the edit itself, so the adjustment and the controller stay unchanged until the commit. The
 * commit finds the axis by name, swaps its control data for a constant and then runs the update.
 * Validation and commit both look for the setup before asking it for a controller.
 */
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilder.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ConstantAxisData.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerNode.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerTree.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "update/Velk_Update.hpp"

namespace Velk::Tarvic {

namespace {

// The lambda runs during static initialisation, which registers both texts without an explicit
// call; the returned true only gives the constant a value.
const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_MACHINE_ADJUSTMENT_NO_SETUP, "The part has no press line simulation set up.");
    ERROR_register_message(TVC_MACHINE_ADJUSTMENT_NO_CONTROLLER, "The press line simulation has no controller.");
    return true;
}();

}  // namespace

VELK_OM_REGISTER(MachineAdjustmentBuilder, "Velk::Tarvic::MachineAdjustmentBuilder", 0x80000001, 0x1000,
                 "Velk::KRX_BUILDER", "Velk::Tarvic::MachineAdjustmentBuilder", 0,
                 VELK_OM_SIZE(MachineAdjustmentBuilder), 0,
                 VELK_OM_ATT(MachineAdjustmentBuilder, m_adjustmentValue, 0x80000000, 0x1, 0x6, 0x0, nullptr, nullptr));

void MachineAdjustmentBuilder::InitFromObject(PART_part* part, MachineAdjustment* adjustment)
{
    init_object(part);
    SetObject(adjustment);
    // Without an adjustment the value keeps its initial 0.0.
    if (adjustment != nullptr)
        SetAdjustmentValue(adjustment->GetCurrentHeightOffset());
}

char* MachineAdjustmentBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.MachineAdjustmentBuilder");
}

MachineAdjustment* MachineAdjustmentBuilder::GetMachineAdjustment() const
{
    return OM::Pattern::GetReference<MachineAdjustment>(GetObject());
}

void MachineAdjustmentBuilder::Reset()
{
    // Changes the builder's value only; a commit is still needed to carry the default to the
    // adjustment and the controller.
    if (MachineAdjustment const* adjustment = GetMachineAdjustment())
        SetAdjustmentValue(adjustment->GetDefaultHeight());
}

double MachineAdjustmentBuilder::GetMinimumAdjustmentValue() const
{
    // Without an adjustment both limits read 0.0, so a caller cannot tell that case from a real
    // range of 0 to 0.
    MachineAdjustment const* adjustment = GetMachineAdjustment();
    return adjustment ? adjustment->GetMinOffset() : 0.0;
}

double MachineAdjustmentBuilder::GetMaximumAdjustmentValue() const
{
    MachineAdjustment const* adjustment = GetMachineAdjustment();
    return adjustment ? adjustment->GetMaxOffset() : 0.0;
}

UString MachineAdjustmentBuilder::GetAdjustmentName() const
{
    MachineAdjustment const* adjustment = GetMachineAdjustment();
    return adjustment ? adjustment->GetAxisName() : UString();
}

UString MachineAdjustmentBuilder::GetLineComponentName() const
{
    MachineAdjustment const* adjustment = GetMachineAdjustment();
    Operation const* operation = adjustment ? adjustment->AskOperation() : nullptr;
    return operation ? operation->GetDisplayName() : UString();
}

int MachineAdjustmentBuilder::validate_nothrow()
{
    PART_part* const part = ask_owning_part();
    ERROR_CHECK(part);
    // A missing part is reported with the same code as a missing setup. The test also has to come
    // before GetInstance below, which would otherwise create a setup during mere validation.
    if (part == nullptr || !SimulationSetup::HasInstance(*part))
        return TVC_MACHINE_ADJUSTMENT_NO_SETUP;
    if (SimulationSetup::GetInstance(*part)->GetSimulationController() == nullptr)
        return TVC_MACHINE_ADJUSTMENT_NO_CONTROLLER;
    return 0;
}

tag_t MachineAdjustmentBuilder::commit()
{
    MachineAdjustment* const adjustment = GetMachineAdjustment();
    PART_part* const part = ask_owning_part();
    // Asking a part without setup for its controller would create an empty setup in it.
    SimulationController* const controller =
        part && SimulationSetup::HasInstance(*part) ? SimulationSetup::GetInstance(*part)->GetSimulationController() : nullptr;
    // This check and the three below come before the first change, so a commit that stops at one
    // of them leaves the controller tree and the adjustment as they were.
    if (controller == nullptr)
        VELK_RAISE(TVC_SETUP_NO_CONTROLLER, "No controller found while committing the MachineAdjustmentBuilder.");
    ControllerTree* const controlData = controller->GetControllerTree();
    if (ERROR_NEVER(controlData == nullptr))
        return 0;
    ControllerNode* const camControllerUnit = controller->GetCamControllerUnit();
    if (ERROR_NEVER(camControllerUnit == nullptr))
        return 0;
    if (ERROR_NEVER(adjustment == nullptr))
        return 0;

    UString const axisName = adjustment->GetAxisName();
    if (AxisControlData* old = controlData->FindAxis(
            [&](AxisControlData const* axis) { return axis->GetReferenceName() == axisName; })) {
        // Taken out of the tree before it is logged for deletion, so the tree no longer refers to
        // it when the update runs. Without the removal, the axis would have two entries under one
        // name.
        controlData->RemoveAxis(old);
        UPDATE_log_object_to_delete(old);
    }
    ConstantAxisData* const constant = ConstantAxisDataFactory::Create(controller);
    constant->SetDisplayName(axisName);
    // The reference name is the key the search above uses. After commits of 10 and then 12, the
    // second finds the constant holding 10, removes it and leaves only the one holding 12.
    constant->SetReferenceName(axisName);
    // The adjustment and the constant get the same number, so a builder opened later starts from
    // the value the controller uses.
    adjustment->SetCurrentHeightOffset(m_adjustmentValue);
    constant->SetValue(m_adjustmentValue);
    controlData->AddAxis(constant, camControllerUnit);
    UPDATE_log_object_to_update(camControllerUnit);
    // Runs last, once the old data is logged for deletion and the cam unit for update, so that one
    // update covers the whole swap.
    UPDATE_do_update();
    return 0;
}

}  // namespace Velk::Tarvic

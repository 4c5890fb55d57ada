// Machine adjustments on the cloned sample press line: the object, its builder's values and names, the
// constant axis value its commit installs in the cam unit (which reaches the kinematic axis), the list
// builder, validation, undo, save and load.
#include "fixtures/PressLineFixture.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilder.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilderListBuilder.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ConstantAxisData.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerNode.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerTree.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_BuilderList.hpp"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

class MachineAdjustmentTest : public Velk::Test::PressLineFixture {
protected:
    /// Every axis control data of the controller tree whose reference name is name.
    std::vector<AxisControlData*> AxesNamed(SimulationController const& on, UString const& name) const
    {
        std::vector<AxisControlData*> found;
        for (AxisControlData* axis : on.GetControllerTree()->GetAxes()) {
            if (axis->GetReferenceName() == name)
                found.push_back(axis);
        }
        return found;
    }
};

double AxisValueOf(KinematicComponent* component)
{
    return static_cast<QVKimComponent*>(component)->GetKimComponent()->GetDegof()->GetValue();
}

}  // namespace

// The object: classification, names, parents.
TEST_F(MachineAdjustmentTest, AnswersItsNamesAndParents)
{
    EXPECT_EQ(adjustment->GetDefaultClassifications(), 513u);
    EXPECT_EQ(MachineAdjustmentFactory::Create(owner->GetTag())->GetClassificationBits(), 513u);
    EXPECT_EQ(adjustment->AskObjectTypeName(), "Machine Adjustment");
    EXPECT_EQ(adjustment->GetParents(),
              (std::vector<IMachineAdjustmentParent*>{static_cast<IMachineAdjustmentParent*>(root),
                                                      static_cast<IMachineAdjustmentParent*>(op10)}));
    adjustment->AddParent(nullptr);
    adjustment->RemoveParent(op10);
    EXPECT_EQ(adjustment->GetParents().size(), 1u);
    EXPECT_EQ(Util::FindMachineAdjustments(owner), (std::vector<MachineAdjustment*>{adjustment}));
    // Without a component, or on one without an axis, the axis name is empty.
    MachineAdjustment* loose = MachineAdjustmentFactory::Create(owner->GetTag());
    EXPECT_EQ(loose->GetAxisName(), "");
    loose->SetKinematicComponent(Component("OP10"));
    EXPECT_EQ(loose->GetAxisName(), "");
}

// The builder starts at the current value, Reset goes to the default, the range is only offered, and
// the names come from the axis and the operation.
TEST_F(MachineAdjustmentTest, BuilderValuesAndNames)
{
    MachineAdjustmentBuilder* builder = MachineAdjustmentBuilderFactory::FromObject(owner, adjustment);
    EXPECT_EQ(builder->GetAdjustmentValue(), 5.0);
    builder->SetAdjustmentValue(7.0);
    builder->Reset();
    EXPECT_EQ(builder->GetAdjustmentValue(), 10.0);
    EXPECT_EQ(builder->GetMinimumAdjustmentValue(), -50.0);
    EXPECT_EQ(builder->GetMaximumAdjustmentValue(), 50.0);
    EXPECT_EQ(builder->GetAdjustmentName(), "OP10_ADJ_AXIS");
    EXPECT_EQ(builder->GetLineComponentName(), "OP10");
    char* name = builder->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.MachineAdjustmentBuilder");
    SM_free(name);
}

// A commit, also outside the offered range, installs one constant axis value under the cam unit, stores
// it as the current value, and the controller hands it to the kinematic axis. A second commit replaces
// the first: one axis control data per axis name.
TEST_F(MachineAdjustmentTest, CommitInstallsTheValueInTheCamUnit)
{
    MachineAdjustmentBuilder* builder = MachineAdjustmentBuilderFactory::FromObject(owner, adjustment);
    EXPECT_EQ(builder->validate_nothrow(), 0);
    builder->SetAdjustmentValue(99.0);
    EXPECT_EQ(builder->commit(), 0u);
    builder->SetAdjustmentValue(-3.5);
    builder->commit();

    EXPECT_EQ(adjustment->GetCurrentHeightOffset(), -3.5);
    std::vector<AxisControlData*> const axes = AxesNamed(*controller, "OP10_ADJ_AXIS");
    ASSERT_EQ(axes.size(), 1u);
    ASSERT_TRUE(axes[0]->IsOfClass(ConstantAxisDataClassId));
    EXPECT_EQ(static_cast<ConstantAxisData*>(axes[0])->GetValue(), -3.5);
    EXPECT_EQ(axes[0]->GetDisplayName(), "OP10_ADJ_AXIS");
    EXPECT_EQ(controller->GetControllerTree()->FindAxisController(axes[0]), controller->GetCamControllerUnit());

    auto const values = controller->GetCurrentAxesValues();
    ASSERT_EQ(values.count(UString("OP10_ADJ_AXIS")), 1u);
    EXPECT_EQ(values.at(UString("OP10_ADJ_AXIS")), -3.5);
    model->SetAxesValues(values);
    EXPECT_EQ(AxisValueOf(Component("OP10_ADJ")), -3.5);
}

// Validation and the commit without controller.
TEST_F(MachineAdjustmentTest, ValidationNeedsSetupAndController)
{
    PART_part* other = Part::CreatePart("other");
    MachineAdjustmentBuilder* elsewhere = MachineAdjustmentBuilderFactory::FromObject(other, adjustment);
    EXPECT_EQ(elsewhere->validate_nothrow(), TVC_MACHINE_ADJUSTMENT_NO_SETUP);
    EXPECT_FALSE(SimulationSetup::HasInstance(*other));
    try {
        elsewhere->commit();
        ADD_FAILURE() << "nothing raised";
    } catch (Error::Exception const& e) {
        EXPECT_EQ(e.askCode(), 80000138);
        EXPECT_NE(e.askText().find("No controller found while committing the MachineAdjustmentBuilder."),
                  std::string::npos);
    }
    EXPECT_FALSE(SimulationSetup::HasInstance(*other));
    SimulationSetup::GetInstance(*other);
    EXPECT_EQ(elsewhere->validate_nothrow(), TVC_MACHINE_ADJUSTMENT_NO_CONTROLLER);
}

// The list builder holds a builder per adjustment of the root, commits them in list order, and a part
// without adjustments validates and commits to nothing.
TEST_F(MachineAdjustmentTest, ListBuilderCommitsInListOrder)
{
    // A second adjustment of the same axis: the later one in the list decides the value.
    MachineAdjustment* second = MachineAdjustmentFactory::Create(owner->GetTag());
    second->SetKinematicComponent(Component("OP10_ADJ"));
    second->SetCurrentHeightOffset(20.0);
    root->AddMachineAdjustment(second);
    MachineAdjustmentBuilderListBuilder* list = MachineAdjustmentBuilderListBuilderFactory::Instance(owner);
    ASSERT_EQ(list->GetBuilders()->ask_count(), 2);
    EXPECT_EQ(list->validate_nothrow(), 0);
    EXPECT_EQ(list->commit(), 0u);
    std::vector<AxisControlData*> const axes = AxesNamed(*controller, "OP10_ADJ_AXIS");
    ASSERT_EQ(axes.size(), 1u);
    EXPECT_EQ(static_cast<ConstantAxisData*>(axes[0])->GetValue(), 20.0);
    char* name = list->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.MachineAdjustmentBuilderListBuilder");
    SM_free(name);
    list->destroy();

    PART_part* empty = Part::CreatePart("empty");
    MachineAdjustmentBuilderListBuilder* none = MachineAdjustmentBuilderListBuilderFactory::Instance(empty);
    EXPECT_EQ(none->GetBuilders()->ask_count(), 0);
    EXPECT_EQ(none->validate_nothrow(), 0);
    EXPECT_EQ(none->commit(), 0u);
}

// Undo to a mark before the commit takes the current value and the installed axis back; a saved part
// keeps both.
TEST_F(MachineAdjustmentTest, UndoAndSaveFollowTheCommit)
{
    MachineAdjustmentBuilder* builder = MachineAdjustmentBuilderFactory::FromObject(owner, adjustment);
    builder->SetAdjustmentValue(12.0);
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("adjust");
    builder->commit();
    ASSERT_EQ(AxesNamed(*controller, "OP10_ADJ_AXIS").size(), 1u);
    EXPECT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(adjustment->GetCurrentHeightOffset(), 5.0);
    EXPECT_TRUE(AxesNamed(*controller, "OP10_ADJ_AXIS").empty());

    builder->commit();
    PART_part* loaded = SaveAndReload();
    std::vector<MachineAdjustment*> const adjustments = Util::FindMachineAdjustments(loaded);
    ASSERT_EQ(adjustments.size(), 1u);
    MachineAdjustment* back = adjustments[0];
    EXPECT_EQ(back->GetCurrentHeightOffset(), 12.0);
    EXPECT_EQ(back->GetDefaultHeight(), 10.0);
    EXPECT_EQ(back->GetMinOffset(), -50.0);
    EXPECT_EQ(back->GetMaxOffset(), 50.0);
    EXPECT_EQ(back->GetParents().size(), 2u);
    EXPECT_EQ(back->GetAxisName(), "OP10_ADJ_AXIS");
    SimulationController* loadedController = SimulationSetup::GetInstance(*loaded)->GetSimulationController();
    ASSERT_NE(loadedController, nullptr);
    std::vector<AxisControlData*> const axes = AxesNamed(*loadedController, "OP10_ADJ_AXIS");
    ASSERT_EQ(axes.size(), 1u);
    EXPECT_EQ(static_cast<ConstantAxisData*>(axes[0])->GetValue(), 12.0);
}

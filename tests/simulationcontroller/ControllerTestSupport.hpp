// A small press line controller for the controller tests: a part, its controller, and ramps (columns
// whose value equals the angle) in units with chosen synchronisation angles and domains.
#pragma once

#include "part/Velk_Part.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ControllerTest {

using namespace Velk;
using namespace Velk::Tarvic;

/// A column of n entries over maxAngle whose entry k is k * maxAngle / n: its value is the angle
/// itself, except in the last segment, which runs back to 0.
inline AxisControlColumn* MakeRamp(OM::Object const* owner, char const* referenceName, int n, double maxAngle)
{
    AxisControlColumn* column = AxisControlColumnFactory::Create(owner);
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        values[static_cast<std::size_t>(k)] = k * maxAngle / n;
    column->ResetFromVector(values, maxAngle);
    column->SetReferenceName(UString(referenceName));
    column->SetDisplayName(UString(referenceName));
    return column;
}

/// A unit under parent (the root when null) with the given synchronisation angles and domain.
inline ControllerNode* MakeUnit(SimulationController& controller, char const* name, ControllerNode* parent,
                                double unitAngle, double parentAngle, int domain = 1)
{
    ControllerTree* tree = controller.GetControllerTree();
    ControllerNode* unit = ControllerNodeFactory::Create(tree);
    unit->SetDisplayName(UString(name));
    unit->SetUnitSynchronizationAngle(unitAngle);
    unit->SetParentSynchronizationAngle(parentAngle);
    unit->SetControlDomain(BaseCycleDomain<360>(domain));
    EXPECT_TRUE(tree->AddControllerNode(unit, parent));
    return unit;
}

/// The tree in pre-order, one unit a line: name, parent, axes and signals by name.
inline std::string Outline(ControllerTree const& tree)
{
    std::string text;
    tree.GetRootController()->Traverse([&](ControllerNode const* unit) {
        text += unit->GetDisplayName().utf8() + " <" + (unit->GetParent() ? unit->GetParent()->GetDisplayName().utf8() : "") + ">";
        for (AxisControlData* axis : unit->GetAxesInternal())
            text += " a:" + axis->GetReferenceName().utf8();
        for (SignalRecord* signal : unit->GetSignalsInternal())
            text += " s:" + signal->GetDisplayName().utf8();
        text += "\n";
        return true;
    });
    return text;
}

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM::ResetSession();
        part = Part::CreatePart("line");
        controller = SimulationControllerFactory::Instance(part);
        tree = controller->GetControllerTree();
        root = tree->GetRootController();
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(controller->GetSimulationControllerDriver(), nullptr);
        root->SetDisplayName(UString("master"));
    }

    PART_part* part = nullptr;
    SimulationController* controller = nullptr;
    ControllerTree* tree = nullptr;
    ControllerNode* root = nullptr;
};

}  // namespace ControllerTest

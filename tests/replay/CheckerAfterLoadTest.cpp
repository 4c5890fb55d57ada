// A collision state checker made on a line just opened from its file, before the first model update has
// built the kinematic components' geometry trees, sees the same crashes at every step as one made after
// the driver went to its start angle.
#include "PressCycle.hpp"

#include "fixtures/SetUpPressLine.hpp"

#include "kinematics/Velk_Faceting.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

struct Cycle {
    /// Each step's angle and sorted crash names, with whether the set of pairs changed.
    std::vector<std::string> steps;
    /// Faceting calls after the first step.
    int laterFacetings = 0;
};

Cycle Step(KinematicModelDriver& driver, CollisionStateChecker const& checker)
{
    driver.SetStepSize(10.0);
    Cycle cycle;
    for (int i = 0; i < 36; ++i) {
        if (i == 1)
            SIM_KIM_reset_facet_statistics();
        driver.StepForward();
        std::vector<std::string> names;
        for (CollisionCrash const* crash : checker.GetCollisionCrashes()) {
            auto const [first, second] = crash->GetCrashName();
            names.push_back(first.utf8() + " / " + second.utf8());
        }
        std::sort(names.begin(), names.end());
        std::string step = std::to_string(std::lround(driver.GetCurrentAngle().GetValue())) + ":";
        for (std::string const& name : names)
            step += " " + name;
        cycle.steps.push_back(step + (checker.HasCollisionCrashesChanged() ? " (changed)" : ""));
    }
    cycle.laterFacetings = SIM_KIM_ask_facet_statistics().calls;
    return cycle;
}

enum class Order { DriverAtStartFirst, CheckerFirst, CheckerBeforeDriver };

/// The cycle of the line opened from file in a fresh session, the checker made in the given order.
Cycle CycleOfLoadedLine(std::string const& file, Order order)
{
    OM::ResetSession();
    PART_part* line = Part::LoadPart(file);
    SimulationSetup* setup = SimulationSetup::GetInstance(*line);
    CollisionModel* press = Velk::Test::FindPressCollisionModel(*line);
    if (press == nullptr) {
        ADD_FAILURE() << "no collision model Press";
        return {};
    }
    double const tolerance = CustomerDefaults::GetCamCollisionFacetingTolerance(line->GetTag());
    auto makeChecker = [&] { return CollisionStateCheckerFactory::CreateFromCollisionModel(*press, tolerance); };
    auto makeDriver = [&] {
        return KinematicModelDriverFactory::CreateFromController(*setup->GetKinematicModel(),
                                                                *setup->GetSimulationController());
    };
    CollisionStateChecker* checker = nullptr;
    KinematicModelDriver* driver = nullptr;
    switch (order) {
    case Order::DriverAtStartFirst:
        driver = makeDriver();
        driver->GotoStartAngle();
        checker = makeChecker();
        break;
    case Order::CheckerFirst:
        driver = makeDriver();
        checker = makeChecker();
        driver->GotoStartAngle();
        break;
    case Order::CheckerBeforeDriver:
        checker = makeChecker();
        driver = makeDriver();
        driver->GotoStartAngle();
        break;
    }
    driver->AddObserver(checker);
    Cycle cycle = Step(*driver, *checker);
    OM_delete_object(driver);
    OM_delete_object(checker);
    UPDATE_do_update();
    OM::ResetSession();
    return cycle;
}

TEST(CheckerAfterLoad, ACheckerMadeBeforeTheFirstModelUpdateSeesTheSameCrashes)
{
    TempDirectory directory;
    std::string const file = (directory.Path() / "line.vprt").string();
    PART_part* line = Velk::Test::SetUpPressLine(Velk::Test::WriteSamplePressModelPart(directory, "press_line_crash"));
    Part::SavePart(*line, file);

    Cycle const reference = CycleOfLoadedLine(file, Order::DriverAtStartFirst);
    std::vector<std::string> const& expected = reference.steps;
    ASSERT_EQ(expected.size(), 36u);
    // The sample's dies collide: the reference order sees it.
    EXPECT_EQ(expected[14], "150: OP10 lower die / OP10 upper die (changed)");
    EXPECT_EQ(expected[20], "210: OP10 lower die / OP10 upper die OP20 lower die / OP20 upper die (changed)");
    for (Order order : {Order::CheckerFirst, Order::CheckerBeforeDriver}) {
        SCOPED_TRACE(static_cast<int>(order));
        Cycle const cycle = CycleOfLoadedLine(file, order);
        ASSERT_EQ(cycle.steps.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(cycle.steps[i], expected[i]) << "step " << i;
        // The geometry that appeared is faced once, at the first step, not again at every step.
        EXPECT_EQ(cycle.laterFacetings, 0);
    }
    EXPECT_EQ(reference.laterFacetings, 0);
}

}  // namespace

// The colliding sample press line (examples/press_models/press_line_crash.kin) driven straight through
// the module: its dies collide in part of the cycle, so a collision state checker sees crashes appear,
// change and clear.
#include "PressCycle.hpp"

#include "fixtures/SetUpPressLine.hpp"

#include "om/Velk_ObjectManager.hpp"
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

struct Step {
    int angle;
    std::vector<std::string> crashes;
    bool changed;
};

std::vector<Step> StepCollidingSample(TempDirectory const& directory)
{
    PART_part* line = Test::SetUpPressLine(Test::WriteSamplePressModelPart(directory, "press_line_crash"));

    auto const [driver, checker] = Test::DrivePressCycle(*line);
    if (driver == nullptr)
        return {};
    std::vector<Step> steps;
    for (int i = 0; i < 36; ++i) {
        driver->StepForward();
        Step step{static_cast<int>(std::lround(driver->GetCurrentAngle().GetValue())), {}, checker->HasCollisionCrashesChanged()};
        for (CollisionCrash const* crash : checker->GetCollisionCrashes()) {
            auto const [first, second] = crash->GetCrashName();
            step.crashes.push_back(first.utf8() + " / " + second.utf8());
        }
        std::sort(step.crashes.begin(), step.crashes.end());
        steps.push_back(step);
    }
    OM_delete_object(driver);
    OM_delete_object(checker);
    UPDATE_do_update();
    return steps;
}

TEST(CollidingSample, CrashesAppearChangeAndClearOverTheCycle)
{
    TempDirectory directory;
    std::vector<Step> const steps = StepCollidingSample(directory);
    ASSERT_EQ(steps.size(), 36u);
    std::string const op10 = "OP10 lower die / OP10 upper die", op20 = "OP20 lower die / OP20 upper die";
    for (Step const& step : steps) {
        int const a = step.angle;
        std::vector<std::string> expected;
        if (a >= 150 && a <= 210)
            expected.push_back(op10);
        if (a >= 210 && a <= 270)
            expected.push_back(op20);
        EXPECT_EQ(step.crashes, expected) << "at " << a;
        // The set of pairs changes where a crash starts or stops: 150, 210, 220 and 280 degrees.
        bool const changes = a == 150 || a == 210 || a == 220 || a == 280;
        EXPECT_EQ(step.changed, changes) << "at " << a;
    }
}

}  // namespace

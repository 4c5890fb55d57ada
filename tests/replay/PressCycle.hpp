// A set-up line's simulation driven straight through the module, the way the host's simulation front end
// drives it: a driver of the setup's kinematic model and controller at the start angle, observed by a
// collision state checker on the default collision model "Press", stepping by 10 degrees.
#pragma once

#include "part/Velk_Part.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"

#include <gtest/gtest.h>

namespace Velk::Test {

struct PressCycle {
    Tarvic::KinematicModelDriver* driver = nullptr;
    Tarvic::CollisionStateChecker* checker = nullptr;
};

/// The line's collision model "Press" (the last of that name), or null.
inline Tarvic::CollisionModel* FindPressCollisionModel(PART_part& line)
{
    Tarvic::CollisionManager const* manager = Tarvic::SimulationSetup::GetInstance(line)->GetCollisionManager();
    Tarvic::CollisionModel* press = nullptr;
    for (Tarvic::CollisionModel* model : manager->GetCollisionModels())
        if (model->GetDisplayName().utf8() == "Press")
            press = model;
    return press;
}

/// The driver and its checker, both in the line's part; both null (and the test failed) when the line has
/// no collision model "Press".
inline PressCycle DrivePressCycle(PART_part& line)
{
    Tarvic::SimulationSetup* setup = Tarvic::SimulationSetup::GetInstance(line);
    Tarvic::CollisionModel* press = FindPressCollisionModel(line);
    if (press == nullptr) {
        ADD_FAILURE() << "no collision model Press";
        return {};
    }
    // In the front end's order: the driver at its start angle first (which brings the model's geometry
    // up to date, as after a load), then the checker on what the model holds.
    PressCycle cycle;
    cycle.driver = Tarvic::KinematicModelDriverFactory::CreateFromController(*setup->GetKinematicModel(),
                                                                            *setup->GetSimulationController());
    cycle.driver->GotoStartAngle();
    cycle.checker = Tarvic::CollisionStateCheckerFactory::CreateFromCollisionModel(
        *press, Tarvic::CustomerDefaults::GetCamCollisionFacetingTolerance(line.GetTag()));
    cycle.driver->AddObserver(cycle.checker);
    cycle.driver->SetStepSize(10.0);
    return cycle;
}

}  // namespace Velk::Test

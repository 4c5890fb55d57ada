// The sample press model cloned into a line part with its example controller, and press-line objects
// with collision elements on the components whose bodies meet during a cycle:
//  - OP10's upper die (riding the slide) comes down onto OP10's bolster at master angles 150 to 210,
//  - OP20's slide plate comes down onto OP20's bolster at master angles 210 to 270 (OP20 runs 60
//    degrees behind OP10).
// The slide curves are v(k) = a (1 - cos k) at unit angle k, with a = 750 (OP10) and 850 (OP20); every
// other axis stays at 0.
#pragma once

#include "fixtures/TempDirectory.hpp"

#include "part/Velk_Part.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace CollisionTest {

using namespace Velk;
using namespace Velk::Tarvic;

class CollisionTestLine : public ::testing::Test {
protected:
    void SetUp() override;

    KinematicComponent* Component(const char* name) const;
    /// A press geometry on the named component, with its collision element.
    TVCDataCollisionElementAdapter* Element(const char* component);
    /// The model's pair over the two elements (either order), or null.
    CollisionPair* PairOf(CollisionElement const* a, CollisionElement const* b) const;

    TempDirectory directory;
    PART_part* line = nullptr;
    QVKimModel* model = nullptr;
    ControlItemManager* items = nullptr;
    SimulationController* controller = nullptr;
    KinematicModelDriver* driver = nullptr;
    CollisionModel* collisionModel = nullptr;
    // OP10 upper die / bolster, OP20 slide / bolster
    TVCDataCollisionElementAdapter* upperDie = nullptr;
    TVCDataCollisionElementAdapter* bolster10 = nullptr;
    TVCDataCollisionElementAdapter* slide20 = nullptr;
    TVCDataCollisionElementAdapter* bolster20 = nullptr;
    CollisionPair* die10 = nullptr;    // (upper die, OP10 bolster)
    CollisionPair* slide20Pair = nullptr;  // (OP20 slide, OP20 bolster)
};

}  // namespace CollisionTest

// What the observers of a collision state checker offer: told after every step of the checker, whether
// its crashes changed or not. Implemented by host modules.
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

class CollisionStateChecker;

class ICollisionStateCheckerObserver : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::ICollisionStateCheckerObserver";

    virtual void OnCollisionStateCheckerUpdate(CollisionStateChecker& checker) = 0;
};

}  // namespace Velk::Tarvic

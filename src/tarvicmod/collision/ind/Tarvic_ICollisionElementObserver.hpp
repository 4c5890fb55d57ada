// Told when a collision element changed in a way that concerns collision checking (its system-enabled
// state). The collision engine implements it.
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

class CollisionElement;

class ICollisionElementObserver : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::ICollisionElementObserver";

    virtual void CollisionElementPropertyChanged(CollisionElement& element) = 0;
};

}  // namespace Velk::Tarvic

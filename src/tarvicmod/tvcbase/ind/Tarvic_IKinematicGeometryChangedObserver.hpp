// Told by a kinematic component when the geometry tree of what is mounted on it changed.
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

class IKinematicGeometryChangedObserver : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IKinematicGeometryChangedObserver";

    virtual void OnKinematicGeometryChanged() = 0;
};

}  // namespace Velk::Tarvic

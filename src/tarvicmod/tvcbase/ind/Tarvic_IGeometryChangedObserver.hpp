// Told when the geometry of a press-line object changed. Observers are object-manager objects that
// carry this interface; a press-line object keeps them in a link set.
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

class IGeometryChangedObserver : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IGeometryChangedObserver";

    virtual void OnGeometryChanged() = 0;
};

}  // namespace Velk::Tarvic

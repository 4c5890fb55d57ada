// Children of a press model container, without knowing the container's class. Implemented by the
// operations: their press geometries (slides and bolsters, which several operations may share), kept in an owned link set of the container.
#pragma once

#include "om/Velk_Object.hpp"

#include <vector>

namespace Velk::Tarvic {

class PressGeometry;

class IPressGeometryParent : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IPressGeometryParent";

    /// The children in link order (a copy).
    virtual std::vector<PressGeometry*> GetPressGeometries() const = 0;
    /// The children in link order; valid until the set changes.
    virtual OM::LinkSetIterator<PressGeometry> GetPressGeometriesRange() const = 0;
    /// True when the child was added (false when it was there already). Sets no back link on the child.
    virtual bool AddPressGeometry(PressGeometry const* child) = 0;
    /// True when the child was removed.
    virtual bool RemovePressGeometry(PressGeometry const* child) = 0;
};

}  // namespace Velk::Tarvic

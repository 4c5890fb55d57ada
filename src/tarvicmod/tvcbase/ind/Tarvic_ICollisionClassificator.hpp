// What collision filtering asks of every press-line object.
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

class ICollisionClassificator : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::ICollisionClassificator";

    /// The operation index of the operation the object hangs below, -1 when it hangs below none.
    virtual int AskOperationIndex() const = 0;
    /// 0, except for press geometries (their component type) and mount points (their mount type).
    virtual int GetSubType() const = 0;
    /// The object's own class id.
    virtual int GetTvcClassId() const = 0;
};

}  // namespace Velk::Tarvic

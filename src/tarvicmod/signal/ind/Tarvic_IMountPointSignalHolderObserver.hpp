// What observers of a mount-point signal holder offer (the collision elements).
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

class SignalRecord;

/// Offered by the objects that switch a mount point's geometry with a signal.
class IMountPointSignalHolderObserver : public OM::Interface {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IMountPointSignalHolderObserver";

    /// The holder's signal has switched. mountPoint is the holder's mount point, a
    /// Velk::Tarvic::MountPoint; it is handed over as the object-manager object, because the holder
    /// keeps it as a plain reference and mount points live in a module folder above this one.
    virtual void MountPointSignalChanged(SignalRecord const& signal, OM::Object const& mountPoint) = 0;
};

}  // namespace Velk::Tarvic

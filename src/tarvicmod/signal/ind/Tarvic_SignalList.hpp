// The older list of signals, kept so that parts stored with it load. Nothing new creates one.
#pragma once

#include "tarvicmod/signal/ind/Tarvic_SignalRecord.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(SignalList);

class SignalList : public OM::VersionedObject {
    VELK_OM_CLASS(SignalList, OM::VersionedObject)
public:
    /// Abstract here: raise 580203.
    virtual void Notify(BaseCycleAngle<360> const& angle);
    virtual void AddSignalRecord(SignalRecord* signal);
};

}  // namespace Velk::Tarvic

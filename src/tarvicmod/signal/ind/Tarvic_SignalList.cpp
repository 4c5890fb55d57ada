/*
 * Registers the base list class, passing nullptr where a concrete class passes its size, and makes
 * both operations raise unless a derived class overrides them.
 */
#include "tarvicmod/signal/ind/Tarvic_SignalList.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(SignalList, "Velk::Tarvic::SignalList", 1000, 0x1, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::SignalList", 1, nullptr, 46947589u);

void SignalList::Notify(BaseCycleAngle<360> const&) { VELK_OM_ABSTRACT_METHOD(SignalList, Notify); }
void SignalList::AddSignalRecord(SignalRecord*) { VELK_OM_ABSTRACT_METHOD(SignalList, AddSignalRecord); }

}  // namespace Velk::Tarvic

// The older list of signals: an array of signal references, switched together.
#pragma once

#include "tarvicmod/signal/ind/Tarvic_SignalList.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(SignalListImpl);

class SignalListImpl : public SignalList {
    VELK_OM_CLASS(SignalListImpl, SignalList)
public:
    VELK_OM_ATTRIBUTE_ID(m_signals);

    /// Notifies every set entry in index order and logs it for update, then runs one host update.
    void Notify(BaseCycleAngle<360> const& angle) override;
    /// Appends the signal as the new last entry.
    void AddSignalRecord(SignalRecord* signal) override;

    int GetSignalsLength() const { return m_signals.GetLength(); }
    SignalRecord* GetSignal(int index) const { return OM::Pattern::GetReferenceElement<SignalRecord>(m_signals, index); }

private:
    OM::PointerVla m_signals;
};

class SignalListImplFactory {
public:
    static SignalListImpl* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

// Which angle of a dependent signal follows a change of the observed signal: the on angle
// (SignalSynchronizerEqualToOnAngle) or the off angle (SignalSynchronizerEqualToOffAngle). The angle is
// first translated from the observed signal's control unit into the dependent signal's unit by the
// rule's translator (in practice the part's simulation controller).
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"
#include "tarvicmod/signal/ind/Tarvic_ISignalValueTranslator.hpp"

namespace Velk::Tarvic {

class SignalRecordImpl;

VELK_OM_CLASS_ID(SignalSynchronizerRule);

class SignalSynchronizerRule : public OM::VersionedObject {
    VELK_OM_CLASS(SignalSynchronizerRule, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_signalValueTranslator);

    UString GetName() const { return m_name.GetUString(); }

    /// Carries angle, an angle of observed's unit, over to dependent under the event eventId.
    /// Abstract here: raises 580203.
    virtual void Apply(SignalRecordImpl* observed, SignalRecordImpl* dependent, BaseCycleAngle<360> angle, int eventId);

    /// The angle of signal's own unit at which that unit is at angle, as the translator gives it: the angle
    /// itself, wrapped into the translator's domain. False, with angle untouched, without a translator.
    bool TranslateWithinUnit(SignalRecordImpl const* signal, BaseCycleAngle<360>& angle) const;

    /// The object-manager base's cascade; the translator (the controller) is only referenced.
    void cascade_destroy() override;

protected:
    /// The translator's face, or null when there is none (or the object no longer offers it).
    ISignalValueTranslator* GetSignalValueTranslator() const;
    void SetNamePrivate(UString const& name) { OM::Pattern::SetUtf8(this, m_nameAttId, name); }
    void SetSignalValueTranslator(ISignalValueTranslator const* translator)
    {
        OM::Pattern::SetReference(this, m_signalValueTranslatorAttId, translator);
    }

    template <class Rule>
    static Rule* CreateRule(OM::Object const* owner, ISignalValueTranslator const* translator, UString const& name);

private:
    // The factories create their rules through CreateRule.
    friend class SignalSynchronizerEqualToOnAngleFactory;
    friend class SignalSynchronizerEqualToOffAngleFactory;

    OM::Utf8String m_name;
    OM::Object* m_signalValueTranslator = nullptr;
};

VELK_OM_CLASS_ID(SignalSynchronizerEqualToOnAngle);

/// The dependent signal's on angle follows.
class SignalSynchronizerEqualToOnAngle : public SignalSynchronizerRule {
    VELK_OM_CLASS(SignalSynchronizerEqualToOnAngle, SignalSynchronizerRule)
public:
    /// Without a translator nothing happens.
    void Apply(SignalRecordImpl* observed, SignalRecordImpl* dependent, BaseCycleAngle<360> angle, int eventId) override;

private:
    friend class SignalSynchronizerRule;
    friend class SignalSynchronizerEqualToOnAngleFactory;
};

VELK_OM_CLASS_ID(SignalSynchronizerEqualToOffAngle);

/// The dependent signal's off angle follows.
class SignalSynchronizerEqualToOffAngle : public SignalSynchronizerRule {
    VELK_OM_CLASS(SignalSynchronizerEqualToOffAngle, SignalSynchronizerRule)
public:
    void Apply(SignalRecordImpl* observed, SignalRecordImpl* dependent, BaseCycleAngle<360> angle, int eventId) override;

private:
    friend class SignalSynchronizerRule;
    friend class SignalSynchronizerEqualToOffAngleFactory;
};

class SignalSynchronizerEqualToOnAngleFactory {
public:
    /// A new rule in the part of owner with the translator (may be null) and the name (empty in the
    /// first form).
    static SignalSynchronizerEqualToOnAngle* Create(OM::Object const* owner, ISignalValueTranslator const* translator);
    static SignalSynchronizerEqualToOnAngle* Create(OM::Object const* owner, ISignalValueTranslator const* translator,
                                                    UString const& name);
};

class SignalSynchronizerEqualToOffAngleFactory {
public:
    static SignalSynchronizerEqualToOffAngle* Create(OM::Object const* owner, ISignalValueTranslator const* translator);
    static SignalSynchronizerEqualToOffAngle* Create(OM::Object const* owner, ISignalValueTranslator const* translator,
                                                     UString const& name);
};

}  // namespace Velk::Tarvic

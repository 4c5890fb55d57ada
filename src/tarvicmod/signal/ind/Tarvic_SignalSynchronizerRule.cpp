/*
 * Carries an angle reached by one signal over to another: the angle is translated into the
 * dependent signal's unit and written there as its on angle or its off angle. The base rule holds
 * the translator and an optional name, and the two derived rules differ only in the setter they
 * call on the dependent signal. The translator is looked up again at each use, so a rule without
 * one leaves the dependent signal alone instead of failing. New rules come from the factories,
 * which all end in CreateRule.
 */
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerRule.hpp"

#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"

namespace Velk::Tarvic {

// The translator is registered as a plain Velk::OM::Object, not as a concrete class, because a
// rule knows it only by its interface. That is why reading it goes through GetInterface.
VELK_OM_REGISTER(SignalSynchronizerRule, "Velk::Tarvic::SignalSynchronizerRule", 1000, 0x1, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::SignalSynchronizerRule", 1, nullptr, 1937518150u,
                 VELK_OM_ATT(SignalSynchronizerRule, m_name, 1001, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(SignalSynchronizerRule, m_signalValueTranslator, 1002, 0x404000, 0x4, 0x10000,
                             "Velk::OM::Object", nullptr));

VELK_OM_REGISTER(SignalSynchronizerEqualToOnAngle, "Velk::Tarvic::SignalSynchronizerEqualToOnAngle", 100, 0x0,
                 "Velk::Tarvic::SignalSynchronizerRule", "Velk::Tarvic::SignalSynchronizerEqualToOnAngle", 1,
                 VELK_OM_SIZE(SignalSynchronizerEqualToOnAngle), 46947589u);

VELK_OM_REGISTER(SignalSynchronizerEqualToOffAngle, "Velk::Tarvic::SignalSynchronizerEqualToOffAngle", 100, 0x0,
                 "Velk::Tarvic::SignalSynchronizerRule", "Velk::Tarvic::SignalSynchronizerEqualToOffAngle", 1,
                 VELK_OM_SIZE(SignalSynchronizerEqualToOffAngle), 46947589u);

// Runs only for a rule class that does not override Apply. The parameters have no names because
// none of them is read.
void SignalSynchronizerRule::Apply(SignalRecordImpl*, SignalRecordImpl*, BaseCycleAngle<360>, int)
{
    VELK_OM_ABSTRACT_METHOD(SignalSynchronizerRule, Apply);
}

void SignalSynchronizerRule::cascade_destroy()
{
    // The translator reference is left as it is: it is a plain reference that goes with the object, and
    // the object manager keeps a deleted object's attributes so that undoing the deletion brings the rule
    // back whole; clearing it here would bring the rule back without its translator.
    OM::VersionedObject::cascade_destroy();
}

// The result can be null even on a rule that was created with a translator, so each caller tests
// it before use.
ISignalValueTranslator* SignalSynchronizerRule::GetSignalValueTranslator() const
{
    return OM::Pattern::GetInterface<ISignalValueTranslator>(m_signalValueTranslator);
}

bool SignalSynchronizerRule::TranslateWithinUnit(SignalRecordImpl const* signal, BaseCycleAngle<360>& angle) const
{
    ISignalValueTranslator const* translator = GetSignalValueTranslator();
    if (translator == nullptr)
        return false;
    // The same signal stands as source and as target, so no change of unit takes place. The angle
    // is both input and output and is written only here, after the null test, which is why it
    // keeps its value when the result is false.
    angle = translator->TranslateToSignalControlUnit(signal, signal, angle);
    return true;
}

template <class Rule>
Rule* SignalSynchronizerRule::CreateRule(OM::Object const* owner, ISignalValueTranslator const* translator,
                                         UString const& name)
{
    return Detail::CreateInOwnerPart<Rule>(owner, [&](Rule& rule) {
        // A null translator is accepted and leaves an inert rule: Apply returns early and
        // TranslateWithinUnit answers false.
        rule.SetSignalValueTranslator(translator);
        // An empty name is not written at all, so the name attribute stays as creation left it.
        if (!name.empty())
            rule.SetNamePrivate(name);
    });
}

void SignalSynchronizerEqualToOnAngle::Apply(SignalRecordImpl* observed, SignalRecordImpl* dependent,
                                             BaseCycleAngle<360> angle, int eventId)
{
    ISignalValueTranslator const* translator = GetSignalValueTranslator();
    if (translator == nullptr || dependent == nullptr)
        return;
    // The angle arrives in the observed signal's unit and has to be translated before it is
    // stored, or the dependent signal would switch at an angle that belongs to another unit. The
    // event id is passed on unchanged.
    dependent->SetOnAngleSynchronized(translator->TranslateToSignalControlUnit(observed, dependent, angle), eventId);
}

void SignalSynchronizerEqualToOffAngle::Apply(SignalRecordImpl* observed, SignalRecordImpl* dependent,
                                              BaseCycleAngle<360> angle, int eventId)
{
    ISignalValueTranslator const* translator = GetSignalValueTranslator();
    if (translator == nullptr || dependent == nullptr)
        return;
    // Only the off angle is set here; a dependent signal whose on angle must follow as well needs
    // a second rule.
    dependent->SetOffAngleSynchronized(translator->TranslateToSignalControlUnit(observed, dependent, angle), eventId);
}

SignalSynchronizerEqualToOnAngle* SignalSynchronizerEqualToOnAngleFactory::Create(OM::Object const* owner,
                                                                                  ISignalValueTranslator const* translator)
{
    // The empty string makes CreateRule skip the naming step, so both forms share one creation
    // path.
    return Create(owner, translator, UString());
}

SignalSynchronizerEqualToOnAngle* SignalSynchronizerEqualToOnAngleFactory::Create(OM::Object const* owner,
                                                                                  ISignalValueTranslator const* translator,
                                                                                  UString const& name)
{
    return SignalSynchronizerRule::CreateRule<SignalSynchronizerEqualToOnAngle>(owner, translator, name);
}

SignalSynchronizerEqualToOffAngle* SignalSynchronizerEqualToOffAngleFactory::Create(OM::Object const* owner,
                                                                                    ISignalValueTranslator const* translator)
{
    return Create(owner, translator, UString());
}

SignalSynchronizerEqualToOffAngle* SignalSynchronizerEqualToOffAngleFactory::Create(OM::Object const* owner,
                                                                                    ISignalValueTranslator const* translator,
                                                                                    UString const& name)
{
    return SignalSynchronizerRule::CreateRule<SignalSynchronizerEqualToOffAngle>(owner, translator, name);
}

}  // namespace Velk::Tarvic

// The synchronised setters of a signal's on and off angle (see Tarvic_SignalSynchronizer.hpp).
#include "geometry/Velk_Tolerance.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizer.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerRule.hpp"
#include "tarvicmod/utilities/ind/Tarvic_RunUnderUndoMark.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace Velk::Tarvic {

namespace {

bool EqualWithinTolerance(double a, double b)
{
    return std::fabs(a - b) <= Math::GetULPTolerance(a, b);
}

// A user's angle as the signal's synchronizers pass angles round. Every angle a synchronizer hands on is
// wrapped into its translator's domain, so a change that starts unwrapped (360, -10) would come back to
// the signal as a different number and be refused as a repeated event. The first synchronizer of the
// observer set that watches this signal and has a translator wraps it the same way first; without one,
// nothing comes back and the angle is stored as given.
BaseCycleAngle<360> AsSynchronizersPassIt(SignalRecordImpl const& signal, std::vector<OM::Object*> const& observers,
                                          BaseCycleAngle<360> angle)
{
    for (OM::Object* observer : observers) {
        if (!observer->IsOfClass(SignalSynchronizerClassId))
            continue;
        auto const* synchronizer = static_cast<SignalSynchronizer const*>(observer);
        SignalSynchronizerRule const* rule = synchronizer->GetRule();
        if (synchronizer->GetObservedSignal() == &signal && rule != nullptr && rule->TranslateWithinUnit(&signal, angle))
            break;
    }
    return angle;
}

}  // namespace

// Event ids are counted, not drawn at random: a synchronizer refuses the event it handled last, so an
// id drawn again by chance (one in 32767 for every new change with random ids from 1 to 32767) would
// refuse a legitimate change. Counting makes every id of a session new until the int range runs out.
int SignalRecordImpl::GenerateEventId()
{
    static std::atomic<int> last{0};
    int current = last.load();
    int next = 0;
    do {
        next = current == std::numeric_limits<int>::max() ? 1 : current + 1;
    } while (!last.compare_exchange_weak(current, next));
    return next;
}

void SignalRecordImpl::SetOnAngleSynchronized(BaseCycleAngle<360> angle)
{
    Util::RunUnderUndoMark("\"Set On Angle\"", [&] {
        SetOnAngleSynchronized(AsSynchronizersPassIt(*this, GetChangeOnObservers(), angle), GenerateEventId());
    });
    UPDATE_do_update();
}

void SignalRecordImpl::SetOffAngleSynchronized(BaseCycleAngle<360> angle)
{
    Util::RunUnderUndoMark("\"Set Off Angle\"", [&] {
        SetOffAngleSynchronized(AsSynchronizersPassIt(*this, GetChangeOffObservers(), angle), GenerateEventId());
    });
}

void SignalRecordImpl::SetOnAngleSynchronized(BaseCycleAngle<360> angle, int eventId)
{
    if (EqualWithinTolerance(m_onAngle, angle.GetValue()))
        return;
    SetOnAngle(angle);
    NotifyChangeOnObservers(angle, eventId);
}

void SignalRecordImpl::SetOffAngleSynchronized(BaseCycleAngle<360> angle, int eventId)
{
    if (EqualWithinTolerance(m_offAngle, angle.GetValue()))
        return;
    SetOffAngle(angle);
    NotifyChangeOffObservers(angle, eventId);
}

}  // namespace Velk::Tarvic

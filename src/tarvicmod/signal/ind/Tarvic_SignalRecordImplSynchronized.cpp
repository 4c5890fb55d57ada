// The synchronised setters of a signal's on and off angle (see Tarvic_SignalSynchronizer.hpp).
#include "geometry/Velk_Tolerance.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/utilities/ind/Tarvic_RunUnderUndoMark.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <atomic>
#include <cmath>
#include <limits>

namespace Velk::Tarvic {

namespace {

bool EqualWithinTolerance(double a, double b)
{
    return std::fabs(a - b) <= Math::GetULPTolerance(a, b);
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
    Util::RunUnderUndoMark("\"Set On Angle\"", [&] { SetOnAngleSynchronized(angle, GenerateEventId()); });
    UPDATE_do_update();
}

void SignalRecordImpl::SetOffAngleSynchronized(BaseCycleAngle<360> angle)
{
    Util::RunUnderUndoMark("\"Set Off Angle\"", [&] { SetOffAngleSynchronized(angle, GenerateEventId()); });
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

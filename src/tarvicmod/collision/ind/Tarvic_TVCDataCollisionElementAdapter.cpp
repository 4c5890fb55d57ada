/*
 * Presents one press-line object as a collision element by passing questions about geometry, name
 * and kinematic component on to the target. Nothing is cached, so each answer reflects the target
 * at the time of the call, and without a target the answers are null or empty. The only state of
 * its own is the system-enabled flag, which a mount point signal or a direct call can switch, with
 * observers told through OnPropertyChanged.
 */
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecord.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_TVCData.hpp"

#include <algorithm>

namespace Velk::Tarvic {

namespace {
// Initial value of m_systemEnabled, handed to the registration below.
constexpr bool kTrue[] = {true};
}  // namespace

VELK_OM_REGISTER(TVCDataCollisionElementAdapter, "Velk::Tarvic::TVCDataCollisionElementAdapter", 1000, 0x0,
                 "Velk::Tarvic::CollisionElement", "Velk::Tarvic::TVCDataCollisionElementAdapter", 1,
                 VELK_OM_SIZE(TVCDataCollisionElementAdapter), 409306371u,
                 VELK_OM_ATT(TVCDataCollisionElementAdapter, m_target, 1001, 0x604000, 0x4, 0x10000,
                             "Velk::Tarvic::TVCData", nullptr),
                 VELK_OM_ATT(TVCDataCollisionElementAdapter, m_systemEnabled, 0x80000000, 0x1, 0x0, 0x1, nullptr,
                             kTrue));

TVCDataCollisionElementAdapter* TVCDataCollisionElementAdapterFactory::Create(TVCData* target)
{
    return Detail::CreateTaggedInOwnerPart<TVCDataCollisionElementAdapter>(
        target, [target](TVCDataCollisionElementAdapter& adapter) {
            // The reference is set before the adapter starts observing, so it already knows its
            // target when the first geometry change arrives.
            OM::Pattern::SetReference(&adapter, TVCDataCollisionElementAdapter::m_targetAttId, target);
            if (target != nullptr)
                target->AddGeometryChangedObserver(&adapter);
        });
}

TVCData* TVCDataCollisionElementAdapter::GetTarget() const
{
    return OM::Pattern::GetReference<TVCData>(m_target);
}

KinematicComponent* TVCDataCollisionElementAdapter::GetKinematicComponent() const
{
    TVCData const* target = GetTarget();
    return target ? target->GetKinematicComponent() : nullptr;
}

std::vector<tag_t> TVCDataCollisionElementAdapter::GetGeometry() const
{
    TVCData const* target = GetTarget();
    return target ? target->GetAssociatedGeometry(true) : std::vector<tag_t>{};
}

bool TVCDataCollisionElementAdapter::FindGeometry(tag_t geometry) const
{
    // Every call fetches the whole list and searches it in order; keep the list from GetGeometry
    // when testing many tags.
    std::vector<tag_t> const tags = GetGeometry();
    return std::find(tags.begin(), tags.end(), geometry) != tags.end();
}

UString TVCDataCollisionElementAdapter::GetDisplayName() const
{
    TVCData const* target = GetTarget();
    return target ? target->GetDisplayName() : UString{};
}

bool TVCDataCollisionElementAdapter::IsValid() const
{
    return m_target != nullptr && HasGeometry();
}

void TVCDataCollisionElementAdapter::MountPointSignalChanged(SignalRecord const& signal, OM::Object const& mountPoint)
{
    // Compared by address. An adapter without a target ignores every signal, since a reference
    // never has a null address.
    if (&mountPoint != m_target)
        return;
    // Observers are told also when the state stays: a holder tells its observers whenever its signal
    // was updated.
    OM::Pattern::SetValue(this, m_systemEnabledAttId, m_systemEnabled, signal.GetState());
    OnPropertyChanged();
}

void TVCDataCollisionElementAdapter::SetSystemEnabled(bool enabled)
{
    // Unlike a signal, a direct call that leaves the state as it is tells no one. The value is
    // stored before the observers are told, so they read the new state.
    if (enabled == m_systemEnabled)
        return;
    OM::Pattern::SetValue(this, m_systemEnabledAttId, m_systemEnabled, enabled);
    OnPropertyChanged();
}

}  // namespace Velk::Tarvic

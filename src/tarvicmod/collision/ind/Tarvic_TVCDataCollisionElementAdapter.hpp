// The collision element of one press-line object. One adapter serves every pair and every model that
// concerns the object.
#pragma once

#include "tarvicmod/collision/ind/Tarvic_CollisionElement.hpp"
#include "tarvicmod/signal/ind/Tarvic_IMountPointSignalHolderObserver.hpp"

namespace Velk::Tarvic {

class TVCData;

VELK_OM_CLASS_ID(TVCDataCollisionElementAdapter);

class TVCDataCollisionElementAdapter : public CollisionElement, public IMountPointSignalHolderObserver {
    VELK_OM_CLASS(TVCDataCollisionElementAdapter, CollisionElement)
public:
    VELK_OM_ATTRIBUTE_ID(m_target);
    VELK_OM_ATTRIBUTE_ID(m_systemEnabled);

    VELK_OM_INTERFACES(CollisionElement, IMountPointSignalHolderObserver)
    VELK_OM_BASE_OBJECT()

    TVCData* GetTarget() const;

    /// The target's kinematic component; null without a target.
    KinematicComponent* GetKinematicComponent() const override;
    /// The target's resolved associated geometry; empty without a target.
    std::vector<tag_t> GetGeometry() const override;
    bool HasGeometry() const override { return !GetGeometry().empty(); }
    bool FindGeometry(tag_t geometry) const override;
    /// The target's display name; empty without a target.
    UString GetDisplayName() const override;
    /// Transient: true after a load until a signal switches it.
    bool IsSystemEnabled() const override { return m_systemEnabled; }
    /// A target with geometry.
    bool IsValid() const override;

    /// Only for the adapter's own target: takes the signal's state and tells the observers.
    void MountPointSignalChanged(SignalRecord const& signal, OM::Object const& mountPoint) override;
    /// Sets the system-enabled state; tells the observers when it changed.
    void SetSystemEnabled(bool enabled);

private:
    friend class TVCDataCollisionElementAdapterFactory;
    OM::Object* m_target = nullptr;
    bool m_systemEnabled = true;
};

class TVCDataCollisionElementAdapterFactory {
public:
    /// A new adapter in the object's part that references the object and observes its geometry.
    static TVCDataCollisionElementAdapter* Create(TVCData* target);
};

}  // namespace Velk::Tarvic

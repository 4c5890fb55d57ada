// The abstract base of the older control data model (SimulationControlData). Parts saved before the
// controller tree still hold these objects; the simulation controller keeps a legacy reference to one.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_IAxisControlData.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_IControlledAxesData.hpp"

#include <cstdint>
#include <vector>

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(ControlledAxesData);

/// Every operation here is abstract: it raises 580203 naming the method, the object and its class.
class ControlledAxesData : public OM::VersionedObject, public IControlledAxesData {
    VELK_OM_CLASS(ControlledAxesData, OM::VersionedObject)
public:
    VELK_OM_INTERFACES(OM::VersionedObject, IControlledAxesData)

    IAxisControlData* GetAxisControlData(UString const& name) override;

    /// The names of all axes, in list order (equal names repeated).
    virtual std::vector<UString> GetControlledAxisNames() const;
    /// The value of the named axis at angle (degrees); 0.0 for a missing or disabled axis.
    virtual double GetSynchronizedAxisValue(UString const& name, double angle) const;
    /// The largest angle of the data, in degrees.
    virtual double GetMaxAngle() const;
    virtual std::uint64_t GetNumberOfCycles() const;
    virtual bool HasAxisControlData(UString const& name) const;
    virtual void DeleteAxisControlData(UString const& name);
    virtual void DeleteAllAxisControlData();
    /// The axis of that name, made when there is none.
    virtual IAxisControlData* CreateAxisControlData(UString const& name);
    /// Copies the axis from onto the axis to (made when missing); the target, or null without a source.
    virtual IAxisControlData* CloneAxisControlData(UString const& from, UString const& to);
    /// Renames the axis from to to, replacing an axis named to; the renamed axis, or null without one.
    virtual IAxisControlData* MoveAxisControlData(UString const& from, UString const& to);
};

}  // namespace Velk::Tarvic

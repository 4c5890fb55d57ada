// A named degree of freedom of a kinematic model, as the module sees it.
#pragma once

#include "tarvicmod/kinematic/ind/Tarvic_KinematicTypes.hpp"

#include "om/Velk_PersistentClass.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(KinematicAxis);

class KinematicAxis : public OM::VersionedObject {
    VELK_OM_CLASS(KinematicAxis, OM::VersionedObject)
public:
    /// The axis name: the name by which KinematicModel::SetAxesValues finds the axis.
    virtual UString GetIDString();
    virtual KinematicAxisType GetAxisType();
};

}  // namespace Velk::Tarvic

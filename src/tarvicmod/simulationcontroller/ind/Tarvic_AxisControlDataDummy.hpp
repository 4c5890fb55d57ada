// The axis value of a motion that has no curve yet: always 0.0.
#pragma once

#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(AxisControlDataDummy);

class AxisControlDataDummy : public AxisControlData {
    VELK_OM_CLASS(AxisControlDataDummy, AxisControlData)
public:
    double GetValueAt(BaseCycleAngle<360>) const override { return 0.0; }
};

class AxisControlDataDummyFactory {
public:
    static AxisControlDataDummy* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

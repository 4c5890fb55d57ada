// One constant axis value whatever the angle (machine adjustments).
#pragma once

#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(ConstantAxisData);

class ConstantAxisData : public AxisControlData {
    VELK_OM_CLASS(ConstantAxisData, AxisControlData)
public:
    VELK_OM_ATTRIBUTE_ID(m_value);

    double GetValue() const { return m_value; }
    // Goes through the attribute id, like the other setters, rather than assigning m_value
    // directly.
    void SetValue(double value) { OM::Pattern::SetValue(this, m_valueAttId, m_value, value); }
    // Does not look at the enabled flag: a disabled object still returns its value here, so the
    // caller has to substitute 0.0.
    double GetValueAt(BaseCycleAngle<360>) const override { return m_value; }

private:
    double m_value = 0.0;
};

class ConstantAxisDataFactory {
public:
    static ConstantAxisData* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

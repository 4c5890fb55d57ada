// The builder base of driven cams: the faceting tolerance of the cam's collision probe.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_MotionBuilder.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(DrivenCamBuilder);

class DrivenCamBuilder : public MotionBuilder {
    VELK_OM_CLASS(DrivenCamBuilder, MotionBuilder)
public:
    VELK_OM_ATTRIBUTE_ID(m_camCollisionFacetingTolerance);

    double GetCamCollisionFacetingTolerance() const { return m_camCollisionFacetingTolerance; }
    /// @throws the attribute-out-of-range error below 0.0 or for NaN; nothing is stored then.
    void SetCamCollisionFacetingTolerance(double tolerance)
    {
        OM::Pattern::SetValue(this, m_camCollisionFacetingToleranceAttId, m_camCollisionFacetingTolerance, tolerance);
    }

protected:
    void CascadeInitializeFromObject() override;
    void CascadeConfigureObjectDetails() override;
    bool HasSameValues(MotionBuilder const& other) const override;

private:
    /// The cam's tolerance, or for a new cam the part's customer default.
    void ImplementInitializeFromObject();
    void ImplementConfigureObjectDetails();

    double m_camCollisionFacetingTolerance = 0.5;
};

}  // namespace Velk::Tarvic

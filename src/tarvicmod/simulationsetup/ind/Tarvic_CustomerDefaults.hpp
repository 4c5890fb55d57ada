// Stand-in for the customer defaults of the sibling library libtarvicbase: per-part settings that the
// module reads but does not own.
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

class CustomerDefaults {
public:
    /// The cam collision faceting tolerance used for the part: its own value when one was set, else the
    /// default 0.5 (the same as the cam builders' attribute defaults).
    static double GetCamCollisionFacetingTolerance(tag_t part);
    /// Sets (or, with a negative or non-finite value, forgets) the part's own value.
    static void SetCamCollisionFacetingTolerance(tag_t part, double tolerance);

    static constexpr double DefaultCamCollisionFacetingTolerance = 0.5;
};

}  // namespace Velk::Tarvic

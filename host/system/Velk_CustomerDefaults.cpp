#include "system/Velk_CustomerDefaults.hpp"

#include "system/Velk_Error.hpp"

#include <cmath>

namespace {

constexpr int kBadFacetingTolerance = 671011;

const bool g_messagesRegistered = [] {
    ERROR_register_message(kBadFacetingTolerance, "The simulation faceting tolerance %.17g is not a positive number.");
    return true;
}();

// Never 0: the linear cam probe steps by this value, and a zero step would never arrive anywhere.
double g_wqxFacetingTolerance = 0.1;

}  // namespace

double CCD_ask_wqx_faceting_tolerance()
{
    return g_wqxFacetingTolerance;
}

void CCD_set_wqx_faceting_tolerance(double tolerance)
{
    if (!(tolerance > 0.0) || !std::isfinite(tolerance))
        VELK_RAISE(kBadFacetingTolerance, "The simulation faceting tolerance %.17g is not a positive number.", tolerance);
    g_wqxFacetingTolerance = tolerance;
}

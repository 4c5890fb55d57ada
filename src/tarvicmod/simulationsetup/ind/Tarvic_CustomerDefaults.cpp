#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"

#include "om/Velk_SessionHooks.hpp"

#include <cmath>
#include <map>

namespace Velk::Tarvic {

namespace {

// Keyed by part tag; tags are never reused within a session, and a fresh session forgets the table.
std::map<tag_t, double>& Tolerances()
{
    static std::map<tag_t, double> tolerances;
    return tolerances;
}

OM::Internal::SessionResetHook s_forgetTolerances([] { Tolerances().clear(); });
OM::Internal::PartUnloadHook s_forgetPartTolerance([](tag_t part) { Tolerances().erase(part); });

}  // namespace

double CustomerDefaults::GetCamCollisionFacetingTolerance(tag_t part)
{
    auto const found = Tolerances().find(part);
    return found != Tolerances().end() ? found->second : DefaultCamCollisionFacetingTolerance;
}

void CustomerDefaults::SetCamCollisionFacetingTolerance(tag_t part, double tolerance)
{
    if (!std::isfinite(tolerance) || tolerance < 0.0)
        Tolerances().erase(part);
    else
        Tolerances()[part] = tolerance;
}

}  // namespace Velk::Tarvic

#include "tarvicmod/utilities/ind/Tarvic_FacetHolder.hpp"

namespace Velk::Tarvic {

// The shared pointer's constructor calls the deleter itself when it cannot allocate its count, so the
// list is never leaked.
FacetHolder::FacetHolder(SIM_KIM_facets_t const& record)
    : m_facets(record.facets, [](MIRE_Facet_s* facets) { MIRE_FreeFacets(facets); })
    , m_geometryType(record.geometryType)
{
}

}  // namespace Velk::Tarvic

// One facet list of the collision toolkit, shared by value.
#pragma once

#include "collision/Velk_Mire.hpp"
#include "kinematics/Velk_Faceting.hpp"
#include "system/Velk_Memory.hpp"

#include <cstdint>

namespace Velk::Tarvic {

/// A facet list made by the host faceting, with the geometry type that came with it. Copies share the
/// list; the last copy to go releases it with MIRE_FreeFacets. Whoever hands the list to the toolkit
/// (MIRE_SetFacets) keeps a holder of it for as long as the toolkit geometry that uses it.
class FacetHolder {
public:
    /// Takes ownership of the record's list (null is allowed and gives a holder of nothing). When the
    /// shared count cannot be allocated, the list is released before std::bad_alloc leaves.
    explicit FacetHolder(SIM_KIM_facets_t const& record);

    FacetHolder(FacetHolder const&) = default;
    FacetHolder& operator=(FacetHolder const&) = default;
    FacetHolder(FacetHolder&&) noexcept = default;
    FacetHolder& operator=(FacetHolder&&) noexcept = default;
    ~FacetHolder() = default;

    /// The list; the holder keeps ownership, so it is good while this holder or a copy lives.
    MIRE_Facet_s* GetFacets() const { return m_facets.get(); }
    std::int32_t GetGeometryType() const { return m_geometryType; }

private:
    Memory::SharedPtr<MIRE_Facet_s> m_facets;
    std::int32_t m_geometryType = 0;
};

}  // namespace Velk::Tarvic

// Small readers of facet lists for the faceting tests.
#pragma once

#include "collision/Velk_Mire.hpp"
#include "geometry/Velk_Math.hpp"

#include <algorithm>
#include <limits>

namespace Velk::Test {

// Folds a facet list's vertices into an axis-aligned box that starts inside out, so the first
// vertex sets both corners; an empty list leaves minimum above maximum.
struct FacetBounds {
    Math::Point3 minimum{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::max()};
    // The lowest double is -max(); min() is a tiny positive number and would be wrong for
    // all-negative coordinates.
    Math::Point3 maximum{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                         -std::numeric_limits<double>::max()};
};

/// The box around the vertices of a list.
inline FacetBounds BoundsOf(MIRE_Facet_s const& facets)
{
    FacetBounds bounds;
    for (int i = 0; i < facets.vertexCount; ++i) {
        // Coordinates are packed x, y, z, so vertex 2 starts at index 6.
        double const* v = facets.vertices + 3 * i;
        bounds.minimum = {std::min(bounds.minimum.x, v[0]), std::min(bounds.minimum.y, v[1]), std::min(bounds.minimum.z, v[2])};
        bounds.maximum = {std::max(bounds.maximum.x, v[0]), std::max(bounds.maximum.y, v[1]), std::max(bounds.maximum.z, v[2])};
    }
    return bounds;
}

}  // namespace Velk::Test

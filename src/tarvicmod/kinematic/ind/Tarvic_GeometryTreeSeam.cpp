/*
 * Keeps one table of geometry tree functions in a function-local static and replaces it only as a
 * whole, so it holds either all five services or none.
 */
#include "tarvicmod/kinematic/ind/Tarvic_GeometryTreeSeam.hpp"

namespace Velk::Tarvic {

namespace {

GeometryTreeServices& Installed()
{
    static GeometryTreeServices services;
    return services;
}

bool Complete(GeometryTreeServices const& s)
{
    return s.populate && s.geometryOf && s.updateChildren && s.collectGeometry && s.traverse;
}

}  // namespace

bool SetGeometryTreeServices(GeometryTreeServices const& services)
{
    // Five nulls are accepted and clear the table; four of five return false and leave the earlier
    // table in place.
    bool const none = !services.populate && !services.geometryOf && !services.updateChildren &&
                      !services.collectGeometry && !services.traverse;
    if (!none && !Complete(services))
        return false;
    Installed() = services;
    return true;
}

GeometryTreeServices const& GetGeometryTreeServices()
{
    return Installed();
}

bool HasGeometryTreeServices()
{
    return Complete(Installed());
}

}  // namespace Velk::Tarvic

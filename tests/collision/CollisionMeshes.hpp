// Triangle meshes and toolkit bodies for the collision tests and the collision benchmark.
#pragma once

#include "collision/Velk_Mire.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <vector>

namespace TarvicTest {

using Point = std::array<double, 3>;

/// An indexed triangle mesh, counter-clockwise seen from outside.
struct TriangleMesh {
    std::vector<double> vertices;       // x y z per vertex
    std::vector<std::int32_t> triangles; // three indices per triangle

    int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
    Point Vertex(int i) const { return {vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]}; }
    int Add(Point p)
    {
        vertices.insert(vertices.end(), p.begin(), p.end());
        return VertexCount() - 1;
    }
    void Add(int a, int b, int c) { triangles.insert(triangles.end(), {a, b, c}); }
};

/// The axis-aligned box from lo to hi, two triangles per face.
inline TriangleMesh BoxMesh(Point lo, Point hi)
{
    TriangleMesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.Add({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
    int const faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto const& f : faces) {
        mesh.Add(f[0], f[1], f[2]);
        mesh.Add(f[0], f[2], f[3]);
    }
    return mesh;
}

/// A sphere with slices around z and stacks from pole to pole (2 x slices x (stacks - 1) triangles).
/// With slices a multiple of 4 and stacks even, the points on the axes are vertices.
inline TriangleMesh SphereMesh(Point center, double radius, int slices, int stacks)
{
    TriangleMesh mesh;
    double const pi = std::numbers::pi;
    int const top = mesh.Add({center[0], center[1], center[2] + radius});
    for (int i = 1; i < stacks; ++i) {
        double const polar = pi * i / stacks;
        for (int j = 0; j < slices; ++j) {
            double const azimuth = 2.0 * pi * j / slices;
            mesh.Add({center[0] + radius * std::sin(polar) * std::cos(azimuth),
                      center[1] + radius * std::sin(polar) * std::sin(azimuth), center[2] + radius * std::cos(polar)});
        }
    }
    int const bottom = mesh.Add({center[0], center[1], center[2] - radius});
    auto ring = [&](int i, int j) { return 1 + (i - 1) * slices + (j % slices); };
    for (int j = 0; j < slices; ++j) {
        mesh.Add(top, ring(1, j), ring(1, j + 1));
        mesh.Add(bottom, ring(stacks - 1, j + 1), ring(stacks - 1, j));
        for (int i = 1; i < stacks - 1; ++i) {
            mesh.Add(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
            mesh.Add(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
        }
    }
    return mesh;
}

inline MIRE_TransformMatrix Translation(double x, double y, double z)
{
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

/// A rotation about z by the angle (radians), then the translation.
inline MIRE_TransformMatrix RotationZ(double angle, double x = 0, double y = 0, double z = 0)
{
    double const c = std::cos(angle), s = std::sin(angle);
    return {c, -s, 0, x, s, c, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

/// Holds the toolkit open for a scope.
class ToolkitScope {
public:
    ToolkitScope() { MIRE_InitLib(); }
    ~ToolkitScope() { MIRE_CloseLib(); }
    ToolkitScope(ToolkitScope const&) = delete;
    ToolkitScope& operator=(ToolkitScope const&) = delete;
};

using Handle = std::shared_ptr<MIRE_Object_s>;
inline Handle Hold(MIRE_Handle_t handle)
{
    return Handle(handle, MIRE_DeleteObject);
}

using FacetList = std::shared_ptr<MIRE_Facet_s>;
inline FacetList MakeFacets(TriangleMesh const& mesh)
{
    return FacetList(MIRE_CreateFacets(mesh.VertexCount(), mesh.vertices.data(), mesh.TriangleCount(),
                                       mesh.triangles.data()),
                     MIRE_FreeFacets);
}

/// A component with one geometry per facet list, as the callers build them. The facet lists outlive
/// the geometries (members are released in reverse order).
struct Body {
    std::vector<FacetList> facets;
    Handle component;
    std::vector<Handle> geometries;

    MIRE_Handle_t Component() const { return component.get(); }
};

inline Body MakeBody(int id, std::vector<FacetList> facets, int geometryType = MIRE_GEOM_TYPE_UNKNOWN)
{
    Body body;
    body.facets = std::move(facets);
    body.component = Hold(MIRE_CreateComp());
    MIRE_SetCompID(body.Component(), id);
    for (FacetList const& list : body.facets) {
        Handle geometry = Hold(MIRE_CreateGeom());
        MIRE_SetFacets(geometry.get(), list.get());
        MIRE_SetGeomType(geometry.get(), geometryType);
        MIRE_AddCompGeom(body.Component(), geometry.get());
        body.geometries.push_back(std::move(geometry));
    }
    return body;
}

inline Body MakeBody(int id, TriangleMesh const& mesh, int geometryType = MIRE_GEOM_TYPE_UNKNOWN)
{
    return MakeBody(id, std::vector<FacetList>{MakeFacets(mesh)}, geometryType);
}

/// One entry of a model's collision list: the two components' ids and the distance.
struct Collision {
    int idA;
    int idB;
    double distance;
    bool operator==(Collision const&) const = default;
};

inline void PrintTo(Collision const& c, std::ostream* os)
{
    *os << "(" << c.idA << ", " << c.idB << ", " << c.distance << ")";
}

/// The model's collision list, in its order.
inline std::vector<Collision> ReadCollisions(MIRE_Handle_t model)
{
    std::vector<Collision> list;
    int const count = MIRE_GetCollisionCount(model);
    for (int i = 1; i <= count; ++i) {
        Collision c{};
        c.distance = MIRE_GetCollision(model, i, &c.idA, &c.idB);
        list.push_back(c);
    }
    return list;
}

}  // namespace TarvicTest

// Solid bodies of the host's solid modelling kernel.
//
// A Velk::Solid::Body is an immutable value: no operation changes a body, each one that makes
// geometry returns a new body. Copying a Body therefore shares its geometry safely; Copy () makes
// geometry of its own for callers that tell bodies apart by identity. The kernel types stay behind a
// private Impl, so nothing that includes this header depends on the kernel.
//
// Lengths are in the units of the body's coordinates. Every member that reaches the kernel turns a
// kernel failure into a host error (Velk::Error::Exception) whose text names the operation and the
// kernel's own message.
#pragma once

#include "geometry/Velk_Math.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Velk::Solid {

/// Message numbers of the solid kernel.
namespace Message {
inline constexpr int KernelFailure = 671001;      ///< the kernel failed; the text names the operation
inline constexpr int BadBodyData = 671002;        ///< serialized data that hold no readable body
inline constexpr int InvalidArgument = 671003;    ///< a size, tolerance or direction out of range
inline constexpr int NotRigidPlacement = 671004;  ///< a placement that is not a rigid motion
inline constexpr int EmptyBody = 671005;          ///< an operation that needs geometry got an empty body
inline constexpr int MeshFailure = 671006;        ///< a face could not be triangulated
inline constexpr int BooleanFailure = 671385;     ///< a boolean operation did not succeed
}  // namespace Message

/// Body types, numbered as the kernel numbers them.
enum class BodyType : int {
    Empty = 0,      ///< no geometry at all
    Solid = 5601,   ///< only solids
    Sheet = 5602,   ///< faces, no solids
    Wire = 5603,    ///< only edges and vertices
    General = 5604  ///< a mixture of dimensions, for example a solid with a loose face
};

/// Volume of the solids, area of all faces, and the centre of mass: of the volume when the body
/// has one, else of the area, else the origin.
struct MassProperties {
    double volume = 0.0;
    double area = 0.0;
    Math::Point3 centre;
};

struct BoundingBox {
    bool isEmpty = true;
    Math::Point3 minimum;
    Math::Point3 maximum;
};

/// Triangles in the body's coordinates, wound counter-clockwise seen from outside the material.
/// Vertices with identical coordinates are merged, so a closed body gives a closed mesh in which
/// every edge belongs to two triangles; triangles left with two equal corners are dropped.
struct TriangleMesh {
    std::vector<Math::Point3> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;

    /// The volume enclosed by the triangles (divergence theorem); the body volume for a closed mesh.
    double SignedVolume() const;
};

class Body {
public:
    /// An empty body.
    Body();
    ~Body();
    Body(Body const& other);
    Body& operator=(Body const& other);
    Body(Body&& other) noexcept;
    Body& operator=(Body&& other) noexcept;

    /// An axis-aligned box with one corner at corner and the edge lengths given along x, y and z.
    /// @throws Velk::Error::Exception Message::InvalidArgument when a size is not positive and finite.
    static Body MakeBox(Math::Point3 corner, double sizeX, double sizeY, double sizeZ);

    /// A cylinder whose base disc is centred at baseCentre, standing along axis (any length).
    /// @throws Velk::Error::Exception Message::InvalidArgument for a zero axis or a radius or height
    /// that is not positive and finite.
    static Body MakeCylinder(Math::Point3 baseCentre, Math::Vector3 axis, double radius, double height);

    /// @throws Velk::Error::Exception Message::InvalidArgument when radius is not positive and finite.
    static Body MakeSphere(Math::Point3 centre, double radius);

    /// The body held by data: what Serialize wrote (the kernel's binary format), or any shape in the
    /// kernel's text format ("CASCADE Topology V1" to "V3").
    /// @throws Velk::Error::Exception Message::BadBodyData when data hold no readable shape.
    static Body Deserialize(std::string_view data);

    /// The body as bytes (the kernel's binary format, doubles bit for bit): Deserialize gives back a
    /// body with the same volume, area and bounding box exactly. The bytes of a body read back need
    /// not repeat: the kernel rebuilds axis frames from two of their axes on reading, which may move
    /// the third in its last bits. An empty body gives an empty string.
    std::string Serialize() const;

    bool IsEmpty() const;
    BodyType GetType() const;

    /// A body with geometry of its own, equal to this one.
    Body Copy() const;

    /// This body moved by the placement (a location on the shared geometry, which stays exact).
    /// @throws Velk::Error::Exception Message::NotRigidPlacement when MTX4_fixup finds the placement
    /// unusable (not finite, not 0 0 0 1 below, or not a proper rotation).
    Body Transformed(Math::TransformMatrix const& placement) const;

    /// This body scaled about the origin by factor (new geometry, not a location: the kernel refuses
    /// scaling locations). Used to carry bodies between part and kernel units; factor 1 gives the body.
    /// @throws Velk::Error::Exception Message::InvalidArgument when factor is not positive and finite.
    Body Scaled(double factor) const;

    MassProperties GetMassProperties() const;

    /// The smallest axis-aligned box around the exact geometry (not enlarged by tolerances).
    BoundingBox GetBoundingBox() const;

    /// Triangulates the faces so that no triangle departs from its face by more than
    /// linearTolerance. The body itself is not changed: the mesher works on a copy, so the result
    /// never depends on earlier meshing. An empty body or one without faces gives an empty mesh.
    /// @throws Velk::Error::Exception Message::InvalidArgument for a tolerance that is not positive
    /// and finite, Message::MeshFailure when some face gets no triangles.
    TriangleMesh Mesh(double linearTolerance) const;

    /// The connected manifold pieces: each solid, each sheet (a shell or loose face) and each wire
    /// (loose edges, loose vertices) as a body of its own, solids first, then sheets, then wires.
    std::vector<Body> SplitIntoManifoldBodies() const;

private:
    class Impl;
    friend struct BodyAccess;
    explicit Body(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

/// The minimum distance between two lists of bodies, its two nearest points, and which body of
/// each list they lie on. Distances below the kernel's confusion tolerance (1e-7) are reported as
/// 0.0, so touching bodies count as touching; a body inside a solid of the other list is at
/// distance 0.0.
struct DistanceResult {
    double distance = 0.0;
    Math::Point3 pointOnFirst;
    Math::Point3 pointOnSecond;
    std::size_t firstIndex = 0;
    std::size_t secondIndex = 0;
};

/// @throws Velk::Error::Exception Message::EmptyBody when either list is empty or holds an empty body.
DistanceResult MinimumDistance(std::span<Body const> first, std::span<Body const> second);
DistanceResult MinimumDistance(Body const& first, Body const& second);

/// Whether body touches, overlaps or contains, or lies inside, any of others: their minimum distance
/// is tolerance or less. Empty bodies clash with nothing.
bool Clash(Body const& body, std::span<Body const> others, double tolerance = 1e-7);

/// The common part of target with the union of tools, split into manifold bodies
/// (SplitIntoManifoldBodies): solids where the material overlaps, sheets where faces touch.
/// fuzzyValue is the kernel's gap tolerance between almost coincident faces. No overlap gives an
/// empty list; target and tools are not changed.
/// @throws Velk::Error::Exception Message::BooleanFailure when the kernel reports errors, with its
/// report in the text; Message::KernelFailure when it raises.
std::vector<Body> Intersect(Body const& target, std::span<Body const> tools, double fuzzyValue = 1e-5);

}  // namespace Velk::Solid

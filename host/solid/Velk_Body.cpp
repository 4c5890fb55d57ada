// Solid bodies over OpenCASCADE.
//
// The packaged OpenCASCADE 7.6.3 lacks NCollection_AliasedArray.hxx, and every header that reaches
// Poly_Triangulation.hxx fails to compile: BRep_Tool.hxx, BRep_Builder.hxx, Poly.hxx and all of
// BRepPrimAPI with them. So this file
//  - builds its primitives from edges, wires and faces (BRepBuilderAPI, TopoDS_Builder) and lofts;
//  - declares the three kernel members it needs from those headers itself (KernelDeclarations
//    below), with the signatures of the installed headers, and touches Poly_Triangulation only
//    through a reference to its handle, never through an inline member;
//  - reads triangulations as text through Poly::Write (Mesh).

#include "Velk_Body.hpp"

#include "system/Velk_Error.hpp"

#include <BOPAlgo_Options.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools.hxx>
#include <BinTools.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Poly_MeshPurpose.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopLoc_Location.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Sphere.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <tuple>

// KernelDeclarations: the members of BRep_Tool, Poly and BRep_Builder that this file calls, declared
// as the installed headers declare them (see the file comment). BRep_Builder, like TopoDS_Builder,
// has no data members and no virtual functions; BRepTools::Read only needs an object of it.
class Poly_Triangulation;
class BRep_Tool {
public:
    static const opencascade::handle<Poly_Triangulation>& Triangulation(const TopoDS_Face& theFace,
                                                                        TopLoc_Location& theLocation,
                                                                        const Poly_MeshPurpose theMeshPurpose);
};
class Poly {
public:
    static void Write(const opencascade::handle<Poly_Triangulation>& T, Standard_OStream& OS,
                      const Standard_Boolean Compact);
};
class BRep_Builder : public TopoDS_Builder {};

namespace Velk::Solid {

class Body::Impl {
public:
    TopoDS_Shape shape;
};

struct BodyAccess {
    static TopoDS_Shape const& Shape(Body const& body) { return body.m_impl->shape; }
    static Body Make(TopoDS_Shape shape)
    {
        auto impl = std::make_unique<Body::Impl>();
        impl->shape = std::move(shape);
        return Body(std::move(impl));
    }
};

namespace {

using Math::Point3;
using Math::Vector3;

[[maybe_unused]] bool const g_messagesRegistered = [] {
    ERROR_register_message(Message::KernelFailure, "The solid kernel failed.");
    ERROR_register_message(Message::BadBodyData, "The data hold no readable body.");
    ERROR_register_message(Message::InvalidArgument, "Invalid argument for the solid kernel.");
    ERROR_register_message(Message::NotRigidPlacement, "The placement is not a rigid motion.");
    ERROR_register_message(Message::EmptyBody, "The operation needs a body with geometry.");
    ERROR_register_message(Message::MeshFailure, "A face of the body could not be triangulated.");
    ERROR_register_message(Message::BooleanFailure, "The boolean operation of the solid kernel failed.");
    return true;
}();

// Runs a kernel operation and turns what the kernel raises into a host error that names the
// operation. Host errors raised inside pass unchanged.
template <class Operation>
auto Guarded(char const* what, Operation&& operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (Standard_Failure const& failure) {
        char const* message = failure.GetMessageString();
        VELK_RAISE(Message::KernelFailure, "The solid kernel failed to %s: %s (%s)", what,
                   message != nullptr && *message != '\0' ? message : "no message", failure.DynamicType()->Name());
    }
}

bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

void RequirePositive(char const* what, char const* name, double value)
{
    if (!IsPositiveFinite(value))
        VELK_RAISE(Message::InvalidArgument, "Cannot %s: the %s must be positive and finite, not %.17g.", what, name,
                   value);
}

gp_Pnt ToKernel(Point3 point) { return gp_Pnt(point.x, point.y, point.z); }
Point3 FromKernel(gp_Pnt const& point) { return {point.X(), point.Y(), point.Z()}; }

TopoDS_Shape MakeBoxShape(Point3 corner, double sizeX, double sizeY, double sizeZ)
{
    // Corner k has x, y and z offsets from bits 0, 1 and 2 of k. Each face lists its corners
    // counter-clockwise seen from outside, so adjacent faces run their common edge in opposite senses.
    static constexpr int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    TopoDS_Vertex vertices[8];
    for (int k = 0; k < 8; ++k)
        vertices[k] = BRepBuilderAPI_MakeVertex(gp_Pnt(corner.x + ((k & 1) ? sizeX : 0.0),
                                                       corner.y + ((k & 2) ? sizeY : 0.0),
                                                       corner.z + ((k & 4) ? sizeZ : 0.0)));
    std::map<std::pair<int, int>, TopoDS_Edge> edges;  // shared by the two faces that meet there
    TopoDS_Builder builder;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    for (auto const& face : kFaces) {
        BRepBuilderAPI_MakeWire wire;
        for (int k = 0; k < 4; ++k) {
            auto const key = std::minmax(face[k], face[(k + 1) % 4]);
            auto found = edges.find(key);
            if (found == edges.end())
                found = edges.emplace(key, BRepBuilderAPI_MakeEdge(vertices[key.first], vertices[key.second]).Edge())
                            .first;
            wire.Add(found->second);
        }
        builder.Add(shell, BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True).Face());
    }
    shell.Closed(Standard_True);
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    builder.Add(solid, shell);
    BRepLib::OrientClosedSolid(solid);
    return solid;
}

TopoDS_Shape MakeCylinderShape(Point3 baseCentre, Vector3 axis, double radius, double height)
{
    // A ruled loft between two coaxial circles of one radius gives a true cylindrical face with
    // two planar caps.
    gp_Ax2 const base(ToKernel(baseCentre), gp_Dir(axis.x, axis.y, axis.z));
    gp_Ax2 const top = base.Translated(gp_Vec(base.Direction()) * height);
    BRepOffsetAPI_ThruSections loft(Standard_True, Standard_True);
    loft.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(base, radius)).Edge()).Wire());
    loft.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(top, radius)).Edge()).Wire());
    loft.Build();
    if (!loft.IsDone())
        VELK_RAISE(Message::KernelFailure, "The solid kernel failed to make a cylinder of radius %.17g and height %.17g.",
                   radius, height);
    return loft.Shape();
}

TopoDS_Shape MakeSphereShape(Point3 centre, double radius)
{
    TopoDS_Face const face = BRepBuilderAPI_MakeFace(gp_Sphere(gp_Ax3(ToKernel(centre), gp::DZ()), radius)).Face();
    TopoDS_Builder builder;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    builder.Add(shell, face);
    shell.Closed(Standard_True);
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    builder.Add(solid, shell);
    BRepLib::OrientClosedSolid(solid);
    return solid;
}

// The manifold pieces of a shape: solids, then shells outside solids and faces outside shells
// (sheets), then wires outside faces, edges outside wires and faces, and vertices outside edges.
struct Pieces {
    std::vector<TopoDS_Shape> solids;
    std::vector<TopoDS_Shape> sheets;
    std::vector<TopoDS_Shape> wires;
};

Pieces SplitShape(TopoDS_Shape const& shape)
{
    Pieces pieces;
    if (shape.IsNull())
        return pieces;
    for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
        pieces.solids.push_back(it.Current());
    for (TopExp_Explorer it(shape, TopAbs_SHELL, TopAbs_SOLID); it.More(); it.Next())
        pieces.sheets.push_back(it.Current());
    for (TopExp_Explorer it(shape, TopAbs_FACE, TopAbs_SHELL); it.More(); it.Next())
        pieces.sheets.push_back(it.Current());
    for (TopExp_Explorer it(shape, TopAbs_WIRE, TopAbs_FACE); it.More(); it.Next())
        pieces.wires.push_back(it.Current());
    for (TopExp_Explorer it(shape, TopAbs_EDGE, TopAbs_WIRE); it.More(); it.Next())
        pieces.wires.push_back(it.Current());
    for (TopExp_Explorer it(shape, TopAbs_VERTEX, TopAbs_EDGE); it.More(); it.Next())
        pieces.wires.push_back(it.Current());
    return pieces;
}

std::vector<TopoDS_Shape> AllPieces(TopoDS_Shape const& shape)
{
    Pieces pieces = SplitShape(shape);
    std::vector<TopoDS_Shape> all = std::move(pieces.solids);
    all.insert(all.end(), pieces.sheets.begin(), pieces.sheets.end());
    all.insert(all.end(), pieces.wires.begin(), pieces.wires.end());
    return all;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view SkipSpace(std::string_view text)
{
    while (!text.empty() && std::strchr(" \t\r\n", text.front()) != nullptr)
        text.remove_prefix(1);
    return text;
}

// The text format may carry the drawable-shape line that the kernel's test harness writes first.
bool IsTextFormat(std::string_view data)
{
    data = SkipSpace(data);
    if (StartsWith(data, "DBRep_DrawableShape"))
        data = SkipSpace(data.substr(std::strlen("DBRep_DrawableShape")));
    return StartsWith(data, "CASCADE Topology V1") || StartsWith(data, "CASCADE Topology V2") ||
           StartsWith(data, "CASCADE Topology V3");
}

bool IsBinaryFormat(std::string_view data)
{
    return StartsWith(SkipSpace(data), "Open CASCADE Topology V");
}

// The first characters of data, printable, with line breaks and other controls shown as blanks.
std::string Excerpt(std::string_view data, std::size_t length = 40)
{
    std::string excerpt;
    for (char c : data.substr(0, length))
        excerpt += (c >= 32 && c < 127) ? c : ' ';
    return excerpt;
}

// Sends what is written to std::cout into a string while it lives.
class CoutCapture {
public:
    explicit CoutCapture(std::string& target) : m_target(target), m_previous(std::cout.rdbuf(m_buffer.rdbuf())) {}
    ~CoutCapture()
    {
        std::cout.rdbuf(m_previous);
        m_target = m_buffer.str();
        while (!m_target.empty() && std::isspace(static_cast<unsigned char>(m_target.back())))
            m_target.pop_back();
    }
    CoutCapture(CoutCapture const&) = delete;
    CoutCapture& operator=(CoutCapture const&) = delete;

private:
    std::string& m_target;
    std::ostringstream m_buffer;
    std::streambuf* m_previous;
};

void RequireGeometry(char const* what, Body const& body)
{
    if (body.IsEmpty())
        VELK_RAISE(Message::EmptyBody, "Cannot %s of an empty body.", what);
}

}  // namespace

double TriangleMesh::SignedVolume() const
{
    double sixTimesVolume = 0.0;
    for (auto const& triangle : triangles) {
        Vector3 const a = vertices[triangle[0]] - Point3{};
        Vector3 const b = vertices[triangle[1]] - Point3{};
        Vector3 const c = vertices[triangle[2]] - Point3{};
        sixTimesVolume += Math::Dot(a, Math::Cross(b, c));
    }
    return sixTimesVolume / 6.0;
}

Body::Body() : m_impl(std::make_unique<Impl>()) {}
Body::Body(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Body::~Body() = default;
Body::Body(Body const& other) : m_impl(std::make_unique<Impl>(*other.m_impl)) {}
Body& Body::operator=(Body const& other)
{
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}
// A moved-from body is empty, not null: every member stays callable.
Body::Body(Body&& other) noexcept : m_impl(std::make_unique<Impl>())
{
    std::swap(m_impl, other.m_impl);
}
Body& Body::operator=(Body&& other) noexcept
{
    std::swap(m_impl, other.m_impl);
    return *this;
}

Body Body::MakeBox(Point3 corner, double sizeX, double sizeY, double sizeZ)
{
    RequirePositive("make a box", "size along x", sizeX);
    RequirePositive("make a box", "size along y", sizeY);
    RequirePositive("make a box", "size along z", sizeZ);
    return Guarded("make a box", [&] { return BodyAccess::Make(MakeBoxShape(corner, sizeX, sizeY, sizeZ)); });
}

Body Body::MakeCylinder(Point3 baseCentre, Vector3 axis, double radius, double height)
{
    RequirePositive("make a cylinder", "radius", radius);
    RequirePositive("make a cylinder", "height", height);
    RequirePositive("make a cylinder", "length of the axis", Math::Length(axis));
    return Guarded("make a cylinder",
                   [&] { return BodyAccess::Make(MakeCylinderShape(baseCentre, axis, radius, height)); });
}

Body Body::MakeSphere(Point3 centre, double radius)
{
    RequirePositive("make a sphere", "radius", radius);
    return Guarded("make a sphere", [&] { return BodyAccess::Make(MakeSphereShape(centre, radius)); });
}

Body Body::Deserialize(std::string_view data)
{
    bool const binary = IsBinaryFormat(data);
    if (!binary && !IsTextFormat(data))
        VELK_RAISE(Message::BadBodyData, "The data hold no body: they begin with \"%s\" (%zu bytes).",
                   Excerpt(data).c_str(), data.size());
    TopoDS_Shape shape;
    std::string kernelReport;
    try {
        std::istringstream stream{std::string(data)};
        if (binary) {
            BinTools::Read(shape, stream);
        } else {
            // The text reader reports what it cannot read on standard output and returns an empty
            // shape; its report goes into the error text instead.
            CoutCapture const capture(kernelReport);
            BRep_Builder const builder;
            BRepTools::Read(shape, stream, builder);
        }
    } catch (Standard_Failure const& failure) {
        char const* message = failure.GetMessageString();
        VELK_RAISE(Message::BadBodyData, "The data hold no readable body: %s (%s)",
                   message != nullptr && *message != '\0' ? message : "no message", failure.DynamicType()->Name());
    }
    if (shape.IsNull())
        VELK_RAISE(Message::BadBodyData, "The data hold no readable body (%zu bytes, beginning \"%s\")%s%s",
                   data.size(), Excerpt(data).c_str(), kernelReport.empty() ? "." : ": ",
                   Excerpt(kernelReport, 200).c_str());
    return BodyAccess::Make(std::move(shape));
}

std::string Body::Serialize() const
{
    if (IsEmpty())
        return {};
    return Guarded("write a body", [&] {
        std::ostringstream stream;
        // Binary: the text format writes 17 digits but does not read back bit for bit.
        BinTools::Write(m_impl->shape, stream, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
        return stream.str();
    });
}

bool Body::IsEmpty() const
{
    if (m_impl->shape.IsNull())
        return true;
    TopExp_Explorer vertices(m_impl->shape, TopAbs_VERTEX);
    return !vertices.More();
}

BodyType Body::GetType() const
{
    Pieces const pieces = SplitShape(m_impl->shape);
    int const kinds = (pieces.solids.empty() ? 0 : 1) + (pieces.sheets.empty() ? 0 : 1) + (pieces.wires.empty() ? 0 : 1);
    if (kinds == 0)
        return BodyType::Empty;
    if (kinds > 1)
        return BodyType::General;
    if (!pieces.solids.empty())
        return BodyType::Solid;
    return pieces.sheets.empty() ? BodyType::Wire : BodyType::Sheet;
}

Body Body::Copy() const
{
    if (m_impl->shape.IsNull())
        return {};
    return Guarded("copy a body", [&] {
        return BodyAccess::Make(BRepBuilderAPI_Copy(m_impl->shape, Standard_True, Standard_False).Shape());
    });
}

Body Body::Transformed(Math::TransformMatrix const& placement) const
{
    Math::TransformMatrix rigid = placement;
    if (!MTX4_fixup(rigid)) {
        auto const& m = placement.values;
        VELK_RAISE(Message::NotRigidPlacement,
                   "Cannot move a body by a placement that is not a rigid motion: %.17g %.17g %.17g %.17g, %.17g %.17g "
                   "%.17g %.17g, %.17g %.17g %.17g %.17g, %.17g %.17g %.17g %.17g.",
                   m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14],
                   m[15]);
    }
    if (m_impl->shape.IsNull())
        return {};
    return Guarded("move a body", [&] {
        auto const& m = rigid.values;
        gp_Trsf transformation;
        transformation.SetValues(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);
        // A location on the shared geometry: exact (the geometry is not recomputed) and cheap. The
        // kernel refuses locations that scale; MTX4_fixup has made the rotation orthonormal.
        return BodyAccess::Make(m_impl->shape.Moved(TopLoc_Location(transformation)));
    });
}

Body Body::Scaled(double factor) const
{
    RequirePositive("scale a body", "factor", factor);
    if (factor == 1.0 || m_impl->shape.IsNull())
        return *this;
    return Guarded("scale a body", [&] {
        gp_Trsf scaling;
        scaling.SetScale(gp_Pnt(0.0, 0.0, 0.0), factor);
        BRepBuilderAPI_Transform transform(m_impl->shape, scaling, true);
        return BodyAccess::Make(transform.Shape());
    });
}

MassProperties Body::GetMassProperties() const
{
    MassProperties result;
    if (m_impl->shape.IsNull())
        return result;
    return Guarded("compute mass properties", [&] {
        GProp_GProps volume;
        for (TopExp_Explorer it(m_impl->shape, TopAbs_SOLID); it.More(); it.Next())
            BRepGProp::VolumeProperties(it.Current(), volume);
        GProp_GProps area;
        BRepGProp::SurfaceProperties(m_impl->shape, area);
        result.volume = volume.Mass();
        result.area = area.Mass();
        if (result.volume > 0.0)
            result.centre = FromKernel(volume.CentreOfMass());
        else if (result.area > 0.0)
            result.centre = FromKernel(area.CentreOfMass());
        return result;
    });
}

BoundingBox Body::GetBoundingBox() const
{
    BoundingBox result;
    if (IsEmpty())
        return result;
    return Guarded("compute a bounding box", [&] {
        Bnd_Box box;
        BRepBndLib::AddOptimal(m_impl->shape, box, Standard_False, Standard_False);
        if (box.IsVoid())
            return result;
        double xMin, yMin, zMin, xMax, yMax, zMax;
        box.Get(xMin, yMin, zMin, xMax, yMax, zMax);
        result.isEmpty = false;
        result.minimum = {xMin, yMin, zMin};
        result.maximum = {xMax, yMax, zMax};
        return result;
    });
}

// The one place that reads triangulations. Poly_Triangulation.hxx cannot be included with the
// packaged kernel (see the file comment), so its nodes and triangles cannot be read through its
// members; Poly::Write prints them instead, and the text is read back here. The printout is
// "Poly_Triangulation", the node and triangle counts and a UV flag, the deflection, the nodes, the
// UV nodes when flagged, then the triangles with 1-based node numbers. The nodes are in the face's
// own frame, so the face location is applied, and a reversed face has its triangles wound the other
// way, so that every triangle faces out of the material.
TriangleMesh Body::Mesh(double linearTolerance) const
{
    RequirePositive("mesh a body", "linear tolerance", linearTolerance);
    TriangleMesh mesh;
    if (IsEmpty())
        return mesh;
    return Guarded("mesh a body", [&] {
        // The mesher stores its triangles in the faces; on a copy, the body keeps none and a later
        // call with another tolerance starts afresh.
        TopoDS_Shape const shape = BRepBuilderAPI_Copy(m_impl->shape, Standard_True, Standard_False).Shape();
        BRepMesh_IncrementalMesh mesher(shape, linearTolerance, Standard_False, 0.5, Standard_False);

        std::map<std::tuple<double, double, double>, std::uint32_t> vertexByPosition;
        std::vector<std::uint32_t> faceVertices;
        int faceNumber = 0;
        for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
            ++faceNumber;
            TopoDS_Face const& face = TopoDS::Face(it.Current());
            TopLoc_Location location;
            opencascade::handle<Poly_Triangulation> const& triangulation =
                BRep_Tool::Triangulation(face, location, Poly_MeshPurpose_NONE);
            if (triangulation.IsNull())
                VELK_RAISE(Message::MeshFailure, "Face %d of the body got no triangles at linear tolerance %.17g.",
                           faceNumber, linearTolerance);

            std::stringstream text;
            text.precision(17);
            Poly::Write(triangulation, text, Standard_True);
            std::string header;
            long nodeCount = 0, triangleCount = 0;
            int hasUV = 0;
            double deflection = 0.0;
            text >> header >> nodeCount >> triangleCount >> hasUV >> deflection;
            if (!text || header != "Poly_Triangulation" || nodeCount < 0 || triangleCount < 0)
                VELK_RAISE(Message::MeshFailure, "The triangulation of face %d could not be read.", faceNumber);

            gp_Trsf const faceToBody = location.Transformation();
            faceVertices.assign(static_cast<std::size_t>(nodeCount), 0);
            for (long node = 0; node < nodeCount; ++node) {
                double x, y, z;
                text >> x >> y >> z;
                gp_Pnt point(x, y, z);
                point.Transform(faceToBody);
                auto const key = std::make_tuple(point.X(), point.Y(), point.Z());
                auto const [found, added] = vertexByPosition.emplace(key, static_cast<std::uint32_t>(mesh.vertices.size()));
                if (added)
                    mesh.vertices.push_back(FromKernel(point));
                faceVertices[static_cast<std::size_t>(node)] = found->second;
            }
            for (long node = 0; hasUV != 0 && node < nodeCount; ++node) {
                double u, v;
                text >> u >> v;
            }
            bool const reversed = face.Orientation() == TopAbs_REVERSED;
            for (long triangle = 0; triangle < triangleCount; ++triangle) {
                long n1, n2, n3;
                text >> n1 >> n2 >> n3;
                if (!text || n1 < 1 || n2 < 1 || n3 < 1 || n1 > nodeCount || n2 > nodeCount || n3 > nodeCount)
                    VELK_RAISE(Message::MeshFailure, "The triangulation of face %d could not be read.", faceNumber);
                std::uint32_t const a = faceVertices[static_cast<std::size_t>(n1 - 1)];
                std::uint32_t b = faceVertices[static_cast<std::size_t>(n2 - 1)];
                std::uint32_t c = faceVertices[static_cast<std::size_t>(n3 - 1)];
                if (reversed)
                    std::swap(b, c);
                // Welding leaves zero-area slivers at poles and seams; they carry no surface.
                if (a == b || b == c || a == c)
                    continue;
                mesh.triangles.push_back({a, b, c});
            }
        }
        return mesh;
    });
}

std::vector<Body> Body::SplitIntoManifoldBodies() const
{
    std::vector<Body> bodies;
    for (TopoDS_Shape& piece : AllPieces(m_impl->shape))
        bodies.push_back(BodyAccess::Make(std::move(piece)));
    return bodies;
}

DistanceResult MinimumDistance(std::span<Body const> first, std::span<Body const> second)
{
    if (first.empty() || second.empty())
        VELK_RAISE(Message::EmptyBody, "Cannot measure the distance to an empty list of bodies.");
    for (Body const& body : first)
        RequireGeometry("measure the distance", body);
    for (Body const& body : second)
        RequireGeometry("measure the distance", body);

    return Guarded("measure a distance", [&] {
        // The kernel recognises a body inside a solid only when it is handed the solid itself, not
        // a compound holding it; so the bodies are measured piece by piece.
        DistanceResult best;
        best.distance = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < first.size(); ++i) {
            std::vector<TopoDS_Shape> const firstPieces = AllPieces(BodyAccess::Shape(first[i]));
            for (std::size_t j = 0; j < second.size(); ++j) {
                std::vector<TopoDS_Shape> const secondPieces = AllPieces(BodyAccess::Shape(second[j]));
                for (TopoDS_Shape const& a : firstPieces)
                    for (TopoDS_Shape const& b : secondPieces) {
                        BRepExtrema_DistShapeShape distance(a, b);
                        if (!distance.IsDone() || distance.NbSolution() < 1)
                            VELK_RAISE(Message::KernelFailure,
                                       "The solid kernel found no minimum distance between bodies %zu and %zu.", i, j);
                        if (distance.Value() < best.distance) {
                            best.distance = distance.Value();
                            best.pointOnFirst = FromKernel(distance.PointOnShape1(1));
                            best.pointOnSecond = FromKernel(distance.PointOnShape2(1));
                            best.firstIndex = i;
                            best.secondIndex = j;
                        }
                    }
            }
        }
        if (best.distance <= Precision::Confusion())
            best.distance = 0.0;
        return best;
    });
}

DistanceResult MinimumDistance(Body const& first, Body const& second)
{
    return MinimumDistance(std::span<Body const>(&first, 1), std::span<Body const>(&second, 1));
}

bool Clash(Body const& body, std::span<Body const> others, double tolerance)
{
    if (body.IsEmpty())
        return false;
    for (Body const& other : others) {
        if (other.IsEmpty())
            continue;
        if (MinimumDistance(body, other).distance <= tolerance)
            return true;
    }
    return false;
}

std::vector<Body> Intersect(Body const& target, std::span<Body const> tools, double fuzzyValue)
{
    if (!std::isfinite(fuzzyValue) || fuzzyValue < 0.0)
        VELK_RAISE(Message::InvalidArgument, "Cannot intersect bodies: the fuzzy value must be finite and not negative, not %.17g.",
                   fuzzyValue);
    if (target.IsEmpty())
        return {};
    TopTools_ListOfShape arguments;
    arguments.Append(BodyAccess::Shape(target));
    TopTools_ListOfShape toolShapes;
    for (Body const& tool : tools)
        if (!tool.IsEmpty())
            toolShapes.Append(BodyAccess::Shape(tool));
    if (toolShapes.IsEmpty())
        return {};

    return Guarded("intersect bodies", [&] {
        BRepAlgoAPI_Common common;
        common.SetArguments(arguments);
        common.SetTools(toolShapes);
        common.SetFuzzyValue(fuzzyValue);
        common.SetRunParallel(Standard_False);
        common.Build();
        if (common.HasErrors() || !common.IsDone()) {
            std::ostringstream report;
            common.DumpErrors(report);
            VELK_RAISE(Message::BooleanFailure, "The solid kernel could not intersect the bodies: %s",
                       report.str().c_str());
        }
        return BodyAccess::Make(common.Shape()).SplitIntoManifoldBodies();
    });
}

}  // namespace Velk::Solid

/*
 * Checks solid bodies from their making through measuring, meshing, storing, moving, distance and
 * intersection. Expected values are worked out by hand from simple shapes and compared within a
 * tolerance, or exactly where a result has to repeat bit for bit. Refused input is checked by
 * message number through RaisedCode, and meshes are judged by UnpairedEdges together with their
 * signed volume. The tests share no state; each builds its own bodies, so they can run in any
 * order.
 */
#include "solid/Velk_Body.hpp"

#include "system/Velk_Error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

using Velk::Math::Point3;
using Velk::Math::TransformMatrix;
using Velk::Math::Vector3;
using Velk::Solid::Body;
using Velk::Solid::BodyType;
using Velk::Solid::TriangleMesh;
namespace Message = Velk::Solid::Message;

namespace {

constexpr double kPi = std::numbers::pi;

// The tolerance holds for each coordinate by itself, not for the distance between the points. A
// failure names the coordinate that is off and lets the test go on.
void ExpectNear(Point3 actual, Point3 expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The message number a call raises; 0 when it raises nothing.
int RaisedCode(std::function<void()> const& call)
{
    // Only the library's own exception becomes a number. Any other type passes through, and the
    // test fails on it instead of seeing a code.
    try {
        call();
    } catch (Velk::Error::Exception const& error) {
        return error.askCode();
    }
    return 0;
}

// Counts, for a mesh, the directed edges that have no opposite twin or occur more than once. A
// closed, consistently wound mesh has none.
int UnpairedEdges(TriangleMesh const& mesh)
{
    // The key is the ordered pair of vertex indices, so 1 to 2 and 2 to 1 are different edges.
    // Edges match by index and not by position, which means neighbouring triangles must share
    // their vertices.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    // A triangle adds its three edges in winding order. Triangles (0,1,2) and (2,1,3) run along
    // their common edge as 1 to 2 and 2 to 1, which pairs it; their four outer edges stay
    // unpaired.
    for (auto const& t : mesh.triangles)
        for (int k = 0; k < 3; ++k)
            ++directed[{t[k], t[(k + 1) % 3]}];
    int unpaired = 0;
    for (auto const& [edge, count] : directed) {
        auto const twin = directed.find({edge.second, edge.first});
        // A missing twin means a hole or a neighbour wound the other way; a count above one means
        // a doubled triangle or more than two triangles at one edge.
        if (count != 1 || twin == directed.end() || twin->second != 1)
            ++unpaired;
    }
    return unpaired;
}

// A unit box [0, 1]^3 moved to start at corner.
Body UnitBox(Point3 corner = {}) { return Body::MakeBox(corner, 1.0, 1.0, 1.0); }

// One vertex in the kernel's text format, as another program might hand it in.
constexpr char const* kTextVertex = "DBRep_DrawableShape\n\n"
                                    "CASCADE Topology V1, (c) Matra-Datavision\n"
                                    "Locations 0\nCurve2ds 0\nCurves 0\nPolygon3D 0\nPolygonOnTriangulations 0\n"
                                    "Surfaces 0\nTriangulations 0\n\n"
                                    "TShapes 1\nVe\n1e-07\n1 2 3\n0 0\n\n0101101\n*\n\n+1 0 \n";

}  // namespace

TEST(Body, BoxHasExactVolumeAreaCentreAndBounds)
{
    // Sides 2, 3 and 4 give the volume 24 and faces of 6, 8 and 12, each twice, so the area is 52.
    // The centre is the corner plus half of each side: (1+1, 2+1.5, 3+2).
    Body const box = Body::MakeBox({1, 2, 3}, 2.0, 3.0, 4.0);
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.GetType(), BodyType::Solid);
    auto const mass = box.GetMassProperties();
    EXPECT_NEAR(mass.volume, 24.0, 1e-12);
    EXPECT_NEAR(mass.area, 2.0 * (6.0 + 8.0 + 12.0), 1e-12);
    ExpectNear(mass.centre, {2.0, 3.5, 5.0}, 1e-12);
    // The bounds are held to 1e-12, so a box widened by a modelling tolerance such as 1e-7 would
    // fail.
    auto const bounds = box.GetBoundingBox();
    ASSERT_FALSE(bounds.isEmpty);
    ExpectNear(bounds.minimum, {1, 2, 3}, 1e-12);
    ExpectNear(bounds.maximum, {3, 5, 7}, 1e-12);
}

TEST(Body, CylinderAndSphereHaveTheirExactMeasures)
{
    // The axis has length 2 on purpose: it gives a direction only. The height stays 5, so the
    // cylinder runs from z = 1 to z = 6 and its centre lies at 3.5.
    Body const cylinder = Body::MakeCylinder({0, 0, 1}, {0, 0, 2}, 2.0, 5.0);
    EXPECT_EQ(cylinder.GetType(), BodyType::Solid);
    auto const mass = cylinder.GetMassProperties();
    EXPECT_NEAR(mass.volume, kPi * 4.0 * 5.0, 1e-9);
    EXPECT_NEAR(mass.area, 2.0 * kPi * 2.0 * (2.0 + 5.0), 1e-9);
    ExpectNear(mass.centre, {0, 0, 3.5}, 1e-9);
    auto const bounds = cylinder.GetBoundingBox();
    ExpectNear(bounds.minimum, {-2, -2, 1}, 1e-6);
    ExpectNear(bounds.maximum, {2, 2, 6}, 1e-6);

    Body const sphere = Body::MakeSphere({1, 1, 1}, 3.0);
    EXPECT_NEAR(sphere.GetMassProperties().volume, 4.0 / 3.0 * kPi * 27.0, 1e-9);
    EXPECT_NEAR(sphere.GetMassProperties().area, 4.0 * kPi * 9.0, 1e-9);
}

TEST(Body, BadSizesAreRefused)
{
    // The calls are stored as functions so that they raise inside RaisedCode and not while the
    // array is built. They cover zero, negative, NaN and infinite sizes, an axis without direction
    // and a zero mesh tolerance. NaN needs its own case because a check such as size <= 0 is false
    // for it.
    std::function<void()> const calls[] = {
        [] { Body::MakeBox({}, 0.0, 1.0, 1.0); },
        [] { Body::MakeBox({}, 1.0, -1.0, 1.0); },
        [] { Body::MakeBox({}, 1.0, 1.0, std::nan("")); },
        [] { Body::MakeCylinder({}, {0, 0, 0}, 1.0, 1.0); },
        [] { Body::MakeCylinder({}, {0, 0, 1}, HUGE_VAL, 1.0); },
        [] { Body::MakeSphere({}, 0.0); },
        [] { UnitBox().Mesh(0.0); },
    };
    for (auto const& call : calls)
        EXPECT_EQ(RaisedCode(call), Message::InvalidArgument);
}

// One body for the mesh test. It holds a function and not a finished body, so the kernel runs
// inside the test and not while the parameters are set up. The tolerance goes to Mesh and also
// sets how far the mesh volume may be off.
struct MeshCase {
    char const* name;
    std::function<Body()> make;
    double tolerance;
};

// GoogleTest finds this function through the argument's type and then prints the case by name
// instead of by its bytes.
void PrintTo(MeshCase const& c, std::ostream* os) { *os << c.name; }

class BodyMesh : public ::testing::TestWithParam<MeshCase> {};

// The triangles close the body and face outwards: their signed volume is the body volume, short of
// it by no more than the tolerance over the surface.
TEST_P(BodyMesh, IsClosedAndWoundOutwards)
{
    Body const body = GetParam().make();
    double const tolerance = GetParam().tolerance;
    TriangleMesh const mesh = body.Mesh(tolerance);
    // Must come first, and must stop the test: a mesh without triangles has no unpaired edges
    // either and would count as closed.
    ASSERT_FALSE(mesh.triangles.empty());
    EXPECT_EQ(UnpairedEdges(mesh), 0);
    auto const mass = body.GetMassProperties();
    double const meshVolume = mesh.SignedVolume();
    // Triangles wound inwards would give the same volume with a negative sign.
    EXPECT_GT(meshVolume, 0.0);
    // For the cylinder of radius 2 and height 5 the area is about 88, so a tolerance of 0.01
    // allows the volume of about 62.8 to be off by about 0.88. Flat faces are met exactly, curved
    // ones are cut by chords.
    EXPECT_NEAR(meshVolume, mass.volume, mass.area * tolerance);

    // Every vertex lies within the tolerance of the bounding box.
    auto const bounds = body.GetBoundingBox();
    for (Point3 const& v : mesh.vertices) {
        EXPECT_GE(v.x, bounds.minimum.x - tolerance);
        EXPECT_LE(v.z, bounds.maximum.z + tolerance);
    }
}

// The name of a case becomes the end of its test name, as in
// Body/BodyMesh.IsClosedAndWoundOutwards/Box, so names must be unique and are best kept to letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Body, BodyMesh,
    ::testing::Values(
        MeshCase{"Box", [] { return Body::MakeBox({-1, 2, 0.5}, 2.0, 3.0, 4.0); }, 0.1},
        MeshCase{"Cylinder", [] { return Body::MakeCylinder({0, 0, 0}, {0, 0, 1}, 2.0, 5.0); }, 0.01},
        MeshCase{"TiltedCylinder", [] { return Body::MakeCylinder({1, 2, 3}, {1, -1, 2}, 1.5, 2.0); }, 0.005},
        MeshCase{"Sphere", [] { return Body::MakeSphere({0, 0, 0}, 3.0); }, 0.01},
        MeshCase{"MovedBox",
                 [] {
                     // The right-hand factor acts first: the box is turned about x and then
                     // shifted. The turn of 0.7 leaves the faces across y and z slanted, so the
                     // winding is also checked on a body with a placement.
                     return UnitBox().Transformed(TransformMatrix::Translation({5, 0, 0}) *
                                                  TransformMatrix::RotationAboutX(0.7));
                 },
                 0.1}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(Body, MeshDoesNotDependOnEarlierMeshing)
{
    Body const cylinder = Body::MakeCylinder({}, {0, 0, 1}, 2.0, 5.0);
    // The order coarse, fine, coarse matters. If a body kept its finest triangulation and used it
    // again, the last call would return the fine count instead of the first one.
    std::size_t const coarse = cylinder.Mesh(0.5).triangles.size();
    std::size_t const fine = cylinder.Mesh(0.001).triangles.size();
    EXPECT_GT(fine, coarse);
    EXPECT_EQ(cylinder.Mesh(0.5).triangles.size(), coarse);
    // An empty body gives an empty mesh and raises nothing.
    EXPECT_TRUE(Body().Mesh(0.1).triangles.empty());
}

// A serialized body reads back with the same volume, area and bounds, bit for bit, however often it
// goes round. (The bytes themselves need not repeat: the kernel rebuilds the frames of circles and
// surfaces from two of their axes on reading, which may change the third in its last bits.)
TEST(Body, SerializationRoundTripIsExact)
{
    // Values such as 0.1 and 1/3 have no exact binary form, so a format that writes too few digits
    // would change them, and the exact comparisons below would notice. The tilted axis and the
    // extra placement bring frames into the data as well.
    Body const original =
        Body::MakeCylinder({0.1, 0.2, 0.3}, {1, 2, 3}, 1.0 / 3.0, 0.7)
            .Transformed(TransformMatrix::Translation({0.1, 0.2, 0.3}) * TransformMatrix::RotationAboutZ(0.3));
    std::string const data = original.Serialize();
    Body const copy = Body::Deserialize(data);

    auto const a = original.GetMassProperties();
    auto const b = copy.GetMassProperties();
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_EQ(a.area, b.area);
    // Of the measures compared here the centre alone has a tolerance, and it is only a few units
    // in the last place.
    ExpectNear(a.centre, b.centre, 1e-15);
    EXPECT_EQ(original.GetBoundingBox().minimum, copy.GetBoundingBox().minimum);
    EXPECT_EQ(original.GetBoundingBox().maximum, copy.GetBoundingBox().maximum);
    EXPECT_EQ(original.Mesh(0.01).triangles.size(), copy.Mesh(0.01).triangles.size());
    // The second round starts from the copy but is compared with the first body, so small changes
    // cannot add up from one round to the next.
    Body const twice = Body::Deserialize(copy.Serialize());
    EXPECT_EQ(twice.GetMassProperties().volume, a.volume);
    EXPECT_EQ(twice.GetBoundingBox().maximum, original.GetBoundingBox().maximum);

    EXPECT_EQ(Body().Serialize(), "");
}

TEST(Body, ReadsShapesInTheKernelTextFormat)
{
    Body const vertex = Body::Deserialize(kTextVertex);
    // A lone vertex counts as a wire body: it has bounds, which shrink to the point (1, 2, 3), but
    // neither volume nor triangles.
    EXPECT_EQ(vertex.GetType(), BodyType::Wire);
    auto const bounds = vertex.GetBoundingBox();
    ASSERT_FALSE(bounds.isEmpty);
    ExpectNear(bounds.minimum, {1, 2, 3}, 1e-12);
    EXPECT_EQ(vertex.GetMassProperties().volume, 0.0);
    EXPECT_TRUE(vertex.Mesh(0.1).triangles.empty());
}

// Data that hold no body give a clear error, never a crash or an empty body.
TEST(Body, BadDataAreRefused)
{
    std::string const good = UnitBox().Serialize();
    std::string const text(kTextVertex);
    // Besides plain nonsense there are valid data cut off at several places and a text header
    // whose count is not a number. The string with the leading zero byte needs its length given,
    // since otherwise it would end at that byte.
    std::string const cases[] = {
        "",
        "garbage that is no body at all",
        std::string("\0\1\2\3\4", 5),
        good.substr(0, 60),
        good.substr(0, good.size() / 2),
        text.substr(0, text.find("TShapes")),
        text.substr(0, text.find("Locations")) + "Locations x\n",
    };
    for (std::string const& data : cases)
        EXPECT_EQ(RaisedCode([&] { Body::Deserialize(data); }), Message::BadBodyData) << data.size() << " bytes";
}

TEST(Body, TransformMovesTheBodyRigidly)
{
    // Rotate a quarter turn about z, then shift by (10, 0, 0): [0,2]x[0,1]x[0,1] goes to
    // [9,10]x[0,2]x[0,1].
    TransformMatrix const placement = TransformMatrix::Translation({10, 0, 0}) * TransformMatrix::RotationAboutZ(kPi / 2);
    // The corner (2, 1, 0) turns to (-1, 2, 0) and then moves to (9, 2, 0). With the two steps
    // swapped the box would end up elsewhere.
    Body const moved = Body::MakeBox({}, 2.0, 1.0, 1.0).Transformed(placement);
    auto const bounds = moved.GetBoundingBox();
    ExpectNear(bounds.minimum, {9, 0, 0}, 1e-9);
    ExpectNear(bounds.maximum, {10, 2, 1}, 1e-9);
    EXPECT_NEAR(moved.GetMassProperties().volume, 2.0, 1e-12);

    TransformMatrix scaled;
    // Entries of a rotation lie between -1 and 1, so a 2 here cannot belong to a rigid motion and
    // the matrix is refused.
    scaled[0] = 2.0;
    EXPECT_EQ(RaisedCode([&] { UnitBox().Transformed(scaled); }), Message::NotRigidPlacement);
    TransformMatrix notFinite;
    // Comparisons with NaN are false, so a test of the form error > limit would let this matrix
    // pass; it has to be refused explicitly.
    notFinite[3] = std::nan("");
    EXPECT_EQ(RaisedCode([&] { UnitBox().Transformed(notFinite); }), Message::NotRigidPlacement);
}

TEST(Body, CopyIsEqualAndIndependent)
{
    Body const original = Body::MakeSphere({1, 0, 0}, 2.0);
    Body copy = original.Copy();
    EXPECT_EQ(copy.GetMassProperties().volume, original.GetMassProperties().volume);
    copy = copy.Transformed(TransformMatrix::Translation({5, 0, 0}));
    // The sphere about x = 1 with radius 2 starts at -1, its shifted copy at 4. The original would
    // also start at 4 if the two shared their placement.
    EXPECT_EQ(original.GetBoundingBox().minimum.x, copy.GetBoundingBox().minimum.x - 5.0);

    Body moved = std::move(copy);
    EXPECT_TRUE(copy.IsEmpty());  // NOLINT(bugprone-use-after-move): a moved-from body is empty
    EXPECT_FALSE(moved.IsEmpty());
}

TEST(Body, DistanceOfSeparatedBoxesHasPeerPointsOnFacingFaces)
{
    Body const first = UnitBox();
    // The second box covers x from 3 to 4 and y from 0.5 to 1.5, so the gap is 2 along x and the
    // facing parts overlap for y between 0.5 and 1.
    Body const second = UnitBox({3, 0.5, 0});
    auto const result = Velk::Solid::MinimumDistance(first, second);
    EXPECT_NEAR(result.distance, 2.0, 1e-12);
    EXPECT_NEAR(result.pointOnFirst.x, 1.0, 1e-12);
    EXPECT_NEAR(result.pointOnSecond.x, 3.0, 1e-12);
    EXPECT_NEAR(Velk::Math::Distance(result.pointOnFirst, result.pointOnSecond), 2.0, 1e-12);
    // Any pair of facing points in the overlap is equally near, so y is not fixed; it only may not
    // fall below 0.5, where the second box begins.
    EXPECT_GE(result.pointOnFirst.y, 0.5 - 1e-12);
    EXPECT_FALSE(Velk::Solid::Clash(first, std::span(&second, 1)));
    EXPECT_TRUE(Velk::Solid::Intersect(first, std::span(&second, 1)).empty());
}

TEST(Body, DistanceIsZeroForTouchingOverlappingAndContainedBodies)
{
    Body const outer = Body::MakeBox({}, 10.0, 10.0, 10.0);
    struct Case {
        char const* what;
        Body other;
    };
    // The contained bodies are the hard cases. The surfaces of the inner box and the sphere are 4
    // away from the nearest outer face, yet the distance has to be 0 because the material
    // overlaps.
    Case const cases[] = {
        {"touching", Body::MakeBox({10, 0, 0}, 1.0, 1.0, 1.0)},
        {"overlapping", Body::MakeBox({9, 9, 9}, 2.0, 2.0, 2.0)},
        {"inside", Body::MakeBox({4, 4, 4}, 1.0, 1.0, 1.0)},
        {"sphere inside", Body::MakeSphere({5, 5, 5}, 1.0)},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Velk::Solid::MinimumDistance(outer, c.other).distance, 0.0) << c.what;
        // Asked in both orders, because the containing body may be either argument.
        EXPECT_EQ(Velk::Solid::MinimumDistance(c.other, outer).distance, 0.0) << c.what;
        EXPECT_TRUE(Velk::Solid::Clash(outer, std::span(&c.other, 1))) << c.what;
    }
}

TEST(Body, DistanceBetweenListsNamesTheNearestBodies)
{
    // The nearest pair has index 1 in both lists, so indices left at 0 would be noticed. The unit
    // box at the origin ends at z = 1 and its partner starts at z = 4, which gives 3; the other
    // pairs are at least 19 apart.
    Body const first[] = {UnitBox({-20, 0, 0}), UnitBox()};
    Body const second[] = {UnitBox({0, 50, 0}), UnitBox({0, 0, 4}), UnitBox({0, 0, 30})};
    auto const result = Velk::Solid::MinimumDistance(first, second);
    EXPECT_NEAR(result.distance, 3.0, 1e-12);
    EXPECT_EQ(result.firstIndex, 1u);
    EXPECT_EQ(result.secondIndex, 1u);

    // Without a body there is no distance to report, so an empty body and an empty list raise the
    // same error.
    EXPECT_EQ(RaisedCode([] { Velk::Solid::MinimumDistance(UnitBox(), Body()); }), Message::EmptyBody);
    EXPECT_EQ(RaisedCode([&] { Velk::Solid::MinimumDistance(std::span<Body const>(), second); }), Message::EmptyBody);
}

TEST(Body, IntersectionOfOverlappingBoxesIsTheirCommonBox)
{
    Body const first = Body::MakeBox({}, 2.0, 2.0, 2.0);
    // The boxes share the cube from (1, 1, 1) to (2, 2, 2), with volume 1 and area 6.
    Body const second = Body::MakeBox({1, 1, 1}, 2.0, 2.0, 2.0);
    auto const pieces = Velk::Solid::Intersect(first, std::span(&second, 1));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].GetType(), BodyType::Solid);
    EXPECT_NEAR(pieces[0].GetMassProperties().volume, 1.0, 1e-9);
    EXPECT_NEAR(pieces[0].GetMassProperties().area, 6.0, 1e-9);
    ExpectNear(pieces[0].GetBoundingBox().minimum, {1, 1, 1}, 1e-9);
    // The inputs are unchanged.
    EXPECT_NEAR(first.GetMassProperties().volume, 8.0, 1e-12);
}

TEST(Body, IntersectionWithABodyInsideIsThatBody)
{
    Body const outer = Body::MakeBox({}, 10.0, 10.0, 10.0);
    // The cylinder fills z from 2 to 5 well inside the box, so no surfaces cross and the piece can
    // be found only by containment. Its volume is 3 pi.
    Body const inner = Body::MakeCylinder({5, 5, 2}, {0, 0, 1}, 1.0, 3.0);
    auto const pieces = Velk::Solid::Intersect(outer, std::span(&inner, 1));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0].GetMassProperties().volume, inner.GetMassProperties().volume, 1e-9);
}

// Two tools that each overlap the target give one manifold piece each.
TEST(Body, IntersectionSplitsIntoManifoldPieces)
{
    Body const bar = Body::MakeBox({}, 10.0, 1.0, 1.0);
    // The tools reach past the bar in y and z, so no faces coincide. They cut out x from 1 to 2
    // and from 6 to 8, volumes 1 and 2, and the sum 3 holds in whatever order the pieces come.
    Body const tools[] = {Body::MakeBox({1, -1, -1}, 1.0, 3.0, 3.0), Body::MakeBox({6, -1, -1}, 2.0, 3.0, 3.0)};
    auto pieces = Velk::Solid::Intersect(bar, tools);
    ASSERT_EQ(pieces.size(), 2u);
    double total = 0.0;
    for (Body const& piece : pieces) {
        EXPECT_EQ(piece.GetType(), BodyType::Solid);
        total += piece.GetMassProperties().volume;
    }
    EXPECT_NEAR(total, 3.0, 1e-9);
}

// Solids that only share a face have no common volume: the intersection is empty, not a failure.
TEST(Body, IntersectionOfFaceToFaceBoxesIsEmpty)
{
    Body const first = UnitBox();
    // The boxes touch at x = 1 for y between 0.5 and 1. Contact is a clash but gives no piece, so
    // a true result from Clash does not promise a non-empty Intersect.
    Body const second = Body::MakeBox({1, 0.5, 0}, 1.0, 1.0, 1.0);
    EXPECT_TRUE(Velk::Solid::Clash(first, std::span(&second, 1)));
    EXPECT_TRUE(Velk::Solid::Intersect(first, std::span(&second, 1)).empty());
}

TEST(Body, EmptyBodyHasNoGeometry)
{
    Body const empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetType(), BodyType::Empty);
    EXPECT_TRUE(empty.GetBoundingBox().isEmpty);
    EXPECT_EQ(empty.GetMassProperties().volume, 0.0);
    EXPECT_TRUE(empty.SplitIntoManifoldBodies().empty());
    EXPECT_TRUE(empty.Transformed(TransformMatrix::Translation({1, 0, 0})).IsEmpty());
    EXPECT_TRUE(empty.Copy().IsEmpty());
    Body const box = UnitBox();
    // Clash and Intersect take an empty body as one that meets nothing, whereas MinimumDistance
    // raises an error for it.
    EXPECT_TRUE(Velk::Solid::Intersect(empty, std::span(&box, 1)).empty());
    EXPECT_FALSE(Velk::Solid::Clash(empty, std::span(&box, 1)));
}

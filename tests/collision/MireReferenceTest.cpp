// The toolkit against a brute-force reference on random placements: every triangle of one body
// against every triangle of the other, a point-in-convex-body test for containment, and the smallest
// triangle-to-triangle distance for clearances.
#include "collision/CollisionMeshes.hpp"
#include "collision/Velk_Mire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace TarvicTest;

namespace {

Point operator-(Point a, Point b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point operator+(Point a, Point b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point operator*(double s, Point a) { return {s * a[0], s * a[1], s * a[2]}; }
double Dot(Point a, Point b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point Cross(Point a, Point b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

using Triangle = std::array<Point, 3>;

// Applies the top three rows of the row-major matrix, so the translation sits in elements 3, 7 and
// 11; the last row is not read. Row r = 1, for example, uses m[4] to m[6] and adds m[7].
std::vector<Triangle> Placed(TriangleMesh const& mesh, MIRE_TransformMatrix const& m)
{
    auto apply = [&](Point p) {
        Point q{};
        for (int r = 0; r < 3; ++r)
            q[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
        return q;
    };
    std::vector<Triangle> triangles;
    for (int t = 0; t < mesh.TriangleCount(); ++t)
        triangles.push_back({apply(mesh.Vertex(mesh.triangles[3 * t])), apply(mesh.Vertex(mesh.triangles[3 * t + 1])),
                             apply(mesh.Vertex(mesh.triangles[3 * t + 2]))});
    return triangles;
}

// Compares the signs of the endpoints' offsets along the unnormalised normal, then tests where the
// segment crosses the plane against the three edges. The normal comes from the triangle's own
// corner order, so either winding works.
bool SegmentHitsTriangle(Point p, Point q, Triangle const& t)
{
    Point const n = Cross(t[1] - t[0], t[2] - t[0]);
    double const dp = Dot(n, p - t[0]), dq = Dot(n, q - t[0]);
    if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0) || dp == dq)
        return false;  // both on one side, or in the plane (which random placements never give)
    // The offsets change linearly along the segment: dp = 3 and dq = -1 put the crossing 3/4 of
    // the way from p to q. The return above has excluded dp == dq, so the divisor is not zero.
    Point const x = p + (dp / (dp - dq)) * (q - p);
    for (int k = 0; k < 3; ++k) {
        // Only a strictly negative value rejects, so a crossing exactly on an edge or corner is a
        // hit.
        if (Dot(n, Cross(t[(k + 1) % 3] - t[k], x - t[k])) < 0)
            return false;
    }
    return true;
}

// Both directions are needed: a small triangle can pierce a large one without any edge of the
// large one reaching it. Overlap within a common plane is not detected.
bool TrianglesIntersect(Triangle const& a, Triangle const& b)
{
    for (int k = 0; k < 3; ++k) {
        if (SegmentHitsTriangle(a[k], a[(k + 1) % 3], b) || SegmentHitsTriangle(b[k], b[(k + 1) % 3], a))
            return true;
    }
    return false;
}

/// For a convex body: inside every face plane, the planes oriented away from the body's centroid.
bool InsideConvex(Point p, std::vector<Triangle> const& body)
{
    Point centroid{};
    // Averages all triangle corners. Shared vertices count once per triangle, which shifts the
    // mean but keeps it inside a convex body, and that is enough to orient the planes.
    for (Triangle const& t : body)
        centroid = centroid + (1.0 / (3.0 * body.size())) * (t[0] + t[1] + t[2]);
    for (Triangle const& t : body) {
        Point n = Cross(t[1] - t[0], t[2] - t[0]);
        if (Dot(n, centroid - t[0]) > 0)
            n = -1.0 * n;
        // A point exactly on a face plane counts as outside.
        if (Dot(n, p - t[0]) >= 0)
            return false;
    }
    return true;
}

// Projects the point onto the plane; if the foot lies in the triangle the perpendicular distance
// is the answer, otherwise the nearest edge point is. The triangle must have an area, since nn is
// a divisor.
double PointTriangleDistance(Point p, Triangle const& t)
{
    Point const n = Cross(t[1] - t[0], t[2] - t[0]);
    double const nn = Dot(n, n);
    Point const projected = p - (Dot(n, p - t[0]) / nn) * n;
    bool inside = true;
    for (int k = 0; k < 3; ++k)
        inside = inside && Dot(n, Cross(t[(k + 1) % 3] - t[k], projected - t[k])) >= 0;
    if (inside)
        return std::abs(Dot(n, p - t[0])) / std::sqrt(nn);
    double best = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        Point const e = t[(k + 1) % 3] - t[k];
        // The clamped parameter keeps the nearest point on the edge itself: a point beyond either
        // end is measured to that corner.
        Point const d = t[k] + Clamp01(Dot(p - t[k], e) / Dot(e, e)) * e - p;
        best = std::min(best, std::sqrt(Dot(d, d)));
    }
    return best;
}

/// Distance between the segments p0-p1 and q0-q1 (closest points by clamped parameters).
double SegmentDistance(Point p0, Point p1, Point q0, Point q1)
{
    Point const d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    double const a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r), c = Dot(d1, r), b = Dot(d1, d2);
    double const denominator = a * e - b * b;
    // The denominator is a * e times the squared sine of the angle between the segments, so the
    // threshold is relative to their lengths. Nearly parallel segments start from s = 0, and t
    // follows from that.
    double s = denominator > 1e-12 * a * e ? Clamp01((b * f - c * e) / denominator) : 0.0;
    double t = (b * s + f) / e;
    // Once t is clamped, the old s no longer belongs to it and is solved again. For p from (0,0,0)
    // to (1,0,0) and q from (3,1,0) to (3,5,0), t = -0.25 becomes 0, s stays 1 and the distance is
    // sqrt(5).
    if (t < 0.0 || t > 1.0) {
        t = Clamp01(t);
        s = Clamp01((t * b - c) / a);
    }
    Point const gap = (p0 + s * d1) - (q0 + t * d2);
    return std::sqrt(Dot(gap, gap));
}

// For triangles that do not cross, the closest points include a corner of one or lie on an edge of
// each, so these tests suffice. Crossing triangles can still give a positive value, which is why
// Compute sets the distance to zero itself.
double TriangleDistance(Triangle const& a, Triangle const& b)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        best = std::min({best, PointTriangleDistance(a[i], b), PointTriangleDistance(b[i], a)});
        for (int j = 0; j < 3; ++j)
            best = std::min(best, SegmentDistance(a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3]));
    }
    return best;
}

struct Reference {
    bool surfacesMeet = false;
    bool contained = false;
    double distance = 0.0;
};

/// The largest gap between the triangles' boxes along an axis: a lower bound of their distance.
double BoxGap(Triangle const& a, Triangle const& b)
{
    double gap = -std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        auto const [aLo, aHi] = std::minmax({a[0][k], a[1][k], a[2][k]});
        auto const [bLo, bHi] = std::minmax({b[0][k], b[1][k], b[2][k]});
        // Intervals 0..10 and 13..20 give 3; the value is negative when the boxes overlap on all
        // three axes.
        gap = std::max({gap, aLo - bHi, bLo - aHi});
    }
    return gap;
}

Reference Compute(std::vector<Triangle> const& a, std::vector<Triangle> const& b)
{
    Reference reference;
    reference.distance = std::numeric_limits<double>::infinity();
    for (Triangle const& ta : a) {
        for (Triangle const& tb : b) {
            double const gap = BoxGap(ta, tb);
            // The distance is never negative, so this shortcut cannot skip a pair whose boxes
            // overlap, and no crossing is lost to it.
            if (gap >= reference.distance)
                continue;
            if (gap <= 0.0 && TrianglesIntersect(ta, tb))
                reference.surfacesMeet = true;
            reference.distance = std::min(reference.distance, TriangleDistance(ta, tb));
        }
    }
    // When the surfaces do not cross, each body lies wholly inside or wholly outside the other, so
    // one corner decides. Both directions are asked because either may be the outer one. Both
    // bodies must be convex and have at least one triangle.
    reference.contained = !reference.surfacesMeet && (InsideConvex(a[0][0], b) || InsideConvex(b[0][0], a));
    // The loop measured surface to surface: a cube of half size 8 centred and aligned in a box of
    // half size 50 would otherwise report 42.
    if (reference.surfacesMeet || reference.contained)
        reference.distance = 0.0;
    return reference;
}

// Four normal draws scaled to unit length form a uniformly distributed rotation quaternion, which
// is written out as a matrix. The position is uniform in a cube, each coordinate within plus or
// minus range.
MIRE_TransformMatrix RandomPlacement(std::mt19937& random, double range)
{
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> position(-range, range);
    double w = normal(random), x = normal(random), y = normal(random), z = normal(random);
    double const length = std::sqrt(w * w + x * x + y * y + z * z);
    w /= length, x /= length, y /= length, z /= length;
    return {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),     position(random),
            2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),     position(random),
            2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y), position(random),
            0,                       0,                       0,                       1};
}

struct Shapes {
    const char* name;
    TriangleMesh first;
    TriangleMesh second;
};

void PrintTo(Shapes const& shapes, std::ostream* os)
{
    *os << shapes.name;
}

class MireReference : public ::testing::TestWithParam<Shapes> {};

TEST_P(MireReference, AgreesWithBruteForceOnRandomPlacements)
{
    Shapes const& shapes = GetParam();
    double const clearance = 15.0;
    ToolkitScope toolkit;
    Body first = MakeBody(1, shapes.first);
    Body second = MakeBody(2, shapes.second);
    Handle touching = Hold(MIRE_CreateCollModel());
    Handle near = Hold(MIRE_CreateCollModel());
    MIRE_AddCollisionPair(touching.get(), first.Component(), second.Component(), 0.0);
    // The pair is added in the opposite order to the one above, so the ids read back below must be
    // 2, then 1.
    MIRE_AddCollisionPair(near.get(), second.Component(), first.Component(), clearance);

    std::mt19937 random(20240517);
    int surfaces = 0, contained = 0, withinClearance = 0, apart = 0;
    for (int step = 0; step < 150; ++step) {
        MIRE_TransformMatrix const placementA = RandomPlacement(random, 10.0);
        MIRE_TransformMatrix const placementB = RandomPlacement(random, 90.0);
        Reference const reference = Compute(Placed(shapes.first, placementA), Placed(shapes.second, placementB));
        if (std::abs(reference.distance - clearance) < 1e-6)
            continue;  // on the clearance itself either answer is right
        bool const colliding = reference.surfacesMeet || reference.contained;
        // Each step that gets here raises exactly one of the four counters, since a colliding pair
        // has distance 0.
        surfaces += reference.surfacesMeet;
        contained += reference.contained;
        withinClearance += !colliding && reference.distance < clearance;
        apart += reference.distance >= clearance;

        MIRE_StartMove();
        MIRE_MoveLinearAbs(first.Component(), placementA);
        MIRE_MoveLinearAbs(second.Component(), placementB);
        MIRE_Update();
        EXPECT_EQ(MIRE_GetCollisionCount(touching.get()), colliding ? 1 : 0) << "step " << step;
        // Colliding placements count here too, with an expected distance of 0.
        int const expectedNear = reference.distance < clearance ? 1 : 0;
        // Stops the test on a mismatch, because the read below needs entry 1 to exist.
        ASSERT_EQ(MIRE_GetCollisionCount(near.get()), expectedNear) << "step " << step;
        if (expectedNear == 1) {
            int idA = 0, idB = 0;
            EXPECT_NEAR(MIRE_GetCollision(near.get(), 1, &idA, &idB), reference.distance, 1e-6) << "step " << step;
            EXPECT_EQ(idA, 2);
            EXPECT_EQ(idB, 1);
        }
        MIRE_EndMove();
    }
    // The placements must exercise every outcome, or the comparison proves little.
    EXPECT_GT(surfaces, 10);
    EXPECT_GT(withinClearance, 5);
    EXPECT_GT(apart, 10);
    // Containment is demanded by shape name: a new pair whose name includes "Small" must produce
    // it at least once.
    if (std::string(shapes.name).find("Small") != std::string::npos) {
        EXPECT_GT(contained, 0);
    }
}

// Every shape must be convex for the containment reference to hold. The names become test names,
// so they must be unique and made of characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MireReference,
    ::testing::Values(Shapes{"BoxAndSphere", BoxMesh({-50, -50, -50}, {50, 50, 50}), SphereMesh({0, 0, 0}, 40, 12, 6)},
                      Shapes{"BoxAndSmallCube", BoxMesh({-50, -50, -50}, {50, 50, 50}), BoxMesh({-8, -8, -8}, {8, 8, 8})},
                      Shapes{"SphereAndSmallCube", SphereMesh({0, 0, 0}, 45, 12, 6), BoxMesh({-8, -8, -8}, {8, 8, 8})},
                      Shapes{"SlabAndBox", BoxMesh({-80, -10, -30}, {80, 10, 30}), BoxMesh({-50, -50, -50}, {50, 50, 50})}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace

// Host mathematics: points, vectors, 3x3 matrices and 4x4 placements, with the host's MTX3_ and MTX4_
// functions over them.
//
// Conventions that every placement of the system shares:
//  - A Velk::Math::TransformMatrix holds 16 doubles row by row. The 3x3 rotation stands in rows 1 to 3,
//    columns 1 to 3, the translation in the fourth column of rows 1 to 3, and the last row is 0 0 0 1.
//  - It acts on column vectors: a point p of the local frame is M p = R p + t in the outer frame. So the
//    columns of R are the local axes seen from outside.
//  - A Velk::Math::Matrix3 that describes a frame's orientation (MTX3_init_x, MTX3_init_z, coordinate
//    systems, junctions) holds the frame's x, y and z axis directions as its rows; its transpose is the
//    rotation part of the frame's placement.
//  - Products compose in the order of application: MTX4_multiply (first, second, product) gives the
//    placement that applies first and then second, that is second x first in matrix algebra.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace Velk::Math {

struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(Vector3 const&, Vector3 const&) = default;
};

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(Point3 const&, Point3 const&) = default;
};

using Point = Point3;
using Vector = Vector3;

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(double s, Vector3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline Point3 operator+(Point3 p, Vector3 v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
inline Point3 operator-(Point3 p, Vector3 v) { return {p.x - v.x, p.y - v.y, p.z - v.z}; }
inline Vector3 operator-(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

double Dot(Vector3 a, Vector3 b);
Vector3 Cross(Vector3 a, Vector3 b);
double Length(Vector3 a);
double Distance(Point3 a, Point3 b);

/// A 3x3 matrix of 9 doubles, row by row. Default: the identity.
struct Matrix3 {
    std::array<double, 9> values{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

    static Matrix3 Identity() { return {}; }

    double& operator[](std::size_t index) { return values[index]; }
    double operator[](std::size_t index) const { return values[index]; }
    double& operator()(std::size_t row, std::size_t column) { return values[3 * row + column]; }
    double operator()(std::size_t row, std::size_t column) const { return values[3 * row + column]; }
    double* data() { return values.data(); }
    double const* data() const { return values.data(); }

    Vector3 Row(std::size_t row) const { return {values[3 * row], values[3 * row + 1], values[3 * row + 2]}; }
    Vector3 Column(std::size_t column) const { return {values[column], values[3 + column], values[6 + column]}; }
    Matrix3 Transposed() const;
    double Determinant() const;

    friend bool operator==(Matrix3 const&, Matrix3 const&) = default;
};

using Matrix = Matrix3;

/// Matrix product a x b.
Matrix3 operator*(Matrix3 const& a, Matrix3 const& b);
Vector3 operator*(Matrix3 const& a, Vector3 v);

/// A placement of 16 doubles, row by row, in the layout of the file comment. Default: the identity.
struct TransformMatrix {
    std::array<double, 16> values{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};

    static TransformMatrix Identity() { return {}; }
    static TransformMatrix Translation(Vector3 offset);
    /// Rotations by angleRadians about the x, y or z axis through the origin (right-hand rule).
    static TransformMatrix RotationAboutX(double angleRadians);
    static TransformMatrix RotationAboutY(double angleRadians);
    static TransformMatrix RotationAboutZ(double angleRadians);
    /// The placement [rotation | origin]: the 16 doubles r0 r1 r2 o.x, r3 r4 r5 o.y, r6 r7 r8 o.z, 0 0 0 1.
    static TransformMatrix FromRotationAndOrigin(Matrix3 const& rotation, Point3 origin);

    double& operator[](std::size_t index) { return values[index]; }
    double operator[](std::size_t index) const { return values[index]; }
    double& operator()(std::size_t row, std::size_t column) { return values[4 * row + column]; }
    double operator()(std::size_t row, std::size_t column) const { return values[4 * row + column]; }
    double* data() { return values.data(); }
    double const* data() const { return values.data(); }

    /// Elements 0, 1, 2, 4, 5, 6, 8, 9 and 10.
    Matrix3 GetRotation() const;
    /// Elements 3, 7 and 11.
    Point3 GetOrigin() const;
    Vector3 GetTranslation() const;

    friend bool operator==(TransformMatrix const&, TransformMatrix const&) = default;
};

/// Matrix product a x b: the placement that applies b first, then a (MTX4_multiply (b, a, product)).
TransformMatrix operator*(TransformMatrix const& a, TransformMatrix const& b);

/// Whether the first three columns of m are those of the identity (zeros of either sign): m moves along
/// its last column only, as a translation does.
inline bool MovesAlongOnly(TransformMatrix const& m)
{
    return m[0] == 1.0 && m[1] == 0.0 && m[2] == 0.0 && m[4] == 0.0 && m[5] == 1.0 && m[6] == 0.0 && m[8] == 0.0 &&
           m[9] == 0.0 && m[10] == 1.0 && m[12] == 0.0 && m[13] == 0.0 && m[14] == 0.0;
}

/// Whether every element of m is finite.
inline bool IsFinite(TransformMatrix const& m)
{
    bool finite = true;
    for (double const value : m.values)
        finite &= std::isfinite(value);
    return finite;
}

/// a with every element of its first three columns plus 0.0 (a -0.0 becomes +0.0): the first three
/// columns of MultiplyMovingAlong(a, b) for every b.
inline TransformMatrix MovingAlongColumns(TransformMatrix const& a)
{
    TransformMatrix columns = a;
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 3; ++column)
            columns[4 * row + column] = a[4 * row + column] + 0.0;
    return columns;
}

/// An element of the last column of MultiplyMovingAlong(a, b): x0 to x3 the row of a, y3 y7 y11 y15 the
/// last column of b.
inline double MovingAlongLast(double x0, double x1, double x2, double x3, double y3, double y7, double y11,
                              double y15)
{
    return 0.0 + x0 * y3 + x1 * y7 + x2 * y11 + x3 * y15;
}

/// a * b bit for bit, for a whose elements are all finite (IsFinite) and b that moves along only
/// (MovesAlongOnly), in a quarter of the products.
/// Its first three columns are those of MovingAlongColumns(a), whatever b, its last column that of
/// MovingAlongLast.
inline TransformMatrix MultiplyMovingAlong(TransformMatrix const& a, TransformMatrix const& b)
{
    // In the plain sum of an element of the first three columns, every term but a's element times 1 is a
    // finite value times a zero: a zero of either sign. Zeros added to 0.0 leave +0.0, 0.0 plus the term
    // is the term plus 0.0 (a -0.0 becomes +0.0), and zeros added to that change nothing.
    TransformMatrix product = MovingAlongColumns(a);
    for (std::size_t row = 0; row < 4; ++row)
        product[4 * row + 3] = MovingAlongLast(a[4 * row], a[4 * row + 1], a[4 * row + 2], a[4 * row + 3], b[3], b[7],
                                               b[11], b[15]);
    return product;
}

/// The point or vector carried by a placement (the last row is taken to be 0 0 0 1).
Point3 TransformPoint(TransformMatrix const& placement, Point3 point);
Vector3 TransformVector(TransformMatrix const& placement, Vector3 vector);

/// The inverse of a rigid placement: rotation transposed, translation -R^T t. Exact in the rotation
/// part; meaningful only when the rotation is orthonormal, as MTX4_fixup leaves it.
TransformMatrix InvertRigid(TransformMatrix const& placement);

/// Largest absolute difference of the elements.
double MaxDifference(TransformMatrix const& a, TransformMatrix const& b);

}  // namespace Velk::Math

/// The orientation whose x axis (first row) is the direction xAxis, normalised, completed to a
/// right-handed orthonormal frame (the identity for +x). Returns false, leaving matrix unchanged, when
/// the direction is zero or not finite.
bool MTX3_init_x(Velk::Math::Vector3 xAxis, Velk::Math::Matrix3& matrix);

/// The orientation whose z axis (third row) is the direction zAxis, normalised, completed to a
/// right-handed orthonormal frame (the identity for +z). Returns false, leaving matrix unchanged, when
/// the direction is zero or not finite.
bool MTX3_init_z(Velk::Math::Vector3 zAxis, Velk::Math::Matrix3& matrix);

/// product = the placement that applies first, then second (second x first in matrix algebra). The
/// product may be the same object as either operand.
void MTX4_multiply(Velk::Math::TransformMatrix const& first, Velk::Math::TransformMatrix const& second,
                   Velk::Math::TransformMatrix& product);

/// Whether every element differs from the identity's by no more than tolerance.
bool MTX4_is_identity(Velk::Math::TransformMatrix const& matrix, double tolerance);

/// Repairs a placement in place and answers whether it is usable. Usable: every element finite, the
/// last row 0 0 0 1 within 1e-9 (then set exactly), and a rotation part that is a proper rotation up
/// to small errors (columns of unit length and mutually orthogonal within 1e-6, determinant
/// positive); the rotation is then replaced by the nearest orthonormal matrix. A placement that is
/// already orthonormal to rounding is left bit for bit as it is. An unusable matrix is left unchanged.
bool MTX4_fixup(Velk::Math::TransformMatrix& matrix);

/// inverse = the inverse of a rigid placement (Velk::Math::InvertRigid). inverse may be transform.
void OCC_invert_transform(Velk::Math::TransformMatrix const& transform, Velk::Math::TransformMatrix& inverse);

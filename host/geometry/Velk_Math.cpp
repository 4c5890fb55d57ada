#include "Velk_Math.hpp"

#include <cfloat>
#include <cmath>

namespace Velk::Math {

double Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 Cross(Vector3 a, Vector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(Vector3 a) { return std::sqrt(Dot(a, a)); }

double Distance(Point3 a, Point3 b) { return Length(a - b); }

Matrix3 Matrix3::Transposed() const
{
    Matrix3 result;
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column)
            result(row, column) = (*this)(column, row);
    return result;
}

double Matrix3::Determinant() const
{
    return Dot(Row(0), Cross(Row(1), Row(2)));
}

Matrix3 operator*(Matrix3 const& a, Matrix3 const& b)
{
    Matrix3 result;
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 3; ++k)
                sum += a(row, k) * b(k, column);
            result(row, column) = sum;
        }
    return result;
}

Vector3 operator*(Matrix3 const& a, Vector3 v)
{
    return {Dot(a.Row(0), v), Dot(a.Row(1), v), Dot(a.Row(2), v)};
}

TransformMatrix TransformMatrix::Translation(Vector3 offset)
{
    TransformMatrix result;
    result[3] = offset.x;
    result[7] = offset.y;
    result[11] = offset.z;
    return result;
}

namespace {

// Rotation by angle in the plane of axes first and second (a right-handed pair).
TransformMatrix PlaneRotation(std::size_t first, std::size_t second, double angleRadians)
{
    double const c = std::cos(angleRadians);
    double const s = std::sin(angleRadians);
    TransformMatrix result;
    result(first, first) = c;
    result(first, second) = -s;
    result(second, first) = s;
    result(second, second) = c;
    return result;
}

}  // namespace

TransformMatrix TransformMatrix::RotationAboutX(double angleRadians) { return PlaneRotation(1, 2, angleRadians); }
TransformMatrix TransformMatrix::RotationAboutY(double angleRadians) { return PlaneRotation(2, 0, angleRadians); }
TransformMatrix TransformMatrix::RotationAboutZ(double angleRadians) { return PlaneRotation(0, 1, angleRadians); }

TransformMatrix TransformMatrix::FromRotationAndOrigin(Matrix3 const& rotation, Point3 origin)
{
    TransformMatrix result;
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column)
            result(row, column) = rotation(row, column);
    result[3] = origin.x;
    result[7] = origin.y;
    result[11] = origin.z;
    return result;
}

Matrix3 TransformMatrix::GetRotation() const
{
    Matrix3 result;
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column)
            result(row, column) = (*this)(row, column);
    return result;
}

Point3 TransformMatrix::GetOrigin() const { return {values[3], values[7], values[11]}; }

Vector3 TransformMatrix::GetTranslation() const { return {values[3], values[7], values[11]}; }

TransformMatrix operator*(TransformMatrix const& a, TransformMatrix const& b)
{
    // Each element is summed from 0.0 over k = 0 to 3 in that order, as a plain triple loop does, into a
    // local array that no store can alias with a factor; the loops are unrolled so that the factors stay
    // in registers. The result is that of the plain loop bit for bit.
    double const* x = a.data();
    double const* y = b.data();
    std::array<double, 16> product;
#pragma GCC unroll 4
    for (std::size_t row = 0; row < 4; ++row) {
#pragma GCC unroll 4
        for (std::size_t column = 0; column < 4; ++column)
            product[4 * row + column] = 0.0 + x[4 * row] * y[column] + x[4 * row + 1] * y[4 + column] +
                                        x[4 * row + 2] * y[8 + column] + x[4 * row + 3] * y[12 + column];
    }
    TransformMatrix result;
    result.values = product;
    return result;
}

Point3 TransformPoint(TransformMatrix const& m, Point3 p)
{
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

Vector3 TransformVector(TransformMatrix const& m, Vector3 v)
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

TransformMatrix InvertRigid(TransformMatrix const& m)
{
    TransformMatrix result;
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column)
            result(row, column) = m(column, row);
        result(row, 3) = -(m(0, row) * m[3] + m(1, row) * m[7] + m(2, row) * m[11]);
    }
    return result;
}

double MaxDifference(TransformMatrix const& a, TransformMatrix const& b)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < 16; ++i)
        largest = std::fmax(largest, std::fabs(a[i] - b[i]));
    return largest;
}

}  // namespace Velk::Math

using Velk::Math::Matrix3;
using Velk::Math::TransformMatrix;
using Velk::Math::Vector3;

namespace {

bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The world axis least aligned with the direction (the lowest index among equals), so that its part
// orthogonal to the direction is never small.
Vector3 LeastAlignedAxis(Vector3 direction)
{
    double const ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
    if (ax <= ay && ax <= az)
        return {1.0, 0.0, 0.0};
    if (ay <= az)
        return {0.0, 1.0, 0.0};
    return {0.0, 0.0, 1.0};
}

// Unit vector along direction; false for a zero or non-finite one.
bool Normalise(Vector3& direction)
{
    if (!IsFinite(direction))
        return false;
    double const length = Velk::Math::Length(direction);
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    direction = (1.0 / length) * direction;
    return true;
}

// A unit vector orthogonal to the unit vector axis.
Vector3 Orthogonal(Vector3 axis)
{
    Vector3 const helper = LeastAlignedAxis(axis);
    Vector3 other = helper - Velk::Math::Dot(helper, axis) * axis;
    Normalise(other);
    return other;
}

void SetRows(Matrix3& matrix, Vector3 x, Vector3 y, Vector3 z)
{
    matrix = Matrix3{{x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z}};
}

// Largest deviation of R^T R from the identity.
double OrthonormalityError(Matrix3 const& rotation)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            double const dot = Velk::Math::Dot(rotation.Column(i), rotation.Column(j));
            largest = std::fmax(largest, std::fabs(dot - (i == j ? 1.0 : 0.0)));
        }
    return largest;
}

// Inverse transpose through the cofactors: cofactor matrix / determinant.
Matrix3 InverseTranspose(Matrix3 const& m)
{
    Vector3 const r0 = m.Row(0), r1 = m.Row(1), r2 = m.Row(2);
    Vector3 const c0 = Velk::Math::Cross(r1, r2), c1 = Velk::Math::Cross(r2, r0), c2 = Velk::Math::Cross(r0, r1);
    double const inverseDeterminant = 1.0 / Velk::Math::Dot(r0, c0);
    Matrix3 result;
    SetRows(result, inverseDeterminant * c0, inverseDeterminant * c1, inverseDeterminant * c2);
    return result;
}

}  // namespace

bool MTX3_init_x(Vector3 xAxis, Matrix3& matrix)
{
    if (!Normalise(xAxis))
        return false;
    Vector3 const yAxis = Orthogonal(xAxis);
    SetRows(matrix, xAxis, yAxis, Velk::Math::Cross(xAxis, yAxis));
    return true;
}

bool MTX3_init_z(Vector3 zAxis, Matrix3& matrix)
{
    if (!Normalise(zAxis))
        return false;
    Vector3 const xAxis = Orthogonal(zAxis);
    SetRows(matrix, xAxis, Velk::Math::Cross(zAxis, xAxis), zAxis);
    return true;
}

void MTX4_multiply(TransformMatrix const& first, TransformMatrix const& second, TransformMatrix& product)
{
    product = second * first;
}

bool MTX4_is_identity(TransformMatrix const& matrix, double tolerance)
{
    return Velk::Math::MaxDifference(matrix, TransformMatrix::Identity()) <= tolerance;
}

bool MTX4_fixup(TransformMatrix& matrix)
{
    constexpr double kLastRowTolerance = 1e-9;
    constexpr double kOrthonormalTolerance = 1e-6;
    // What rounding leaves in a rotation computed from sines and cosines; such a matrix is kept as it
    // is, so that fixing up an exact placement never changes it.
    constexpr double kRoundingTolerance = 4.0 * DBL_EPSILON;

    for (double value : matrix.values)
        if (!std::isfinite(value))
            return false;
    if (std::fabs(matrix[12]) > kLastRowTolerance || std::fabs(matrix[13]) > kLastRowTolerance ||
        std::fabs(matrix[14]) > kLastRowTolerance || std::fabs(matrix[15] - 1.0) > kLastRowTolerance)
        return false;

    Matrix3 rotation = matrix.GetRotation();
    double const error = OrthonormalityError(rotation);
    if (!(error <= kOrthonormalTolerance) || !(rotation.Determinant() > 0.0))
        return false;

    if (error > kRoundingTolerance) {
        // Newton's iteration for the orthogonal polar factor: the nearest rotation in the Frobenius
        // norm. Quadratic convergence from within 1e-6 needs three or four steps.
        for (int step = 0; step < 8; ++step) {
            Matrix3 const inverseTranspose = InverseTranspose(rotation);
            double change = 0.0;
            for (std::size_t i = 0; i < 9; ++i) {
                double const next = 0.5 * (rotation[i] + inverseTranspose[i]);
                change = std::fmax(change, std::fabs(next - rotation[i]));
                rotation[i] = next;
            }
            if (change <= DBL_EPSILON)
                break;
        }
        for (std::size_t row = 0; row < 3; ++row)
            for (std::size_t column = 0; column < 3; ++column)
                matrix(row, column) = rotation(row, column);
    }
    matrix[12] = 0.0;
    matrix[13] = 0.0;
    matrix[14] = 0.0;
    matrix[15] = 1.0;
    return true;
}

void OCC_invert_transform(TransformMatrix const& transform, TransformMatrix& inverse)
{
    inverse = Velk::Math::InvertRigid(transform);
}

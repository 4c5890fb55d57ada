/*
 * Checks the matrix and transform functions against hand-worked points, a plain reference product
 * and one another. Elements are indexed row by row, so in the indexes used below 3, 7 and 11 hold
 * the translation and 12 to 15 the last row. The tests share no changing state; each builds its
 * matrices from a few exact factories and compares them within a tolerance, by value or bit for
 * bit, as strictly as the property needs. Functions that return a success flag are also checked
 * for leaving their output alone when they refuse.
 */
#include "geometry/Velk_Math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using Velk::Math::Matrix3;
using Velk::Math::Point3;
using Velk::Math::TransformMatrix;
using Velk::Math::Vector3;

namespace {

// The cosine of this double is about 6e-17 rather than 0, so quarter turns are compared within a
// tolerance.
constexpr double kHalfPi = std::numbers::pi / 2.0;

void ExpectNear(Point3 actual, Point3 expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A placement with a rotation about a skew axis and a translation, built from exact pieces.
TransformMatrix SkewPlacement()
{
    // The rightmost factor acts first on a point: the turn about X by -1.1, then the turn about Z
    // by 0.3, then the shift.
    return TransformMatrix::Translation({5.0, -2.0, 7.5}) * TransformMatrix::RotationAboutZ(0.3) *
           TransformMatrix::RotationAboutX(-1.1);
}

// Gives the largest deviation of the rows' dot products from the identity: 1 for a row with
// itself, 0 for two different rows. A mirror also scores 0, which is why callers check the
// determinant as well.
double OrthonormalityError(Matrix3 const& r)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            largest = std::fmax(largest, std::fabs(Velk::Math::Dot(r.Row(i), r.Row(j)) - (i == j ? 1.0 : 0.0)));
    return largest;
}

}  // namespace

TEST(TransformMatrix, LayoutIsRowMajorWithTranslationInTheFourthColumn)
{
    // Nine different values, not a real rotation, so that a transposed or misplaced element shows
    // up.
    Matrix3 const rotation{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    TransformMatrix const m = TransformMatrix::FromRotationAndOrigin(rotation, {10, 11, 12});
    EXPECT_EQ(m.values, (std::array<double, 16>{1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 0, 0, 0, 1}));
    EXPECT_EQ(m.GetRotation(), rotation);
    EXPECT_EQ(m.GetOrigin(), (Point3{10, 11, 12}));
    EXPECT_EQ(TransformMatrix{}, TransformMatrix::Identity());
    // Tolerance 0.0 must still accept an exact identity, so a difference equal to the tolerance
    // counts as within it.
    EXPECT_TRUE(MTX4_is_identity(TransformMatrix{}, 0.0));
}

// One row of the parameterised test: the point is sent through the transform and must land on the
// expected point. The name also becomes part of the test's name, so it has to be unique and made
// of letters and digits.
struct RotationCase {
    char const* name;
    TransformMatrix rotation;
    Point3 point;
    Point3 expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RotationCase; otherwise failures would print the parameter as raw bytes.
void PrintTo(RotationCase const& c, std::ostream* os) { *os << c.name; }

class TransformMatrixRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(TransformMatrixRotation, CarriesPointsByTheRightHandRule)
{
    ExpectNear(Velk::Math::TransformPoint(GetParam().rotation, GetParam().point), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TransformMatrix, TransformMatrixRotation,
    ::testing::Values(RotationCase{"ZTakesXToY", TransformMatrix::RotationAboutZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
                      RotationCase{"ZTakesYToMinusX", TransformMatrix::RotationAboutZ(kHalfPi), {0, 1, 0}, {-1, 0, 0}},
                      RotationCase{"ZKeepsZ", TransformMatrix::RotationAboutZ(0.7), {0, 0, 3}, {0, 0, 3}},
                      RotationCase{"XTakesYToZ", TransformMatrix::RotationAboutX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
                      RotationCase{"XTakesZToMinusY", TransformMatrix::RotationAboutX(kHalfPi), {0, 0, 1}, {0, -1, 0}},
                      RotationCase{"YTakesZToX", TransformMatrix::RotationAboutY(kHalfPi), {0, 0, 1}, {1, 0, 0}},
                      RotationCase{"TranslationMovesPoints", TransformMatrix::Translation({1, 2, 3}), {1, 1, 1}, {2, 3, 4}}),
    [](auto const& info) { return std::string(info.param.name); });

// MTX4_multiply (first, second) applies first, then second.
TEST(MTX4, MultiplyAppliesFirstThenSecond)
{
    TransformMatrix const shift = TransformMatrix::Translation({10, 0, 0});
    TransformMatrix const turn = TransformMatrix::RotationAboutZ(kHalfPi);

    // The origin is shifted to (10, 0, 0) and the quarter turn then carries it to (0, 10, 0).
    TransformMatrix shiftThenTurn;
    MTX4_multiply(shift, turn, shiftThenTurn);
    ExpectNear(Velk::Math::TransformPoint(shiftThenTurn, {0, 0, 0}), {0, 10, 0});

    // In the other order the turn leaves the origin in place and the shift gives (10, 0, 0), while
    // (1, 0, 0) turns to (0, 1, 0) and ends at (10, 1, 0).
    TransformMatrix turnThenShift;
    MTX4_multiply(turn, shift, turnThenShift);
    ExpectNear(Velk::Math::TransformPoint(turnThenShift, {0, 0, 0}), {10, 0, 0});
    ExpectNear(Velk::Math::TransformPoint(turnThenShift, {1, 0, 0}), {10, 1, 0});

    // The product may be one of the operands.
    TransformMatrix inPlace = shift;
    // Output and first operand are the same object, so no element may be overwritten while it is
    // still needed for the sum.
    MTX4_multiply(inPlace, turn, inPlace);
    EXPECT_EQ(inPlace, shiftThenTurn);
}

TEST(MTX4, ProductMatchesPointByPointComposition)
{
    TransformMatrix const a = SkewPlacement();
    // The second placement both turns and shifts, so swapping the operands of the product would
    // give different points.
    TransformMatrix const b = TransformMatrix::Translation({-3, 4, 1}) * TransformMatrix::RotationAboutY(2.0);
    TransformMatrix product;
    MTX4_multiply(a, b, product);
    for (Point3 p : {Point3{0, 0, 0}, Point3{1, -2, 3}, Point3{-40, 17, 0.5}})
        ExpectNear(Velk::Math::TransformPoint(product, p),
                   Velk::Math::TransformPoint(b, Velk::Math::TransformPoint(a, p)), 1e-12);
}

// The reference for the bit-for-bit tests. The order of the terms and the starting value are part
// of the expected result, because rounding and the sign of zero depend on them.
TransformMatrix PlainProduct(TransformMatrix const& a, TransformMatrix const& b)
{
    TransformMatrix result;
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 4; ++column) {
            // Starting from 0.0 matters: 0.0 + -0.0 is 0.0, so four products of -0.0 sum to 0.0,
            // whereas a sum begun with the first product would give -0.0.
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k)
                sum += a(row, k) * b(k, column);
            result(row, column) = sum;
        }
    return result;
}

// Comparing bytes tells -0.0 from 0.0, which == treats as equal.
bool SameBits(TransformMatrix const& a, TransformMatrix const& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(double) * 16) == 0;
}

// Placements are compared bit for bit downstream (a placement handed again unchanged is recognised as
// unchanged), so the product is exactly that of the plain sum over k = 0 to 3 from 0.0, signed zeros and
// infinite elements included. (Which NaN a NaN product carries is the compiler's choice, in either.)
TEST(MTX4, ProductIsThePlainSumBitForBit)
{
    auto plain = PlainProduct;
    TransformMatrix signedZeros;
    signedZeros.values = {-0.0, 0.0, -0.0, -0.0, -1.0, -0.0, 2.0, 0.0, -0.0, 3.0, -0.0, -5.0, -0.0, -0.0, -0.0, -1.0};
    TransformMatrix nonFinite = SkewPlacement();
    // An infinite element times a zero is NaN, so a product that left out the terms for a zero in
    // the other factor would differ from the plain sum here.
    nonFinite[3] = INFINITY;
    nonFinite[6] = -INFINITY;
    std::vector<TransformMatrix> const factors{SkewPlacement(), TransformMatrix::RotationAboutY(2.0), signedZeros,
                                               nonFinite, TransformMatrix::Translation({1e300, -1e-300, 0.1})};
    // Each factor is paired with each, itself included, on both sides: 25 products.
    for (TransformMatrix const& a : factors)
        for (TransformMatrix const& b : factors) {
            TransformMatrix const expected = plain(a, b);
            TransformMatrix const product = a * b;
            EXPECT_EQ(std::memcmp(product.data(), expected.data(), sizeof(double) * 16), 0);
        }
}

// The shortcut for a factor that moves along only gives the plain sum's doubles too, signed zeros
// included, for any finite left factor and any right factor that moves along only.
TEST(MTX4, ProductWithAFactorMovingAlongOnlyIsThePlainSumBitForBit)
{
    TransformMatrix signedZeros;
    signedZeros.values = {-0.0, 0.0, -0.0, -0.0, -1.0, -0.0, 2.0, 0.0, -0.0, 3.0, -0.0, -5.0, -0.0, -0.0, -0.0, -1.0};
    TransformMatrix alongSignedZeros = TransformMatrix::Translation({-0.0, 7.0, -0.0});
    // Negative zeros off the diagonal and in the last row must still count as zeros when the
    // matrix is classified.
    alongSignedZeros[1] = alongSignedZeros[8] = alongSignedZeros[13] = -0.0;
    TransformMatrix alongScaled = TransformMatrix::Translation({2.0, -3.0, 0.5});
    // The last element need not be 1 for a matrix to count as moving along only; the shortcut has
    // to scale the fourth column by it.
    alongScaled[15] = -2.0;
    TransformMatrix const alongInfinite = TransformMatrix::Translation({INFINITY, 1.0, -INFINITY});
    std::vector<TransformMatrix> const along{TransformMatrix{}, Velk::Math::InvertRigid(TransformMatrix{}),
                                             TransformMatrix::Translation({1e300, -1e-300, 0.1}), alongSignedZeros,
                                             alongScaled, alongInfinite};
    // Finite factors may still overflow: the offset 1e308 times the last element -2.0 of
    // alongScaled gives minus infinity, and the shortcut must give it too.
    std::vector<TransformMatrix> const finite{SkewPlacement(), TransformMatrix::RotationAboutY(2.0), signedZeros,
                                              alongSignedZeros, alongScaled, TransformMatrix::Translation({-0.0, 0.0, 1e308})};
    for (TransformMatrix const& b : along) {
        EXPECT_TRUE(Velk::Math::MovesAlongOnly(b));
        for (TransformMatrix const& a : finite) {
            // With an infinite left element the plain sum would add infinity times the right
            // factor's zeros, which is NaN, so the comparison holds for finite left factors only.
            ASSERT_TRUE(Velk::Math::IsFinite(a));
            EXPECT_TRUE(SameBits(Velk::Math::MultiplyMovingAlong(a, b), PlainProduct(a, b)));
        }
    }

    TransformMatrix lastRow = TransformMatrix::Translation({1, 2, 3});
    // The classification has no tolerance: even 1e-300 in the last row, or as the sine of a tiny
    // turn, rules a matrix out.
    lastRow[13] = 1e-300;
    TransformMatrix notANumber = SkewPlacement();
    notANumber[9] = NAN;
    TransformMatrix infinite;
    // The last row counts for finiteness as well, not just the rotation and the offsets.
    infinite[15] = -INFINITY;
    for (TransformMatrix const& m : {SkewPlacement(), TransformMatrix::RotationAboutY(1e-300), lastRow, notANumber})
        EXPECT_FALSE(Velk::Math::MovesAlongOnly(m));
    EXPECT_FALSE(Velk::Math::IsFinite(notANumber));
    EXPECT_FALSE(Velk::Math::IsFinite(infinite));
    EXPECT_FALSE(Velk::Math::IsFinite(alongInfinite));
}

TEST(MTX4, InverseUndoesAPlacementAndTransposesTheRotationExactly)
{
    TransformMatrix const m = SkewPlacement();
    TransformMatrix inverse;
    OCC_invert_transform(m, inverse);
    // Exact equality holds because inverting only moves the rotation's elements and does no
    // arithmetic on them; the round trip below needs a tolerance, since its sums round.
    EXPECT_EQ(inverse.GetRotation(), m.GetRotation().Transposed());
    TransformMatrix roundTrip;
    MTX4_multiply(m, inverse, roundTrip);
    EXPECT_TRUE(MTX4_is_identity(roundTrip, 1e-14));
    ExpectNear(Velk::Math::TransformPoint(inverse, Velk::Math::TransformPoint(m, {3, 2, 1})), {3, 2, 1}, 1e-13);

    TransformMatrix aliased = m;
    // Inverting in place must give the same result as inverting into a separate matrix.
    OCC_invert_transform(aliased, aliased);
    EXPECT_EQ(aliased, inverse);
}

// The import placement: the inverted import reference first, then the mount system; it carries the
// reference frame onto the mount frame.
TEST(MTX4, InvertedReferenceThenMountCarriesReferenceOntoMount)
{
    struct Case {
        TransformMatrix reference, mount, expected;
    };
    Case const cases[] = {
        {TransformMatrix{}, TransformMatrix{}, TransformMatrix{}},
        {TransformMatrix::Translation({10, 0, 0}), TransformMatrix{}, TransformMatrix::Translation({-10, 0, 0})},
        {TransformMatrix{}, TransformMatrix::Translation({0, 0, 50}), TransformMatrix::Translation({0, 0, 50})},
    };
    for (Case const& c : cases) {
        TransformMatrix inverse, placement;
        OCC_invert_transform(c.reference, inverse);
        MTX4_multiply(inverse, c.mount, placement);
        EXPECT_EQ(placement, c.expected);
    }

    TransformMatrix const reference = SkewPlacement();
    TransformMatrix const mount = TransformMatrix::Translation({0, 100, 0}) * TransformMatrix::RotationAboutX(0.4);
    TransformMatrix inverse, placement, carried;
    OCC_invert_transform(reference, inverse);
    MTX4_multiply(inverse, mount, placement);
    // Reference, inverted reference and mount applied in turn: the first two cancel up to
    // rounding, which leaves the mount.
    MTX4_multiply(reference, placement, carried);
    EXPECT_LE(Velk::Math::MaxDifference(carried, mount), 1e-13);
}

TEST(MTX4, IsIdentityUsesTheTolerance)
{
    TransformMatrix nearly;
    // An offset of 5e-11 lies within 1e-10; the diagonal element set next is measured against 1,
    // and its difference of 2e-10 is too large.
    nearly[3] = 5e-11;
    EXPECT_TRUE(MTX4_is_identity(nearly, 1e-10));
    nearly[5] = 1.0 + 2e-10;
    EXPECT_FALSE(MTX4_is_identity(nearly, 1e-10));
}

TEST(MTX4, FixupKeepsExactPlacementsBitForBit)
{
    for (TransformMatrix const& exact : {TransformMatrix{}, TransformMatrix::Translation({10, 0, 0}), SkewPlacement(),
                                         TransformMatrix::RotationAboutZ(kHalfPi)}) {
        // The quarter turn among these holds cosines of about 6e-17, which must be kept and not
        // rounded to 0.
        TransformMatrix fixed = exact;
        EXPECT_TRUE(MTX4_fixup(fixed));
        EXPECT_EQ(fixed, exact);
    }
}

TEST(MTX4, FixupRepairsSmallErrorsToTheNearestRotation)
{
    TransformMatrix const exact = SkewPlacement();
    TransformMatrix perturbed = exact;
    // Elements 0, 6 and 9 belong to the rotation and 14 to the last row, so both kinds of repair
    // are exercised at once.
    perturbed[0] += 3e-8;
    perturbed[6] -= 2e-8;
    perturbed[9] += 1e-8;
    perturbed[14] = 1e-12;
    TransformMatrix fixed = perturbed;
    ASSERT_TRUE(MTX4_fixup(fixed));
    // About two units in the last place of 1.0: the repaired rows must be orthonormal to rounding,
    // far closer than the errors of up to 3e-8 put in.
    EXPECT_LE(OrthonormalityError(fixed.GetRotation()), 4e-16);
    EXPECT_NEAR(fixed.GetRotation().Determinant(), 1.0, 1e-15);
    EXPECT_LE(Velk::Math::MaxDifference(fixed, exact), 1e-7);
    EXPECT_EQ(fixed.GetOrigin(), exact.GetOrigin());
    // The last row is reset to its exact value, not merely brought nearer to it.
    EXPECT_EQ(fixed[14], 0.0);
}

TEST(MTX4, FixupRefusesUnusableMatricesAndLeavesThemUnchanged)
{
    struct Case {
        char const* what;
        std::size_t index;
        double value;
    };
    // Each case changes one element of an identity. The mirror keeps its rows orthonormal and is
    // told apart only by its determinant of -1; the shear gives rows 0 and 1 a dot product of
    // 0.01, far beyond the small errors that are repaired.
    Case const cases[] = {
        {"not finite", 7, std::nan("")},
        {"infinite", 0, HUGE_VAL},
        {"projective last row", 12, 0.5},
        {"scaled last element", 15, 2.0},
        {"collapsed axis", 0, 0.0},
        {"stretched axis", 5, 2.0},
        {"mirror", 10, -1.0},
        {"sheared", 1, 0.01},
    };
    for (Case const& c : cases) {
        TransformMatrix bad;
        bad[c.index] = c.value;
        TransformMatrix const before = bad;
        EXPECT_FALSE(MTX4_fixup(bad)) << c.what;
        // Bytes are compared because the NaN case would never equal itself under ==.
        EXPECT_EQ(std::memcmp(bad.data(), before.data(), sizeof(double) * 16), 0) << c.what;
    }
}

TEST(MTX3, InitXAndInitZPutTheDirectionInTheirRowOfARightHandedFrame)
{
    Matrix3 matrix;
    // The length of the direction must not matter: 2 along X and 0.5 along Z both give the
    // identity.
    ASSERT_TRUE(MTX3_init_x({2, 0, 0}, matrix));
    EXPECT_EQ(matrix, Matrix3::Identity());
    ASSERT_TRUE(MTX3_init_z({0, 0, 0.5}, matrix));
    EXPECT_EQ(matrix, Matrix3::Identity());

    // Directions along or close to a coordinate axis are included because a cross product with a
    // fixed helper axis would vanish or lose digits there.
    for (Vector3 direction : {Vector3{0, 0, 1}, Vector3{-1, 0, 0}, Vector3{1, 2, 3}, Vector3{0, -1e-3, 1}}) {
        Vector3 const unit = (1.0 / Velk::Math::Length(direction)) * direction;
        Matrix3 x, z;
        ASSERT_TRUE(MTX3_init_x(direction, x));
        ASSERT_TRUE(MTX3_init_z(direction, z));
        for (Matrix3 const* m : {&x, &z}) {
            EXPECT_LE(OrthonormalityError(*m), 4e-16);
            EXPECT_NEAR(m->Determinant(), 1.0, 1e-15);
        }
        // Tighter than it looks: doubles from 0.5 to 1 lie about 1.1e-16 apart, so components of
        // that size have to match exactly.
        EXPECT_NEAR(Velk::Math::Length(x.Row(0) - unit), 0.0, 1e-16);
        EXPECT_NEAR(Velk::Math::Length(z.Row(2) - unit), 0.0, 1e-16);
    }
}

TEST(MTX3, InitRefusesAZeroOrNonFiniteDirection)
{
    Matrix3 const before{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (Vector3 bad : {Vector3{0, 0, 0}, Vector3{std::nan(""), 0, 1}, Vector3{HUGE_VAL, 0, 0}}) {
        // Starts from values that are no orthonormal frame, so that a frame written before the
        // refusal would be noticed.
        Matrix3 matrix = before;
        EXPECT_FALSE(MTX3_init_x(bad, matrix));
        EXPECT_FALSE(MTX3_init_z(bad, matrix));
        EXPECT_EQ(matrix, before);
    }
}

/*
 * Checks the vector and matrix templates: how mixed float and double operands round, the order of
 * sums, NaN and signed-zero cases, column-major storage and the inverses. Many expected values are
 * small numbers that can be worked out by hand and are compared exactly. The inverses are also
 * checked along a second path: Minor supplies cofactors of the matrix built by Sample, these
 * confirm inverseTranspose, and inverseTranspose is then the reference for inverse and for the
 * array form InverseMat4f.
 */
#include "platform/objects/math/Matrix.h"
#include "platform/objects/math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Vyx;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares representations, so 0 and -0 differ while a NaN matches a NaN with the same bits; ==
// answers the other way round in both cases.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The determinant of the 3x3 minor of m without row r and column c.
float Minor(const mat4<float>& m, int r, int c)
{
    float s[3][3];
    for (int i = 0, ri = 0; i < 4; ++i)
    {
        if (i == r)
            continue;
        for (int j = 0, cj = 0; j < 4; ++j)
        {
            if (j == c)
                continue;
            // cj advances only for kept columns, as ri does for kept rows, because continue skips
            // both increments. With r = 1, source rows 0, 2 and 3 land in rows 0, 1 and 2 of s.
            s[ri][cj++] = m.at(i, j);
        }
        ++ri;
    }
    // The result carries no (-1)^(r+c) sign; a caller that needs the cofactor multiplies it in.
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
           s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

mat4<float> Sample()
{
    mat4<float> m;
    // Listed column by column: the first four numbers are column 0, the last four are the
    // translation. The bottom row is 0, 0, 0, 1 and the determinant is 28.5, so the matrix can be
    // inverted.
    const float v[16] = {2, 1, 0, 0, -1, 3, 1, 0, 0.5f, 0, 4, 0, 7, -2, 5, 1};
    for (int i = 0; i < 16; ++i)
        m.flat(i) = v[i];
    return m;
}
} // namespace

TEST(Vector, MixedPrecisionRoundsToTheLeftOperand)
{
    // 1 + 2^-30 is not a float; done in double then rounded, the float
    // result is exactly 1, while the double result keeps the small part.
    const vec3<float> f{1.0f, 1.0f, 1.0f};
    const vec3<double> d{std::ldexp(1.0, -30), 0.0, 0.0};
    const vec3<double> dsum = d + f;
    EXPECT_EQ(dsum.x, 1.0 + std::ldexp(1.0, -30));
    const vec3<float> fdiff = f - d;
    EXPECT_EQ(fdiff.x, 1.0f);
    // cross2 of a float and a double vector rounds its final value once.
    const vec2<float> a{3.0f, 1.0f};
    const vec2<double> b{1.0 / 3.0, 1.0};
    EXPECT_EQ(cross2(a, b), float(3.0f * 1.0 - 1.0f * (1.0 / 3.0)));
    // With the double operand on the left the result stays double, so it is compared unrounded, at
    // about -2.667.
    EXPECT_EQ(cross2(b, a), (1.0 / 3.0) * 1.0 - 1.0 * 3.0);
    // dot of a float and a double vector rounds every product to float and
    // sums in float: the small part of 1 + 2^-30 is lost before the sum.
    const vec3<double> e{1.0 + std::ldexp(1.0, -30), -1.0, 0.0};
    EXPECT_EQ(dot(vec3<float>{1.0f, 1.0f, 0.0f}, e), 0.0f);
}

TEST(Vector, SumAndDotFollowTheirOrder)
{
    // (1e8 + -1e8) + 1 differs from 1e8 + (-1e8 + 1) in float.
    const vec3<float> v{1e8f, -1e8f, 1.0f};
    // Floats near 1e8 are 8 apart, so -1e8 + 1 rounds back to -1e8 and a sum taken from the right
    // would give 0.
    EXPECT_EQ(sum(v), 1.0f);
    EXPECT_EQ(dot(v, vec3<float>{1, 1, 1}), 1.0f);
    EXPECT_EQ(lengthSquared(vec4<float>{1, 2, 3, 4}), 30.0f);
    const vec3<float> c = cross(vec3<float>{1, 0, 0}, vec3<float>{0, 1, 0});
    EXPECT_TRUE(all(equal(c, vec3<float>{0, 0, 1})));
    const vec3<float> p{1, 2, 3}, q{4, 5, 6};
    // The cross product is (-3, 6, -3); its partial products are small whole numbers, exact in
    // float, so exact comparison holds.
    EXPECT_TRUE(all(equal(crossFirst(p, q) - crossSecond(p, q), cross(p, q))));
}

TEST(Vector, NormalizeKeepsZeroAndUnderflowingVectors)
{
    const vec3<float> zero{0, 0, 0};
    EXPECT_TRUE(all(equal(normalize(zero), zero)));
    const vec3<float> tiny{1e-30f, 0, 0}; // squared length underflows to 0
    // 1e-60 lies below the smallest float denormal, about 1.4e-45. The vector comes back unchanged
    // instead of being divided by a zero length.
    EXPECT_EQ(normalize(tiny).x, 1e-30f);
    const vec2<double> v{3, 4};
    EXPECT_DOUBLE_EQ(normalize(v).x, 0.6);
    // A NaN length must not be taken for the zero case: y goes in as 1 and comes out as NaN.
    EXPECT_TRUE(std::isnan(normalize(vec3<float>{kNaN, 1, 1}).y));
}

TEST(Vector, ComparisonsTreatNaNAsUnequal)
{
    const vec3<float> v{1, kNaN, 3};
    const vec3<bool> eq = equal(v, v), ne = notEqual(v, v);
    EXPECT_TRUE(eq.x && !eq.y && eq.z);
    EXPECT_TRUE(!ne.x && ne.y && !ne.z);
    EXPECT_FALSE(all(eq));
    EXPECT_TRUE(any(ne));
    const vec3<double> d{1, std::nan(""), 0};
    // Both orderings are false for NaN, so neither can be written as the negation of the opposite
    // strict comparison.
    EXPECT_FALSE(lessThanEqual(d, d).y);
    EXPECT_FALSE(greaterThanEqual(d, d).y);
    EXPECT_TRUE(equal(vec3<double>{2, 2, 1}, 2.0).y);
    EXPECT_TRUE(notEqual(vec2<int64_t>{1, 2}, vec2<int64_t>{1, 3}).y);
}

TEST(Vector, AlmostEqualCountsRepresentableSteps)
{
    const float one = 1.0f;
    // Floats just above 1 are 2^-23 apart. Three such steps still count as equal, in either
    // argument order, and four do not.
    float up3 = one, up4;
    for (int i = 0; i < 3; ++i)
        up3 = std::nextafter(up3, 2.0f);
    up4 = std::nextafter(up3, 2.0f);
    EXPECT_TRUE(almostEqual(0.0f, -0.0f));
    EXPECT_TRUE(almostEqual(one, up3));
    EXPECT_TRUE(almostEqual(up3, one));
    EXPECT_FALSE(almostEqual(one, up4));
    EXPECT_FALSE(almostEqual(1.0f, -1.0f));
    // Across zero: the smallest positive and negative denormals are two steps apart.
    EXPECT_TRUE(
        almostEqual(std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()));
}

TEST(Vector, ScalarHelpersAtTheirEdges)
{
    struct Case
    {
        const char* what;
        float got, want;
    };
    // In the NaN rows the other operand or the lower bound wins, so NaN is not passed on. Equal
    // smoothstep edges act as a plain step, 0 up to and including the edge and 1 above it, with no
    // 0/0. roundHalfUp sends ties upward, so 2.5 gives 3 but -1.5 gives -1.
    const Case cases[] = {
        {"sign(-0)", sign(-0.0f), 0.0f},
        {"sign(NaN)", sign(kNaN), 0.0f},
        {"sign(-2)", sign(-2.0f), -1.0f},
        {"saturate(NaN)", saturate(kNaN), 0.0f},
        {"clamp(NaN, 2, 5)", clamp(kNaN, 2.0f, 5.0f), 2.0f},
        {"clamp(9, 2, 5)", clamp(9.0f, 2.0f, 5.0f), 5.0f},
        {"max(NaN, 4)", max(kNaN, 4.0f), 4.0f},
        {"min(NaN, 4)", min(kNaN, 4.0f), 4.0f},
        {"max3(1, 5, 3)", max3(1.0f, 5.0f, 3.0f), 5.0f},
        {"min3(4, 2, 3)", min3(4.0f, 2.0f, 3.0f), 2.0f},
        {"smoothstep(e, e, e)", smoothstep(1.0f, 1.0f, 1.0f), 0.0f},
        {"smoothstep(e, e, below)", smoothstep(1.0f, 1.0f, 0.5f), 0.0f},
        {"smoothstep(e, e, above)", smoothstep(1.0f, 1.0f, 1.5f), 1.0f},
        {"smoothstep(0.0f, 2.0f, 1.0f)", smoothstep(0.0f, 2.0f, 1.0f), 0.5f},
        {"roundHalfUp(-0.5)", roundHalfUp(-0.5f), 0.0f},
        {"roundHalfUp(2.5)", roundHalfUp(2.5f), 3.0f},
        {"roundHalfUp(-1.5)", roundHalfUp(-1.5f), -1.0f},
        {"lerp(2, 6, 0.25)", lerp(2.0f, 6.0f, 0.25f), 3.0f},
        {"log2(8)", log2(8.0f), float(std::log(8.0)) * 1.44269502f},
        {"inverseSqrt(4)", inverseSqrt(4.0f), 0.5f},
    };
    // Either comparison is enough, so -0 passes where 0 is wanted; the sign of a zero needs a
    // signbit check like the one for abs below.
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(c.got, c.want) || c.got == c.want) << c.what << " = " << c.got;
    EXPECT_TRUE(std::isnan(inverseSqrt(-1.0)));
    EXPECT_EQ(roundHalfUp(vec2<float>{0.5f, -2.5f}).y, -2.0f);
    EXPECT_TRUE(std::signbit(abs(vec3<double>{-0.0, -2, 3}).x) == false);
}

TEST(Matrix, StorageIsColumnMajorAndProductHasALeftOperand)
{
    // Translation by (7, -2, 5) lives in column 3.
    const mat4<float> t = Sample();
    const vec4<float> p = t * vec4<float>{0, 0, 0, 1};
    EXPECT_TRUE(all(equal(p, vec4<float>{7, -2, 5, 1})));
    EXPECT_EQ(t.flat(4 * 1 + 0), -1.0f); // row 0, column 1
    EXPECT_EQ(t.at(0, 1), -1.0f);

    // This is a copy, so scaling it leaves the shared object that identity() returns untouched.
    mat4<float> s = identity();
    s.at(0, 0) = 2.0f; // scale x
    // (s * t) applies t first, then s: the translation's x doubles.
    EXPECT_EQ((s * t * vec4<float>{0, 0, 0, 1}).x, 14.0f);
    // Here s acts first and leaves the origin in place, so x stays 7.
    EXPECT_EQ((t * s * vec4<float>{0, 0, 0, 1}).x, 7.0f);
    EXPECT_EQ(&identity(), &identity());

    mat4<float> h = t / 2.0f;
    EXPECT_EQ(h.at(0, 3), 3.5f);
    const mat3<float> m3 = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
    // A vector on the left is a row: each result component is its dot product with one column. The
    // inner braces of m3 are columns, so this picks their first entries.
    EXPECT_TRUE(all(equal(vec3<float>{1, 0, 0} * m3, vec3<float>{1, 4, 7})));
    EXPECT_EQ(transpose(m3).at(0, 1), 2.0f);
    EXPECT_EQ((m3 * 2.0f).at(2, 2), 20.0f);
}

TEST(Matrix, InversesMatchCofactorsAndIdentity)
{
    const mat4<float> m = Sample();
    const mat4<float> inv = inverse(m);
    const mat4<float> prod = inv * m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(prod.at(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;

    // inverseTranspose is the cofactor matrix over the determinant.
    const mat4<float> it = inverseTranspose(m);
    // Expansion along column 3. Rows 0 to 2 add nothing, since their minors contain the zero
    // bottom row, which leaves 1 * 28.5.
    float det = 0;
    for (int r = 0; r < 4; ++r)
        det += ((r + 3) % 2 ? -1.0f : 1.0f) * m.at(r, 3) * Minor(m, r, 3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const float cof = ((r + c) % 2 ? -1.0f : 1.0f) * Minor(m, r, c);
            EXPECT_NEAR(it.at(r, c), cof / det, 1e-5f) << r << "," << c;
            // Compared exactly, so even a rounding difference between the two functions fails
            // here.
            EXPECT_EQ(it.at(r, c), transpose(inv).at(r, c));
        }

    const mat3<float> m3 = {{{2, 0, 1}, {1, 3, 0}, {0, 1, 4}}};
    const mat3<float> i3 = inverse(m3);
    for (int c = 0; c < 3; ++c)
    {
        // v * transpose(m3) equals m3 * v, so column c of the inverse must come back as column c
        // of the identity.
        const vec3<float> back = vec3<float>{i3.at(0, c), i3.at(1, c), i3.at(2, c)} * transpose(m3);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(back[r], r == c ? 1.0f : 0.0f, 1e-6f);
    }

    // The array form writes the same cofactor matrix, also in place, and
    // gives the plain inverse of a transposed matrix.
    float flat[16], back[16];
    for (int i = 0; i < 16; ++i)
        flat[i] = m.flat(i);
    // Source and destination are one array, so no input element may be read after its slot has
    // been overwritten.
    InverseMat4f(flat, flat);
    const mat4<float> mt = transpose(m);
    for (int i = 0; i < 16; ++i)
        back[i] = mt.flat(i);
    // The inverse transpose of transpose(m) is the inverse of m itself.
    InverseMat4f(back, back);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(flat[i], it.flat(i)) << i;
        EXPECT_NEAR(back[i], inv.flat(i), 1e-6f) << i;
    }

    // Singular matrices are inverted without a report.
    mat4<float> zero{};
    const mat4<float> bad = inverse(zero);
    // The determinant is zero, and the only sign of it is entries that are not finite.
    EXPECT_FALSE(std::isfinite(bad.at(0, 0)));
    const mat3<float> bad3 = inverse(mat3<float>{});
    EXPECT_FALSE(std::isfinite(bad3.at(1, 1)));
}

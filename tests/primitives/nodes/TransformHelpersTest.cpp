/*
 * Runs the point, direction and projective transforms on small matrices and compares the results
 * exactly. Identity and translation show which results take the translation and when w divides; a
 * matrix with ones in its first column then pins down the order in which the three terms are
 * summed.
 */
#include <gtest/gtest.h>

#include "primitives/nodes/TransformHelpers.h"

using namespace Vyx;
using namespace Vyx::Graphics;

TEST(TransformHelpers, IdentityTranslationAndProjection)
{
    Objects::ADevMatrix identity;
    vec4<float> out4;
    TransformProject4f(identity, out4, vec4<float>{2, 4, 6, 2});
    EXPECT_EQ(out4.x, 1.0f);
    EXPECT_EQ(out4.y, 2.0f);
    EXPECT_EQ(out4.z, 3.0f);
    EXPECT_EQ(out4.w, 2.0f) << "w stays";
    TransformProject4f(identity, out4, vec4<float>{2, 4, 6, 0});
    EXPECT_EQ(out4.x, 2.0f) << "a w of 0 leaves x, y and z";
    // Negative zero compares equal to zero, so it must skip the division too, which would
    // otherwise give infinities.
    TransformProject4f(identity, out4, vec4<float>{2, 4, 6, -0.0f});
    EXPECT_EQ(out4.z, 6.0f);

    Objects::ADevMatrix move;
    move.M41(10.0f);
    move.M42(-5.0f);
    vec3<float> p, d;
    TransformPoint3f(move, p, vec3<float>{1, 2, 3});
    TransformDirection3f(move, d, vec3<float>{1, 2, 3});
    EXPECT_EQ(p.x, 11.0f);
    EXPECT_EQ(p.y, -3.0f);
    EXPECT_EQ(d.x, 1.0f) << "directions take no translation";
    vec3<double> pd, dd;
    TransformPoint3d(move, pd, vec3<double>{1, 2, 3});
    TransformDirection3d(move, dd, vec3<double>{1, 2, 3});
    EXPECT_EQ(pd.x, 11.0);
    EXPECT_EQ(dd.y, 2.0);
}

TEST(TransformHelpers, EvaluationOrderIsYThenXThenZThenW)
{
    // With y·M21 large and x·M11 cancelling it, summing y first keeps the
    // small z term that another order rounds away.
    Objects::ADevMatrix m;
    m.M11(1.0f);
    m.M21(1.0f);
    m.M31(1.0f);
    vec3<float> out;
    // With y first, 1e8 - 1e8 = 0 and 0 + 1 = 1. Floats near 1e8 lie 8 apart, so 1e8 + 1 would
    // round back to 1e8 and lose the 1.
    TransformDirection3f(m, out, vec3<float>{-1e8f, 1e8f, 1.0f});
    EXPECT_EQ(out.x, 1.0f);
    vec3<double> wide;
    TransformDirection3d(m, wide, vec3<double>{-1e8, 1e8, 1.0});
    EXPECT_EQ(wide.x, 1.0);
}

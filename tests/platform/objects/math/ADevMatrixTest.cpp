/*
 * Checks 4x4 float matrices used with row vectors: a point multiplies from the left, so
 * translation sits in the fourth row and a product applies its left operand first. Each test
 * builds its own matrices and compares elements or transformed points with values worked out by
 * hand. The cases cover products, inverses, transposes, projections and views, and the tests pass
 * no state to one another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "tests/platform/objects/math/MatrixTestSupport.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(DevMatrix, RowVectorProductsApplyTheLeftOperandFirst)
{
    ADevMatrix scale = ADevMatrix::Scaling(2, 3, 4);
    ADevMatrix move = ADevMatrix::Translation({1, 2, 3});
    // Scale first, then move: (1, 1, 1) -> (2, 3, 4) -> (3, 5, 7).
    ADevMatrix sm = ADevMatrix::Multiply(scale, move);
    vec3<float> p = sm.TransformPoint(vec3<float>{1, 1, 1});
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 5.0f);
    EXPECT_EQ(p.z, 7.0f);
    // Move first, then scale: (1, 1, 1) -> (2, 3, 4) -> (4, 9, 16).
    ADevMatrix ms;
    ms.SetMultiply(move, scale);
    p = ms.TransformPoint(vec3<float>{1, 1, 1});
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 9.0f);
    EXPECT_EQ(p.z, 16.0f);
    ADevMatrix inPlace = scale;
    // The member form multiplies on the right and stores the result in the object. The values are
    // small whole numbers, which floats hold exactly, so exact equality is fair here.
    inPlace.Multiply(move);
    EXPECT_EQ(inPlace, sm);

    // Offset adds a translation after the matrix.
    ADevMatrix b = ADevMatrix::Scaling(-1, 2, 2);
    b.Offset(10, 20, 30);
    EXPECT_EQ(b.M41(), 10.0f);
    EXPECT_EQ(b.M42(), 20.0f);
    EXPECT_EQ(b.M43(), 30.0f);
    EXPECT_EQ(b.M11(), -1.0f);
    EXPECT_TRUE(ADevMatrix().IsIdentity());
}

TEST(DevMatrix, InverseTransposeAndSingularMatrices)
{
    // Maps (x, y, z) to (5 - 2y, 6 + x, 7 + 4z). Undoing that gives x = y' - 6, y = 2.5 - x' / 2
    // and z = z' / 4 - 1.75, and the elements checked below are those coefficients.
    ADevMatrix m = Rows({0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1});
    ADevMatrix inv;
    ASSERT_TRUE(inv.SetInverse(m));
    ExpectNear(ADevMatrix::Multiply(m, inv), ADevMatrix());
    // Hand-worked: inverse of the rotation-scale part, translation -t x inverse.
    EXPECT_NEAR(inv.M12(), -0.5f, 1e-6f);
    EXPECT_NEAR(inv.M21(), 1.0f, 1e-6f);
    EXPECT_NEAR(inv.M33(), 0.25f, 1e-6f);
    EXPECT_NEAR(inv.M41(), -6.0f, 1e-6f);
    EXPECT_NEAR(inv.M42(), 2.5f, 1e-6f);
    EXPECT_NEAR(inv.M43(), -1.75f, 1e-6f);

    ADevMatrix singular = ADevMatrix::Scaling(1, 0, 1);
    ADevMatrix keep = m;
    // keep starts with real content so that a failed SetInverse can be seen to leave it alone;
    // Invert returns identity for the same input.
    EXPECT_FALSE(keep.SetInverse(singular));
    EXPECT_EQ(keep, m); // unchanged on failure
    EXPECT_TRUE(ADevMatrix::Invert(singular).IsIdentity());

    ADevMatrix t;
    t.SetTranspose(m);
    EXPECT_EQ(t.M14(), 5.0f);
    EXPECT_EQ(t.M41(), 0.0f);
    EXPECT_NEAR(m.Determinant(), 8.0f, 1e-5f);
}

TEST(DevMatrix, ProjectionsAndViews)
{
    // 60 degrees, aspect 0.75, near 1, far 1000.
    ADevMatrix rh = ADevMatrix::ComputeFOVProjection(1.0471976f, 0.75f, 1.0f, 1000.0f, false);
    float ys = 1.0f / std::tan(1.0471976f / 2);
    EXPECT_NEAR(rh.M22(), ys, 1e-5f);
    EXPECT_NEAR(rh.M11(), ys / 0.75f, 1e-5f);
    EXPECT_EQ(rh.M34(), -1.0f);
    EXPECT_EQ(rh.M44(), 0.0f);
    ADevMatrix lh = ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 0.1f, 100.0f, true);
    EXPECT_EQ(lh.M34(), 1.0f);
    // Depth is 0 where z * M33 + M43 = 0, which gives z = -M43 / M33.
    EXPECT_NEAR(-lh.M43() / lh.M33(), 0.1f, 1e-6f); // the near distance
    // A point on the near plane maps to depth 0, on the far plane to 1.
    auto depth = [&](float z)
    {
        float zc = z * lh.M33() + lh.M43();
        float w = z * lh.M34();
        return zc / w;
    };
    EXPECT_NEAR(depth(0.1f), 0.0f, 1e-5f);
    EXPECT_NEAR(depth(100.0f), 1.0f, 1e-5f);

    ADevMatrix view = ADevMatrix::ComputeViewMatrix({0, 0, -5}, {0, 0, 1}, {0, 1, 0});
    vec3<float> p = view.TransformPoint(vec3<float>{1, 2, 0});
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 2.0f, 1e-6f);
    EXPECT_NEAR(p.z, 5.0f, 1e-6f);
    ExpectNear(ADevMatrix::LookAtMatrix({0, 0, -5}, {0, 0, 0}, {0, 1, 0}), view);

    ADevMatrix ortho = ADevMatrix::ComputeOrthoProjection(4, 2, 1, 11, true);
    // Width 4 and height 2 each map to a range 2 wide, hence 2 / 4 and 2 / 2.
    EXPECT_EQ(ortho.M11(), 0.5f);
    EXPECT_EQ(ortho.M22(), 1.0f);
    EXPECT_NEAR(1.0f * ortho.M33() + ortho.M43(), 0.0f, 1e-6f);
    EXPECT_NEAR(11.0f * ortho.M33() + ortho.M43(), 1.0f, 1e-6f);
}

/*
 * Checks a double precision axis-aligned box: its empty state, union, corner numbering,
 * comparison, overlap and transformation. The empty state is an inverted box, with its minimum at
 * plus and its maximum at minus a large limit, so it adds nothing to a union. The radius is
 * computed on request and cached in the box, and a transformation has to drop that cache. The last
 * test rebuilds the transformed box from its eight corners and demands exact equality.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/objects/geometry/Box3.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "tests/platform/objects/math/MatrixTestSupport.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(SBox3, EmptyBoxAndUnion)
{
    SBox3 box;
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_EQ(box.mMin.x, SBox3::mInfinity.x);
    EXPECT_EQ(box.mMax.x, -SBox3::mInfinity.x);
    EXPECT_EQ(box.Radius(), 0.0);
    box.IncludeBox(SBox3());
    EXPECT_TRUE(box.IsEmpty());
    box.TransformAndRebox(ADevMatrix::Translation({1, 1, 1}));
    EXPECT_TRUE(box.IsEmpty()); // stays empty, no overflowed corners

    box.IncludeBox(SBox3({0, 0, 0}, {1, 2, 2}));
    box.IncludeBox(SBox3({-1, 0, 0}, {0, 1, 1}));
    EXPECT_EQ(box, SBox3({-1, 0, 0}, {1, 2, 2}));
    EXPECT_DOUBLE_EQ(box.Radius(), std::sqrt(3.0)); // half of sqrt(4 + 4 + 4)
    // Relies on the Radius() call just before, which fills the field.
    EXPECT_DOUBLE_EQ(box.mRadius, std::sqrt(3.0));  // cached
    vec3<double> c = box.Center();
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, 1.0);
    EXPECT_EQ(c.z, 1.0);
    EXPECT_TRUE(SBox3(Box3()).IsEmpty());
}

TEST(SBox3, AxesCornersComparisonAndTransforms)
{
    SBox3 box({0, 0, 0}, {3, 1, 2});
    EXPECT_EQ(box.LengthByAxis(0), 3.0);
    int axes[3];
    // The result lists axis indices by rising length: lengths 3, 1, 2 give 1, 2, 0.
    box.AxisByLength(axes);
    EXPECT_EQ(axes[0], 1);
    EXPECT_EQ(axes[1], 2);
    EXPECT_EQ(axes[2], 0); // the longest last
    SBox3 cube({0, 0, 0}, {1, 1, 1});
    cube.AxisByLength(axes);
    EXPECT_EQ(axes[2], 2); // ties keep the index order

    for (int k = 0; k < 8; ++k)
    {
        // Corners k and 7 - k are opposite, so on each axis one has the minimum and the other the
        // maximum; their sum is min + max, here 3, 1 and 2.
        vec3<double> a = box[k];
        vec3<double> b = box[7 - k];
        EXPECT_EQ(a.x + b.x, 3.0);
        EXPECT_EQ(a.y + b.y, 1.0);
        EXPECT_EQ(a.z + b.z, 2.0);
    }
    EXPECT_EQ(box[0].x, 0.0);
    EXPECT_EQ(box[7].z, 2.0);

    struct Case
    {
        SBox3 other;
        int expected;
    } cases[] = {
        {SBox3({1, 0, 0}, {2, 1, 1}), -1},   // inside: no growth needed
        {SBox3(), -1},                       // nothing to include
        {SBox3({0, 0, 0}, {3, 1, 2}), -1},   // equal
        {SBox3({-1, -1, -1}, {4, 4, 4}), 1}, // contains this box
        {SBox3({2, 0, 0}, {4, 1, 1}), 0},    // overlaps
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.CompareBox(c.other), c.expected);

    EXPECT_TRUE(box.Intersects(SBox3({3, 1, 2}, {4, 4, 4}))); // touching counts
    EXPECT_FALSE(box.Intersects(SBox3({3.5, 0, 0}, {4, 1, 1})));
    EXPECT_FALSE(box.Intersects(SBox3()));

    // A quarter turn about z and a move: (x, y) -> (-y, x) + (10, 0, 0).
    SBox3 t = box;
    t.TransformAndRebox(Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}));
    // With x in 0..3 and y in 0..1, the new x is 10 - y, in 9..10, and the new y is x, in 0..3.
    EXPECT_EQ(t, SBox3({9, 0, 0}, {10, 3, 2}));
    t.Translate(vec3<float>{1, 1, 1});
    EXPECT_EQ(t, SBox3({10, 1, 1}, {11, 4, 3}));
    SBox3 grown = box;
    grown.Enlarge(0.5f);
    EXPECT_EQ(grown, SBox3({-0.5, -0.5, -0.5}, {3.5, 1.5, 2.5}));
}

// The transformed box is the hull of the eight transformed corners, to the
// last bit, for affine matrices of mixed signs, scales and rounding, and
// stays so with a projective one.
TEST(SBox3, TransformedBoxIsTheHullOfItsCorners)
{
    const SBox3 box({-1.25, 0.1, 3.0}, {2.5, 0.7, 1e6 + 0.3});
    const ADevMatrix cases[] = {
        ADevMatrix::Translation({0.1f, -7.3f, 1e5f}),
        Rows({0.3f, -0.7f, 0.1f, 0, 0.9f, 0.2f, -0.4f, 0, -0.05f, 0.6f, 0.8f, 0, 1.1f, -2.2f, 3.3f, 1}),
        Rows({-3, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, -1e3f, 0, 0.5f, 0.25f, -0.125f, 1}),
        Rows({1, 0.5f, 0, 0, 0, 1, 0.5f, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1}),
        Rows({1, 0, 0, 0.001f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), // projective
    };
    for (const ADevMatrix& m : cases)
    {
        // Testing one element is enough for these cases, because the projective matrix has its
        // extra term in M14.
        const bool projective = m.M14() != 0.0f;
        SBox3 hull;
        for (int k = 0; k < 8; ++k)
        {
            const vec3<double> c = box[k];
            // Points are row vectors, so M41 to M43 hold the translation. The brackets fix the
            // order of the additions; another order could round differently and break the exact
            // comparison below.
            double x = ((c.x * m.M11() + c.y * m.M21()) + c.z * m.M31()) + m.M41();
            double y = ((c.x * m.M12() + c.y * m.M22()) + c.z * m.M32()) + m.M42();
            double z = ((c.x * m.M13() + c.y * m.M23()) + c.z * m.M33()) + m.M43();
            if (projective)
            {
                // Multiplying by the reciprocal can differ in the last bit from dividing each
                // coordinate, so this form matters too.
                const double f = 1.0 / (((c.x * m.M14() + c.y * m.M24()) + c.z * m.M34()) + m.M44());
                x *= f;
                y *= f;
                z *= f;
            }
            hull.IncludePoint(vec3<double>{x, y, z});
        }
        SBox3 t = box;
        t.TransformAndRebox(m);
        EXPECT_EQ(t, hull);
        // A negative value marks the radius as not computed.
        EXPECT_LT(t.mRadius, 0.0); // the cached radius is dropped
    }
}

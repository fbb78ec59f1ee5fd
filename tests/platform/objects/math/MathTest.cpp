/*
 * Exercises the math and geometry types together: matrices, the reference-counted shared matrix,
 * boxes, planes, plane sets and locales. Matrices come first because later tests use them to
 * transform boxes and to carry points between locales. Expected values are small enough to work
 * out by hand, and exact comparison is used where the arithmetic is meant to be exact. The one
 * object shared between tests is the identity matrix, so a test that takes references on it has to
 * give them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/ALocale.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

using namespace Vyx;
using namespace Vyx::Objects;

namespace
{
// Builds a matrix from values in row order, so the translation is elements 13 to 15. Only the
// pointer is passed on, not the length, so the list must hold all 16 values.
ADevMatrix Rows(std::initializer_list<float> v)
{
    return ADevMatrix(std::data(v));
}
void ExpectNear(const ADevMatrix& a, const ADevMatrix& b, float tol = 1e-5f)
{
    // Compares element by element so that a failure names its zero-based row and column; "3,0" is
    // M41. The tolerance is absolute and does not scale with the values.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tol) << r << "," << c;
}
} // namespace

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
    inPlace.Multiply(move);
    EXPECT_EQ(inPlace, sm);

    // Offset adds a translation after the matrix.
    ADevMatrix b = ADevMatrix::Scaling(-1, 2, 2);
    b.Offset(10, 20, 30);
    // The offset lands in the fourth row unscaled. Had it been applied before the scaling, the row
    // would read (-10, 40, 60).
    EXPECT_EQ(b.M41(), 10.0f);
    EXPECT_EQ(b.M42(), 20.0f);
    EXPECT_EQ(b.M43(), 30.0f);
    EXPECT_EQ(b.M11(), -1.0f);
    EXPECT_TRUE(ADevMatrix().IsIdentity());
}

TEST(DevMatrix, InverseTransposeAndSingularMatrices)
{
    ADevMatrix m = Rows({0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1});
    ADevMatrix inv;
    ASSERT_TRUE(inv.SetInverse(m));
    // The product with the inverse goes through rounding, so it is compared with identity within a
    // tolerance, not exactly.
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
    EXPECT_FALSE(keep.SetInverse(singular));
    EXPECT_EQ(keep, m); // unchanged on failure
    EXPECT_TRUE(ADevMatrix::Invert(singular).IsIdentity());

    ADevMatrix t;
    t.SetTranspose(m);
    EXPECT_EQ(t.M14(), 5.0f);
    EXPECT_EQ(t.M41(), 0.0f);
    // The fourth column is (0, 0, 0, 1), so the upper 3x3 part decides: 4 * (0 * 0 - 1 * -2) = 8.
    // The translation has no effect.
    EXPECT_NEAR(m.Determinant(), 8.0f, 1e-5f);
}

TEST(DevMatrix, ProjectionsAndViews)
{
    // 60 degrees, aspect 0.75, near 1, far 1000.
    ADevMatrix rh = ADevMatrix::ComputeFOVProjection(1.0471976f, 0.75f, 1.0f, 1000.0f, false);
    float ys = 1.0f / std::tan(1.0471976f / 2);
    EXPECT_NEAR(rh.M22(), ys, 1e-5f);
    EXPECT_NEAR(rh.M11(), ys / 0.75f, 1e-5f);
    // w becomes -z in the right-handed form, so points in front of the eye have negative z; the
    // left-handed matrix below has +1 there.
    EXPECT_EQ(rh.M34(), -1.0f);
    EXPECT_EQ(rh.M44(), 0.0f);
    ADevMatrix lh = ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 0.1f, 100.0f, true);
    EXPECT_EQ(lh.M34(), 1.0f);
    EXPECT_NEAR(-lh.M43() / lh.M33(), 0.1f, 1e-6f); // the near distance
    // A point on the near plane maps to depth 0, on the far plane to 1.
    auto depth = [&](float z)
    {
        // x and y do not enter the depth, so two elements give the clip depth and M34 gives w.
        // Near and far fix M33 at 100 / 99.9 and M43 at -0.1 times that.
        float zc = z * lh.M33() + lh.M43();
        float w = z * lh.M34();
        return zc / w;
    };
    EXPECT_NEAR(depth(0.1f), 0.0f, 1e-5f);
    EXPECT_NEAR(depth(100.0f), 1.0f, 1e-5f);

    // The eye sits at z = -5 and looks along +z, so (1, 2, 0) is 5 units ahead and x and y stay as
    // they are. LookAtMatrix is given a target on the same line and must agree.
    ADevMatrix view = ADevMatrix::ComputeViewMatrix({0, 0, -5}, {0, 0, 1}, {0, 1, 0});
    vec3<float> p = view.TransformPoint(vec3<float>{1, 2, 0});
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 2.0f, 1e-6f);
    EXPECT_NEAR(p.z, 5.0f, 1e-6f);
    ExpectNear(ADevMatrix::LookAtMatrix({0, 0, -5}, {0, 0, 0}, {0, 1, 0}), view);

    ADevMatrix ortho = ADevMatrix::ComputeOrthoProjection(4, 2, 1, 11, true);
    EXPECT_EQ(ortho.M11(), 0.5f);
    EXPECT_EQ(ortho.M22(), 1.0f);
    // An orthographic depth needs no divide by w: with near 1 and far 11 it is (z - 1) / 10.
    EXPECT_NEAR(1.0f * ortho.M33() + ortho.M43(), 0.0f, 1e-6f);
    EXPECT_NEAR(11.0f * ortho.M33() + ortho.M43(), 1.0f, 1e-6f);
}

TEST(SharedMatrix, IdentityObjectAndOrthogonality)
{
    SharedMatrix* id = SharedMatrix::Identity();
    EXPECT_EQ(id, SharedMatrix::Identity());
    EXPECT_TRUE(id->IsIdentity());
    // One reference is taken and two are dropped, yet the shared identity must still be usable
    // afterwards.
    id->AddRef();
    id->ReleaseRef();
    id->ReleaseRef(); // more releases than references never destroy it
    EXPECT_TRUE(SharedMatrix::Identity()->IsIdentity());

    Vyx::Objects::AutoPtr<SharedMatrix> m = Vyx::Objects::MakeShared<SharedMatrix>();
    EXPECT_TRUE(m->IsIdentity());
    EXPECT_TRUE(m->IsOrthogonal());
    // A rotation about z with uniform scale 2 and a translation: a similarity.
    m->Set(Rows({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 9, 9, 9, 1}));
    // The three rows are perpendicular and all have length 2. The test for orthogonality accepts a
    // uniform scale and ignores the translation.
    EXPECT_TRUE(m->IsOrthogonal());
    EXPECT_TRUE(m->Equals(m->Matrix()));
    m->M33(3); // non-uniform scale
    EXPECT_FALSE(m->IsOrthogonal());
    // M33 returns to 2 so that the next change is judged on its own: the row lengths become 2, 1.9
    // and 2, and that difference is enough to fail.
    m->M33(2);
    m->M21(-1.9f); // skew
    EXPECT_FALSE(m->IsOrthogonal());

    auto* copy = dynamic_cast<SharedMatrix*>(m->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Equals(m));
    // A clone starts with no references, so the test owns it outright and deletes it directly
    // instead of releasing it.
    EXPECT_EQ(copy->RefCount(), 0);
    delete copy;
    // A singular matrix yields a null pointer here, unlike ADevMatrix::Invert, which yields
    // identity; callers must check before using the result.
    EXPECT_EQ(SharedMatrix(ADevMatrix::Scaling(1, 0, 1)).Inverse(), nullptr);
    m = nullptr;
}

TEST(SharedMatrix, IdentityCountsStayExactUnderConcurrentUse)
{
    // Nodes on many threads hold and drop the shared identity at once; no
    // reference may be lost or invented on the way.
    SharedMatrix* id = SharedMatrix::Identity();
    // This reference is held for the whole run and counted in before, so the threads work above a
    // known baseline.
    id->AddRef();
    const int before = id->RefCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [id]
            {
                // Each pass nets to zero, so 8 * 20000 pairs must leave the count unchanged. A
                // lost update in either call would show up as a difference.
                for (int i = 0; i < 20000; ++i)
                {
                    id->AddRef();
                    id->ReleaseRef();
                }
            });
    // The count is only meaningful once all the threads have finished, so they are joined before
    // it is read.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(id->RefCount(), before);
    id->ReleaseRef();
}

TEST(SBox3, EmptyBoxAndUnion)
{
    SBox3 box;
    EXPECT_TRUE(box.IsEmpty());
    // An empty box is inverted, with its minimum at +mInfinity and its maximum at -mInfinity.
    // Taking the smaller minimum and larger maximum with a first real box then gives just that
    // box.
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
    // Radius was 0 when read on the empty box above, so growing the box must not leave that old
    // value in place. The union measures 2 on each side.
    EXPECT_DOUBLE_EQ(box.Radius(), std::sqrt(3.0)); // half of sqrt(4 + 4 + 4)
    EXPECT_DOUBLE_EQ(box.mRadius, std::sqrt(3.0));  // cached
    vec3<double> c = box.Center();
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, 1.0);
    EXPECT_EQ(c.z, 1.0);
    // Emptiness has to survive the conversion from a default Box3.
    EXPECT_TRUE(SBox3(Box3()).IsEmpty());
}

TEST(SBox3, AxesCornersComparisonAndTransforms)
{
    SBox3 box({0, 0, 0}, {3, 1, 2});
    EXPECT_EQ(box.LengthByAxis(0), 3.0);
    int axes[3];
    // Fills the array with axis indices from shortest to longest; the lengths 3, 1, 2 give the
    // order 1, 2, 0.
    box.AxisByLength(axes);
    EXPECT_EQ(axes[0], 1);
    EXPECT_EQ(axes[1], 2);
    EXPECT_EQ(axes[2], 0); // the longest last
    SBox3 cube({0, 0, 0}, {1, 1, 1});
    cube.AxisByLength(axes);
    EXPECT_EQ(axes[2], 2); // ties keep the index order

    for (int k = 0; k < 8; ++k)
    {
        // k and 7 - k differ in all three bits, so they name opposite corners, and each pair adds
        // up to min + max = (3, 1, 2).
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
        // The result is seen from box: -1 when other adds nothing to it, 1 when other contains it,
        // 0 when they only partly overlap. Equal boxes fit both of the first two, and -1 wins.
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
    // An empty box intersects nothing, even though box itself has volume.
    EXPECT_FALSE(box.Intersects(SBox3()));

    // A quarter turn about z and a move: (x, y) -> (-y, x) + (10, 0, 0).
    SBox3 t = box;
    t.TransformAndRebox(Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}));
    // x' = 10 - y runs from 9 to 10 and y' = x from 0 to 3. The turn swaps which corner supplies
    // each minimum, so the bounds must be rebuilt from the transformed corners.
    EXPECT_EQ(t, SBox3({9, 0, 0}, {10, 3, 2}));
    t.Translate(vec3<float>{1, 1, 1});
    EXPECT_EQ(t, SBox3({10, 1, 1}, {11, 4, 3}));
    SBox3 grown = box;
    grown.Enlarge(0.5f);
    // The amount is added on both sides of each axis, so each length grows by 1, twice the
    // argument.
    EXPECT_EQ(grown, SBox3({-0.5, -0.5, -0.5}, {3.5, 1.5, 2.5}));
}

TEST(Planes, DistanceRulesAndFarthestCorners)
{
    // x = 1 written as n.x = d, and the split plane (1, 0, 0, -split).
    XPlane<double> p({1, 0, 0}, 1.0);
    // The normal-and-distance form stores d negated, so the signed distance is n.x + D: for (3, 0,
    // 0) that is 3 - 1 = 2. The vec4 form below takes its fourth value as D unchanged.
    EXPECT_EQ(p.D(), -1.0);
    EXPECT_EQ(p.Distance({3, 0, 0}), 2.0);
    XPlane<float> diag(vec4<float>{0.6f, -0.8f, 0.0f, 0.5f});
    // Bits 0, 1 and 2 pick the maximum of x, y and z. The chosen corner lies farthest along the
    // normal, so if it is on the negative side, the whole box is.
    EXPECT_EQ(diag.FarthestCorner(), 1 | 4); // max x, min y, max z (zero counts as positive)
    vec3<float> n = XPlane<float>(vec4<float>{0, 0, 2, 0}).PlaneNormal();
    EXPECT_EQ(n.z, 1.0f);

    XPlane<float> planes[2] = {diag, XPlane<float>(vec4<float>{0, 0, -1, 3})};
    XPlaneSet<float> set(2, planes);
    EXPECT_EQ(set.Count(), 2);
    // One bit per plane, with both planes enabled from the start.
    EXPECT_EQ(set.EnableMask(), 0x3);
    EXPECT_FALSE(set.IsDoublePrecision());
    EXPECT_EQ(set.FarthestCorners()[1], 1 | 2);
    // Single precision: each product rounded to float, summed in float.
    vec3<double> corner{0.1, 0.3, 7.0};
    // The grouping and the casts matter: summing in double, or in another order, could round
    // differently and break the exact comparison below.
    float expected = ((float(double(0.6f) * 0.1) + float(double(-0.8f) * 0.3)) + float(0.0 * 7.0)) + 0.5f;
    EXPECT_EQ(set.Distance(0, corner), double(expected));
    EXPECT_EQ(set.Distance(1, corner), -4.0);

    set.SetPlane(1, XPlane<float>(vec4<float>{0, 1, 0, 0}));
    // The corner is derived from the normal, so replacing a plane has to refresh it: the old value
    // was 1 | 2, and (0, 1, 0) has no negative part.
    EXPECT_EQ(set.FarthestCorner(1), 1 | 2 | 4);

    XPlaneSet<double> other;
    EXPECT_TRUE(other.AddPlane(XPlane<double>({0, 1, 0}, 2.0)));
    // With one side null the other set itself comes back, not a copy, so the result may be an
    // object the caller already holds.
    EXPECT_EQ(APlaneSetBase::CombinePlanes(&set, nullptr), &set);
    EXPECT_EQ(APlaneSetBase::CombinePlanes(nullptr, &other), &other);
    APlaneSetBase* both = APlaneSetBase::CombinePlanes(&set, &other);
    ASSERT_NE(both, nullptr);
    // The test takes its own reference and drops it at the end; both must not be used after that.
    both->AddRef();
    EXPECT_EQ(both->Count(), 3);
    // Mixing float and double sets gives a double one. The first set's planes come first, so index
    // 2 is the plane from other, whose distance 2 is stored as -2.
    EXPECT_TRUE(both->IsDoublePrecision());
    EXPECT_EQ(both->PlaneCoefficients(2).w, -2.0);
    EXPECT_EQ(both->GetInterface(APlaneSetBase::InterfaceID()), both);
    both->ReleaseRef();

    for (int i = 0; i < 8; ++i)
        other.AddPlane(XPlane<double>({1, 0, 0}, double(i)));
    // other already held one plane, so seven of the eight additions fit and the last leaves the
    // count at 8.
    EXPECT_EQ(other.Count(), 8); // at most 8 planes
}

TEST(Planes, BoxSidesAndWorldBox)
{
    XPlane<double> p({0, 0, 1}, 1.0); // z = 1
    // Returns 1 for a box wholly on the side the normal points to, -1 for the opposite side and 0
    // for a box that the plane cuts.
    EXPECT_EQ(p.Intersect(SBox3({0, 0, 2}, {1, 1, 3})), 1);
    EXPECT_EQ(p.Intersect(SBox3({0, 0, -3}, {1, 1, 0})), -1);
    EXPECT_EQ(p.Intersect(SBox3({0, 0, 0}, {1, 1, 3})), 0);
    p.SetWorldBox(SBox3({-1, -1, 0}, {1, 1, 2}));
    // The box centre (0, 0, 1) already lies on z = 1, so projecting it moves nothing. The radius
    // is half the diagonal of a box measuring 2 on each side.
    EXPECT_EQ(p.Center().z, 1.0); // the box centre projected onto the plane
    EXPECT_DOUBLE_EQ(p.Radius(), std::sqrt(3.0));
}

TEST(Locales, NullIsWorldSpaceAndOffsetsCompose)
{
    ALocale far(vec3<double>{1e6, 0, 0});
    SBox3 box({1, 1, 1}, {2, 2, 2});
    ALocaleStrategy::TransformBox(box, nullptr, nullptr);
    EXPECT_EQ(box, SBox3({1, 1, 1}, {2, 2, 2}));
    ALocaleStrategy::TransformBox(box, &far, nullptr);
    EXPECT_EQ(box, SBox3({1e6 + 1, 1, 1}, {1e6 + 2, 2, 2}));
    // Going back to far subtracts the same origin and restores the first box exactly, since
    // doubles hold these whole numbers without rounding.
    ALocaleStrategy::TransformBox(box, nullptr, &far);
    EXPECT_EQ(box, SBox3({1, 1, 1}, {2, 2, 2}));

    // A node matrix in a far locale, then its parent in world space.
    ADevMatrix m = ADevMatrix::Translation({1, 0, 0});
    ADevMatrix parent = ADevMatrix::Scaling(2, 2, 2);
    const ALocale* locale = &far;
    ADevMatrix r = ALocaleStrategy::Multiply(&m, &far, &parent, nullptr, locale);
    EXPECT_EQ(locale, nullptr);
    vec3<double> p = r.TransformPoint(vec3<double>{0, 0, 0});
    EXPECT_EQ(p.x, 2.0 * (1e6 + 1));
    r = ALocaleStrategy::Multiply(&m, nullptr, nullptr, nullptr, locale);
    // With no parent and no locales there is nothing to apply, so the node matrix comes back
    // unchanged.
    EXPECT_EQ(r, m);

    ADevMatrix moved = ALocaleStrategy::CalculateTransform(m, &far, nullptr);
    EXPECT_EQ(moved.M41(), float(1e6 + 1));
    vec3<double> q = ALocaleStrategy::TransformPoint(vec3<double>{5, 0, 0}, nullptr, &far);
    EXPECT_EQ(q.x, 5 - 1e6);
}

TEST(Locales, StrategyChoosesOneLocalePerGridCell)
{
    ALocaleStrategy strategy(1000.0);
    vec3<double> converted;
    EXPECT_EQ(strategy.OffsetLocale({10, 20, 30}, converted), nullptr); // near the origin: world space
    ALocale* a = strategy.OffsetLocale({2500.5, 10, -10}, converted);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Origin().x, 2000.0);
    EXPECT_EQ(a->Origin().z, -1000.0);
    EXPECT_EQ(converted.x, 500.5);
    EXPECT_EQ(converted.z, 990.0);
    EXPECT_EQ(a->Strategy(), &strategy);
    // 2999, 999 and -1 round down to 2000, 0 and -1000, the origin of a, so no second locale is
    // made for that cell.
    EXPECT_EQ(strategy.OffsetLocale({2999, 999, -1}, converted), a); // the same cell, the same pointer

    mat4<double> world{};
    for (int i = 0; i < 4; ++i)
        world.at(i, i) = 1.0;
    world.at(3, 0) = 2400.0; // translation row
    ALocale* l = strategy.ComputeLocale(world, {100, 0, 0});
    ASSERT_NE(l, nullptr);
    EXPECT_NE(l, a); // another cell
    // The point is taken through the world matrix before the cell is chosen: 100 + 2400 = 2500,
    // the position looked up directly here.
    EXPECT_EQ(l, strategy.OffsetLocale({2500, 0, 0}, converted));
    ADevMatrix local = l->ComputeMatrix(world, {100, 0, 0});
    EXPECT_EQ(local.M41(), 500.0f); // 100 + 2400 - 2000
    EXPECT_EQ(local.M11(), 1.0f);
}

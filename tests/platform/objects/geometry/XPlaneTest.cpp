/*
 * Checks planes and small plane sets: signed distance, the corner farthest along the normal,
 * precision, combination and the side a box lies on. Planes are stored as four coefficients whose
 * last is the negated distance, so a point's distance is the dot product plus that term. Corner
 * numbers are bit masks with 1, 2 and 4 for the maximum in x, y and z.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/math/Vector.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(Planes, DistanceRulesAndFarthestCorners)
{
    // x = 1 written as n.x = d, and the split plane (1, 0, 0, -split).
    XPlane<double> p({1, 0, 0}, 1.0);
    EXPECT_EQ(p.D(), -1.0);
    EXPECT_EQ(p.Distance({3, 0, 0}), 2.0);
    XPlane<float> diag(vec4<float>{0.6f, -0.8f, 0.0f, 0.5f});
    EXPECT_EQ(diag.FarthestCorner(), 1 | 4); // max x, min y, max z (zero counts as positive)
    vec3<float> n = XPlane<float>(vec4<float>{0, 0, 2, 0}).PlaneNormal();
    EXPECT_EQ(n.z, 1.0f);

    XPlane<float> planes[2] = {diag, XPlane<float>(vec4<float>{0, 0, -1, 3})};
    XPlaneSet<float> set(2, planes);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(set.EnableMask(), 0x3);
    EXPECT_FALSE(set.IsDoublePrecision());
    EXPECT_EQ(set.FarthestCorners()[1], 1 | 2);
    // Single precision: each product rounded to float, summed in float.
    vec3<double> corner{0.1, 0.3, 7.0};
    float expected = ((float(double(0.6f) * 0.1) + float(double(-0.8f) * 0.3)) + float(0.0 * 7.0)) + 0.5f;
    EXPECT_EQ(set.Distance(0, corner), double(expected));
    // The plane is (0, 0, -1, 3), so z = 7 gives -7 + 3 = -4.
    EXPECT_EQ(set.Distance(1, corner), -4.0);

    set.SetPlane(1, XPlane<float>(vec4<float>{0, 1, 0, 0}));
    EXPECT_EQ(set.FarthestCorner(1), 1 | 2 | 4);

    XPlaneSet<double> other;
    EXPECT_TRUE(other.AddPlane(XPlane<double>({0, 1, 0}, 2.0)));
    EXPECT_EQ(APlaneSetBase::CombinePlanes(&set, nullptr), &set);
    EXPECT_EQ(APlaneSetBase::CombinePlanes(nullptr, &other), &other);
    APlaneSetBase* both = APlaneSetBase::CombinePlanes(&set, &other);
    ASSERT_NE(both, nullptr);
    // This reference is given back by ReleaseRef below; both must not be used after that.
    both->AddRef();
    EXPECT_EQ(both->Count(), 3);
    EXPECT_TRUE(both->IsDoublePrecision());
    // Planes of the first set come first, so index 2 is the plane added to other.
    EXPECT_EQ(both->PlaneCoefficients(2).w, -2.0);
    EXPECT_EQ(both->GetInterface(APlaneSetBase::InterfaceID()), both);
    both->ReleaseRef();

    for (int i = 0; i < 8; ++i)
        other.AddPlane(XPlane<double>({1, 0, 0}, double(i)));
    // One plane was present, so the last of these eight additions finds the set full.
    EXPECT_EQ(other.Count(), 8); // at most 8 planes
}

TEST(Planes, BoxSidesAndWorldBox)
{
    XPlane<double> p({0, 0, 1}, 1.0); // z = 1
    EXPECT_EQ(p.Intersect(SBox3({0, 0, 2}, {1, 1, 3})), 1);
    EXPECT_EQ(p.Intersect(SBox3({0, 0, -3}, {1, 1, 0})), -1);
    EXPECT_EQ(p.Intersect(SBox3({0, 0, 0}, {1, 1, 3})), 0);
    p.SetWorldBox(SBox3({-1, -1, 0}, {1, 1, 2}));
    EXPECT_EQ(p.Center().z, 1.0); // the box centre projected onto the plane
    // Half the diagonal of a box with sides of 2: sqrt(4 + 4 + 4) / 2.
    EXPECT_DOUBLE_EQ(p.Radius(), std::sqrt(3.0));
}

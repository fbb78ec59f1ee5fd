#include "hiddenline/intersection/IntersectTriangles.h"

#include <gtest/gtest.h>

#include <cmath>

using Vyx::Graphics::IntersectionEdges::IntersectTriangles;

namespace
{
struct Tri
{
    float a[3], b[3], c[3];
};

// The snap distance the pair tolerance gives triangles a few units wide.
bool Cross(const Tri& t, const Tri& u, float* p, float* q, float tol = 2e-6f)
{
    return IntersectTriangles(t.a, t.b, t.c, u.a, u.b, u.c, tol, p, q);
}
} // namespace

TEST(IntersectTriangles, PiercingTrianglesGiveTheSegmentOnBoth)
{
    // A triangle in z = 0 and one in y = 0 crossing it: the segment lies on
    // the line y = z = 0 within both triangles, so x runs over [-1, 1]
    // clipped by the second's extent [-0.5, 0.5].
    const Tri t{{-2, -1, 0}, {2, -1, 0}, {0, 2, 0}};
    const Tri u{{-0.5f, 0, -1}, {0.5f, 0, -1}, {0, 0, 1}};
    float p[3], q[3];
    ASSERT_TRUE(Cross(t, u, p, q));
    for (const float* e : {p, q})
    {
        EXPECT_NEAR(e[1], 0.0f, 1e-6f);
        EXPECT_NEAR(e[2], 0.0f, 1e-6f);
    }
    EXPECT_NEAR(std::fabs(p[0] - q[0]), 0.5f, 1e-5f); // the second's width at z = 0
}

TEST(IntersectTriangles, CoplanarSeparatedAndTouchingCases)
{
    float p[3], q[3];
    const Tri base{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    struct Case
    {
        const char* name;
        Tri other;
        bool crosses;
    } cases[] = {
        {"coplanar overlapping", {{1, 1, 0}, {3, 1, 0}, {1, 3, 0}}, false},
        {"coplanar within snap distance", {{1, 1, 5e-8f}, {3, 1, 0}, {1, 3, -5e-8f}}, false},
        {"parallel planes", {{1, 1, 1}, {3, 1, 1}, {1, 3, 1}}, false},
        {"beside, crossing the plane", {{5, 5, -1}, {6, 5, 1}, {5, 6, 1}}, false},
        {"entirely above", {{1, 1, 0.5f}, {2, 1, 2}, {1, 2, 2}}, false},
        {"crossing the interior", {{1, 1, -1}, {2, 1, 1}, {1, 2, 1}}, true},
        {"degenerate: a point in the plane", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, false},
        {"degenerate: a segment through the plane", {{1, 1, -1}, {1, 1, 1}, {1, 1, 1}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cross(base, c.other, p, q), c.crosses) << c.name;
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "stylization/clipping/ClipPlaneBuilder.h"
#include "stylization/clipping/EdgeTable.h"

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
Objects::ListOfPoints3D<float> Points(std::initializer_list<vec3<float>> list)
{
    Objects::ListOfPoints3D<float> out;
    for (const vec3<float>& p : list)
        out.Add(p);
    return out;
}

float Turn(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c, const vec3<float>& n)
{
    const vec3<float> u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - b.x, c.y - b.y, c.z - b.z};
    const vec3<float> x{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return x.x * n.x + x.y * n.y + x.z * n.z;
}

// Every turn of every non-empty piece bends left about the normal (convex,
// counter-clockwise), and the pieces' areas add up to `area`.
void ExpectConvexPieces(const EdgeTable& table, const vec3<float>& n, double area, int maxVertices)
{
    double sum = 0;
    for (int i = 0; i < table.Polygons().Count(); ++i)
    {
        const Polygon& p = table.Polygons()[i];
        if (p.IsEmpty())
            continue;
        EXPECT_LE(p.Count(), maxVertices);
        for (int k = 0; k < p.Count(); ++k)
            EXPECT_GE(Turn(p.At(k - 1), p.At(k), p.At(k + 1), n), -1e-6f) << "piece " << i << " corner " << k;
        for (int k = 1; k + 1 < p.Count(); ++k)
            sum += 0.5 * ((p[k].x - p[0].x) * (p[k + 1].y - p[0].y) - (p[k].y - p[0].y) * (p[k + 1].x - p[0].x));
    }
    EXPECT_NEAR(sum, area, 1e-4);
}

int NonEmpty(const EdgeTable& table)
{
    int n = 0;
    for (int i = 0; i < table.Polygons().Count(); ++i)
        n += table.Polygons()[i].IsEmpty() ? 0 : 1;
    return n;
}

// Value of a plane at a point.
float At(const vec4<float>& plane, const vec3<float>& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// Whether a point lies inside some representation (negative on every plane).
bool InsideSome(const BoundaryRepSet& set, const vec3<float>& p)
{
    for (int i = 0; i < set.Count(); ++i)
    {
        bool inside = true;
        for (int k = 0; k < set[i].Count(); ++k)
            inside = inside && At(set[i][k], p) < 0.0f;
        if (inside)
            return true;
    }
    return false;
}

ClipPlaneBuilder Built(Objects::ListOfPoints3D<float> points, bool invert = false,
                       Objects::SBox3 box = Objects::SBox3())
{
    ClipPlaneBuilder b;
    b.mPoints = points;
    b.mInvert = invert;
    b.mBox = box;
    EXPECT_TRUE(b.Build());
    return b;
}
} // namespace

TEST(EdgeTable, MergesTrianglesIntoConvexPiecesWithinTheLimit)
{
    const vec3<float> up{0, 0, 1};
    struct Case
    {
        const char* name;
        Objects::ListOfPoints3D<float> ring;
        int minPieces, maxPieces;
        double area;
    } cases[] = {
        {"convex pentagon", Points({{0, 0, 0}, {2, 0, 0}, {3, 1.5f, 0}, {1, 3, 0}, {-1, 1.5f, 0}, {0, 0, 0}}), 1, 1,
         7.5},
        {"L hexagon", Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}}), 2, 4,
         3.0},
    };
    for (const Case& c : cases)
    {
        EdgeTable table;
        ASSERT_TRUE(table.Triangulate(c.ring, up)) << c.name;
        table.MergePieces(6);
        EXPECT_EQ(table.EdgeCount(), 0) << c.name;
        EXPECT_GE(NonEmpty(table), c.minPieces) << c.name;
        EXPECT_LE(NonEmpty(table), c.maxPieces) << c.name;
        ExpectConvexPieces(table, up, c.area, 6);
    }
    // A regular octagon cannot be one piece of at most six vertices.
    Objects::ListOfPoints3D<float> octagon;
    for (int i = 0; i <= 8; ++i)
        octagon.Add({std::cos(float(i % 8) * 0.785398f), std::sin(float(i % 8) * 0.785398f), 0});
    EdgeTable table;
    ASSERT_TRUE(table.Triangulate(octagon, up));
    table.MergePieces(6);
    EXPECT_GT(NonEmpty(table), 1);
}

TEST(EdgeTable, TrianglesAreTurnedDegenerateOnesDroppedAndReflexJoinsRefused)
{
    const vec3<float> up{0, 0, 1};
    EdgeTable table;
    table.AddTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0}); // clockwise: first and third swap
    ASSERT_EQ(table.Polygons().Count(), 1);
    EXPECT_EQ(table.Polygons()[0][0].x, 0.0f);
    EXPECT_EQ(table.Polygons()[0][0].y, 0.0f);
    EXPECT_EQ(table.Polygons()[0][0].z, 0.0f);
    // The table was made without a normal: set one through a triangulation of nothing.
    EdgeTable turned;
    ASSERT_TRUE(turned.Triangulate(Objects::ListOfPoints3D<float>(), up));
    turned.AddTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    ASSERT_EQ(turned.Polygons().Count(), 1);
    EXPECT_EQ(turned.Polygons()[0][0].x, 1.0f) << "reversed about the normal";
    EXPECT_GT(Turn(turned.Polygons()[0][0], turned.Polygons()[0][1], turned.Polygons()[0][2], up), 0.0f);
    turned.AddTriangle({0, 0, 0}, {1e-7f, 0, 0}, {0, 1, 0});
    EXPECT_EQ(turned.Polygons().Count(), 1) << "two corners within 1e-6: no polygon";
    EXPECT_EQ(turned.EdgeCount(), 3);

    // Two triangles whose union is a dart (reflex at the shared edge's end) stay apart.
    EdgeTable dart;
    ASSERT_TRUE(dart.Triangulate(Objects::ListOfPoints3D<float>(), up));
    dart.AddTriangle({0, 0, 0}, {2, 0, 0}, {1, 0.5f, 0});
    dart.AddTriangle({0, 0, 0}, {1, 0.5f, 0}, {-1, 2, 0});
    dart.MergePieces(6);
    EXPECT_EQ(NonEmpty(dart), 2);
}

TEST(EdgeTable, HashesNegativeAndHugeSumsWithoutLeavingTheRange)
{
    EdgeTable::VertexPairHasher h;
    const EdgeTable::VertexPair negative({-1, -1, -1}, {-2, -2, -2});
    // 11 + 17 + 23 = 51; 2 * (31 + 37 + 41) = 218: -269 wraps around 2^64.
    EXPECT_EQ(h.Hash(negative), uint64_t(0) - 269u);
    const EdgeTable::VertexPair huge({1e30f, 0, 0}, {0, 0, 0});
    EXPECT_EQ(h.Hash(huge), UINT64_MAX);
    // Keys agreeing within 1e-6 are equal.
    EXPECT_TRUE(h.Equals(EdgeTable::VertexPair({0, 0, 0}, {1, 0, 0}),
                         EdgeTable::VertexPair({5e-7f, 0, 0}, {1, 0, 0})));
    EXPECT_FALSE(h.Equals(EdgeTable::VertexPair({0, 0, 0}, {1, 0, 0}),
                          EdgeTable::VertexPair({2e-6f, 0, 0}, {1, 0, 0})));
}

TEST(ClipPlaneBuilder, UnitSquareInEitherTurnIsOnePieceOfFourPlanes)
{
    for (bool clockwise : {false, true})
    {
        ClipPlaneBuilder b = clockwise ? Built(Points({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}))
                                       : Built(Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        EXPECT_EQ(b.mSection.Count(), 5) << "closed by a fifth point";
        EXPECT_FLOAT_EQ(b.mNormal.z, clockwise ? -1.0f : 1.0f);
        EXPECT_EQ(b.Table(), nullptr);
        BoundaryRepSet set;
        ASSERT_TRUE(b.GenerateBoundaryReps(set));
        ASSERT_EQ(set.Count(), 1);
        EXPECT_EQ(set[0].Count(), 4);
        EXPECT_TRUE(InsideSome(set, {0.5f, 0.5f, 0}));
        EXPECT_TRUE(InsideSome(set, {0.5f, 0.5f, 40}));
        EXPECT_FALSE(InsideSome(set, {1.5f, 0.5f, 0}));
        EXPECT_FALSE(InsideSome(set, {0.5f, -0.1f, 0}));
    }
}

TEST(ClipPlaneBuilder, ConcaveAndLargeSectionsDecomposeIntoPiecesCoveringThem)
{
    // An L-shaped hexagon and a convex heptagon (decomposed though convex).
    ClipPlaneBuilder l = Built(Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}));
    ASSERT_NE(l.Table(), nullptr);
    BoundaryRepSet set;
    ASSERT_TRUE(l.GenerateBoundaryReps(set));
    EXPECT_GE(set.Count(), 2);
    for (const vec3<float>& inside : {vec3<float>{0.3f, 0.6f, 0}, {1.6f, 0.3f, 0}, {0.4f, 1.7f, 0}})
        EXPECT_TRUE(InsideSome(set, inside));
    EXPECT_FALSE(InsideSome(set, {1.5f, 1.5f, 0})) << "the notch";

    Objects::ListOfPoints3D<float> heptagon;
    for (int i = 0; i < 7; ++i)
        heptagon.Add({std::cos(float(i) * 0.8975979f), std::sin(float(i) * 0.8975979f), 0});
    ClipPlaneBuilder h = Built(heptagon);
    EXPECT_NE(h.Table(), nullptr);
    BoundaryRepSet hs;
    ASSERT_TRUE(h.GenerateBoundaryReps(hs));
    EXPECT_TRUE(InsideSome(hs, {0.1f, 0.37f, 0}));
    EXPECT_FALSE(InsideSome(hs, {1.1f, 0, 0}));
}

TEST(ClipPlaneBuilder, InvertedSquareIsAKeyholeWithNoPlanesAlongTheRectangle)
{
    Objects::SBox3 bound({-5, -5, -1}, {5, 5, 1});
    ClipPlaneBuilder b = Built(Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), true, bound);
    EXPECT_EQ(b.mSection.Count(), 12) << "5 + 7 points";
    EXPECT_EQ(b.mBorder.Count(), 6);
    BoundaryRepSet set;
    ASSERT_TRUE(b.GenerateBoundaryReps(set));
    // Outside the square but inside the bound is kept; the square is not.
    EXPECT_FALSE(InsideSome(set, {0.5f, 0.5f, 0}));
    for (const vec3<float>& p : {vec3<float>{3, 2.5f, 0}, {-3, 0.5f, 0}, {0.5f, -4, 0}, {4.5f, 4.2f, 0}})
        EXPECT_TRUE(InsideSome(set, p)) << p.x << "," << p.y;
    // No plane runs along the rectangle: points just inside its edges are
    // kept however far the rectangle reaches.
    for (int i = 0; i < set.Count(); ++i)
        for (int k = 0; k < set[i].Count(); ++k)
        {
            const vec4<float>& q = set[i][k];
            const bool alongX = std::fabs(q.y) < 1e-6f && std::fabs(std::fabs(q.w / q.x) - 5.0f) < 0.2f;
            const bool alongY = std::fabs(q.x) < 1e-6f && std::fabs(std::fabs(q.w / q.y) - 5.0f) < 0.2f;
            EXPECT_FALSE(alongX || alongY) << "plane " << q.x << " " << q.y << " " << q.w;
        }
}

TEST(ClipPlaneBuilder, RefusesWhatHasNoPlaneAndKeepsWhatFlattens)
{
    ClipPlaneBuilder b;
    b.mPoints = Points({{0, 0, 0}});
    EXPECT_FALSE(b.Build()) << "one point";
    // All points agree: a two-point section with no normal and no planes.
    b.mPoints = Points({{1, 1, 1}, {1, 1, 1}, {1, 1, 1.0000001f}});
    EXPECT_TRUE(b.Build());
    EXPECT_EQ(b.mSection.Count(), 2);
    BoundaryRepSet none;
    EXPECT_FALSE(b.GenerateBoundaryReps(none));
    // A slightly twisted quad is flattened onto its own plane and builds.
    b.mPoints = Points({{0, 0, 0}, {1, 0, 0.01f}, {1, 1, 0}, {0, 1, 0.01f}});
    EXPECT_TRUE(b.Build());
    // First three points almost on one line: their plane leaves the far
    // points more than 1e-4 away.
    b.mPoints = Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0.001f}, {2, 5, 0}, {0, 5, 0}});
    EXPECT_FALSE(b.Build());
    // First three points exactly on one line: the section's own normal stands.
    b.mPoints = Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    ASSERT_TRUE(b.Build());
    EXPECT_FLOAT_EQ(b.mNormal.z, 1.0f);
    BoundaryRepSet set;
    ASSERT_TRUE(b.GenerateBoundaryReps(set));
    EXPECT_TRUE(InsideSome(set, {1.5f, 0.5f, 0}));
    EXPECT_FALSE(InsideSome(set, {2.5f, 0.5f, 0}));
}

TEST(ClipPlaneBuilder, OpenSectionClosesAlongTheBound)
{
    // A square whose last point closes it only within the tolerance in x,
    // then moves apart when flattened: closed along the rectangle.
    ClipPlaneBuilder b;
    b.mPoints = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5e-7f, 2e-7f, 0.5f}});
    b.mBox = Objects::SBox3({-2, -2, -2}, {3, 3, 2});
    ASSERT_TRUE(b.Build());
    EXPECT_TRUE(b.IsClosed());
    BoundaryRepSet set;
    EXPECT_TRUE(b.GenerateBoundaryReps(set));
}

TEST(ClipPlaneBuilder, CopiesLeaveTheEdgeTableBehind)
{
    ClipPlaneBuilder l = Built(Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}));
    ASSERT_NE(l.Table(), nullptr);
    ClipPlaneBuilder copy(l);
    EXPECT_EQ(copy.Table(), nullptr);
    EXPECT_EQ(copy.mSection.Count(), l.mSection.Count());
    ASSERT_TRUE(copy.Build());
    EXPECT_NE(copy.Table(), nullptr);
    ClipPlaneBuilder assigned;
    assigned = l;
    EXPECT_EQ(assigned.Table(), nullptr);
}

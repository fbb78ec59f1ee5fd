/*
 * Checks the mesh analysis from the weld of equal positions, through the matching of triangle
 * edges, to the silhouettes drawn from the edges with two faces. Analyse runs these stages in
 * their required order for most of the tests. Small shapes have their answers written out, while
 * larger ones are compared with slow, plain searches that share little with the code under test.
 * The last tests cover how a stored analysis goes stale and how a vertex buffer gains a field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/analysis/FaceWrapper.h"
#include "platform/devices/meshes/analysis/MeshData.h"
#include "platform/devices/meshes/analysis/MeshDataContainer.h"
#include "platform/devices/meshes/analysis/MeshDualVerticesChannel.h"
#include "platform/devices/meshes/analysis/MeshEdgeMatchChannel.h"
#include "tests/platform/devices/meshes/analysis/TriangleShapes.h"

namespace Vyx::Devices
{
namespace
{
using Testing::Shape;

// Runs the stages in order: buffers, then the weld, then the dual vertices channel, which also
// leaves the edge match in place for the callers. The tolerance of 0.0 welds equal positions and
// nothing else. The checks are EXPECT because ASSERT returns without a value and so cannot be used
// in a function that returns one.
Objects::AutoPtr<MeshData> Analyse(const Shape& s, Objects::EPrimitiveType type = Objects::EPRIMITIVE_TRIANGLELIST)
{
    Objects::AutoPtr<MeshData> data(new MeshData);
    auto vb = Testing::Vertices(s);
    auto ib = Testing::Indices(s);
    EXPECT_TRUE(data->Initialize(ib.Get(), vb.Get(), type));
    EXPECT_TRUE(data->InitializeVertexBindings(0.0));
    EXPECT_NE(data->BuildDualVerticesChannel(), nullptr);
    return data;
}

TEST(MeshDataTest, ClosedCubeMatchesEveryCornerWithItsTwin)
{
    auto data = Analyse(Testing::Cube());
    const MeshEdgeMatchChannel* match = data->EdgeMatchChannel();
    // Twelve triangles of three corners. A corner c stands for the edge from itself to the next
    // corner of its triangle, and c / 3 is that triangle.
    ASSERT_EQ(match->CornerCount(), 36);
    for (int c = 0; c < 36; ++c)
    {
        const int t = match->Twin(c);
        ASSERT_GE(t, 0) << c;
        EXPECT_NE(t / 3, c / 3);
        EXPECT_EQ(match->Twin(t), c);
        // The twin starts where the corner's edge ends and ends where it starts.
        EXPECT_EQ(data->Corner(t), data->Corner(FaceWrapper::NextCorner(c)));
        EXPECT_EQ(data->Corner(FaceWrapper::NextCorner(t)), data->Corner(c));
    }
    // The 36 corners pair up into 18 edges: the cube's own 12 and one diagonal across each of its
    // 6 sides.
    EXPECT_EQ(data->DualVerticesChannel()->EdgeCount(), 18);
}

TEST(MeshDataTest, WeldsEqualPositionsToTheSmallestVertex)
{
    // Two triangles of their own vertices sharing an edge by position only,
    // one of them written with -0.0.
    Shape s;
    // Vertex 3 repeats vertex 1 and vertex 5 repeats vertex 2, as -0.0 equals 0.0. Vertex 4 has a
    // position of its own.
    s.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, /**/ 1, 0, 0, 1, 1, 0, -0.0f, 1, 0};
    s.triangles = {0, 1, 2, 3, 4, 5};
    auto data = Analyse(s);
    const MeshBinding& binding = data->Supplement().Binding();
    EXPECT_EQ(binding.Representative(3), 1);
    EXPECT_EQ(binding.Representative(5), 2);
    EXPECT_EQ(binding.Representative(4), 4);
    std::vector<int> chain;
    // The chain starts at the vertex asked for and ends at its representative, so from 5 it is 5,
    // 2.
    binding.Chain(5, chain);
    EXPECT_EQ(chain, (std::vector<int>{5, 2}));
    // Corner 5 runs from vertex 5 to vertex 3, which the weld turns into 2 to 1, the reverse of
    // corner 1. Corner 0, from 0 to 1, has no such partner and is a boundary.
    EXPECT_EQ(data->EdgeMatchChannel()->Twin(1), 5) << "1 -> 2 meets 5 -> 3";
    EXPECT_EQ(data->EdgeMatchChannel()->Twin(0), MeshEdgeMatchChannel::kBoundary);
    // The weld is kept apart from this table: vertices 3 and 5 still have their own entries, not
    // those of 1 and 2.
    EXPECT_EQ(data->Supplement().VertexTable(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(MeshDataTest, BadTrianglesTakeNoPart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Shape s;
    // 0: good; 1: an index past the buffer; 2: a NaN corner; 3: repeated
    // vertex; 4: collinear; 5..7: three triangles on the edge 8 - 9.
    s.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, nan, 0, 0, 2, 0, 0, /*5*/ 0, 0, 1, 0, -1, 0, 0, 0, -1, /*8*/ 5, 0, 0, 5, 1, 0,
             6, 0, 0, 4, 0, 0, 5, 0, 1};
    // Triangle f owns corners 3f to 3f + 2. The rejected triangles 1 to 4 are therefore corners 3
    // to 14, and the three rivals start at corners 15, 18 and 21, each with the edge between 8 and
    // 9.
    s.triangles = {0, 1, 2, 0, 1, 99, 0, 1, 3, 0, 0, 1, 0, 1, 4, 8, 9, 10, 9, 8, 11, 9, 8, 12};
    auto data = Analyse(s);
    EXPECT_TRUE(data->IsValidFace(0));
    for (int f = 1; f <= 4; ++f)
        EXPECT_FALSE(data->IsValidFace(f)) << f;
    EXPECT_EQ(data->Supplement().VertexTable()[3], -1) << "NaN position";
    const MeshEdgeMatchChannel* match = data->EdgeMatchChannel();
    for (int c = 3; c < 15; ++c)
        EXPECT_EQ(match->Twin(c), MeshEdgeMatchChannel::kNoEdge) << c;
    // The edge 8 - 9 is held by three triangles: a non-manifold edge, made at
    // its lowest corner, with all three faces on it.
    EXPECT_EQ(match->Twin(15), MeshEdgeMatchChannel::kNonManifold);
    // Corners 18 and 21 run from 9 to 8, against corner 15. Direction makes no difference once
    // three faces meet: neither is chosen as the twin, and both point to an edge already made.
    EXPECT_EQ(match->Twin(18), MeshEdgeMatchChannel::kNonManifoldRepeat);
    EXPECT_EQ(match->Twin(21), MeshEdgeMatchChannel::kNonManifoldRepeat);
    EXPECT_EQ(match->Twin(16), MeshEdgeMatchChannel::kBoundary);
    ASSERT_EQ(match->SharedEdgeCount(), 1);
    EXPECT_EQ(match->SharedEdgeCorner(0), 15);
    int count = 0;
    const int* faces = match->SharedEdgeFaces(0, count);
    EXPECT_EQ(std::vector<int>(faces, faces + count), (std::vector<int>{5, 6, 7}));
    // A shared edge of three faces is not counted here, and triangle 0 has no valid neighbour, so
    // no edge has exactly two faces.
    EXPECT_EQ(data->DualVerticesChannel()->EdgeCount(), 0);
}

TEST(MeshDataTest, EdgeMatchEqualsAPlainSearchOverEveryCorner)
{
    // A grid (vertices of six triangles each), a hub of forty triangles,
    // edges held by three triangles or twice the same way, welded copies of
    // vertices, and triangles the analysis rejects.
    Shape s;
    const int side = 8;
    // The heights vary between 0 and 0.4 to keep the grid from being flat. Its 49 cells give 98
    // triangles, all wound the same way, so inner edges are met once in each direction.
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            s.xyz.insert(s.xyz.end(), {float(i), float(j), 0.1f * float((i * 7 + j * 3) % 5)});
    auto grid = [&](int i, int j) { return uint32_t(i * side + j); };
    for (int i = 0; i + 1 < side; ++i)
        for (int j = 0; j + 1 < side; ++j)
            s.triangles.insert(s.triangles.end(), {grid(i, j), grid(i + 1, j), grid(i + 1, j + 1), grid(i, j),
                                                   grid(i + 1, j + 1), grid(i, j + 1)});
    const uint32_t hub = uint32_t(s.xyz.size() / 3);
    s.xyz.insert(s.xyz.end(), {20, 0, 0});
    const int spokes = 40;
    for (int k = 0; k < spokes; ++k)
    {
        const double a = 6.283185307179586 * k / spokes;
        s.xyz.insert(s.xyz.end(), {float(20 + std::cos(a)), float(std::sin(a)), 0.0f});
    }
    // The modulo closes the ring: the last triangle goes from spoke 39 back to spoke 0, so each
    // spoke is shared by two triangles before the extra one is added.
    for (int k = 0; k < spokes; ++k)
        s.triangles.insert(s.triangles.end(), {hub, hub + 1 + uint32_t(k), hub + 1 + uint32_t((k + 1) % spokes)});
    const uint32_t apex = uint32_t(s.xyz.size() / 3);
    s.xyz.insert(s.xyz.end(), {2.5f, 2.5f, 3, 3.5f, 3.5f, -3, 5.5f, 1.5f, 2});
    // A third triangle on a grid edge, one on a grid edge the grid's way, one
    // on a hub spoke.
    s.triangles.insert(s.triangles.end(), {grid(2, 2), grid(3, 2), apex, grid(3, 3), grid(3, 4), apex + 1,
                                           hub, hub + 2, apex + 2});
    // A welded copy of a grid vertex, used by a triangle of its own, and
    // triangles beyond the buffer and of no area.
    const uint32_t copy = uint32_t(s.xyz.size() / 3);
    // The height is read back from the grid vertex rather than computed again, because the weld
    // has no tolerance and needs exactly equal coordinates.
    s.xyz.insert(s.xyz.end(), {7, 7, s.xyz[3 * grid(7, 7) + 2]});
    s.xyz.insert(s.xyz.end(), {8, 8, 0});
    s.triangles.insert(s.triangles.end(), {grid(7, 6), copy + 1, copy, grid(0, 0), grid(0, 1), 100000,
                                           grid(1, 1), grid(1, 1), grid(1, 2)});
    // Repeats of grid triangles: one as it is, one turned round its corners,
    // one reversed (not a repeat: its edges run the other way).
    s.triangles.insert(s.triangles.end(), {grid(4, 4), grid(5, 4), grid(5, 5), grid(5, 1), grid(4, 0), grid(5, 0),
                                           grid(1, 5), grid(1, 4), grid(0, 4)});
    auto data = Analyse(s);
    // One welded vertex for each corner, negative where the triangle was rejected. The search
    // below relies on this to leave such triangles out.
    const int* w = data->WeldedCorners();
    const MeshEdgeMatchChannel* match = data->EdgeMatchChannel();
    const int corners = match->CornerCount();
    // A triangle repeats an earlier one with the same welded vertices in the
    // same turn.
    std::vector<uint8_t> repeat(size_t(corners / 3), 0);
    // Compares triangle f with the earlier ones in all three turns. With welded vertices a, b, c,
    // a later b, c, a is a repeat, but c, b, a is not. The first of the equal triangles stays
    // unmarked and keeps its edges.
    for (int f = 0; f < corners / 3; ++f)
        for (int g = 0; g < f && w[3 * f] >= 0; ++g)
            for (int turn = 0; turn < 3; ++turn)
                repeat[size_t(f)] |= w[3 * g] >= 0 && w[3 * f] == w[3 * g + turn] &&
                                     w[3 * f + 1] == w[3 * g + (turn + 1) % 3] &&
                                     w[3 * f + 2] == w[3 * g + (turn + 2) % 3];
    int twins = 0, boundaries = 0, none = 0, shared = 0;
    for (int c = 0; c < corners; ++c)
    {
        int expected = MeshEdgeMatchChannel::kNoEdge;
        if (w[c] >= 0 && !repeat[size_t(c / 3)])
        {
            // Counts the corners that run from a to b and from b to a. The corner c finds itself
            // in this loop, so same is at least 1.
            const int a = w[c], b = w[FaceWrapper::NextCorner(c)];
            int same = 0, opposite = 0, twin = MeshEdgeMatchChannel::kBoundary, lowest = c;
            for (int d = 0; d < corners; ++d)
            {
                if (w[d] < 0 || repeat[size_t(d / 3)])
                    continue;
                const int x = w[d], y = w[FaceWrapper::NextCorner(d)];
                same += x == a && y == b;
                if (x == b && y == a)
                    ++opposite, twin = d;
                if ((x == a && y == b) || (x == b && y == a))
                    lowest = std::min(lowest, d);
            }
            // A plain edge has one corner this way and at most one the other way; with none
            // opposite, twin is still kBoundary. Two the same way, or two opposite, make the edge
            // non-manifold, and its lowest corner stands for it.
            if (same == 1 && opposite <= 1)
                expected = twin;
            else
                expected = lowest == c ? MeshEdgeMatchChannel::kNonManifold : MeshEdgeMatchChannel::kNonManifoldRepeat;
        }
        EXPECT_EQ(match->Twin(c), expected) << "corner " << c;
        // An edge with rivals is tallied once, at its lowest corner, which is why shared can be
        // compared with SharedEdgeCount below.
        twins += expected >= 0, boundaries += expected == MeshEdgeMatchChannel::kBoundary,
            none += expected == MeshEdgeMatchChannel::kNoEdge, shared += expected == MeshEdgeMatchChannel::kNonManifold;
    }
    // Every kind of answer is met, rejected and repeated triangles and
    // rivals included.
    EXPECT_GT(twins, 300);
    EXPECT_GT(boundaries, 60);
    // Two rejected triangles and two repeats, with three corners each, have no edge. The reversed
    // triangle is not among them.
    EXPECT_GE(none, 6 + 6);
    EXPECT_EQ(match->SharedEdgeCount(), shared);
    EXPECT_GE(shared, 4);
}

// Neighbouring triangles of a strip alternate in winding. Unless every second one is turned when
// the strip is read as a list, their common edges would run the same way and find no twins.
TEST(MeshDataTest, StripsAreReadAsTrianglesOfOneWinding)
{
    Shape s;
    s.xyz = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0};
    s.triangles = {0, 1, 2, 3, 4};
    auto data = Analyse(s, Objects::EPRIMITIVE_TRIANGLESTRIP);
    ASSERT_EQ(data->TriangleCount(), 3);
    // The strip's five indices become a list of nine in a buffer of its own, and the source buffer
    // remains available beside it.
    EXPECT_NE(data->IndexBuffer(), data->SourceIndexBuffer());
    // Every triangle shares its edges with its neighbours in the opposite direction.
    EXPECT_GE(data->EdgeMatchChannel()->Twin(1), 0);
    // Three triangles in a row share two inner edges.
    EXPECT_EQ(data->DualVerticesChannel()->EdgeCount(), 2);
    MeshData none;
    auto vb = Testing::Vertices(s);
    // Initialize reports failure by returning false, both for a primitive type without triangles
    // and for a call without a vertex buffer.
    EXPECT_FALSE(none.Initialize(nullptr, vb.Get(), Objects::EPRIMITIVE_LINELIST));
    EXPECT_FALSE(none.Initialize(nullptr, nullptr, Objects::EPRIMITIVE_TRIANGLELIST));
}

// The silhouette by brute force: every interior edge between a triangle that
// faces the viewer and one that does not.
std::set<std::array<float, 6>> BruteForce(const Shape& s, const double* eye, const double* direction)
{
    // A non-null eye selects the perspective test; direction is read only when eye is null. Only
    // the edge pairing is taken from the analysis, while the facing of the triangles is worked out
    // afresh from the shape.
    auto data = Analyse(s);
    std::set<std::array<float, 6>> out;
    auto facing = [&](int f)
    {
        const float* p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = &s.xyz[size_t(s.triangles[size_t(3 * f + k)]) * 3];
        double u[3], w[3];
        for (int k = 0; k < 3; ++k)
            u[k] = double(p[1][k]) - p[0][k], w[k] = double(p[2][k]) - p[1][k];
        // The normal is the cross product of two successive edges, in doubles and not normalised,
        // since only the sign of the products below matters.
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // The comparison is strict, so a face whose plane holds the eye counts as not facing. The
        // parallel case does the same for a face along the direction. There the sign is reversed,
        // because the direction points away from the viewer.
        if (eye)
            return n[0] * (eye[0] - p[0][0]) + n[1] * (eye[1] - p[0][1]) + n[2] * (eye[2] - p[0][2]) > 0;
        return n[0] * direction[0] + n[1] * direction[1] + n[2] * direction[2] < 0;
    };
    const MeshEdgeMatchChannel* match = data->EdgeMatchChannel();
    for (int c = 0; c < match->CornerCount(); ++c)
    {
        const int t = match->Twin(c);
        // Skips corners without a twin and takes a pair once, at the higher of its two corners.
        // The segment then runs in that corner's direction, and as the ends are not sorted, the
        // silhouettes compared with this set must run the same way.
        if (t < 0 || t > c || facing(c / 3) == facing(t / 3))
            continue;
        const float* a = &s.xyz[size_t(data->Corner(c)) * 3];
        const float* b = &s.xyz[size_t(data->Corner(FaceWrapper::NextCorner(c))) * 3];
        out.insert({a[0], a[1], a[2], b[0], b[1], b[2]});
    }
    return out;
}

// Turns a line list into a set, so that the order of segments does not matter but the order of
// their two ends does. Duplicates vanish and an odd last point is ignored, so callers check the
// list's size separately.
std::set<std::array<float, 6>> Pairs(const std::vector<vec3<float>>& list)
{
    std::set<std::array<float, 6>> out;
    for (size_t i = 0; i + 1 < list.size(); i += 2)
        out.insert({list[i].x, list[i].y, list[i].z, list[i + 1].x, list[i + 1].y, list[i + 1].z});
    return out;
}

TEST(MeshDualVerticesChannelTest, SilhouetteEqualsTheBruteForceFrontBackTest)
{
    // A bumpy closed sphere and an open half of one.
    Shape bumpy = Testing::Sphere(40, 64);
    for (size_t v = 0; v < bumpy.xyz.size(); v += 3)
    {
        // The factor lies between 0.92 and 1.08. It is computed before any coordinate changes, so
        // that all three are scaled alike and the vertex moves along its own radius.
        const float scale = 1.0f + 0.08f * std::sin(7.0f * bumpy.xyz[v]) * std::cos(5.0f * bumpy.xyz[v + 1]);
        for (int k = 0; k < 3; ++k)
            bumpy.xyz[v + size_t(k)] *= scale;
    }
    Shape half = Testing::Sphere(40, 64);
    half.triangles.resize(half.triangles.size() / 2);
    // A fixed seed gives the same views on every run, so a failing view number can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-6.0, 6.0);
    for (const Shape* s : {&bumpy, &half})
    {
        auto data = Analyse(*s);
        for (int view = 0; view < 12; ++view)
        {
            double eye[3] = {spread(random), spread(random), spread(random)};
            if (view == 0)
                eye[0] = 0.5, eye[1] = 0.2, eye[2] = 0.1; // inside: every face seen from behind
            std::vector<vec3<float>> list;
            // The eye is rounded to float first and then widened again, so that the brute force
            // judges exactly the point the channel is given. A face almost edge-on could otherwise
            // be decided differently.
            const vec3<float> eyeF{float(eye[0]), float(eye[1]), float(eye[2])};
            const double ef[3] = {eyeF.x, eyeF.y, eyeF.z};
            ASSERT_TRUE(MeshDualVerticesChannel::GetPerspSilhouette(eyeF, list, *data));
            EXPECT_EQ(list.size() % 2, 0u);
            const auto expected = BruteForce(*s, ef, nullptr);
            EXPECT_EQ(Pairs(list), expected) << "perspective view " << view;
            // The sets alone would hide a segment drawn twice; the size shows it.
            EXPECT_EQ(list.size(), expected.size() * 2);
            // View 0 is left out because from inside the closed sphere no face is turned to the
            // eye, and an empty silhouette is right.
            if (view > 0)
            {
                EXPECT_FALSE(expected.empty());
            }

            // The same numbers now serve as a direction, and the list is emptied so that no
            // perspective segments remain in the comparison.
            list.clear();
            const vec3<float> dirF{float(eye[0]), float(eye[1]), float(eye[2])};
            const double df[3] = {dirF.x, dirF.y, dirF.z};
            ASSERT_TRUE(MeshDualVerticesChannel::GetOrthoSilhouette(dirF, list, *data));
            EXPECT_EQ(Pairs(list), BruteForce(*s, nullptr, df)) << "parallel view " << view;
        }
    }
}

TEST(MeshDualVerticesChannelTest, FacesSeenEdgeOnAreDecidedByTheirExactPlanes)
{
    // Eyes and directions in the planes of the cube's faces: those faces
    // face neither way, and the quick test in floats cannot tell.
    const Shape cube = Testing::Cube();
    auto data = Analyse(cube);
    // These coordinates are exact in floats, so the doubles can go to BruteForce as they stand. A
    // face that comes out at exactly zero counts there as not facing, and the channel has to
    // agree.
    const double eyes[][3] = {{3, 0.5, 1}, {-1, 3, 0.25}, {0.5, -1, 4}, {1, 1, 5}};
    for (const auto& eye : eyes)
    {
        std::vector<vec3<float>> list;
        ASSERT_TRUE(MeshDualVerticesChannel::GetPerspSilhouette(
            vec3<float>{float(eye[0]), float(eye[1]), float(eye[2])}, list, *data));
        EXPECT_EQ(Pairs(list), BruteForce(cube, eye, nullptr)) << eye[0] << " " << eye[1] << " " << eye[2];
    }
    const double directions[][3] = {{1, 0, 0}, {1, 1, 0}, {0, 0.25, -1}};
    for (const auto& d : directions)
    {
        std::vector<vec3<float>> list;
        ASSERT_TRUE(MeshDualVerticesChannel::GetOrthoSilhouette(vec3<float>{float(d[0]), float(d[1]), float(d[2])},
                                                                list, *data));
        EXPECT_EQ(Pairs(list), BruteForce(cube, nullptr, d)) << d[0] << " " << d[1] << " " << d[2];
    }
}

TEST(MeshDualVerticesChannelTest, HingesOfTheirOwnFillLeavesWithTwoFacesAnEdge)
{
    // Pairs of triangles sharing one edge and nothing else, folded by
    // different angles: every edge brings two faces of its own.
    Shape s;
    // The pairs stand 3 apart in rows of 8, while a pair is 1 wide and 2 high, so neighbours share
    // no vertex and nothing is welded between them.
    for (int i = 0; i < 48; ++i)
    {
        const float x = float(i % 8) * 3, y = float(i / 8) * 3, fold = 0.2f * float(i % 7) - 0.6f;
        const uint32_t v = uint32_t(s.xyz.size() / 3);
        s.xyz.insert(s.xyz.end(), {x, y, 0, x + 1, y, 0, x, y + 1, fold, x, y - 1, -fold});
        // The second triangle names v + 1 before v, so it runs the common edge against the first
        // and becomes its twin.
        s.triangles.insert(s.triangles.end(), {v, v + 1, v + 2, v + 1, v, v + 3});
    }
    auto data = Analyse(s);
    ASSERT_EQ(data->DualVerticesChannel()->EdgeCount(), 48);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> spread(-30.0, 30.0);
    for (int view = 0; view < 8; ++view)
    {
        const vec3<float> eye{float(spread(random)), float(spread(random)), float(spread(random))};
        const double e[3] = {eye.x, eye.y, eye.z};
        std::vector<vec3<float>> list;
        ASSERT_TRUE(MeshDualVerticesChannel::GetPerspSilhouette(eye, list, *data));
        EXPECT_EQ(Pairs(list), BruteForce(s, e, nullptr)) << "view " << view;
        list.clear();
        ASSERT_TRUE(MeshDualVerticesChannel::GetOrthoSilhouette(eye, list, *data));
        EXPECT_EQ(Pairs(list), BruteForce(s, nullptr, e)) << "view " << view;
    }
}

TEST(MeshDualVerticesChannelTest, ASeamSplitByRoundingDoesNotBreakTheSilhouette)
{
    // The same sphere twice: once with shared vertices, once with the last
    // column computed again at 2 pi, so that the seam's positions differ by
    // rounding and the weld leaves it open. Seen along y the outline runs
    // along the seam.
    const int rings = 24, segments = 32;
    const Shape shared = Testing::Sphere(rings, segments);
    Shape seamed;
    const double pi = 3.14159265358979323846;
    // The loop goes one column past the last, so column 32 lies where column 0 does. Its sine of 2
    // pi comes out as a tiny non-zero number instead of 0, which is enough to keep a weld without
    // tolerance from joining them.
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j)
        {
            const double t = pi * i / rings, p = 2 * pi * j / segments;
            seamed.xyz.insert(seamed.xyz.end(), {float(std::sin(t) * std::cos(p)), float(std::sin(t) * std::sin(p)),
                                                 float(std::cos(t))});
        }
    auto v = [&](int i, int j) { return uint32_t(i * (segments + 1) + j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
            seamed.triangles.insert(seamed.triangles.end(),
                                    {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j), v(i + 1, j + 1), v(i, j + 1)});
    auto a = Analyse(shared), b = Analyse(seamed);
    // Corner 0 runs from the pole down column 0, along the seam itself. Whatever its match is, its
    // triangle must not have been rejected.
    ASSERT_NE(b->EdgeMatchChannel()->Twin(0), MeshEdgeMatchChannel::kNoEdge);
    // Equal counts show that the dual vertices channel pairs the seam's edges even though their
    // vertices are not welded.
    EXPECT_EQ(a->DualVerticesChannel()->EdgeCount(), b->DualVerticesChannel()->EdgeCount());
    auto length = [](const std::vector<vec3<float>>& list)
    {
        double sum = 0;
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            sum += std::hypot(double(list[i].x) - list[i + 1].x, double(list[i].y) - list[i + 1].y,
                              double(list[i].z) - list[i + 1].z);
        return sum;
    };
    const vec3<float> views[] = {{0, 1, 0}, {0, -1, 0.2f}, {1, 0.3f, 0}, {0.2f, 0.7f, -0.4f}};
    for (const vec3<float>& d : views)
    {
        std::vector<vec3<float>> one, two;
        ASSERT_TRUE(MeshDualVerticesChannel::GetOrthoSilhouette(d, one, *a));
        ASSERT_TRUE(MeshDualVerticesChannel::GetOrthoSilhouette(d, two, *b));
        EXPECT_FALSE(one.empty());
        // The number of segments and their total length are compared rather than the points, since
        // points on the seam may differ by rounding.
        EXPECT_EQ(one.size(), two.size()) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(length(one), length(two), 1e-5);
        one.clear(), two.clear();
        // Each direction is longer than 0.8, so four times it lies more than 3 from the centre,
        // well outside the unit sphere.
        const vec3<float> eye{4 * d.x, 4 * d.y, 4 * d.z};
        ASSERT_TRUE(MeshDualVerticesChannel::GetPerspSilhouette(eye, one, *a));
        ASSERT_TRUE(MeshDualVerticesChannel::GetPerspSilhouette(eye, two, *b));
        EXPECT_EQ(one.size(), two.size()) << "eye " << eye.x << " " << eye.y << " " << eye.z;
    }
    // An edge of an open mesh with no partner stays out.
    Shape half = shared;
    half.triangles.resize(half.triangles.size() / 2);
    auto c = Analyse(half);
    std::vector<vec3<float>> list;
    ASSERT_TRUE(MeshDualVerticesChannel::GetOrthoSilhouette(vec3<float>(0, 0, -1), list, *c));
    EXPECT_TRUE(list.empty()) << "a cap seen from above has no silhouette";
}

TEST(MeshDualVerticesChannelTest, NeedsItsChannelAndAFiniteView)
{
    // This object was never initialised and has no channel, so the call returns false instead of
    // giving an empty silhouette as a success.
    MeshData bare;
    std::vector<vec3<float>> list;
    EXPECT_FALSE(MeshDualVerticesChannel::GetPerspSilhouette(vec3<float>(0, 0, 5), list, bare));
    auto data = Analyse(Testing::Cube());
    EXPECT_FALSE(MeshDualVerticesChannel::GetOrthoSilhouette(
        vec3<float>(std::numeric_limits<float>::quiet_NaN(), 0, 1), list, *data));
    // Neither refused call has added points to the list they share.
    EXPECT_TRUE(list.empty());
}

TEST(MeshDataContainerTest, DropsAnAnalysisOfOtherBuffers)
{
    auto mesh = Testing::Mesh(Testing::Cube());
    Objects::AutoPtr<MeshDataContainer> container(new MeshDataContainer);
    Objects::AutoPtr<MeshData> data(new MeshData);
    ASSERT_TRUE(data->Initialize(mesh->IndexBuffer(), mesh->VertexBuffer(), mesh->PrimitiveType()));
    ASSERT_TRUE(container->Add(mesh.Get(), data.Get()));
    EXPECT_EQ(container->Get(mesh.Get()), data.Get());
    // A write to the vertices makes the analysis stale.
    mesh->VertexBuffer()->Map(0, eMapWrite);
    mesh->VertexBuffer()->UnMap(0);
    EXPECT_EQ(container->Get(mesh.Get()), nullptr);
    // By the time Get has returned null the entry is gone, so the container does not go on
    // counting an analysis it will not hand out.
    EXPECT_EQ(container->Count(), 0);
}

TEST(MeshSupplementTest, AddFieldCopiesTheVerticesIntoAWiderFormat)
{
    Shape s = Testing::Cube();
    auto vb = Testing::Vertices(s);
    Objects::AutoPtr<AVertexBuffer> wide(MeshSupplement::AddField(vb.Get(), eUsageTexCoord, eFieldFloat2, true, false));
    ASSERT_TRUE(wide);
    EXPECT_TRUE(wide->VertexFormat()->Contains(eUsageTexCoord));
    ASSERT_EQ(wide->VertexCount(), 8);
    // The stride counts floats: three for the position and two for the new field. Vertex 1 thus
    // has its position at floats 5 to 7 and its texture coordinate from float 8, where a zero is
    // expected.
    const int stride = wide->Stride(0);
    EXPECT_EQ(stride, 5);
    const auto* f = reinterpret_cast<const float*>(wide->StreamData(0));
    for (int v = 0; v < 8; ++v)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(f[v * stride + k], s.xyz[size_t(v * 3 + k)]);
        EXPECT_EQ(f[v * stride + 3], 0.0f);
    }
    // A field the format already has, or a missing source buffer, gives null rather than a copy,
    // so callers must test the result.
    EXPECT_EQ(MeshSupplement::AddField(wide.Get(), eUsageTexCoord, eFieldFloat2), nullptr) << "already there";
    EXPECT_EQ(MeshSupplement::AddField(nullptr, eUsageTexCoord, eFieldFloat2), nullptr);
}
} // namespace
} // namespace Vyx::Devices

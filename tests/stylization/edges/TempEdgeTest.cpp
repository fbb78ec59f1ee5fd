#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "platform/devices/buffers/VertexFormat.h"
#include "stylization/edges/TempEdge.h"
#include "stylization/lines/LineConnectivity.h"
#include "tests/stylization/edges/EdgeTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Devices::Testing::Shape;
using Testing::EdgeView;

struct Topology
{
    Objects::AutoPtr<Devices::AVertexBuffer> vb;
    Objects::AutoPtr<Devices::AIndexBuffer> ib;
    TempEdge edges;

    explicit Topology(const Shape& s, Objects::AutoPtr<Devices::AVertexBuffer> vertices = nullptr,
                      Objects::EPrimitiveType type = Objects::EPRIMITIVE_TRIANGLELIST)
        : vb(vertices ? vertices : Devices::Testing::Vertices(s)), ib(Devices::Testing::Indices(s))
    {
        EXPECT_TRUE(edges.Initialize(vb.Get(), ib.Get(), type));
    }
};

struct Result
{
    std::vector<vec3<float>> positions;
    std::vector<uint32_t> colors;
    LineConnectivity connectivity{nullptr, eEdgeConnectivity};
};

// Undirected segments, rounded, for comparison as sets.
std::set<std::array<int, 6>> Segments(const std::vector<vec3<float>>& p)
{
    std::set<std::array<int, 6>> out;
    for (size_t i = 0; i + 1 < p.size(); i += 2)
    {
        std::array<int, 3> a{int(std::lround(p[i].x * 1000)), int(std::lround(p[i].y * 1000)), int(std::lround(p[i].z * 1000))};
        std::array<int, 3> b{int(std::lround(p[i + 1].x * 1000)), int(std::lround(p[i + 1].y * 1000)),
                             int(std::lround(p[i + 1].z * 1000))};
        if (b < a)
            std::swap(a, b);
        out.insert({a[0], a[1], a[2], b[0], b[1], b[2]});
    }
    return out;
}

bool IsCubeEdge(const std::array<int, 6>& s)
{
    int same = 0;
    for (int k = 0; k < 3; ++k)
        same += s[size_t(k)] == s[size_t(k + 3)];
    return same == 2;
}

TEST(TempEdgeTest, ClosedCubeGivesItsTwelveEdgesAndNoDiagonal)
{
    EdgeView view;
    Topology cube(Devices::Testing::Cube());
    EXPECT_EQ(cube.edges.EdgeCount(), 19) << "18 edges and the default record";
    for (int e = 1; e < cube.edges.EdgeCount(); ++e)
    {
        const Edge& edge = cube.edges.GetEdge(e);
        EXPECT_GE(edge.adjacentFace, 0);
        EXPECT_EQ(uint32_t(edge.color), 0x01000000u);
        const bool diagonal = edge.cosCreaseAngle > 0.5f;
        EXPECT_EQ(diagonal, (edge.flags & Edge::kCoplanar) != 0) << e;
        if (!diagonal)
        {
            EXPECT_NEAR(edge.cosCreaseAngle, 0.0f, 1e-6f);
        }
    }
    Result r;
    ASSERT_TRUE(cube.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), false, 44.0f, -1.0f, r.positions, r.colors,
                                           r.connectivity, false, 45.0f));
    const auto segments = Segments(r.positions);
    EXPECT_EQ(r.positions.size(), 24u);
    EXPECT_EQ(segments.size(), 12u);
    for (const auto& s : segments)
        EXPECT_TRUE(IsCubeEdge(s));
    EXPECT_TRUE(r.colors.empty()) << "no colour stream";
    EXPECT_EQ(r.connectivity.PolylineCount(), 0);

    // Unchanged request: the cached selection again.
    Result again;
    cube.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), false, 44.0f, -1.0f, again.positions, again.colors,
                               again.connectivity, false, 45.0f);
    EXPECT_EQ(again.positions.size(), r.positions.size());
    EXPECT_EQ(Segments(again.positions), segments);
}

TEST(TempEdgeTest, ShadingNormalsSelectInPlaceOfTheCreaseAngle)
{
    EdgeView view;
    std::vector<float> normals;
    const Shape s = Testing::NormalCube(normals);
    Topology cube(s, Testing::NormalVertices(s, normals));
    Result r;
    // A crease angle of 100 would select nothing; the shading test decides.
    ASSERT_TRUE(cube.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), false, 100.0f, 44.0f, r.positions, r.colors,
                                           r.connectivity, false, 45.0f));
    const auto segments = Segments(r.positions);
    EXPECT_EQ(segments.size(), 12u);
    for (const auto& seg : segments)
        EXPECT_TRUE(IsCubeEdge(seg));
}

TEST(TempEdgeTest, HangingEdgesAndTransparentCorners)
{
    EdgeView view;
    Shape triangle;
    triangle.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    triangle.triangles = {0, 1, 2};
    Topology one(triangle);
    ASSERT_EQ(one.edges.EdgeCount(), 4);
    for (bool hanging : {false, false, true})
    {
        Result r;
        one.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), hanging, -1.0f, -1.0f, r.positions, r.colors,
                                  r.connectivity, false, 45.0f);
        EXPECT_EQ(r.positions.size(), hanging ? 6u : 0u);
    }

    // Colours: an edge whose first vertex has alpha 0 is not made.
    const float data[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    uint32_t colors[3] = {0xFF102030u, 0x00FFFFFFu, 0x80000000u};
    std::vector<float> interleaved;
    for (int v = 0; v < 3; ++v)
    {
        interleaved.insert(interleaved.end(), &triangle.xyz[size_t(v) * 3], &triangle.xyz[size_t(v) * 3] + 3);
        float c;
        std::memcpy(&c, &colors[v], 4);
        interleaved.push_back(c);
    }
    (void)data;
    Objects::AutoPtr<Devices::AVertexBuffer> coloured(new Devices::AVertexBuffer(
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFColor), 3, interleaved.data()));
    Topology tinted(triangle, coloured);
    ASSERT_EQ(tinted.edges.EdgeCount(), 3);
    Result r;
    tinted.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), true, -1.0f, -1.0f, r.positions, r.colors,
                                 r.connectivity, false, 45.0f);
    EXPECT_EQ(r.colors, (std::vector<uint32_t>{0xFF102030u, 0xFF102030u, 0x80000000u, 0x80000000u}));

    // Meshes that give nothing: no buffers, no usable triangle.
    TempEdge empty;
    EXPECT_TRUE(empty.Initialize(nullptr, nullptr));
    EXPECT_FALSE(empty.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), true, 44, 44, r.positions, r.colors,
                                       r.connectivity, true, 45));
    EXPECT_FALSE(empty.GetContour(*view.dc, Objects::ADevMatrix(), false, true, false, false, r.positions,
                                  r.connectivity, true, 180, false));
    Shape flat;
    flat.xyz = {0, 0, 0, 1, 0, 0, 2, 0, 0, std::nanf(""), 0, 0};
    flat.triangles = {0, 1, 2, 0, 1, 3, 0, 0, 1};
    Topology degenerate(flat);
    EXPECT_EQ(degenerate.edges.EdgeCount(), 1);
}

TEST(TempEdgeTest, NonManifoldEdgesAreFeatureEdgesAndRepeatsHideNothing)
{
    EdgeView view(vec3<float>(0.3f, -4.0f, 2.0f));
    auto features = [&](const Shape& s, bool hanging, float crease)
    {
        Topology t(s);
        Result r;
        t.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), hanging, crease, -1.0f, r.positions, r.colors,
                                r.connectivity, false, 45.0f);
        return Segments(r.positions);
    };
    const std::array<int, 6> spine{0, 0, -1000, 0, 0, 1000};
    // Five fins on one edge: the edge once, whatever the request selects.
    const Shape fan = Devices::Testing::Fan(5);
    {
        Topology t(fan);
        EXPECT_EQ(t.edges.EdgeCount(), 1 + 1 + 10) << "the spine and each fin's two hanging edges";
    }
    EXPECT_EQ(features(fan, false, 44.0f), (std::set<std::array<int, 6>>{spine}));
    EXPECT_EQ(features(fan, true, -1.0f).size(), 11u);
    EXPECT_TRUE(features(fan, false, -1.0f).empty());

    // Two flat triangles on one edge, the second wound the wrong way round:
    // their edge is a feature edge though they meet at no angle.
    Shape wrong;
    wrong.xyz = {0, 0, -1, 0, 0, 1, 1, 0, 0, -1, 0, 0};
    wrong.triangles = {0, 1, 2, 0, 1, 3};
    EXPECT_EQ(features(wrong, false, 44.0f), (std::set<std::array<int, 6>>{spine}));

    // A cube with a triangle given twice (as it is and turned round its
    // corners): the cube's twelve edges, as without the repeats, and its
    // contour too.
    Shape twice = Devices::Testing::Cube();
    const Shape cube = twice;
    twice.triangles.insert(twice.triangles.end(), {twice.triangles[6], twice.triangles[7], twice.triangles[8],
                                                   twice.triangles[7], twice.triangles[8], twice.triangles[6]});
    const auto edges = features(twice, false, 44.0f);
    EXPECT_EQ(edges, features(cube, false, 44.0f));
    EXPECT_EQ(edges.size(), 12u);
    auto contour = [&](const Shape& s)
    {
        Topology t(s);
        Result r;
        t.edges.GetContour(*view.dc, Objects::ADevMatrix(), false, false, false, false, r.positions, r.connectivity,
                           false, 180.0f, false);
        return Segments(r.positions);
    };
    EXPECT_EQ(contour(twice), contour(cube));
    EXPECT_FALSE(contour(cube).empty());
}

TEST(TempEdgeTest, CoplanarEdgeIsNeitherContourNorCrease)
{
    EdgeView view(vec3<float>(0.3f, -4.0f, 2.0f));
    Shape quad;
    quad.xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    quad.triangles = {0, 1, 2, 0, 2, 3};
    Topology t(quad);
    ASSERT_EQ(t.edges.EdgeCount(), 6);
    Result r;
    t.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), false, 0.5f, -1.0f, r.positions, r.colors, r.connectivity,
                            false, 45);
    EXPECT_TRUE(r.positions.empty());
    t.edges.GetContour(*view.dc, Objects::ADevMatrix(), false, false, false, false, r.positions, r.connectivity, false,
                       180, false);
    EXPECT_TRUE(r.positions.empty());
}

TEST(TempEdgeTest, CubeContourFromTheFrontIsOneClosedLoop)
{
    EdgeView view(vec3<float>(0, 0, 5));
    Topology cube(Devices::Testing::Cube());
    Result r;
    ASSERT_TRUE(cube.edges.GetContour(*view.dc, Objects::ADevMatrix(), false, false, false, false, r.positions,
                                      r.connectivity, true, 180, false));
    ASSERT_EQ(r.connectivity.PolylineCount(), 1);
    EXPECT_TRUE(r.connectivity.IsClosed(0));
    EXPECT_EQ(r.connectivity.LineSegmentCount(0), 4);
    EXPECT_EQ(r.positions.size(), 8u);
    for (const auto& p : r.positions)
        EXPECT_EQ(p.z, 1.0f) << "the face towards the eye";
    // Consecutive segments meet.
    for (size_t i = 1; i + 1 < r.positions.size(); i += 2)
        EXPECT_EQ(Segments({r.positions[i], r.positions[i]}), Segments({r.positions[i + 1], r.positions[i + 1]}));

    // Seen so that the right part of the loop leaves the view: open pieces,
    // the first one starting right after a clipped end.
    EdgeView side(vec3<float>(-1.6f, 0, 5), true, 0.5f, vec3<float>(-1.6f, 0, 0));
    Result cut;
    cube.edges.GetContour(*side.dc, Objects::ADevMatrix(), false, false, false, false, cut.positions, cut.connectivity,
                          true, 180, false);
    ASSERT_GE(cut.connectivity.PolylineCount(), 1);
    for (int i = 0; i < cut.connectivity.PolylineCount(); ++i)
        EXPECT_FALSE(cut.connectivity.IsClosed(i));
    const int* first = cut.connectivity.GetPolyline(0);
    const float xMax = -1.6f + 4.0f * std::tan(0.25f); // x = w on the face z = 1
    EXPECT_NEAR(cut.positions[size_t(first[0])].x, xMax, 2e-3f) << "starts on the border";
    for (const auto& p : cut.positions)
        EXPECT_LE(p.x, xMax + 1e-3f);
}

TEST(TempEdgeTest, ContoursFollowTheEyeAndTheFeatureMarks)
{
    const Shape shape = Devices::Testing::Sphere(24, 32);
    Topology sphere(shape);
    EdgeView view(vec3<float>(0, 0, 5));
    Result a;
    sphere.edges.GetContour(*view.dc, Objects::ADevMatrix(), false, false, false, false, a.positions, a.connectivity,
                            false, 180, true);
    ASSERT_EQ(a.connectivity.PolylineCount(), 1);
    EXPECT_TRUE(a.connectivity.IsClosed(0)) << "the rim of the sphere is one loop";
    EXPECT_EQ(a.connectivity.LineSegmentCount(0), 32);

    // Moving the eye changes the selection; the same eye again repeats it.
    view.Look(vec3<float>(5, 0, 0));
    Result b;
    sphere.edges.GetContour(*view.dc, Objects::ADevMatrix(), false, false, false, false, b.positions, b.connectivity,
                            false, 180, false);
    EXPECT_NE(Segments(a.positions), Segments(b.positions));
    Result c;
    sphere.edges.GetContour(*view.dc, Objects::ADevMatrix(), false, false, false, false, c.positions, c.connectivity,
                            false, 180, false);
    EXPECT_EQ(Segments(c.positions), Segments(b.positions));
    // The selection shows in the edges' flags, and only there.
    std::vector<vec3<float>> marked;
    for (int e = 1; e < sphere.edges.EdgeCount(); ++e)
    {
        const Edge edge = sphere.edges.GetEdge(e);
        if (edge.flags & Edge::kContour)
            for (int v : {edge.startVertex, edge.endVertex})
                marked.push_back(vec3<float>(shape.xyz[3 * size_t(v)], shape.xyz[3 * size_t(v) + 1],
                                             shape.xyz[3 * size_t(v) + 2]));
    }
    EXPECT_EQ(marked.size(), b.positions.size());
    EXPECT_EQ(Segments(marked), Segments(b.positions));

    // A contour that leaves out feature edges selects anew when the feature
    // marks change under an unchanged view.
    Result f;
    sphere.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), false, 0.01f, -1.0f, f.positions, f.colors,
                                 f.connectivity, false, 45);
    ASSERT_FALSE(f.positions.empty()) << "every interior edge is a crease at 0.01 degrees";
    Result withAll;
    sphere.edges.GetContour(*view.dc, Objects::ADevMatrix(), true, false, false, false, withAll.positions,
                            withAll.connectivity, false, 180, false);
    EXPECT_TRUE(withAll.positions.empty());
    sphere.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), false, 179.0f, -1.0f, f.positions, f.colors,
                                 f.connectivity, false, 45);
    Result afterChange;
    sphere.edges.GetContour(*view.dc, Objects::ADevMatrix(), true, false, false, false, afterChange.positions,
                            afterChange.connectivity, false, 180, false);
    EXPECT_EQ(Segments(afterChange.positions), Segments(b.positions));

    // A model matrix moves the eye into model space: the sphere shifted by
    // (0, 0, -5) seen from (5, 0, -5) is the sphere seen from (5, 0, 0).
    view.Look(vec3<float>(5, 0, -5), true, 0.8f, vec3<float>(0, 0, -5));
    Result moved;
    sphere.edges.GetContour(*view.dc, Objects::ADevMatrix::Translation(vec3<float>(0, 0, -5)), false, false, false,
                            false, moved.positions, moved.connectivity, false, 180, false);
    EXPECT_EQ(Segments(moved.positions), Segments(b.positions));
}

TEST(TempEdgeTest, ShortForwardChainsAreWalkedBackward)
{
    // An open path of three edges 0-1-2-3 (hanging edges of a fan), asked
    // from its middle edge: walking forward gives at most two edges, so the
    // chain is rebuilt backward and joins the whole path.
    EdgeView view(vec3<float>(0.5f, 0.5f, 5));
    Shape strip;
    strip.xyz = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 1.5f, -1, 0};
    strip.triangles = {1, 4, 2};
    strip.triangles = {0, 4, 1, 1, 4, 2, 2, 4, 3};
    Topology t(strip);
    Result r;
    t.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), true, -1, -1, r.positions, r.colors, r.connectivity, true,
                            30.0f);
    // The hanging edges: the three along y = 0 join (straight), and the two
    // slanted ones turn by more than 30 degrees.
    int longest = 0;
    for (int i = 0; i < r.connectivity.PolylineCount(); ++i)
        longest = std::max(longest, r.connectivity.LineSegmentCount(i));
    EXPECT_EQ(longest, 3);
}

TEST(TempEdgeTest, TrianglesWithIndicesBeyondTheBufferAreLeftOut)
{
    // A cube with one extra triangle per kind of bad index: each must be left
    // out without being read, and the cube keeps its edges.
    EdgeView view(vec3<float>(0.3f, 0.2f, 5));
    for (const uint32_t bad : {8u, 0xFFFFFFFFu, 8u + 100000000u, 0x7FFFFFFFu})
    {
        Shape s = Devices::Testing::Cube();
        s.triangles.insert(s.triangles.end(), {0, bad, 1});
        s.triangles.insert(s.triangles.end(), {bad, bad, bad});
        Topology t(s);
        EXPECT_EQ(t.edges.EdgeCount(), 19) << bad;
        Result features;
        ASSERT_TRUE(t.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), true, 44.0f, -1.0f, features.positions,
                                            features.colors, features.connectivity, false, 45.0f));
        EXPECT_EQ(Segments(features.positions).size(), 12u) << bad;
        Result contour;
        ASSERT_TRUE(t.edges.GetContour(*view.dc, Objects::ADevMatrix(), false, false, false, false, contour.positions,
                                       contour.connectivity, true, 180, false));
        EXPECT_EQ(contour.connectivity.PolylineCount(), 1) << bad;
    }
}

// Two triangles hinged along the z axis whose normals differ by `degrees`,
// the normals (sin, cos, 0) and (-sin, cos, 0) of half that angle.
Shape Hinge(double degrees)
{
    const double h = degrees * 3.14159265358979323846 / 360.0;
    const float s = float(std::sin(h)), c = float(std::cos(h));
    Shape hinge;
    hinge.xyz = {0, 0, 0, 0, 0, 1, c, -s, 0.5f, -c, -s, 0.5f};
    hinge.triangles = {0, 1, 2, 1, 0, 3};
    return hinge;
}

TEST(TempEdgeTest, NearlyFlatHingesStillGiveTheirContour)
{
    // Seen along x, one face turns towards the viewer and the other away:
    // the hinge is a contour however small the angle, while it stays too flat
    // to be a crease.
    EdgeView view(vec3<float>(5, 0, 0.5f), false, 0.8f, vec3<float>(0, 0, 0.5f));
    for (const double degrees : {0.02, 0.05, 0.07, 0.10, 5.0})
    {
        Topology t(Hinge(degrees));
        ASSERT_EQ(t.edges.EdgeCount(), 6) << degrees;
        Result contour;
        ASSERT_TRUE(t.edges.GetContour(*view.dc, Objects::ADevMatrix(), false, false, false, false, contour.positions,
                                       contour.connectivity, false, 180, false));
        ASSERT_EQ(contour.positions.size(), 2u) << degrees;
        EXPECT_EQ(contour.positions[0].x, 0.0f);
        EXPECT_EQ(contour.positions[1].x, 0.0f);
        Result crease;
        t.edges.GetFeatureEdges(*view.dc, Objects::ADevMatrix(), false, 1.0f, -1.0f, crease.positions, crease.colors,
                                crease.connectivity, false, 45.0f);
        EXPECT_EQ(crease.positions.size(), degrees > 1.0 ? 2u : 0u) << degrees;
    }
    // Seen from the front of both faces, there is no contour.
    EdgeView front(vec3<float>(0, 5, 0.5f), false, 0.8f, vec3<float>(0, 0, 0.5f));
    front.Look(vec3<float>(0.01f, 5, 0.5f), false, 0.8f, vec3<float>(0, 0, 0.5f));
    Topology t(Hinge(0.05));
    Result none;
    t.edges.GetContour(*front.dc, Objects::ADevMatrix(), false, false, false, false, none.positions,
                       none.connectivity, false, 180, false);
    EXPECT_TRUE(none.positions.empty());
}

TEST(TempEdgeTest, SideOnSphereGivesEveryOutlineEdge)
{
    // 64 rings of 128 segments seen along the equator (a quarter segment off
    // the meridian, so that no face is exactly edge-on): the outline is the
    // two meridians, 128 edges, up to the poles, where neighbouring faces
    // are within 0.08 degrees of each other.
    Topology sphere(Devices::Testing::Sphere(64, 128));
    const double a = 0.25 * 2 * 3.14159265358979323846 / 128;
    EdgeView view(vec3<float>(float(5 * std::cos(a)), float(5 * std::sin(a)), 0), false);
    Result r;
    ASSERT_TRUE(sphere.edges.GetContour(*view.dc, Objects::ADevMatrix(), false, false, false, false, r.positions,
                                        r.connectivity, false, 180, false));
    ASSERT_EQ(r.positions.size(), 2u * 128u);
    double length = 0;
    for (size_t i = 0; i + 1 < r.positions.size(); i += 2)
    {
        const vec3<float> d = r.positions[i + 1] - r.positions[i];
        length += std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    }
    EXPECT_NEAR(length, 2 * 3.14159265358979 * std::sin(3.14159265358979 / 128) / (3.14159265358979 / 128), 1e-4)
        << "the two meridians, pole to pole";
}

TEST(TempEdgeTest, ClipStepsKeepTheInsidePart)
{
    ClipInfo info;
    const float a[4] = {0, 0, 0.5f, 1}, b[4] = {2, 0, 0.5f, 1};
    const float factors[6] = {-1, 1, -1, 1, 0, 1};
    EXPECT_TRUE(TempEdge::ClipXYZ(a, b, factors, info));
    EXPECT_FLOAT_EQ(info.t1, 0.5f);
    EXPECT_EQ(info.flags, ClippedEdge::kEndMoved);
    ClipInfo behind;
    const float c[4] = {0, 0, 0.5f, -1}, d[4] = {0, 0, 0.5f, -2};
    EXPECT_FALSE(TempEdge::ClipW(c, d, 1e-5f, behind));
    EXPECT_EQ(behind.flags, ClippedEdge::kOutside);
    ClipInfo entering;
    EXPECT_TRUE(TempEdge::ClipW(c, a, 1e-5f, entering));
    EXPECT_EQ(entering.flags, ClippedEdge::kStartMoved);
    EXPECT_NEAR(entering.t0, 0.5f, 1e-4f);
}
} // namespace
} // namespace Vyx::Graphics

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/meshes/analysis/MeshData.h"
#include "platform/devices/meshes/analysis/MeshDualVerticesChannel.h"
#include "platform/devices/meshes/analysis/MeshEdgeMatchChannel.h"
#include "platform/devices/meshes/analysis/MeshSmoothContour.h"
#include "tests/platform/devices/meshes/analysis/TriangleShapes.h"

namespace Vyx::Devices
{
namespace
{
using Testing::Shape;

Objects::AutoPtr<MeshData> Analyse(const Shape& s, AVertexBuffer* vertices = nullptr)
{
    Objects::AutoPtr<AVertexBuffer> own = vertices ? Objects::AutoPtr<AVertexBuffer>(vertices) : Testing::Vertices(s);
    Objects::AutoPtr<MeshData> data(new MeshData);
    EXPECT_TRUE(data->Initialize(Testing::Indices(s).Get(), own.Get(), Objects::EPRIMITIVE_TRIANGLELIST));
    EXPECT_TRUE(data->InitializeVertexBindings(0.0));
    EXPECT_NE(data->BuildDualVerticesChannel(), nullptr); // and the edge match under it
    return data;
}

using Segment = std::array<double, 6>;

// The segments of a line list, each with its lower end first.
std::vector<Segment> Segments(const std::vector<vec3<float>>& list)
{
    std::vector<Segment> out;
    for (size_t i = 0; i + 1 < list.size(); i += 2)
    {
        Segment a{list[i].x, list[i].y, list[i].z, list[i + 1].x, list[i + 1].y, list[i + 1].z};
        if (std::array<double, 3>{a[3], a[4], a[5]} < std::array<double, 3>{a[0], a[1], a[2]})
            a = {a[3], a[4], a[5], a[0], a[1], a[2]};
        out.push_back(a);
    }
    return out;
}

// Whether every segment of one list has a segment of the other within tol.
bool SameSegments(const std::vector<Segment>& a, const std::vector<Segment>& b, double tol)
{
    if (a.size() != b.size())
        return false;
    for (const Segment& s : a)
    {
        bool found = false;
        for (const Segment& t : b)
        {
            bool near = true;
            for (int k = 0; k < 6 && near; ++k)
                near = std::fabs(s[size_t(k)] - t[size_t(k)]) <= tol;
            if (near)
            {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// The interpolated contour of a mesh without creases, worked out plainly:
// vertex normals as angle-weighted means of their faces' normals, each
// triangle cut where the interpolated facing value -n . D (parallel) or
// n . (e - p) (from an eye point) crosses zero, each crossing carried onto
// the smooth surface by Phong tessellation with a shape factor of 1/2.
std::vector<Segment> BruteForceContour(const Shape& s, const double* eye, const double* direction)
{
    const size_t vertices = s.xyz.size() / 3;
    std::vector<double> n(vertices * 3, 0.0);
    auto p = [&](uint32_t v, int k) { return double(s.xyz[v * 3 + size_t(k)]); };
    for (size_t t = 0; t < s.triangles.size(); t += 3)
    {
        const uint32_t v[3] = {s.triangles[t], s.triangles[t + 1], s.triangles[t + 2]};
        double e[3][3];
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                e[k][i] = p(v[(k + 1) % 3], i) - p(v[k], i);
        double f[3] = {e[0][1] * e[1][2] - e[0][2] * e[1][1], e[0][2] * e[1][0] - e[0][0] * e[1][2],
                       e[0][0] * e[1][1] - e[0][1] * e[1][0]};
        const double length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (int k = 0; k < 3; ++k)
        {
            // The angle at corner k, between the edge out of it and the one into it.
            const double* out = e[k];
            const double* in = e[(k + 2) % 3];
            const double dot = -(out[0] * in[0] + out[1] * in[1] + out[2] * in[2]);
            const double lengths = std::sqrt((out[0] * out[0] + out[1] * out[1] + out[2] * out[2]) *
                                             (in[0] * in[0] + in[1] * in[1] + in[2] * in[2]));
            const double angle = std::acos(dot / lengths);
            for (int i = 0; i < 3; ++i)
                n[v[k] * 3 + size_t(i)] += angle * f[i] / length;
        }
    }
    std::vector<vec3<float>> list;
    for (size_t t = 0; t < s.triangles.size(); t += 3)
    {
        double value[3];
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t v = s.triangles[t + size_t(k)];
            const double* m = &n[v * 3];
            const double l = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            value[k] = 0.0;
            for (int i = 0; i < 3; ++i)
                value[k] += m[i] / l * (eye ? eye[i] - p(v, i) : -direction[i]);
        }
        for (int k = 0; k < 3; ++k)
        {
            const int j = (k + 1) % 3;
            if ((value[k] > 0.0) == (value[j] > 0.0))
                continue;
            const double c = value[k] / (value[k] - value[j]);
            const uint32_t a = s.triangles[t + size_t(k)], b = s.triangles[t + size_t(j)];
            // The point on the edge, then half way from it to the blend of
            // its projections onto the ends' tangent planes.
            double q[3], na[3], nb[3], da = 0.0, db = 0.0;
            for (int i = 0; i < 3; ++i)
            {
                q[i] = p(a, i) + c * (p(b, i) - p(a, i));
                const double la = std::sqrt(n[a * 3] * n[a * 3] + n[a * 3 + 1] * n[a * 3 + 1] + n[a * 3 + 2] * n[a * 3 + 2]);
                const double lb = std::sqrt(n[b * 3] * n[b * 3] + n[b * 3 + 1] * n[b * 3 + 1] + n[b * 3 + 2] * n[b * 3 + 2]);
                na[i] = n[a * 3 + size_t(i)] / la;
                nb[i] = n[b * 3 + size_t(i)] / lb;
            }
            for (int i = 0; i < 3; ++i)
            {
                da += (q[i] - p(a, i)) * na[i];
                db += (q[i] - p(b, i)) * nb[i];
            }
            list.push_back(vec3<float>{float(q[0] - 0.5 * ((1 - c) * da * na[0] + c * db * nb[0])),
                                       float(q[1] - 0.5 * ((1 - c) * da * na[1] + c * db * nb[1])),
                                       float(q[2] - 0.5 * ((1 - c) * da * na[2] + c * db * nb[2]))});
        }
    }
    return Segments(list);
}

// Projected length of a line list seen along the unit direction d.
double ProjectedLength(const std::vector<vec3<float>>& list, const double* d)
{
    double length = 0.0;
    for (size_t i = 0; i + 1 < list.size(); i += 2)
    {
        const double s[3] = {double(list[i + 1].x) - list[i].x, double(list[i + 1].y) - list[i].y,
                             double(list[i + 1].z) - list[i].z};
        const double along = s[0] * d[0] + s[1] * d[1] + s[2] * d[2];
        length += std::sqrt(std::max(0.0, s[0] * s[0] + s[1] * s[1] + s[2] * s[2] - along * along));
    }
    return length;
}

// The smooth torus's whole contour (R = 3, r = 1) seen along the unit
// direction d, projected: for each meridian angle u, the two section angles
// with n . d = 0.
double SmoothTorusContour(const double* d)
{
    const int steps = 20000;
    std::vector<vec3<float>> list;
    for (int branch = 0; branch < 2; ++branch)
        for (int k = 0; k < steps; ++k)
            for (int end = 0; end < 2; ++end)
            {
                const double u = 2.0 * M_PI * (k + end) / steps;
                const double v = std::atan2(-(std::cos(u) * d[0] + std::sin(u) * d[1]), d[2]) + branch * M_PI;
                list.push_back(vec3<float>{float((3.0 + std::cos(v)) * std::cos(u)),
                                           float((3.0 + std::cos(v)) * std::sin(u)), float(std::sin(v))});
            }
    return ProjectedLength(list, d);
}

TEST(MeshSmoothContourTest, ASmoothMeshIsCutBetweenTheZeroCrossingsOfItsVertexNormals)
{
    const Shape torus = Testing::Torus(40, 16);
    auto data = Analyse(torus);
    MeshSmoothContour contour;
    ASSERT_TRUE(contour.Build(*data));
    EXPECT_EQ(contour.CreaseCount(), 0);
    const double eyes[][3] = {{9.0, -4.0, 5.0}, {0.3, 0.2, 6.0}, {2.0, 7.0, -1.5}, {0.5, 0.0, 0.1}};
    const double directions[][3] = {{-1.0, -1.3, -0.9}, {0.1, 0.05, -1.0}, {0.2, -1.0, 0.05}};
    for (const auto& e : eyes)
    {
        std::vector<vec3<float>> list;
        ASSERT_TRUE(contour.GetPerspContour(vec3<float>{float(e[0]), float(e[1]), float(e[2])}, list));
        const double ef[3] = {float(e[0]), float(e[1]), float(e[2])};
        const std::vector<Segment> expected = BruteForceContour(torus, ef, nullptr);
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(SameSegments(Segments(list), expected, 2e-5)) << "eye " << e[0] << " " << e[1] << " " << e[2];
    }
    for (const auto& d : directions)
    {
        std::vector<vec3<float>> list;
        ASSERT_TRUE(contour.GetOrthoContour(vec3<float>{float(d[0]), float(d[1]), float(d[2])}, list));
        const double df[3] = {float(d[0]), float(d[1]), float(d[2])};
        EXPECT_TRUE(SameSegments(Segments(list), BruteForceContour(torus, nullptr, df), 2e-5))
            << "direction " << d[0] << " " << d[1] << " " << d[2];
    }
    std::vector<vec3<float>> list;
    EXPECT_FALSE(contour.GetOrthoContour(vec3<float>{NAN, 0.0f, 1.0f}, list));
    EXPECT_FALSE(contour.GetPerspContour(vec3<float>{0.0f, INFINITY, 1.0f}, list));
    EXPECT_TRUE(list.empty());
}

// On a fine torus the interpolated contour is as long as the smooth
// torus's, where mesh edges between front- and back-facing faces zigzag
// along the saddle-shaped inner fold.
TEST(MeshSmoothContourTest, ATorusContourIsAsLongAsTheSmoothTorussWhereTheEdgeSilhouetteZigzags)
{
    const Shape torus = Testing::Torus(160, 64);
    auto data = Analyse(torus);
    MeshSmoothContour contour;
    ASSERT_TRUE(contour.Build(*data));
    const double n = std::sqrt(1.0 + 1.3 * 1.3 + 0.9 * 0.9);
    const double d[3] = {-1.0 / n, -1.3 / n, -0.9 / n};
    const vec3<float> df{float(d[0]), float(d[1]), float(d[2])};
    std::vector<vec3<float>> smooth, edges;
    ASSERT_TRUE(contour.GetOrthoContour(df, smooth));
    ASSERT_TRUE(MeshDualVerticesChannel::GetOrthoSilhouette(df, edges, *data));
    const double exact = SmoothTorusContour(d);
    EXPECT_NEAR(ProjectedLength(smooth, d), exact, 0.005 * exact);
    EXPECT_GT(ProjectedLength(edges, d), 1.05 * exact);
}

// A seam whose positions were computed twice (sin 2 pi is not 0 in floats)
// is stitched: the contour is the one of the same sphere with a shared seam,
// with or without normals of its own.
TEST(MeshSmoothContourTest, ASeamSplitByRoundingDoesNotBendTheContour)
{
    const int rings = 16, segments = 24;
    const Shape shared = Testing::Sphere(rings, segments);
    Shape seamed;
    std::vector<float> normals;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j)
        {
            const double t = pi * i / rings, p = 2 * pi * j / segments;
            const float q[3] = {float(std::sin(t) * std::cos(p)), float(std::sin(t) * std::sin(p)), float(std::cos(t))};
            seamed.xyz.insert(seamed.xyz.end(), q, q + 3);
            normals.insert(normals.end(), q, q + 3);
        }
    auto v = [&](int i, int j) { return uint32_t(i * (segments + 1) + j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
            seamed.triangles.insert(seamed.triangles.end(),
                                    {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j), v(i + 1, j + 1), v(i, j + 1)});
    std::vector<float> interleaved;
    for (size_t k = 0; k < normals.size(); k += 3)
    {
        interleaved.insert(interleaved.end(), &seamed.xyz[k], &seamed.xyz[k] + 3);
        interleaved.insert(interleaved.end(), &normals[k], &normals[k] + 3);
    }
    auto* withNormals = new AVertexBuffer(FormatCache::Acquire(eVFPosition | eVFNormal), int(normals.size() / 3),
                                          interleaved.data());
    MeshSmoothContour reference, bare, normal;
    ASSERT_TRUE(reference.Build(*Analyse(shared)));
    ASSERT_TRUE(bare.Build(*Analyse(seamed)));
    ASSERT_TRUE(normal.Build(*Analyse(seamed, withNormals)));
    // Views whose outline crosses the seam (the meridian at x > 0, y = 0).
    const vec3<float> directions[] = {{0.0f, 1.0f, 0.2f}, {0.1f, -1.0f, -0.4f}};
    for (const vec3<float>& d : directions)
    {
        std::vector<vec3<float>> expected, a, b;
        ASSERT_TRUE(reference.GetOrthoContour(d, expected));
        ASSERT_TRUE(bare.GetOrthoContour(d, a));
        ASSERT_TRUE(normal.GetOrthoContour(d, b));
        EXPECT_TRUE(SameSegments(Segments(a), Segments(expected), 1e-5));
        EXPECT_TRUE(SameSegments(Segments(b), Segments(expected), 1e-5));
    }
}

// Flat faces meeting at creases keep the exact silhouette: a cube by its
// face angles, a twelve-sided prism whose faces carry their own normals (its
// vertices welded, their normals not shared; the faces meet at 30 degrees)
// by its shading breaks. The same prism with radial normals is smooth.
TEST(MeshSmoothContourTest, CreasesKeepTheExactSilhouette)
{
    // The prism's sides, four vertices of their own each, open at both ends.
    Shape split;
    std::vector<float> flat, round;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 12; ++k)
    {
        const double a = 2 * pi * k / 12, b = 2 * pi * (k + 1) / 12, m = 0.5 * (a + b);
        const double corners[4][2] = {{a, -1.0}, {b, -1.0}, {b, 1.0}, {a, 1.0}};
        const uint32_t first = uint32_t(split.xyz.size() / 3);
        for (const auto& c : corners)
        {
            split.xyz.insert(split.xyz.end(), {float(std::cos(c[0])), float(std::sin(c[0])), float(c[1])});
            flat.insert(flat.end(), {float(std::cos(m)), float(std::sin(m)), 0.0f});
            round.insert(round.end(), {float(std::cos(c[0])), float(std::sin(c[0])), 0.0f});
        }
        split.triangles.insert(split.triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    auto withNormals = [&](const std::vector<float>& normals)
    {
        std::vector<float> interleaved;
        for (size_t v = 0; v < split.xyz.size() / 3; ++v)
        {
            interleaved.insert(interleaved.end(), &split.xyz[v * 3], &split.xyz[v * 3] + 3);
            interleaved.insert(interleaved.end(), &normals[v * 3], &normals[v * 3] + 3);
        }
        return new AVertexBuffer(FormatCache::Acquire(eVFPosition | eVFNormal), int(split.xyz.size() / 3),
                                 interleaved.data());
    };
    struct Case
    {
        const char* name;
        Objects::AutoPtr<MeshData> data;
        bool creased;
    };
    const Case cases[] = {{"cube", Analyse(Testing::Cube()), true},
                          {"flat-shaded prism", Analyse(split, withNormals(flat)), true},
                          {"smooth-shaded prism", Analyse(split, withNormals(round)), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshSmoothContour contour;
        ASSERT_TRUE(contour.Build(*c.data));
        EXPECT_EQ(contour.CreaseCount() > 0, c.creased);
        const double views[][3] = {{4.0, -3.0, 2.5}, {-2.0, -3.0, -1.0}, {-1.0, -1.3, -0.9}};
        for (const auto& v : views)
        {
            const vec3<float> p{float(v[0]), float(v[1]), float(v[2])};
            std::vector<vec3<float>> ours, exact;
            ASSERT_TRUE(contour.GetPerspContour(p, ours));
            ASSERT_TRUE(MeshDualVerticesChannel::GetPerspSilhouette(p, exact, *c.data));
            EXPECT_EQ(SameSegments(Segments(ours), Segments(exact), 0.0), c.creased);
            ours.clear();
            exact.clear();
            ASSERT_TRUE(contour.GetOrthoContour(p, ours));
            ASSERT_TRUE(MeshDualVerticesChannel::GetOrthoSilhouette(p, exact, *c.data));
            EXPECT_EQ(SameSegments(Segments(ours), Segments(exact), 0.0), c.creased);
            EXPECT_FALSE(ours.empty());
        }
    }
    // Without the edge match there is nothing to build on.
    Objects::AutoPtr<MeshData> bare(new MeshData);
    ASSERT_TRUE(bare->Initialize(Testing::Indices(split).Get(), Testing::Vertices(split).Get(),
                                 Objects::EPRIMITIVE_TRIANGLELIST));
    MeshSmoothContour contour;
    EXPECT_FALSE(contour.Build(*bare));
}

TEST(MeshSmoothContourTest, ImperfectMeshesKeepTheirSilhouetteEdges)
{
    // A cube with a triangle given twice draws the cube's silhouette, in both
    // silhouettes: the repeat hides none of its twin's edges.
    Shape twice = Testing::Cube();
    twice.triangles.insert(twice.triangles.end(), twice.triangles.begin() + 6, twice.triangles.begin() + 9);
    // Five fins on the edge (0, 0, -1) - (0, 0, 1), all round it: from any
    // side some face the eye and some do not, so their edge is on both
    // silhouettes, once.
    const Shape fan = Testing::Fan(5);
    const vec3<float> eye{0.3f, 4.0f, 0.5f};
    struct Case
    {
        const char* name;
        Shape shape;
        Shape reference;
    };
    Shape cubeOnly = Testing::Cube();
    const Case cases[] = {{"cube with a triangle twice", twice, cubeOnly}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto data = Analyse(c.shape), reference = Analyse(c.reference);
        MeshSmoothContour contour, referenceContour;
        ASSERT_TRUE(contour.Build(*data));
        ASSERT_TRUE(referenceContour.Build(*reference));
        std::vector<vec3<float>> ours, exact, expected, expectedExact;
        ASSERT_TRUE(contour.GetPerspContour(eye, ours));
        ASSERT_TRUE(referenceContour.GetPerspContour(eye, expected));
        ASSERT_TRUE(MeshDualVerticesChannel::GetPerspSilhouette(eye, exact, *data));
        ASSERT_TRUE(MeshDualVerticesChannel::GetPerspSilhouette(eye, expectedExact, *reference));
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(SameSegments(Segments(ours), Segments(expected), 0.0));
        EXPECT_TRUE(SameSegments(Segments(exact), Segments(expectedExact), 0.0));
    }
    auto data = Analyse(fan);
    MeshSmoothContour contour;
    ASSERT_TRUE(contour.Build(*data));
    const Segment spine{0, 0, -1, 0, 0, 1};
    for (const vec3<float> e : {vec3<float>{0.3f, 4.0f, 0.5f}, vec3<float>{-3.0f, -1.0f, 2.0f}})
    {
        std::vector<vec3<float>> smooth, exact;
        ASSERT_TRUE(contour.GetPerspContour(e, smooth));
        ASSERT_TRUE(MeshDualVerticesChannel::GetPerspSilhouette(e, exact, *data));
        for (const auto* list : {&smooth, &exact})
        {
            const std::vector<Segment> segments = Segments(*list);
            EXPECT_EQ(std::count(segments.begin(), segments.end(), spine), 1) << e.x << " " << e.y << " " << e.z;
        }
    }
}
} // namespace
} // namespace Vyx::Devices

namespace Vyx::Devices
{
namespace
{
// Seen from the eye point or along the direction, a unit sphere's contour
// segments keep its centre, the side the surface folds to, to their left,
// and lie on the sphere, not on its facets' chords a little inside it.
TEST(MeshSmoothContourTest, ContourSegmentsRunOnTheSurfaceWithTheFoldToTheirLeft)
{
    const Testing::Shape sphere = Testing::Sphere(12, 16);
    auto data = Analyse(sphere);
    MeshSmoothContour contour;
    ASSERT_TRUE(contour.Build(*data));
    for (const bool perspective : {false, true})
    {
        SCOPED_TRACE(perspective ? "perspective" : "parallel");
        const vec3<float> eye{1.5f, -2.0f, 2.5f}, direction{-0.3f, 0.4f, -0.9f};
        std::vector<vec3<float>> list;
        ASSERT_TRUE(perspective ? contour.GetPerspContour(eye, list) : contour.GetOrthoContour(direction, list));
        ASSERT_FALSE(list.empty());
        double worst = 0.0;
        for (size_t i = 0; i + 1 < list.size(); i += 2)
        {
            const vec3<float>& a = list[i];
            const vec3<float>& b = list[i + 1];
            const double d[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
            const double w[3] = {-double(a.x), -double(a.y), -double(a.z)}; // to the centre
            const double c[3] = {d[1] * w[2] - d[2] * w[1], d[2] * w[0] - d[0] * w[2], d[0] * w[1] - d[1] * w[0]};
            const double toward[3] = {perspective ? eye.x - a.x : -direction.x, perspective ? eye.y - a.y : -direction.y,
                                      perspective ? eye.z - a.z : -direction.z};
            EXPECT_GT(c[0] * toward[0] + c[1] * toward[1] + c[2] * toward[2], 0.0) << "segment " << i / 2;
            for (const vec3<float>& p : {a, b})
                worst = std::max(worst, std::fabs(std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z) - 1.0));
        }
        // The chords of 16 segments lie up to 1 - cos(pi / 16) = 0.019 inside.
        EXPECT_LT(worst, 0.004);
    }
}
} // namespace
} // namespace Vyx::Devices

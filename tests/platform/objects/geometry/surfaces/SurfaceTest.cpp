/*
 * Samples and queries surface primitives and compares the results with shapes whose points,
 * normals, distances and ray roots can be worked out by hand. A primitive goes through Sample,
 * which asks it for its grid counts and then has it fill two in-memory buffers; ExpectWellFormed
 * checks those against formulas passed in as lambdas. Ray, sphere, box and cylinder queries run
 * from tables whose radii lie just either side of the exact limit. Errors reach the tests through
 * the report sink in ObjModel, which is shared state, so a counter must be alive before the shapes
 * it watches are built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/surfaces/BSplineSurface.h"
#include "platform/objects/geometry/surfaces/BezierSurface.h"
#include "platform/objects/geometry/surfaces/BoundedPlane.h"
#include "platform/objects/geometry/surfaces/Box.h"
#include "platform/objects/geometry/surfaces/Cone.h"
#include "platform/objects/geometry/surfaces/Cylinder.h"
#include "platform/objects/geometry/surfaces/Disk.h"
#include "platform/objects/geometry/surfaces/NurbsSurface.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/geometry/surfaces/Torus.h"
#include "platform/objects/geometry/surfaces/TruncatedCone.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/objects/model/ObjModel.h"

using namespace Vyx;
using namespace Vyx::Objects;

namespace
{
using V3 = vec3<double>;

// A vertex builder that keeps positions and normals as doubles; it can
// refuse normals like a format without them.
class VertexSink : public Devices::IVertexBufferBuilder
{
public:
    explicit VertexSink(bool normals = true) : takesNormals(normals) {}
    // When false, SetNormal refuses and stores nothing, which stands for a position-only format.
    // It may be changed after construction, but before sampling, as the box test does.
    bool takesNormals;
    std::vector<V3> points;
    std::vector<V3> normals;
    void Clear() override { points.clear(), normals.clear(); }
    int VertexCount() const override { return int(points.size()); }
    bool SetVertexCount(int) override { return false; }
    int VertexCapacity() const override { return 1 << 30; }
    bool SetVertexCapacity(int) override { return true; }
    int AddPosition(float x, float y, float z) override
    {
        return AddPosition(double(x), double(y), double(z));
    }
    // The other ways of adding positions end here. A zero normal is pushed with the position so
    // that both vectors keep the same length and one index serves both. A normal the sampler never
    // sets stays zero and then fails the unit length check in ExpectWellFormed.
    int AddPosition(double x, double y, double z) override
    {
        points.push_back({x, y, z});
        normals.push_back({0, 0, 0});
        return int(points.size()) - 1;
    }
    // Returns the index of the first point added, taken before the loop because the size changes
    // in it. With a count of 0 that is the current size, an index no point has yet.
    int AddPositions(int count, const float* xyz) override
    {
        int first = int(points.size());
        for (int i = 0; i < count; ++i)
            AddPosition(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        return first;
    }
    int AddPositions(int count, const double* xyz) override
    {
        int first = int(points.size());
        for (int i = 0; i < count; ++i)
            AddPosition(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        return first;
    }
    bool SetPosition(int, float, float, float) override { return false; }
    // Only a vertex that was already added can get a normal, so a sampler has to add the position
    // first. A false return leaves the zero placeholder in place.
    bool SetNormal(int v, float x, float y, float z) override
    {
        if (!takesNormals || v < 0 || v >= int(points.size()))
            return false;
        normals[size_t(v)] = {x, y, z};
        return true;
    }
    bool SetTexCoord2D(int, float, float) override { return false; }
    bool SetColor(int, uint32_t) override { return false; }
};

// Keeps indices in the order they arrive. The type starts undefined, so the triangle list check in
// ExpectWellFormed passes only if the sampler sets the type itself.
class IndexSink : public Devices::IIndexBufferBuilder
{
public:
    std::vector<uint32_t> indices;
    EPrimitiveType type = EPRIMITIVE_UNDEFINED;
    void Clear() override { indices.clear(); }
    EPrimitiveType PrimitiveType() const override { return type; }
    void SetPrimitiveType(EPrimitiveType t) override { type = t; }
    int Count() const override { return int(indices.size()); }
    bool SetCount(int) override { return false; }
    int Capacity() const override { return 1 << 30; }
    bool SetCapacity(int) override { return true; }
    bool AddIndex(uint32_t i) override
    {
        indices.push_back(i);
        return true;
    }
    bool AddTriangle(uint32_t a, uint32_t b, uint32_t c) override
    {
        indices.insert(indices.end(), {a, b, c});
        return true;
    }
    // The base is added to the incoming indices, so a block numbered from 0 can refer to vertices
    // added later: indices 0, 1, 2 with base 8 are stored as 8, 9, 10. AddIndex and AddTriangle
    // store their values unshifted.
    bool AddIndices(int count, const uint32_t* in, uint32_t base) override
    {
        for (int i = 0; i < count; ++i)
            indices.push_back(in[i] + base);
        return true;
    }
};

// Counts errors for as long as it lives. The constructor registers this object's address, so the
// counter must stay where it was built, and the destructor clears the sink instead of restoring an
// earlier one. Two counters must therefore not overlap; the tests keep them in separate scopes or
// declare one after the other is gone.
struct ErrorCounter
{
    // Static so that it can be passed as a plain function pointer; the context carries the counter
    // back in. Warnings are left out of the count.
    static void Sink(const ErrorReport& report, void* context)
    {
        if (!report.isWarning)
            ++static_cast<ErrorCounter*>(context)->errors;
    }
    int errors = 0;
    ErrorCounter() { ObjModel::SetReportSink(&Sink, this); }
    ~ErrorCounter() { ObjModel::SetReportSink(nullptr, nullptr); }
};

double Length(const V3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
V3 Sub(const V3& a, const V3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// The order of the arguments sets the sign. Cross(b - a, c - a) points toward the side from which
// a, b, c run counter-clockwise in a right-handed frame, and the winding checks rely on this.
V3 Cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const V3& a, const V3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The buffers and the outcome of one sampling run. Sample appends to the buffers without clearing
// them, so use a new object per run or the counts of two runs add up.
struct Sampled
{
    VertexSink vb;
    IndexSink ib;
    bool ok = false;
};

// Samples a primitive with a context of the given level, the offset flag
// clear.
void Sample(APrimitive& p, Sampled& out, int lod = 15, bool leftHanded = false)
{
    // The result of ActiveSamplingCount is deliberately not needed here: the counts go on to
    // SamplePoints whatever they are, and ok records only what SamplePoints returns. Empty and
    // invalid shapes thus reach SamplePoints too, and tests can check that it refuses them and
    // writes nothing.
    APrimitiveContext ctx;
    ctx.GeomLOD(lod);
    ctx.IsLeftHanded(leftHanded);
    ListOfInts counts;
    p.ActiveSamplingCount(counts, &ctx);
    out.ok = p.SamplePoints(&out.vb, &out.ib, counts, &ctx);
}

// Every sample lies on the surface (distance), its normal is a unit vector
// along `expected`, and every non-degenerate triangle winds with the normal
// of its first corner.
template <class F, class G>
void ExpectWellFormed(const Sampled& s, F onSurface, G expectedNormal, const char* what)
{
    // A failed ASSERT leaves only this helper, not the calling test, so the blocks after it still
    // run. Checking ok first keeps an empty result from passing the loops below without a single
    // comparison.
    ASSERT_TRUE(s.ok) << what;
    ASSERT_EQ(s.ib.type, EPRIMITIVE_TRIANGLELIST) << what;
    ASSERT_EQ(s.ib.indices.size() % 3, 0u) << what;
    for (size_t i = 0; i < s.vb.points.size(); ++i)
    {
        EXPECT_NEAR(onSurface(s.vb.points[i]), 0.0, 1e-5) << what << " sample " << i;
        EXPECT_NEAR(Length(s.vb.normals[i]), 1.0, 1e-5) << what << " normal " << i;
        const V3 e = expectedNormal(s.vb.points[i]);
        // An expected normal of zero length means the direction is undefined at that point, as at
        // a cone's apex; only the unit length is checked there. Elsewhere the expected vector may
        // have any length since it is divided out, and a cosine above 0.999 allows about 2.5
        // degrees.
        if (Length(e) > 0.0)
        {
            EXPECT_GT(Dot(s.vb.normals[i], e) / Length(e), 0.999) << what << " normal " << i;
        }
    }
    // Counts the triangles that were really tested, so that a mesh made only of degenerate
    // triangles fails at the end instead of passing.
    int wound = 0;
    for (size_t t = 0; t < s.ib.indices.size(); t += 3)
    {
        const V3 &a = s.vb.points[s.ib.indices[t]], &b = s.vb.points[s.ib.indices[t + 1]],
                 &c = s.vb.points[s.ib.indices[t + 2]];
        const V3 n = Cross(Sub(b, a), Sub(c, a));
        // The cross product's length is twice the triangle's area. Grid cells that collapse at a
        // sphere's pole or a disk's centre have no usable direction and are skipped.
        if (Length(n) < 1e-9)
            continue;
        // The normals of the three corners are added up, so the reference direction is that of the
        // whole triangle and not of one corner, where a curved surface may lean away. The sum is
        // not normalised because only the sign of the dot product matters.
        const V3 m{s.vb.normals[s.ib.indices[t]].x + s.vb.normals[s.ib.indices[t + 1]].x +
                       s.vb.normals[s.ib.indices[t + 2]].x,
                   s.vb.normals[s.ib.indices[t]].y + s.vb.normals[s.ib.indices[t + 1]].y +
                       s.vb.normals[s.ib.indices[t + 2]].y,
                   s.vb.normals[s.ib.indices[t]].z + s.vb.normals[s.ib.indices[t + 1]].z +
                       s.vb.normals[s.ib.indices[t + 2]].z};
        EXPECT_GT(Dot(n, m), 0.0) << what << " triangle " << t / 3;
        ++wound;
    }
    EXPECT_GT(wound, 0) << what;
}
} // namespace

TEST(SurfaceSampling, EachKindSamplesItsGridOnTheSurfaceWithOutwardNormalsAndMatchingWinding)
{
    {
        // A negative radius is kept as its magnitude. The grid of 12 by 7 samples gives 84 points
        // and 11 * 6 cells of two triangles, 396 indices; the cells that collapse at the poles are
        // counted in, and the last column is not joined to the first by extra cells.
        Sphere<double> sphere({1, 2, 3}, -2.0);
        EXPECT_EQ(sphere.Radius(), 2.0);
        sphere.SamplingCountU(12);
        sphere.SamplingCountV(7);
        Sampled s;
        Sample(sphere, s);
        EXPECT_EQ(s.vb.points.size(), 12u * 7u);
        EXPECT_EQ(s.ib.indices.size(), 11u * 6u * 6u);
        ExpectWellFormed(
            s,
            [](const V3& p) {
                return Length(Sub(p, {1, 2, 3})) - 2.0;
            },
            [](const V3& p) {
                return Sub(p, {1, 2, 3});
            },
            "sphere");
    }
    {
        Torus<float> torus({0, 0, 1}, 3.0f, 1.0f, {0, 1, 0});
        torus.SamplingCountU(16);
        torus.SamplingCountV(8);
        Sampled s;
        Sample(torus, s);
        EXPECT_EQ(s.vb.points.size(), 16u * 8u);
        // Finds the point of the tube's centre circle nearest to p, relative to the torus centre.
        // The axis is y, so the distance from it is taken in x and z. For p = (4, 0, 1), q is (4,
        // 0, 0), rho is 4 and the core point is (3, 0, 0), leaving a distance of 1, the tube
        // radius. rho cannot reach 0 on this surface, which stays at least 2 from the axis.
        auto core = [](const V3& p)
        {
            const V3 q = Sub(p, {0, 0, 1});
            const double rho = std::sqrt(q.x * q.x + q.z * q.z);
            return V3{q.x * 3.0 / rho, 0.0, q.z * 3.0 / rho};
        };
        ExpectWellFormed(
            s,
            [&](const V3& p) {
                return Length(Sub(Sub(p, {0, 0, 1}), core(p))) - 1.0;
            },
            [&](const V3& p) {
                return Sub(Sub(p, {0, 0, 1}), core(p));
            },
            "torus");
    }
    {
        // The normal is given with length 3 and pointing down; samples must carry (0, 0, -1), so
        // it is normalised but its side is kept.
        Disk<double> disk({0, 0, 5}, 2.0, {0, 0, -3});
        disk.SamplingCountU(10);
        disk.SamplingCountV(3);
        Sampled s;
        Sample(disk, s);
        EXPECT_EQ(s.vb.points.size(), 30u);
        ExpectWellFormed(
            s,
            [](const V3& p)
            { return std::fmax(p.z - 5.0, std::sqrt(p.x * p.x + p.y * p.y) - 2.0 > 1e-9 ? 1.0 : 0.0); },
            [](const V3&) {
                return V3{0, 0, -1};
            },
            "disk");
    }
    {
        // The axis has length 2, yet the height stays 4: it is measured in units of length, not in
        // multiples of the axis vector. Scaled by the axis, the cone would be 8 high and the side
        // formula below would fail.
        Cone<double> cone({0, 0, 0}, {0, 0, 2}, 4.0, 2.0);
        cone.SamplingCountU(9);
        cone.SamplingCountV(5);
        Sampled s;
        Sample(cone, s);
        EXPECT_EQ(s.vb.points.size(), 45u);
        // The side r = 2 - z / 2; its outward normal is (cos, sin, 1/2).
        ExpectWellFormed(
            s, [](const V3& p) { return std::sqrt(p.x * p.x + p.y * p.y) - (2.0 - p.z / 2.0); },
            [](const V3& p)
            {
                // At the apex the direction around the axis is undefined, so a zero vector is
                // returned and ExpectWellFormed skips the direction check there.
                const double rho = std::sqrt(p.x * p.x + p.y * p.y);
                return rho > 1e-9 ? V3{p.x / rho, p.y / rho, 0.5} : V3{0, 0, 0};
            },
            "cone");
    }
    {
        // No sampling counts are set, so this runs on the cylinder's own defaults. The base centre
        // is at x = 1 and the height is 3 along x, which gives the range from 1 to 4 checked at
        // the end of the block; the surface formula alone measures only the distance from the
        // axis.
        Cylinder<float> cylinder({1, 0, 0}, {1, 0, 0}, 3.0f, 1.0f);
        Sampled s;
        Sample(cylinder, s);
        ExpectWellFormed(
            s, [](const V3& p) { return std::sqrt(p.y * p.y + p.z * p.z) - 1.0; },
            [](const V3& p) {
                return V3{0, p.y, p.z};
            },
            "cylinder");
        for (const V3& p : s.vb.points)
            EXPECT_TRUE(p.x >= 1.0 - 1e-6 && p.x <= 4.0 + 1e-6);
    }
    {
        // The normal follows the order of the two edges: x cross z is -y, so swapping the edges
        // would turn it over.
        BoundedPlane<double> plane({1, 1, 1}, {2, 0, 0}, {0, 0, 3});
        plane.SamplingCountU(3);
        plane.SamplingCountV(4);
        Sampled s;
        Sample(plane, s);
        EXPECT_EQ(s.vb.points.size(), 12u);
        ExpectWellFormed(
            s, [](const V3& p) { return p.y - 1.0; },
            [](const V3&) {
                return V3{0, -1, 0};
            },
            "bounded plane");
    }
}

TEST(SurfaceSampling, LevelsScaleTheGridAndLeftHandedContextsTurnTheWinding)
{
    Sphere<float> sphere({0, 0, 0}, 1.0f);
    sphere.SamplingCountU(30);
    sphere.SamplingCountV(15);
    APrimitiveContext ctx;
    // Level 15 gives the full grid and lower levels a proportional part: 30 * 7 / 15 = 14 and 15 *
    // 7 / 15 = 7. At level 0 the product is 0, so the minimum of 4 by 3 takes over.
    ctx.GeomLOD(7);
    ListOfInts counts;
    ASSERT_TRUE(sphere.ActiveSamplingCount(counts, &ctx));
    ASSERT_EQ(counts.Count(), 2);
    EXPECT_EQ(counts[0], 14);
    EXPECT_EQ(counts[1], 7);
    ctx.GeomLOD(0);
    ListOfInts low;
    sphere.ActiveSamplingCount(low, &ctx);
    EXPECT_EQ(low[0], 4) << "never below what still shows a sphere";
    EXPECT_EQ(low[1], 3);

    Sampled right, left;
    Sample(sphere, right, 15, false);
    Sample(sphere, left, 15, true);
    ASSERT_EQ(right.ib.indices.size(), left.ib.indices.size());
    // Turning the winding keeps the first corner of a triangle and swaps the other two: (a, b, c)
    // becomes (a, c, b). Which vertices are used does not change.
    for (size_t t = 0; t < right.ib.indices.size(); t += 3)
    {
        EXPECT_EQ(right.ib.indices[t], left.ib.indices[t]);
        EXPECT_EQ(right.ib.indices[t + 1], left.ib.indices[t + 2]);
    }

    // Without normals in the format only positions are written; the offset
    // flag moves the samples.
    VertexSink positionsOnly(false);
    IndexSink ib;
    // The offset is subtracted from the samples: a sphere about the origin with offset (0, 0, 10)
    // comes out about (0, 0, -10). Refused normals do not make the call fail.
    ASSERT_TRUE(sphere.GetSamplePoints(&positionsOnly, &ib, 8, 5, {0, 0, 10}, false));
    EXPECT_EQ(positionsOnly.points.size(), 40u);
    for (const V3& p : positionsOnly.points)
        EXPECT_NEAR(Length(Sub(p, {0, 0, -10})), 1.0, 1e-6);
}

TEST(SurfaceSampling, SpheresShareAUnitTwinAndToriShareOnePerRatio)
{
    // Centre and radius do not enter a sphere's name, since any sphere is a moved and scaled unit
    // sphere. Shapes with equal names can use the same sampled geometry.
    Sphere<double> a({5, 0, 0}, 2.0), b({0, 7, 0}, 9.0);
    EXPECT_EQ(a.Name(), b.Name());
    // The second call returns the same pointer, so the twin is kept and not built anew. The twin
    // has radius 1; the size of a comes back through the scale in the model matrix, 2 / 1 = 2 on
    // the diagonal, and its position through GeometryOffset.
    auto* twin = static_cast<Sphere<double>*>(a.SharedPrimitive(true));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin, a.SharedPrimitive(true));
    EXPECT_EQ(twin->Radius(), 1.0);
    EXPECT_EQ(a.GeometryOffset().x, 5.0);
    AutoPtr<SharedMatrix> m(new SharedMatrix());
    ASSERT_TRUE(a.RealizeModelMatrix(m.Get(), twin, nullptr));
    EXPECT_FLOAT_EQ(m->Matrix()(0, 0), 2.0f);
    EXPECT_FLOAT_EQ(m->Matrix()(2, 2), 2.0f);

    // Uniform scaling keeps the ratio of the two radii, so that ratio decides the name: 4 / 1 and
    // 8 / 2 are both 4 and share, while 4 / 2 is 2 and does not. Centre and axis play no part.
    Torus<double> t1({0, 0, 0}, 4.0, 1.0, {0, 0, 1}), t2({3, 3, 3}, 8.0, 2.0, {1, 0, 0}),
        t3({0, 0, 0}, 4.0, 2.0, {0, 0, 1});
    EXPECT_EQ(t1.Name(), t2.Name());
    EXPECT_NE(t1.Name(), t3.Name());
    EXPECT_NE(a.Name(), t1.Name());
    EXPECT_NE(BoundedPlane<double>().Name(), Disk<double>().Name());
    EXPECT_EQ(Sphere<float>::InterfaceID() == Sphere<double>::InterfaceID(), false);
    // The result is compared with the pointer converted to the base type, because a base may lie
    // at another address than the object itself. An unrelated type gives null, and the same shape
    // in another precision has its own ID.
    EXPECT_EQ(a.GetInterface(Surface<double>::InterfaceID()), static_cast<Surface<double>*>(&a));
    EXPECT_EQ(a.GetInterface(Sphere<double>::InterfaceID()), &a);
    EXPECT_EQ(a.GetInterface(Torus<double>::InterfaceID()), nullptr);
}

TEST(SurfaceBoxes, BoxesHoldTheShapesAndEmptyShapesHaveNone)
{
    struct Case
    {
        const char* what;
        SBox3 box;
        SBox3 expected;
    };
    Torus<double> torus({1, 1, 1}, 3.0, 1.0, {0, 0, 1});
    Disk<double> disk({0, 0, 0}, 2.0, {1, 0, 0});
    Cylinder<double> cylinder({0, 0, 0}, {0, 0, 1}, 5.0, 1.0);
    Box<double> box({0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}, 2.0, 2.0, 4.0);
    // The box axes are given with length sqrt(2) but count as unit vectors, so the half lengths
    // are 1, 1 and 2. Turned by 45 degrees, the reach along x is 1 / sqrt(2) + 1 / sqrt(2) =
    // sqrt(2). The disk's box is flat in x and still not empty.
    const double h = std::sqrt(2.0);
    const Case cases[] = {
        {"torus", torus.BoundingBox(), SBox3({-3, -3, 0}, {5, 5, 2})},
        {"disk", disk.BoundingBox(), SBox3({0, -2, -2}, {0, 2, 2})},
        {"cylinder", cylinder.BoundingBox(), SBox3({-1, -1, 0}, {1, 1, 5})},
        {"box", box.BoundingBox(), SBox3({-h, -h, -2}, {h, h, 2})},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_NEAR(c.box[k].x, c.expected[k].x, 1e-9) << c.what;
            EXPECT_NEAR(c.box[k].y, c.expected[k].y, 1e-9) << c.what;
            EXPECT_NEAR(c.box[k].z, c.expected[k].z, 1e-9) << c.what;
        }
    XPlane<float> plane({0, 0, 1}, 2.0f);
    // An unbounded plane answers with a large finite box of equal limits on both sides, along its
    // normal too, and not with an empty one.
    const SBox3 huge = plane.BoundingBox();
    EXPECT_EQ(huge.mMax.x, 6981463572480.0);
    EXPECT_EQ(huge.mMin.z, -6981463572480.0);

    // Declared before the shapes so that reports made in their constructors are counted as well.
    ErrorCounter errors;
    Sphere<double> flatSphere({0, 0, 0}, 0.0);
    Torus<double> flatTorus({0, 0, 0}, 2.0, 0.0, {0, 0, 1});
    Disk<float> noNormal({0, 0, 0}, 1.0f, {0, 0, 0});
    Cone<double> flatCone({0, 0, 0}, {0, 0, 1}, 0.0, 1.0);
    Cylinder<double> thinCylinder({0, 0, 0}, {0, 0, 1}, 1.0, 0.0);
    BoundedPlane<double> parallel({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    // Edges that are parallel make a bounded plane empty in the same quiet way as a zero size. A
    // Box with parallel axes behaves differently: it reports an error and becomes invalid.
    APrimitive* empties[] = {&flatSphere, &flatTorus, &noNormal, &flatCone, &thinCylinder, &parallel};
    for (APrimitive* p : empties)
    {
        EXPECT_TRUE(p->BoundingBox().IsEmpty()) << p->Name();
        Sampled s;
        Sample(*p, s);
        EXPECT_FALSE(s.ok) << p->Name();
        EXPECT_TRUE(s.vb.points.empty()) << p->Name();
        EXPECT_TRUE(s.ib.indices.empty()) << p->Name();
    }
    EXPECT_EQ(errors.errors, 0) << "zero sizes are empty shapes, not errors";
}

TEST(SurfaceRays, RootsComeInOrderAndMissesAreReported)
{
    struct Case
    {
        const char* what;
        Ray<float> ray;
        bool hit;
        float t0, t1;
    };
    Sphere<double> sphere({0, 0, 0}, 2.0);
    // Roots are parameters of the whole line in multiples of the direction, so they may be
    // negative and a ray pointing away still hits. With direction (2, 0, 0) from x = -5, the
    // sphere's side at x = -2 is reached at t = 3 / 2 = 1.5. A zero direction is a miss even from
    // inside.
    const Case sphereCases[] = {
        {"through", Ray<float>({-5, 0, 0}, {1, 0, 0}), true, 3, 7},
        {"from inside", Ray<float>({0, 0, 0}, {0, 1, 0}), true, -2, 2},
        {"backwards", Ray<float>({5, 0, 0}, {1, 0, 0}), true, -7, -3},
        {"beside", Ray<float>({-5, 3, 0}, {1, 0, 0}), false, 0, 0},
        {"zero direction", Ray<float>({0, 0, 0}, {0, 0, 0}), false, 0, 0},
        {"scaled direction", Ray<float>({-5, 0, 0}, {2, 0, 0}), true, 1.5f, 3.5f},
    };
    for (const Case& c : sphereCases)
    {
        float t0 = 99, t1 = 99;
        ASSERT_EQ(sphere.Intersect(c.ray, t0, t1), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_LE(t0, t1) << c.what;
        EXPECT_NEAR(t0, c.t0, 1e-5) << c.what;
        EXPECT_NEAR(t1, c.t1, 1e-5) << c.what;
    }

    // The first axis is y and the second x, so the lengths 2 and 4 give half extents of 1 in y and
    // 2 in x. The diagonal miss has t from -12 to -8 for the x faces and from 9 to 11 for the y
    // faces; the intervals do not overlap.
    Box<double> box({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 2.0, 4.0, 6.0);
    const Case boxCases[] = {
        {"along x", Ray<float>({-10, 0, 0}, {1, 0, 0}), true, 8, 12},
        {"along y", Ray<float>({0, 10, 0}, {0, -1, 0}), true, 9, 11},
        {"parallel outside", Ray<float>({3, 0, 0}, {0, 1, 0}), false, 0, 0},
        {"diagonal miss", Ray<float>({10, 10, 0}, {1, -1, 0}), false, 0, 0},
    };
    for (const Case& c : boxCases)
    {
        float t0 = 99, t1 = 99;
        ASSERT_EQ(box.Intersect(c.ray, t0, t1), c.hit) << "box " << c.what;
        if (c.hit)
        {
            EXPECT_NEAR(t0, c.t0, 1e-5) << c.what;
            EXPECT_NEAR(t1, c.t1, 1e-5) << c.what;
        }
    }

    // The cone r = 2 - z / 2 over z in [0, 4]; the cylinder r = 1 over x in
    // [1, 4].
    Cone<double> cone({0, 0, 0}, {0, 0, 1}, 4.0, 2.0);
    Cylinder<double> cylinder({1, 0, 0}, {1, 0, 0}, 3.0, 1.0);
    // The rays above the apex and below the base would meet the endless double cone, at radii 0.25
    // and 2.25, so the height range has to cut these roots off. Along the axis the entry at t = 1
    // is on the base disk, which closes the solid, and the exit at t = 5 is the apex.
    const Case solidCases[] = {
        {"cone across at z = 2", Ray<float>({-5, 0, 2}, {1, 0, 0}), true, 4, 6},
        {"cone along the axis", Ray<float>({0, 0, -1}, {0, 0, 1}), true, 1, 5},
        {"cone above the apex", Ray<float>({-5, 0, 4.5f}, {1, 0, 0}), false, 0, 0},
        {"cone below the base", Ray<float>({-5, 0, -0.5f}, {1, 0, 0}), false, 0, 0},
    };
    for (const Case& c : solidCases)
    {
        float t0 = 99, t1 = 99;
        ASSERT_EQ(cone.Intersect(c.ray, t0, t1), c.hit) << c.what;
        if (c.hit)
        {
            EXPECT_NEAR(t0, c.t0, 1e-5) << c.what;
            EXPECT_NEAR(t1, c.t1, 1e-5) << c.what;
        }
    }
    float t0 = 0, t1 = 0;
    ASSERT_TRUE(cylinder.Intersect(Ray<float>({2, -5, 0}, {0, 1, 0}), t0, t1));
    EXPECT_NEAR(t0, 4, 1e-5);
    EXPECT_NEAR(t1, 6, 1e-5);
    // A ray parallel to the axis never crosses the side, so the roots come from the end disks at x
    // = 1 and x = 4. Being within the radius decides between hit and miss, as the next ray at y =
    // 1.5 shows.
    ASSERT_TRUE(cylinder.Intersect(Ray<float>({0, 0.5f, 0}, {1, 0, 0}), t0, t1))
        << "along the axis: the ends";
    EXPECT_NEAR(t0, 1, 1e-5);
    EXPECT_NEAR(t1, 4, 1e-5);
    EXPECT_FALSE(cylinder.Intersect(Ray<float>({0, 1.5f, 0}, {1, 0, 0}), t0, t1));

    BoundedPlane<double> plane({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    float t = 0;
    ASSERT_TRUE(plane.Intersect(Ray<float>({1, 1, 5}, {0, 0, -1}), t));
    EXPECT_NEAR(t, 5, 1e-6);
    EXPECT_FALSE(plane.Intersect(Ray<float>({3, 1, 5}, {0, 0, -1}), t)) << "beside";
    EXPECT_FALSE(plane.Intersect(Ray<float>({1, 1, 5}, {1, 0, 0}), t)) << "parallel";

    // A double sphere answers a single-precision ray.
    Sphere<float> small({0, 0, 0}, 1.0f);
    // Here the sphere is in single precision while the ray and its roots are double, the reverse
    // of the pairing above; shape and ray need not share a precision.
    double d0 = 0, d1 = 0;
    ASSERT_TRUE(small.Intersect(Ray<double>({0, 0, -3}, {0, 0, 1}), d0, d1));
    EXPECT_NEAR(d0, 2.0, 1e-6);
    EXPECT_NEAR(d1, 4.0, 1e-6);
}

TEST(SurfaceRegions, SpheresAgainstSpheresBoxesAndCylinders)
{
    Sphere<double> s({0, 0, 0}, 1.0);
    struct SphereCase
    {
        V3 center;
        double radius;
        EIntersectionResult expected;
    };
    // Inside means that s lies within the argument: distance 3 plus radius 1 equals 4, and
    // touching counts. When s surrounds the argument instead, as with radius 0.5, the answer is
    // crossing. At radius 1.9 the distance 3 exceeds 1 + 1.9 and nothing meets.
    const SphereCase sphereCases[] = {
        {{0, 0, 0}, 5, eIntersectInside},     {{3, 0, 0}, 4, eIntersectInside},
        {{3, 0, 0}, 2.5, eIntersectCrossing}, {{0, 0, 0}, 0.5, eIntersectCrossing},
        {{3, 0, 0}, 1.9, eIntersectNone},
    };
    for (const SphereCase& c : sphereCases)
        EXPECT_EQ(s.Intersect(Sphere<double>(c.center, c.radius)), c.expected)
            << c.center.x << " " << c.radius;

    struct BoxCase
    {
        SBox3 box;
        bool meets, inside;
    };
    // The distance to the nearest point of the box decides. For the corner at (0.8, 0.8, 0.8) it
    // is about 1.39, a miss although the sphere's own bounding box overlaps; for the edge at (0.5,
    // 0.5) it is about 0.71, a hit. An empty box neither meets nor contains.
    const BoxCase boxCases[] = {
        {SBox3({-2, -2, -2}, {2, 2, 2}), true, true},
        {SBox3({0.5, -2, -2}, {2, 2, 2}), true, false},
        {SBox3({0.8, 0.8, 0.8}, {2, 2, 2}), false, false},
        {SBox3({0.5, 0.5, -1}, {2, 2, 1}), true, false},
        {SBox3(), false, false},
    };
    for (const BoxCase& c : boxCases)
    {
        EXPECT_EQ(s.Intersect(c.box), c.meets) << c.box.mMin.x;
        EXPECT_EQ(s.ContainedIn(c.box), c.inside) << c.box.mMin.x;
    }

    struct CylinderCase
    {
        V3 center;
        double halfHeight, radius;
        bool meets, inside;
    };
    // The cylinder is centred at the origin about z. A sphere at z = 1.5 reaches up to 2.5 and so
    // crosses the top at 2; one at z = 3.5 starts at 2.5 and misses. In the last case the sphere
    // surrounds the cylinder, which counts as meeting but not as being inside.
    const CylinderCase cylinderCases[] = {
        {{0, 0, 0}, 2, 2, true, true},     {{0, 0, 1.5}, 2, 2, true, false},
        {{0, 0, 3.5}, 2, 2, false, false}, {{2.5, 0, 0}, 2, 2, true, false},
        {{3.5, 0, 0}, 2, 2, false, false}, {{0, 0, 0}, 0.5, 0.5, true, false},
    };
    for (const CylinderCase& c : cylinderCases)
    {
        Sphere<float> f({float(c.center.x), float(c.center.y), float(c.center.z)}, 1.0f);
        EXPECT_EQ(f.Intersect(float(c.halfHeight), float(c.radius)), c.meets)
            << c.center.x << " " << c.center.z;
        EXPECT_EQ(f.ContainedIn(float(c.halfHeight), float(c.radius)), c.inside)
            << c.center.x << " " << c.center.z;
    }
    // A sphere of radius 0 is empty, so it meets nothing and lies in nothing, even when its centre
    // is well within the region.
    Sphere<double> none({0, 0, 0}, 0.0);
    EXPECT_EQ(none.Intersect(Sphere<double>({0, 0, 0}, 5)), eIntersectNone);
    EXPECT_FALSE(none.Intersect(SBox3({-1, -1, -1}, {1, 1, 1})));
    EXPECT_FALSE(none.ContainedIn(1.0, 1.0));
}

TEST(SurfaceRegions, BoundedPlanesAgainstSpheresBoxesAndCylinders)
{
    // The unit square of z = 0 from (0, 0) to (2, 2).
    BoundedPlane<double> p({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    struct SphereCase
    {
        V3 center;
        double radius;
        bool meets, inside;
    };
    // The nearest point of the square decides meeting and the farthest corner decides containment.
    // From (3, 3, 0) the corner (2, 2, 0) is sqrt(2), about 1.414, away, between the radii 1.4 and
    // 1.5. From (1, 1, 0) all four corners are sqrt(2) away, so radius 1.5 holds the square.
    const SphereCase sphereCases[] = {
        {{1, 1, 0.5}, 1, true, false},  {{1, 1, 1.5}, 1, false, false}, {{3, 3, 0}, 1.5, true, false},
        {{3, 3, 0}, 1.4, false, false}, {{1, 1, 0}, 1.5, true, true},
    };
    for (const SphereCase& c : sphereCases)
    {
        Sphere<double> s(c.center, c.radius);
        EXPECT_EQ(p.Intersect(s), c.meets) << c.center.x << " " << c.center.z << " " << c.radius;
        EXPECT_EQ(p.ContainedIn(s), c.inside) << c.center.x << " " << c.center.z << " " << c.radius;
    }
    struct BoxCase
    {
        SBox3 box;
        bool meets, inside;
    };
    // The third box lies just above the plane and the fourth beside the square. The last has no
    // thickness and lies in the plane within the square; touching is enough to meet, and -0.0
    // compares equal to 0.
    const BoxCase boxCases[] = {
        {SBox3({-1, -1, -1}, {3, 3, 1}), true, true},          {SBox3({1, 1, -1}, {5, 5, 1}), true, false},
        {SBox3({1, 1, 0.1}, {5, 5, 1}), false, false},         {SBox3({2.5, 0, -1}, {3, 2, 1}), false, false},
        {SBox3({0.5, 0.5, -0.0}, {0.6, 0.6, 0}), true, false},
    };
    for (const BoxCase& c : boxCases)
    {
        EXPECT_EQ(p.Intersect(c.box), c.meets) << c.box.mMin.x << " " << c.box.mMin.z;
        EXPECT_EQ(p.ContainedIn(c.box), c.inside) << c.box.mMin.x << " " << c.box.mMin.z;
    }
    // A tilted square against the (half height, radius) cylinder about z.
    BoundedPlane<double> tilted({-1, -1, -1}, {2, 0, 0}, {0, 2, 2});
    // The square lies in the plane z = y and passes through the origin, so even a thin cylinder
    // meets it. Its corners are sqrt(2) from the axis and reach z = 1 and -1, hence containment at
    // half height 1 and radius 1.5.
    EXPECT_TRUE(tilted.Intersect(0.5, 0.1));
    EXPECT_FALSE(tilted.ContainedIn(0.5, 0.1));
    EXPECT_TRUE(tilted.ContainedIn(1.0, 1.5));
    // The edge nearest to the axis stands at (5, 5), about 7.07 away, so radius 7.1 reaches it and
    // 2 does not.
    BoundedPlane<double> away({5, 5, -1}, {1, 0, 0}, {0, 0, 2});
    EXPECT_FALSE(away.Intersect(1.0, 2.0));
    EXPECT_TRUE(away.Intersect(1.0, 7.1));
    BoundedPlane<double> above({-1, -1, 3}, {2, 0, 0}, {0, 2, 0});
    EXPECT_FALSE(above.Intersect(2.0, 5.0));
    // A wall crossing the cylinder's top only (seen from above it is a
    // segment through the axis).
    BoundedPlane<double> wall({-3, 0, 1.5}, {6, 0, 0}, {0, 0, 3});
    EXPECT_TRUE(wall.Intersect(2.0, 1.0));
    BoundedPlane<double> parallel({0, 0, 0}, {1, 1, 0}, {2, 2, 0});
    EXPECT_FALSE(parallel.Intersect(Sphere<double>({0, 0, 0}, 10)));
    EXPECT_FALSE(parallel.Intersect(SBox3({-9, -9, -9}, {9, 9, 9})));
    EXPECT_FALSE(parallel.ContainedIn(9.0, 9.0));
}

TEST(SurfaceRegions, BoxesTorusAndConesAgainstTheirRegions)
{
    // A box turned 45 degrees about z, half extents 1 x 1 x 2.
    Box<double> box({0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}, 2.0, 2.0, 4.0);
    // The turned box has an edge at x = sqrt(2), which is 2 - 1.414 = 0.586 from the sphere's
    // centre, between the two radii. For containment the farthest corner counts, at sqrt(1 + 1 +
    // 4), about 2.449.
    EXPECT_TRUE(box.Intersect(Sphere<double>({2.0, 0, 0}, 0.6)));
    EXPECT_FALSE(box.Intersect(Sphere<double>({2.0, 0, 0}, 0.55)));
    EXPECT_TRUE(box.ContainedIn(Sphere<double>({0, 0, 0}, 2.45)));
    EXPECT_FALSE(box.ContainedIn(Sphere<double>({0, 0, 0}, 2.44)));
    // The turned face is x + y = sqrt(2), about 1.414. The region's nearest edge gives 1.0 + 0.3 =
    // 1.3, behind the face, and then 1.0 + 0.5 = 1.5, in front of it. Comparing bounding boxes
    // alone would report a hit both times.
    EXPECT_TRUE(box.Intersect(SBox3({1.0, 0.3, -1}, {2, 1, 1})));
    EXPECT_FALSE(box.Intersect(SBox3({1.0, 0.5, -1}, {2, 1, 1})))
        << "beside a turned face, within the box's box";
    EXPECT_TRUE(box.ContainedIn(SBox3({-1.5, -1.5, -2}, {1.5, 1.5, 2})));
    EXPECT_FALSE(box.ContainedIn(SBox3({-1.4, -1.5, -2}, {1.5, 1.5, 2})));

    Torus<double> torus({0, 0, 0}, 3.0, 1.0, {0, 0, 1});
    // The tube covers distances 2 to 4 from the centre in its plane, so radius 1.9 stays in the
    // hole and 2.1 reaches the tube. The torus counts as solid: a small sphere wholly within the
    // tube meets it. Containment at exactly 4 includes touching, and moving the centre by 0.5
    // would need 4.5.
    EXPECT_FALSE(torus.Intersect(Sphere<double>({0, 0, 0}, 1.9))) << "in the hole";
    EXPECT_TRUE(torus.Intersect(Sphere<double>({0, 0, 0}, 2.1)));
    EXPECT_TRUE(torus.Intersect(Sphere<double>({3, 0, 0}, 0.1))) << "in the tube";
    EXPECT_FALSE(torus.Intersect(Sphere<double>({3, 0, 2.2}, 1.1)));
    EXPECT_TRUE(torus.ContainedIn(Sphere<double>({0, 0, 0}, 4.0)));
    EXPECT_FALSE(torus.ContainedIn(Sphere<double>({0, 0, 0}, 3.9)));
    EXPECT_FALSE(torus.ContainedIn(Sphere<double>({0.5, 0, 0}, 4.0)));

    // The cone r = 2 - z / 2 over z in [0, 4].
    Cone<double> cone({0, 0, 0}, {0, 0, 1}, 4.0, 2.0);
    EXPECT_TRUE(cone.Intersect(Sphere<double>({0, 0, 1}, 0.1))) << "inside";
    EXPECT_TRUE(cone.Intersect(Sphere<double>({0, 0, 4.5}, 0.51))) << "over the apex";
    EXPECT_FALSE(cone.Intersect(Sphere<double>({0, 0, 4.5}, 0.49)));
    EXPECT_FALSE(cone.Intersect(Sphere<double>({2, 0, 4}, 1.7))) << "beside the slant, 4 / sqrt(5) away";
    EXPECT_TRUE(cone.Intersect(Sphere<double>({2, 0, 4}, 1.8)));
    EXPECT_FALSE(cone.Intersect(Sphere<double>({0, 0, -1.2}, 1.1))) << "below the base";
    // The base rim is sqrt(2 * 2 + 1.5 * 1.5) = 2.5 from this centre and the apex is 4 - 1.5 = 2.5
    // away too, so the two radii test both limits at once.
    EXPECT_TRUE(cone.Contained(Sphere<double>({0, 0, 1.5}, 2.51)));
    EXPECT_FALSE(cone.Contained(Sphere<double>({0, 0, 1.5}, 2.49)));
    Cylinder<double> cylinder({0, 0, 0}, {0, 0, 1}, 2.0, 1.0);
    EXPECT_TRUE(cylinder.ContainedIn(Sphere<double>({0, 0, 1}, std::sqrt(2.0) + 1e-9)));
    EXPECT_FALSE(cylinder.ContainedIn(Sphere<double>({0, 0, 1}, std::sqrt(2.0) - 1e-6)));
    EXPECT_TRUE(cylinder.Intersect(Sphere<double>({1.5, 0, 1}, 0.6)));
    EXPECT_FALSE(cylinder.Intersect(Sphere<double>({1.5, 0, 1}, 0.4)));
    cylinder.Radius(-3.0);
    EXPECT_EQ(cylinder.Radius(), 3.0);
    EXPECT_EQ(cylinder.TopRadius(), 3.0) << "a cylinder's radius setter sets both";
    Cone<double> flat({0, 0, 0}, {0, 0, 1}, 0.0, 2.0);
    float t0 = 0, t1 = 0;
    EXPECT_FALSE(flat.Intersect(Ray<float>({0, 0, -1}, {0, 0, 1}), t0, t1));
    EXPECT_FALSE(flat.Intersect(Sphere<double>({0, 0, 0}, 10)));
    EXPECT_FALSE(flat.Contained(Sphere<double>({0, 0, 0}, 10)));
}

TEST(SurfaceRegions, UnboundedPlanesMeetCylindersByTheirReach)
{
    // The plane meets the cylinder when its distance is at most the half height times the normal's
    // z part plus the radius times the normal's length across z. Here only the half height counts,
    // so a radius of 100 does not help against 1.5; for the vertical plane it is the other way
    // round. Touching counts as meeting.
    XPlane<double> horizontal({0, 0, 1}, 1.5);
    EXPECT_TRUE(horizontal.Intersect(2.0, 1.0));
    EXPECT_FALSE(horizontal.Intersect(1.0, 100.0));
    XPlane<double> vertical({1, 0, 0}, 3.0);
    EXPECT_TRUE(vertical.Intersect(0.1, 3.0));
    EXPECT_FALSE(vertical.Intersect(100.0, 2.9));
    XPlane<float> tilted({1, 0, 1}, 2.5f); // reach 1 + 1 = 2 for h = r = 1
    EXPECT_FALSE(tilted.Intersect(1.0f, 1.0f));
    EXPECT_TRUE(tilted.Intersect(1.25f, 1.25f));
}

TEST(SurfaceSampling, PlanesSampleAPatchCoveringTheSphereOfTheirStoredBox)
{
    XPlane<double> plane({0, 0, 1}, 2.0);
    EXPECT_EQ(plane.SamplingCountU(), 2);
    EXPECT_EQ(plane.SamplingCountV(), 2);
    // An unbounded plane has no patch of its own to sample; SetWorldBox must come first, or
    // sampling fails.
    Sampled none;
    Sample(plane, none);
    EXPECT_FALSE(none.ok) << "no box stored yet";

    // The box centre is (2, 1, 5). Dropped onto z = 2 it gives (2, 1, 2), the middle of the patch
    // and the point the limits below are measured from.
    plane.SetWorldBox(SBox3({0, 0, 0}, {4, 2, 10}));
    EXPECT_NEAR(plane.Center().x, 2.0, 1e-12);
    EXPECT_NEAR(plane.Center().z, 2.0, 1e-12) << "the box centre's foot on the plane";
    plane.SamplingCountU(5);
    plane.SamplingCountV(5);
    Sampled s;
    Sample(plane, s);
    ExpectWellFormed(
        s, [](const V3& p) { return p.z - 2.0; },
        [](const V3&) {
            return V3{0, 0, 1};
        },
        "plane patch");
    // Every point of the plane within the stored sphere lies in the patch.
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    for (const V3& p : s.vb.points)
    {
        lo[0] = std::fmin(lo[0], p.x), hi[0] = std::fmax(hi[0], p.x);
        lo[1] = std::fmin(lo[1], p.y), hi[1] = std::fmax(hi[1], p.y);
    }
    const double r = plane.Radius();
    EXPECT_LE(lo[0], 2.0 - r + 1e-9);
    EXPECT_GE(hi[0], 2.0 + r - 1e-9);
    EXPECT_LE(lo[1], 1.0 - r + 1e-9);
    EXPECT_GE(hi[1], 1.0 + r - 1e-9);
    vec3<double> corners[4];
    ASSERT_TRUE(plane.GetPlaneBoundary(corners));
    // The patch is a square of side 2r, so its diagonal is 2 * sqrt(2) * r. Corners 0 and 2 are
    // opposite, which means the boundary is listed going round.
    EXPECT_NEAR(Length(Sub(corners[2], corners[0])), 2.0 * std::sqrt(2.0) * r, 1e-9);

    // A plane stays a value of the plane sets: copies keep coefficients
    // and the stored box.
    XPlane<double> copy = plane;
    EXPECT_TRUE(copy == plane);
    EXPECT_EQ(copy.GetWorldBox(), plane.GetWorldBox());
}

namespace
{
// Builds a control net over the unit square, row by row with u running fastest, the order the
// surfaces expect. The height is zero on the border and bulge * 4 / 81 at the inner points of a 4
// by 4 net, about 0.395 for a bulge of 8. Both counts must be at least 2, since count - 1 is a
// divisor.
std::vector<vec3<double>> Net(int nu, int nv, double bulge)
{
    std::vector<vec3<double>> points;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
        {
            const double x = double(i) / (nu - 1), y = double(j) / (nv - 1);
            points.push_back({x, y, bulge * x * (1 - x) * y * (1 - y)});
        }
    return points;
}
} // namespace

TEST(FreeFormSurfaces, BilinearPatchesAreExactAndWeightsPullTowardTheirPoints)
{
    // A degree-1 net of a twisted quad: S(u, v) = bilinear blend; its normal
    // is Su x Sv.
    const std::vector<vec3<double>> quad = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 1}};
    BSplineSurface<double> bilinear(1, 1, 2, 2, quad);
    ASSERT_TRUE(bilinear.IsValid());
    bilinear.SamplingCountU(3);
    bilinear.SamplingCountV(3);
    Sampled s;
    Sample(bilinear, s);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.vb.points.size(), 9u);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            // Samples are stored like the net, u fastest, so sample j * 3 + i belongs to (u, v) =
            // (i / 2, j / 2). The middle one is (1, 1, 0.25). The normal is (2, 0, v) x (0, 2, u)
            // = (-2v, -2u, 4).
            const double u = i / 2.0, v = j / 2.0;
            const V3& p = s.vb.points[size_t(j * 3 + i)];
            EXPECT_NEAR(p.x, 2 * u, 1e-12);
            EXPECT_NEAR(p.y, 2 * v, 1e-12);
            EXPECT_NEAR(p.z, u * v, 1e-12);
            const V3 su{2, 0, v}, sv{0, 2, u};
            const V3 n = Cross(su, sv);
            const V3& m = s.vb.normals[size_t(j * 3 + i)];
            EXPECT_NEAR(Dot(m, n) / Length(n), 1.0, 1e-6) << "normals are written in single precision";
        }

    // A bicubic Bezier net against the NURBS of unit weights and the
    // B-spline of the same clamped knots.
    const auto net = Net(4, 4, 8.0);
    // The Bezier surface takes only point counts, 4 giving degree 3. With degree 3 and four
    // points, the default clamped knots have no inner value, so the other two surfaces are the
    // same single patch. An empty weight list stands for weights of 1.
    BezierSurface<double> bezier(4, 4, net);
    NurbsSurface<double> unit(3, 3, 4, 4, net, {});
    BSplineSurface<double> spline(3, 3, 4, 4, net);
    Sampled a, b, c;
    Sample(bezier, a);
    Sample(unit, b);
    Sample(spline, c);
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    ASSERT_EQ(a.vb.points.size(), size_t(16 * 16));
    for (size_t i = 0; i < a.vb.points.size(); ++i)
    {
        EXPECT_NEAR(Length(Sub(a.vb.points[i], b.vb.points[i])), 0.0, 1e-12);
        EXPECT_NEAR(Length(Sub(a.vb.points[i], c.vb.points[i])), 0.0, 1e-12);
        EXPECT_GT(a.vb.normals[i].z, 0.0) << "u x v of an xy net points up";
    }
    // The corners interpolate the net's corners.
    EXPECT_NEAR(Length(Sub(a.vb.points.back(), net.back())), 0.0, 1e-12);

    // A heavier inner point pulls the middle toward it.
    std::vector<double> weights(16, 1.0);
    // Indices 5, 6, 9 and 10 are the inner two by two points of the 4 by 4 net, the only ones
    // raised above the border, so heavier weights must lift the middle.
    weights[5] = weights[6] = weights[9] = weights[10] = 4.0;
    NurbsSurface<double> heavy(3, 3, 4, 4, net, weights);
    Sampled h;
    Sample(heavy, h);
    ASSERT_TRUE(h.ok);
    // Row 8, column 8 of a 16 by 16 grid, at u = v = 8 / 15: next to the centre, as an even grid
    // has no sample exactly on it.
    const size_t middle = size_t(8 * 16 + 8);
    EXPECT_GT(h.vb.points[middle].z, a.vb.points[middle].z);

    // The rational quarter circle in u (weights 1, 1/sqrt 2, 1) swept along
    // v lies on the cylinder of radius 1, with outward normals.
    const double w = std::sqrt(0.5);
    const std::vector<vec3<float>> arc = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3}};
    // The arc's weights are repeated for the second row of points so that the shape stays the same
    // along v. At the start u runs along +y and v along +z, and y x z is +x, outward.
    NurbsSurface<float> quarter(2, 1, 3, 2, arc, {1.0f, float(w), 1.0f, 1.0f, float(w), 1.0f});
    ASSERT_TRUE(quarter.IsValid());
    Sampled q;
    Sample(quarter, q);
    ExpectWellFormed(
        q, [](const V3& p) { return std::sqrt(p.x * p.x + p.y * p.y) - 1.0; },
        [](const V3& p) {
            return V3{p.x, p.y, 0};
        },
        "quarter cylinder (u x v points out)");
}

TEST(FreeFormSurfaces, DataThatCannotBeEvaluatedIsReportedAndSamplesNothing)
{
    const auto net = Net(4, 4, 1.0);
    struct Case
    {
        const char* what;
        int degreeU, degreeV, countU, countV;
        std::vector<double> weights, knotsU;
    };
    const std::vector<double> decreasing = {0, 0, 0, 0, 0.7, 0.3, 1, 1, 1};
    // Each row spoils one rule of a valid 4 by 4 bicubic net: degree 4 needs five points, a 4 by 5
    // net needs 20 points where 16 are given, and the knot list must hold 4 + 3 + 1 = 8 values.
    // Weights must be positive and, if given, as many as the points.
    const Case cases[] = {
        {"degree 0", 0, 3, 4, 4, {}, {}},
        {"degree above the points", 4, 3, 4, 4, {}, {}},
        {"net not filled", 3, 3, 4, 5, {}, {}},
        {"decreasing knots", 3, 3, 4, 4, {}, {0, 0, 0, 0.7, 0.3, 1, 1, 1}},
        {"knot count", 3, 3, 4, 4, {}, decreasing},
        {"weight 0", 3, 3, 4, 4, std::vector<double>(16, 0.0), {}},
        {"negative weight", 3, 3, 4, 4, {1, 1, 1, 1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}},
        {"weight count", 3, 3, 4, 4, {1, 1, 1}, {}},
    };
    for (const Case& c : cases)
    {
        // A new counter per case, so that building the surface must report exactly one error and
        // not a series of follow-up errors.
        ErrorCounter errors;
        NurbsSurface<double> s(c.degreeU, c.degreeV, c.countU, c.countV, net,
                               c.weights.empty() ? std::vector<double>{} : c.weights, c.knotsU);
        EXPECT_FALSE(s.IsValid()) << c.what;
        EXPECT_EQ(errors.errors, 1) << c.what;
        EXPECT_TRUE(s.BoundingBox().IsEmpty()) << c.what;
        Sampled out;
        Sample(s, out);
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_TRUE(out.vb.points.empty()) << c.what;
        ListOfInts counts;
        // Works without a context, and still fills the list for an invalid surface, with a count
        // of 0.
        s.ActiveSamplingCount(counts, nullptr);
        EXPECT_EQ(counts[0], 0) << c.what;
    }
    ErrorCounter errors;
    // One point in u would mean degree 0, so this is rejected although the four points do fill a 1
    // by 4 net.
    BezierSurface<float> tooSmall(1, 4, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}});
    EXPECT_FALSE(tooSmall.IsValid());
    EXPECT_EQ(errors.errors, 1);
}

// Eight shared corners for positions only; with a normal channel four
// corners per face carrying the face's normal (a shared corner cannot be lit
// right for its three faces).
TEST(SolidBoxes, BoxesSampleTheirCornersAndReportParallelAxes)
{
    // The axes come with lengths 2, 5 and 1 and one length is negative; unit axes and positive
    // lengths are kept. x, z and -y in this order form a right-handed frame.
    Box<float> box({1, 2, 3}, {2, 0, 0}, {0, 0, 5}, {0, -1, 0}, 2.0f, -4.0f, 6.0f);
    ASSERT_TRUE(box.IsValid());
    EXPECT_EQ(box.Length(1), 4.0f);
    EXPECT_EQ(box.Axis(0).x, 1.0f) << "axes are kept as unit vectors";
    for (bool normals : {true, false})
        for (int lod : {0, 7, 15})
        {
            Sampled s;
            s.vb.takesNormals = normals;
            Sample(box, s, lod);
            ASSERT_TRUE(s.ok);
            // Six faces of four corners make 24 points, shared corners make 8, and either way
            // there are 12 triangles. A box is flat, so the level does not change the counts.
            ASSERT_EQ(s.vb.points.size(), normals ? 24u : 8u) << lod;
            ASSERT_EQ(s.ib.indices.size(), 36u);
            for (size_t t = 0; t < 36; t += 3)
            {
                const V3 &a = s.vb.points[s.ib.indices[t]], &b = s.vb.points[s.ib.indices[t + 1]],
                         &c = s.vb.points[s.ib.indices[t + 2]];
                const V3 n = Cross(Sub(b, a), Sub(c, a));
                // The triangle's midpoint relative to the box centre (1, 2, 3). A box is convex,
                // so this vector leaves through the face and the triangle's normal must agree with
                // it.
                const V3 mid{(a.x + b.x + c.x) / 3 - 1, (a.y + b.y + c.y) / 3 - 2, (a.z + b.z + c.z) / 3 - 3};
                EXPECT_GT(Dot(n, mid), 0.0) << "triangle " << t / 3 << " faces outward";
                if (!normals)
                    continue;
                // The triangle's corners carry the face's unit normal.
                const double length = std::sqrt(Dot(n, n));
                for (size_t k = 0; k < 3; ++k)
                {
                    const V3& vn = s.vb.normals[s.ib.indices[t + k]];
                    EXPECT_NEAR(Dot(vn, n) / length, 1.0, 1e-6) << "triangle " << t / 3;
                }
            }
        }
    ErrorCounter errors;
    Box<double> parallel({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, 1, 1, 1);
    // No two of these axes are parallel, but the third is the sum of the first two, so the three
    // span no volume. Checking pairs alone would accept it.
    Box<double> flatThird({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1, 1, 1);
    Box<double> zeroAxis({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1);
    EXPECT_EQ(errors.errors, 3);
    // An invalid box must answer no to all queries, even where the ray or region passes through
    // its centre, and must not produce samples.
    for (Box<double>* b : {&parallel, &flatThird, &zeroAxis})
    {
        EXPECT_FALSE(b->IsValid());
        EXPECT_TRUE(b->BoundingBox().IsEmpty());
        Sampled s;
        Sample(*b, s);
        EXPECT_FALSE(s.ok);
        double t0 = 0, t1 = 0;
        EXPECT_FALSE(b->Intersect(Ray<double>({-5, 0, 0}, {1, 0, 0}), t0, t1));
        EXPECT_FALSE(b->Intersect(Sphere<double>({0, 0, 0}, 10)));
        EXPECT_FALSE(b->ContainedIn(SBox3({-9, -9, -9}, {9, 9, 9})));
    }
    Box<double> flat({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0, 1);
    EXPECT_EQ(errors.errors, 3) << "a zero length is empty, not an error";
    EXPECT_TRUE(flat.BoundingBox().IsEmpty());
}

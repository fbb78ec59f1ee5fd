/*
 * Checks how curves are turned into points, bounding boxes, shared shapes and intersection
 * results. A curve first reports its sample counts for a context, and those counts are then passed
 * to SamplePoints, which writes vertices and indices into builders; GetSamplePoints fills a point
 * list directly. Two recording builders stand in for device buffers, and an error counter catches
 * reports made while invalid curves are constructed. Expected values come from geometry worked out
 * by hand or from a second curve that must have the same shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/Polyline.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "platform/objects/geometry/curves/BSplineCurve.h"
#include "platform/objects/geometry/curves/BezierCurve.h"
#include "platform/objects/geometry/curves/Circle.h"
#include "platform/objects/geometry/curves/CircleArc.h"
#include "platform/objects/geometry/curves/Ellipse.h"
#include "platform/objects/geometry/curves/EllipseArc.h"
#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "platform/objects/geometry/curves/NurbsCurve.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/objects/model/ObjModel.h"

using namespace Vyx;
using namespace Vyx::Objects;

namespace
{
// A vertex builder that keeps positions as doubles and indices as given.
class PointSink : public Devices::IVertexBufferBuilder
{
public:
    std::vector<vec3<double>> points;
    void Clear() override { points.clear(); }
    int VertexCount() const override { return int(points.size()); }
    // Setting the size or overwriting a vertex is refused here and below, so positions reach the
    // record by being appended.
    bool SetVertexCount(int) override { return false; }
    int VertexCapacity() const override { return 1 << 30; }
    bool SetVertexCapacity(int) override { return true; }
    int AddPosition(float x, float y, float z) override
    {
        // Widening float to double is exact, so both overloads can share one list of points.
        return AddPosition(double(x), double(y), double(z));
    }
    int AddPosition(double x, double y, double z) override
    {
        points.push_back({x, y, z});
        // Returns the index of the new vertex, as the size was just raised by one.
        return int(points.size()) - 1;
    }
    int AddPositions(int count, const float* xyz) override
    {
        // Taken before the loop, so the caller gets the index of the first vertex of the batch,
        // even when count is zero.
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
    bool SetNormal(int, float, float, float) override { return false; }
    bool SetTexCoord2D(int, float, float) override { return false; }
    bool SetColor(int, uint32_t) override { return false; }
};

// An index builder that records the indices and the primitive type it is given. Setting the count
// is refused, so content is built by appending.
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
    bool AddIndices(int count, const uint32_t* in, uint32_t base) override
    {
        // The base is added before storing, so recorded indices refer to the whole vertex list:
        // index 1 with base 4 is kept as 5.
        for (int i = 0; i < count; ++i)
            indices.push_back(in[i] + base);
        return true;
    }
};

double Distance(const vec3<double>& a, const vec3<double>& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

template <class T> ListOfPoints3D<T> Points(std::initializer_list<vec3<T>> list)
{
    ListOfPoints3D<T> points;
    for (const auto& p : list)
        points.Add(p);
    return points;
}

// Counts reported errors while it lives, leaving warnings out. The sink gets the counter's address
// as its context, so the counter must stay in place until its destructor removes the sink. Use one
// at a time: the destructor installs null, not the sink that was set before.
struct ErrorCounter
{
    static void Sink(const ErrorReport& report, void* context)
    {
        if (!report.isWarning)
            ++static_cast<ErrorCounter*>(context)->errors;
    }
    int errors = 0;
    ErrorCounter() { ObjModel::SetReportSink(&Sink, this); }
    ~ErrorCounter() { ObjModel::SetReportSink(nullptr, nullptr); }
};
} // namespace

TEST(CurveSampling, ClosedCurvesRepeatTheirFirstPointAndScaleByLevel)
{
    // The negative radius is deliberate input; the checks below expect 2.
    Circle<double> circle({10, 20, 30}, -2.0, {0, 0, 1});
    EXPECT_EQ(circle.Radius(), 2.0) << "radii are stored as absolute values";
    circle.SamplingCount(64);
    APrimitiveContext ctx;
    ListOfInts counts;
    ASSERT_TRUE(circle.ActiveSamplingCount(counts, &ctx));
    ASSERT_EQ(counts.Count(), 1);
    EXPECT_EQ(counts[0], 64);
    ctx.GeomLOD(7);
    // Cleared before each request so that counts[0] is the result of that request.
    counts.Clear();
    circle.ActiveSamplingCount(counts, &ctx);
    EXPECT_EQ(counts[0], 29) << "64 * 7 / 15, truncated";
    ctx.GeomLOD(0);
    counts.Clear();
    circle.ActiveSamplingCount(counts, &ctx);
    EXPECT_EQ(counts[0], 4) << "a closed curve keeps a few samples at level 0";

    // Samples relative to the offset when the context asks for it.
    ctx.GeomLOD(15);
    ctx.Offset(circle.GeometryOffset());
    // With the flag set, samples are measured from the circle's centre. That is why z is 0 and the
    // distance to the origin is 2, although the centre is (10, 20, 30).
    ctx.OffsetFlag(true);
    PointSink vb;
    IndexSink ib;
    counts.Clear();
    circle.ActiveSamplingCount(counts, &ctx);
    ASSERT_TRUE(circle.SamplePoints(&vb, &ib, counts, &ctx));
    // The repeated first point is included in the count, so 64 samples hold 63 different
    // positions.
    ASSERT_EQ(vb.points.size(), 64u);
    EXPECT_EQ(ib.indices.size(), 0u) << "a line strip without indices";
    EXPECT_EQ(vb.points.front().x, vb.points.back().x);
    EXPECT_EQ(vb.points.front().y, vb.points.back().y);
    for (const auto& p : vb.points)
    {
        EXPECT_NEAR(Distance(p, {0, 0, 0}), 2.0, 1e-12);
        EXPECT_EQ(p.z, 0.0);
    }
    EXPECT_EQ(circle.PrimitiveType(&ctx), EPRIMITIVE_LINESTRIP);
}

TEST(CurveSampling, BoxesHoldEverySampleOfTheirCurve)
{
    // The pointers own the curves and release them when the array goes out of scope.
    AutoPtr<Curve<double>> curves[] = {
        new Circle<double>({1, 2, 3}, 5, {1, 1, 0}),
        new CircleArc<double>({0, 0, 0}, {3, 0, 0}, {0, 1, 1}, 2.5),
        new Ellipse<double>({-4, 0, 2}, {1, 1, 0}, {0, 0, 1}, 6, 2),
        new EllipseArc<double>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, 1, 0.5, 4.0, eArcClockwise),
        new NurbsCurve<double>(3, Points<double>({{0, 0, 0}, {1, 4, 0}, {3, -2, 1}, {5, 5, 2}, {6, 0, 0}}),
                               {1, 2, 0.5, 1, 1}),
        new BezierCurve<double>(Points<double>({{0, 0, 0}, {2, 3, 0}, {4, -3, 0}, {6, 0, 1}})),
    };
    for (auto& curve : curves)
    {
        ListOfPoints3D<double> points;
        ASSERT_TRUE(curve->GetSamplePoints(200, points, nullptr)) << curve->ClassName();
        SBox3 box = curve->BoundingBox();
        // A little slack, since a sample at an extreme of the curve may round to just outside the
        // box.
        box.Enlarge(1e-9);
        for (int i = 0; i < points.Count(); ++i)
            EXPECT_TRUE(box.Contains(points.Data()[i])) << curve->ClassName() << " sample " << i;
    }
}

TEST(CurveSampling, ArcsRunFromTheirStartByTheirAngle)
{
    const double quarter = 1.5707963267948966;
    // The radius comes from the start point: (3, 1) lies 2 from the centre (1, 1). A quarter turn
    // counter-clockwise therefore ends at (1, 3), the last of nine samples.
    CircleArc<float> arc({1, 1, 0}, {3, 1, 0}, {0, 0, 1}, float(quarter));
    ListOfPoints3D<float> points;
    ASSERT_TRUE(arc.GetSamplePoints(9, points, nullptr));
    EXPECT_FLOAT_EQ(points.Data()[0].x, 3.0f);
    EXPECT_NEAR(points.Data()[8].x, 1.0f, 1e-6);
    EXPECT_NEAR(points.Data()[8].y, 3.0f, 1e-6) << "counter-clockwise about +z";
    EXPECT_FLOAT_EQ(arc.Radius(), 2.0f);

    EllipseArc<double> half({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 1, 0.0, 3.14159265358979, eArcClockwise);
    ListOfPoints3D<double> e;
    // Three samples over half a turn put the middle one a quarter turn from the start, where only
    // the minor radius of 1 counts.
    ASSERT_TRUE(half.GetSamplePoints(3, e, nullptr));
    EXPECT_NEAR(e.Data()[1].y, -1.0, 1e-12) << "clockwise passes below";
}

TEST(CurveSampling, FreeFormCurvesMatchTheirDefinitions)
{
    // A quadratic Bezier curve at t = 1/2 is (P0 + 2 P1 + P2) / 4.
    BezierCurve<double> bezier(Points<double>({{0, 0, 0}, {2, 4, 0}, {4, 0, 2}}));
    ListOfPoints3D<double> points;
    ASSERT_TRUE(bezier.GetSamplePoints(3, points, nullptr));
    // By the formula above, x = (0 + 4 + 4) / 4 = 2, y = (0 + 8 + 0) / 4 = 2 and z = (0 + 0 + 2) /
    // 4 = 0.5.
    EXPECT_NEAR(points.Data()[1].x, 2.0, 1e-12);
    EXPECT_NEAR(points.Data()[1].y, 2.0, 1e-12);
    EXPECT_NEAR(points.Data()[1].z, 0.5, 1e-12);
    EXPECT_EQ(points.Data()[2].x, 4.0) << "clamped ends interpolate the end points";

    // A rational quadratic with weights 1, sqrt(2)/2, 1 is a quarter circle.
    const double w = std::sqrt(0.5);
    // At the middle of the curve x = y = (1 + 2w) / (2 + 2w) = 2.4142 / 3.4142 = 0.7071, which
    // lies on the unit circle.
    NurbsCurve<double> quarter(2, Points<double>({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), {1, w, 1});
    ASSERT_TRUE(quarter.IsValid());
    // The list still holds the three Bezier samples. The loop below passes only if the call
    // replaces them, since (0, 0, 0) is not at distance 1.
    ASSERT_TRUE(quarter.GetSamplePoints(17, points, nullptr));
    for (int i = 0; i < points.Count(); ++i)
        EXPECT_NEAR(Distance(points.Data()[i], {0, 0, 0}), 1.0, 1e-12);

    // Equal weights make a NURBS curve its B-spline curve.
    auto control = Points<double>({{0, 0, 0}, {1, 3, 0}, {2, -1, 1}, {4, 2, 0}, {5, 0, 3}, {7, 1, 0}});
    // A weight shared by every control point cancels between the numerator and denominator of the
    // rational form, so 2 works as well as 1.
    NurbsCurve<double> rational(3, control, {2, 2, 2, 2, 2, 2});
    BSplineCurve<double> plain(3, control);
    ListOfPoints3D<double> a, b;
    ASSERT_TRUE(rational.GetSamplePoints(33, a, nullptr));
    ASSERT_TRUE(plain.GetSamplePoints(33, b, nullptr));
    for (int i = 0; i < 33; ++i)
        EXPECT_NEAR(Distance(a.Data()[i], b.Data()[i]), 0.0, 1e-12);
}

TEST(CurveSampling, FreeFormCurvesThatCannotBeEvaluatedAreReportedAndEmpty)
{
    auto four = Points<double>({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    // Each row describes one defect. A cubic curve needs at least 3 + 1 = 4 control points, and
    // with four of them it needs 4 + 3 + 1 = 8 knots, so both a list of three points and a list of
    // six knots must be refused.
    struct Case
    {
        const char* what;
        int degree;
        std::vector<double> weights;
        std::vector<double> knots;
        int points;
    } cases[] = {
        {"too few control points", 3, {}, {}, 3},
        {"decreasing knots", 3, {}, {0, 0, 0, 0, 1, 0.5, 1, 1}, 4},
        {"a knot count that does not fit", 3, {}, {0, 0, 0, 1, 1, 1}, 4},
        {"a zero weight", 3, {1, 0, 1, 1}, {}, 4},
        {"a negative weight", 3, {1, -2, 1, 1}, {}, 4},
        {"degree 0", 0, {}, {}, 4},
    };
    for (const Case& c : cases)
    {
        // Must be created before the curve, because the error is reported during construction. A
        // new counter for each row starts again at zero.
        ErrorCounter errors;
        ListOfPoints3D<double> control;
        for (int i = 0; i < c.points; ++i)
            control.Add(four.Data()[i]);
        NurbsCurve<double> curve(c.degree, control, c.weights, c.knots);
        // Read before sampling, so this is the number of errors from the constructor alone.
        EXPECT_EQ(errors.errors, 1) << c.what;
        EXPECT_FALSE(curve.IsValid()) << c.what;
        ListOfPoints3D<double> points;
        EXPECT_FALSE(curve.GetSamplePoints(16, points, nullptr)) << c.what;
        EXPECT_EQ(points.Count(), 0) << c.what;
        EXPECT_TRUE(curve.BoundingBox().IsEmpty()) << c.what;
        PointSink vb;
        IndexSink ib;
        ListOfInts counts;
        // A refused curve must also leave the vertex builder untouched, so a caller that ignores
        // the result draws no partial curve.
        EXPECT_FALSE(curve.SamplePoints(&vb, &ib, counts, nullptr)) << c.what;
        EXPECT_TRUE(vb.points.empty()) << c.what;
    }
}

TEST(CurveSampling, SharedTwinsPlaceTheirSamplesThroughTheModelMatrix)
{
    Circle<float> a({100, 0, 0}, 3, {0, 1, 0});
    Circle<float> b({-7, 5, 1}, 0.5f, {1, 2, 3});
    // Centre, radius and normal all differ from those of a, yet the name is the same: these values
    // belong to the placement, not to the shared shape.
    EXPECT_EQ(a.Name(), b.Name()) << "one name for all circles";
    APrimitive* twin = a.SharedPrimitive(true);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin, a.SharedPrimitive(true)) << "made once";
    // The twin sits at the origin; the centre at x = 100 stays with the original circle.
    EXPECT_TRUE(static_cast<Circle<float>*>(twin)->GeometryOffset().x == 0.0);

    CircleArc<double> arc({1, 2, 3}, {1, 2, 7}, {1, 0, 0}, 2.0);
    for (int k = 0; k < 2; ++k)
    {
        Curve<double>* model = k == 0
                                   ? static_cast<Curve<double>*>(new Circle<double>({3, 4, 5}, 2, {0, 1, 1}))
                                   : static_cast<Curve<double>*>(&arc);
        // Holds the circle made with new in the first round. The arc of the second round is a
        // local variable, so it must not be handed to an owning pointer.
        AutoPtr<Curve<double>> hold(k == 0 ? model : nullptr);
        auto* shared = static_cast<Curve<double>*>(model->SharedPrimitive(true));
        ASSERT_NE(shared, nullptr);
        SharedMatrix m;
        // Fills m with the transformation that carries the twin's shape onto the model's.
        ASSERT_TRUE(model->RealizeModelMatrix(&m, shared, nullptr));
        ListOfPoints3D<double> own, twinPoints;
        ASSERT_TRUE(model->GetSamplePoints(12, own, nullptr));
        ASSERT_TRUE(shared->GetSamplePoints(12, twinPoints, nullptr));
        // The matrix is compared without its translation row, so the model's own samples are made
        // relative to its offset before the comparison.
        const vec3<double> o = model->GeometryOffset();
        for (int i = 0; i < 12; ++i)
        {
            const vec3<double>& p = twinPoints.Data()[i];
            const ADevMatrix& d = m.Matrix();
            // Row vector times the upper 3 x 3 part: d(row, column) is summed over the rows for
            // each coordinate. Swapping the indices would apply the transposed matrix, which for a
            // rotation is the inverse.
            vec3<double> q{p.x * d(0, 0) + p.y * d(1, 0) + p.z * d(2, 0),
                           p.x * d(0, 1) + p.y * d(1, 1) + p.z * d(2, 1),
                           p.x * d(0, 2) + p.y * d(1, 2) + p.z * d(2, 2)};
            vec3<double> expected{own.Data()[i].x - o.x, own.Data()[i].y - o.y, own.Data()[i].z - o.z};
            // Comparing sample by sample also requires the twin to start at the matching point and
            // run in the same direction; two equal circles with shifted samples would fail.
            EXPECT_NEAR(Distance(q, expected), 0.0, 1e-6) << k << " sample " << i;
        }
    }
    // Arcs of another angle have another shape.
    CircleArc<double> other({1, 2, 3}, {1, 2, 7}, {1, 0, 0}, 1.0);
    // The angle cannot be expressed by placement and scale, so it has to be part of the name under
    // which shapes are shared.
    EXPECT_NE(arc.Name(), other.Name());
}

TEST(CurveSampling, CircleAndArcAgainstSpheres)
{
    Circle<double> circle({0, 0, 0}, 2, {0, 0, 1});
    // The circle counts as a line, not a disc: a sphere of radius 1 at its centre misses it.
    // Inside means that the sphere holds the whole circle, including the case where the circle
    // lies on its surface (radius 2 at the centre). A sphere that just touches, such as the one at
    // (2, 0, 1) with radius 1, counts as crossing.
    struct Case
    {
        vec3<double> center;
        double radius;
        EIntersectionResult expected;
    } cases[] = {
        {{0, 0, 0}, 3, eIntersectInside},   {{2, 0, 0}, 0.5, eIntersectCrossing},
        {{0, 0, 0}, 1, eIntersectNone},     {{0, 0, 5}, 1, eIntersectNone},
        {{2, 0, 1}, 1, eIntersectCrossing}, {{0, 0, 0}, 2, eIntersectInside},
        {{10, 0, 0}, 1, eIntersectNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(circle.Intersect(Sphere<double>(c.center, c.radius)), c.expected)
            << c.center.x << "," << c.center.z << " r " << c.radius;

    // A half arc over +y: a sphere on the missing half touches nothing.
    CircleArc<double> arc({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, 3.14159265358979);
    EXPECT_EQ(arc.Intersect(Sphere<double>({0, -2, 0}, 0.5)), eIntersectNone);
    EXPECT_EQ(arc.Intersect(Sphere<double>({0, 2, 0}, 0.5)), eIntersectCrossing);
    // The arc's farthest points are its ends at (2, 0) and (-2, 0), sqrt(5) = 2.236 from the
    // sphere's centre and so within 2.3.
    EXPECT_EQ(arc.Intersect(Sphere<double>({0, 1, 0}, 2.3)), eIntersectInside);
    // The full circle also passes through (0, -2), at distance 3, so the same sphere no longer
    // holds it.
    EXPECT_EQ(circle.Intersect(Sphere<double>({0, 1, 0}, 2.3)), eIntersectCrossing);

    vec3<double> p;
    ASSERT_TRUE(arc.ClosestPointTo({0, -5, 0}, p));
    // Both ends are equally far from (0, -5, 0), so either is a correct answer; the product is
    // zero when the point matches one of them.
    EXPECT_NEAR(Distance(p, {2, 0, 0}) * Distance(p, {-2, 0, 0}), 0.0, 1e-9) << "an end of the arc";
    ASSERT_TRUE(circle.ClosestPointTo({0, 0, 7}, p)) << "on the axis any circle point will do";
    EXPECT_NEAR(Distance(p, {0, 0, 0}), 2.0, 1e-12);
    Circle<double> point({0, 0, 0}, 0, {0, 0, 1});
    // A circle of radius 0 gives no closest point, so callers must check the result before using
    // p.
    EXPECT_FALSE(point.ClosestPointTo({1, 0, 0}, p));
}

TEST(CurveSampling, ListsOfCurvesSampleEachCurveApartAndMoveTheirOffset)
{
    AutoPtr<ListOfCurves<float>> list(new ListOfCurves<float>());
    auto* segment = new Polyline<float>(Points<float>({{0, 0, 0}, {2, 0, 0}}), false);
    list->Add(segment);
    EXPECT_FALSE(list->Add(nullptr));
    const vec3<double> before = list->GeometryOffset();
    // The centre of the box over x in 0..2; the triangle then widens it to 0..12 and moves the
    // centre to 6.
    EXPECT_DOUBLE_EQ(before.x, 1.0);
    auto* triangle = new Polyline<float>(Points<float>({{10, 0, 0}, {12, 0, 0}, {11, 2, 0}}), true);
    list->Add(triangle);
    EXPECT_DOUBLE_EQ(list->GeometryOffset().x, 6.0) << "the offset moved with the box";

    APrimitiveContext ctx;
    ListOfInts counts;
    ASSERT_TRUE(list->ActiveSamplingCount(counts, &ctx));
    // One count per curve, in the order of adding. SamplePoints needs them to tell where one
    // curve's vertices end and the next begin.
    ASSERT_EQ(counts.Count(), 2);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 4) << "a closed polyline repeats its first point";
    PointSink vb;
    IndexSink ib;
    ASSERT_TRUE(list->SamplePoints(&vb, &ib, counts, &ctx));
    // Two vertices for the segment and four for the triangle, whose vertex 5 repeats vertex 2.
    EXPECT_EQ(vb.points.size(), 6u);
    EXPECT_EQ(ib.type, EPRIMITIVE_LINELIST);
    // A strip would draw a line from vertex 1 to vertex 2. With index pairs the segment gives one
    // line and the triangle three, 8 indices in total, and the pair (1, 2) is left out.
    EXPECT_EQ(ib.indices, (std::vector<uint32_t>{0, 1, 2, 3, 3, 4, 4, 5}))
        << "no segment joins the two curves";
}

#include "primitives/contour/ContourFill.h"
#include "tests/primitives/contour/ContourTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>

using namespace ContourTest;
using namespace Vyx::Tarvik;

namespace
{

struct FilledShape
{
    Contours shape;
    std::vector<Triangle> triangles;
    bool complete = false;
    ZR_Contour_Set_Data* set = nullptr;

    FilledShape(Contours s, int32_t rule = 0) : shape(std::move(s))
    {
        set = new ZR_Contour_Set_Data(int32_t(shape.counts.size()), shape.counts.data(), shape.points.data(),
                                      false);
        set->mFillRule = rule;
        triangles = Fill(*set, &complete);
    }
    ~FilledShape() { delete set; }
    FilledShape(const FilledShape&) = delete;
    FilledShape& operator=(const FilledShape&) = delete;
};

// Every reported vertex number belongs to its point: input numbers are
// positions in the set's points, computed points share one negative number
// per place.
::testing::AssertionResult NumbersBelongToPoints(const FilledShape& f)
{
    std::map<int32_t, std::tuple<float, float, float>> computed;
    for (const Triangle& t : f.triangles)
        for (int i = 0; i < 3; ++i)
        {
            int32_t n = t.index[i];
            if (n >= 0)
            {
                if (n >= int32_t(f.shape.points.size()) || t.source[i] != &f.shape.points[n].x)
                    return ::testing::AssertionFailure() << "vertex number " << n << " names another point";
                continue;
            }
            auto at = std::make_tuple(t.p[i].x, t.p[i].y, t.p[i].z);
            auto [it, fresh] = computed.emplace(n, at);
            if (!fresh && it->second != at)
                return ::testing::AssertionFailure() << "computed number " << n << " names two points";
        }
    return ::testing::AssertionSuccess();
}

bool OnAnEdge(const std::vector<ZR_Point>& contour, const ZR_Point& p)
{
    for (size_t i = 0; i < contour.size(); ++i)
    {
        const ZR_Point& a = contour[i];
        const ZR_Point& b = contour[(i + 1) % contour.size()];
        double len = std::hypot(b.x - a.x, b.y - a.y);
        double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        double along = ((b.x - a.x) * (p.x - a.x) + (b.y - a.y) * (p.y - a.y)) / (len * len);
        if (std::fabs(cross) / len < 1e-4 && along > -1e-6 && along < 1 + 1e-6)
            return true;
    }
    return false;
}

std::vector<ZR_Point> Rect(float x0, float y0, float x1, float y1, bool ccw = true)
{
    std::vector<ZR_Point> r = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    if (!ccw)
        std::reverse(r.begin(), r.end());
    return r;
}

struct NamedSet
{
    const char* name;
    Contours shape;
};

// Hand-made sets whose even-odd interior the sweep must cover exactly once.
std::vector<NamedSet> HandMadeSets()
{
    return {
        {"L shape", Contours{{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}}},
        {"square with a hole winding the other way", Contours{Rect(0, 0, 4, 4), Rect(1, 1, 3, 3, false)}},
        {"square with a hole winding the same way", Contours{Rect(0, 0, 4, 4), Rect(1, 1, 3, 3)}},
        {"hole touching the outer square",
         Contours{Rect(0, 0, 4, 4), {{0, 2, 0}, {2, 1, 0}, {3, 2, 0}, {2, 3, 0}}}},
        {"comb: splits and merges", Contours{{{0, 0, 0},
                                              {5, 0, 0},
                                              {5, 3, 0},
                                              {4, 3, 0},
                                              {4, 1, 0},
                                              {3, 1, 0},
                                              {3, 3, 0},
                                              {2, 3, 0},
                                              {2, 1, 0},
                                              {1, 1, 0},
                                              {1, 3, 0},
                                              {0, 3, 0}}}},
        {"zigzag with horizontal runs",
         Contours{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}}}},
        {"repeated points and collinear points", Contours{{{0, 0, 0},
                                                           {0, 0, 0},
                                                           {1, 0, 0},
                                                           {2, 0, 0},
                                                           {2, 1, 0},
                                                           {2, 1, 0},
                                                           {2, 2, 0},
                                                           {1, 1.5f, 0},
                                                           {0, 2, 0}}}},
        {"out-and-back spikes",
         Contours{{{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 0, 0}, {2, 2, 0}, {1, 3, 0}, {2, 2, 0}, {0, 2, 0}}}},
        {"self-touching contour: two lobes share a vertex",
         Contours{{{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {4, 2, 0}, {2, 1, 0}, {0, 2, 0}}}},
        {"contour touching itself from inside",
         Contours{{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 4, 0}, {2, 2, 0}, {3, 3, 0}, {2, 4, 0}, {0, 4, 0}}}},
        {"horizontal top run over a crossing",
         Contours{{{1, 5, 0}, {5, 3, 0}, {4, 4, 0}, {0, 4, 0}, {2, 3, 0}}}},
        {"spike running back past its start",
         Contours{{{1, 5, 0}, {4, 1, 0}, {3, 2, 0}, {3, 0, 0}, {3, 3, 0}}}},
        {"edges doubling back along one line",
         Contours{{{1, 0, 0}, {1, 4, 0}, {1, 2, 0}, {1, 3, 0}, {0, 5, 0}}}},
        {"zero-width spike over an edge", Contours{{{3, 5, 0}, {1, 0, 0}, {4, 3, 0}, {2, 1, 0}, {3, 2, 0}}}},
        {"spike back along an edge through a repeated vertex",
         Contours{{{2, 0, 0}, {5, 3, 0}, {4, 2, 0}, {2, 0, 0}, {3, 4, 0}, {4, 2, 0}, {4, 1, 0}}}},
        {"two overlapping squares", Contours{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)}},
        {"squares sharing an edge", Contours{Rect(0, 0, 2, 2), Rect(2, 0, 4, 2)}},
        {"squares sharing part of an edge", Contours{Rect(0, 0, 2, 2), Rect(1, 2, 3, 4)}},
        {"squares touching at a corner", Contours{Rect(0, 0, 2, 2), Rect(2, 2, 4, 4)}},
        {"square in the corner of another", Contours{Rect(0, 0, 4, 4), Rect(0, 0, 2, 2)}},
        {"hole reaching the outer edge", Contours{Rect(0, 0, 3, 3), Rect(1, 1, 2, 3)}},
        {"figure eight", Contours{{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}}},
        {"pentagram", Contours{{{0, 2, 0},
                                {-1.17557f, -1.618034f, 0},
                                {1.902113f, 0.618034f, 0},
                                {-1.902113f, 0.618034f, 0},
                                {1.17557f, -1.618034f, 0}}}},
        {"shapes side by side at one level", Contours{Rect(0, 0, 1, 1), Rect(2, 0, 3, 1), Rect(4, 0, 5, 1)}},
        {"flat contour beside a square", Contours{Rect(0, 0, 2, 2), {{3, 1, 0}, {4, 1, 0}, {5, 1, 0}}}},
        {"top run whose passed edge goes on to cross another",
         Contours{{{3, 3, 0}, {3, 0, 0}, {2, 3, 0}, {0, 1, 0}}, {{1, 2, 0}, {2, 2, 0}, {1, 0, 0}}}},
        {"top run handing edges on past a boundary",
         Contours{{{1, 0, 0}, {2, 1, 0}, {3, 1, 0}}, {{2, 0, 0}, {3, 3, 0}, {0, 0, 0}, {2, 3, 0}}}},
        {"top run whose first boundary takes an edge crossing its left neighbour",
         Contours{Rect(1, 0, 5, 3),
                  {{0, 4, 0}, {5, 0, 0}, {0, 2, 0}, {2, 5, 0}},
                  {{4, 2, 0}, {0, 0, 0}, {5, 6, 0}}}},
    };
}

} // namespace

TEST(ContourFill, TriangleAndSquareAreCutIntoAStrip)
{
    FilledShape triangle(Contours{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    ASSERT_EQ(triangle.triangles.size(), 1u);
    const Triangle& t = triangle.triangles[0];
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(t.source[i], &triangle.shape.points[i].x);
        EXPECT_EQ(t.index[i], i);
    }
    EXPECT_EQ(triangle.set->mProcessingInfo, nullptr); // the strip needs no processing record

    FilledShape square(Contours{Rect(0, 0, 1, 1)});
    ASSERT_EQ(square.triangles.size(), 2u);
    const int expected[2][3] = {{0, 1, 3}, {1, 2, 3}};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(square.triangles[k].source[i], &square.shape.points[expected[k][i]].x);
            EXPECT_EQ(square.triangles[k].index[i], expected[k][i]);
        }
}

TEST(ContourFill, StripKeepsTheWindingAndNumbersOfAConvexPolygon)
{
    std::vector<ZR_Point> hexagon;
    for (int k = 0; k < 7; ++k)
        hexagon.push_back({float(std::cos(k * 2 * M_PI / 7)), float(std::sin(k * 2 * M_PI / 7)), 0});
    FilledShape f(Contours{hexagon});
    ASSERT_EQ(f.triangles.size(), 5u);
    for (const Triangle& t : f.triangles)
        EXPECT_GT(SignedArea(t), 0.0);
    EXPECT_TRUE(NumbersBelongToPoints(f));
    EXPECT_EQ(CoverageErrors(f.shape, f.triangles, false), 0);
}

TEST(ContourFill, SweepCoversTheEvenOddInteriorOnce)
{
    for (const NamedSet& c : HandMadeSets())
    {
        FilledShape f(c.shape);
        EXPECT_TRUE(f.complete) << c.name;
        EXPECT_EQ(CoverageErrors(f.shape, f.triangles, false), 0) << c.name;
        EXPECT_NEAR(TotalArea(f.triangles), FilledArea(f.shape, false), 1e-4) << c.name;
        EXPECT_TRUE(NumbersBelongToPoints(f)) << c.name;
    }
}

TEST(ContourFill, CrossingEdgesBecomeNumberedComputedVertices)
{
    // Two quadrilaterals in general position overlapping in a lens.
    FilledShape f(Contours{{{0, 0.1f, 0}, {3, 0, 0}, {3.2f, 2.9f, 0}, {0.1f, 3, 0}},
                           {{2, 1.2f, 0}, {5, 1, 0}, {5.1f, 4, 0}, {2.1f, 4.1f, 0}}});
    EXPECT_TRUE(f.complete);
    EXPECT_EQ(CoverageErrors(f.shape, f.triangles, false), 0);
    EXPECT_TRUE(NumbersBelongToPoints(f));
    std::map<int32_t, ZR_Point> computed;
    for (const Triangle& t : f.triangles)
        for (int i = 0; i < 3; ++i)
            if (t.index[i] < 0)
                computed[t.index[i]] = t.p[i];
    ASSERT_EQ(computed.size(), 2u);
    EXPECT_EQ(computed.begin()->first, -2);
    EXPECT_EQ(computed.rbegin()->first, -1);
    for (const auto& [n, p] : computed)
    {
        // Each crossing lies on an edge of both quadrilaterals.
        EXPECT_TRUE(OnAnEdge(f.shape.contours[0], p)) << n;
        EXPECT_TRUE(OnAnEdge(f.shape.contours[1], p)) << n;
    }
}

TEST(ContourFill, FourPointsInARowTakeTheStripAndCoverNothing)
{
    FilledShape f(Contours{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}});
    EXPECT_EQ(f.triangles.size(), 2u);
    EXPECT_EQ(TotalArea(f.triangles), 0.0);
}

TEST(ContourFill, ContoursOnOtherPlanesAreFilledInTheirPlane)
{
    // An L-shaped cap on the plane x = 1 (y-z) and one on y = 2 (x-z).
    std::vector<ZR_Point> yz = {{1, 0, 0}, {1, 2, 0}, {1, 2, 1}, {1, 1, 1}, {1, 1, 2}, {1, 0, 2}};
    std::vector<ZR_Point> xz = {{0, 2, 0}, {2, 2, 0}, {2, 2, 1}, {1, 2, 1}, {1, 2, 2}, {0, 2, 2}};
    struct Case
    {
        std::vector<ZR_Point> points;
        int u, v;
    };
    for (const Case& c : {Case{yz, 1, 2}, Case{xz, 0, 2}})
    {
        FilledShape f(Contours{c.points});
        EXPECT_TRUE(f.complete);
        ASSERT_NE(f.set->mProcessingInfo, nullptr);
        EXPECT_EQ(f.set->mProcessingInfo->mAxisU, c.u);
        EXPECT_EQ(f.set->mProcessingInfo->mAxisV, c.v);
        EXPECT_NEAR(TotalArea(f.triangles, c.u, c.v), 3.0, 1e-6);
        EXPECT_EQ(CoverageErrors(f.shape, f.triangles, false, 32, c.u, c.v), 0);
        for (const Triangle& t : f.triangles)
            for (const ZR_Point& p : t.p)
                EXPECT_EQ(Axis(p, 3 - c.u - c.v), Axis(c.points[0], 3 - c.u - c.v));
    }
}

TEST(ContourFill, SameFacingContoursOfRuleTwoAreFilledEachByItself)
{
    // Nested, same winding: each is filled completely, so the inner square
    // is covered twice; its vertex numbers are those of the whole set.
    FilledShape nested(Contours{Rect(0, 0, 4, 4), {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3.5f, 0}, {1, 3, 0}}},
                       2);
    EXPECT_TRUE(nested.complete);
    EXPECT_NEAR(TotalArea(nested.triangles), 16.0 + 4.5, 1e-5);
    EXPECT_TRUE(NumbersBelongToPoints(nested));
    EXPECT_EQ(nested.set->mProcessingInfo, nullptr); // the per-contour fills keep their own records

    // Opposite winding: the whole set goes through the even-odd sweep.
    FilledShape holed(Contours{Rect(0, 0, 4, 4), Rect(1, 1, 3, 3, false)}, 2);
    EXPECT_EQ(CoverageErrors(holed.shape, holed.triangles, false), 0);
    EXPECT_NEAR(TotalArea(holed.triangles), 12.0, 1e-5);
}

TEST(ContourFill, RandomSelfCrossingSetsCoverTheirEvenOddInterior)
{
    std::mt19937 rng(20261226);
    std::uniform_real_distribution<float> coord(0.0f, 10.0f);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<std::vector<ZR_Point>> contours(1 + round % 3);
        for (auto& c : contours)
            for (int i = 0, n = 3 + int(rng() % 9); i < n; ++i)
                c.push_back({coord(rng), coord(rng), 0.0f});
        FilledShape f{Contours(contours)};
        ASSERT_TRUE(f.complete) << "round " << round;
        // A sample can fall within rounding distance of a computed vertex.
        EXPECT_LE(CoverageErrors(f.shape, f.triangles, false, 32), 1) << "round " << round;
        EXPECT_TRUE(NumbersBelongToPoints(f)) << "round " << round;
    }
}

namespace
{

// The hand-made sets, some random ones and a few that once fell below fixed
// tolerances, under both fill rules, for the scale sweep.
std::vector<NamedSet> ScaleSweepSets()
{
    std::vector<NamedSet> sets = HandMadeSets();
    // A thin self-crossing contour whose crossings are close together.
    sets.push_back({"thin self-crossing contour", Contours{{{5.24799386f, 0.193669592f, 0},
                                                            {0.836230058f, 6.78835483f, 0},
                                                            {9.1686137f, 2.11628107f, 0},
                                                            {9.10448376f, 2.65546655f, 0},
                                                            {2.98930123f, 4.91573149f, 0}}}});
    std::mt19937 rng(31337);
    std::uniform_real_distribution<float> coord(0.0f, 10.0f);
    std::uniform_real_distribution<double> radius(0.3, 1.0);
    for (int round = 0; round < 12; ++round)
    {
        std::vector<std::vector<ZR_Point>> contours(1 + round % 3);
        for (auto& c : contours)
            for (int i = 0, n = 3 + int(rng() % 9); i < n; ++i)
                c.push_back({coord(rng), coord(rng), 0.0f});
        sets.push_back({"random self-crossing set", Contours(contours)});
        std::vector<ZR_Point> star;
        for (int k = 0; k < 24; ++k)
        {
            double a = k * 2 * M_PI / 24, r = 5 * radius(rng);
            star.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0.0f});
        }
        sets.push_back({"random star", Contours{star}});
    }
    return sets;
}

Contours Scaled(const Contours& shape, double scale)
{
    std::vector<std::vector<ZR_Point>> contours = shape.contours;
    for (auto& c : contours)
        for (ZR_Point& p : c)
            p = ZR_Point{float(p.x * scale), float(p.y * scale), float(p.z * scale)};
    return Contours(contours);
}

} // namespace

// The tolerances of the fill are relative to the edges they compare: at a
// scale by a power of two (exact in floating point) every set gives exactly
// its triangles scaled; at any other scale the same area, relative to the
// scale.
TEST(ContourFill, SetsFilledAtAnyScaleGiveTheSameTrianglesScaled)
{
    for (int32_t rule : {0, 1})
        for (const NamedSet& c : ScaleSweepSets())
        {
            FilledShape unit(c.shape, rule);
            ASSERT_TRUE(unit.complete) << c.name << ", rule " << rule;
            double area = TotalArea(unit.triangles);
            for (int exponent : {-10, -7, -3, 4, 9, 13})
            {
                double scale = std::ldexp(1.0, exponent);
                FilledShape f(Scaled(c.shape, scale), rule);
                EXPECT_TRUE(f.complete) << c.name << ", rule " << rule << ", scale 2^" << exponent;
                ASSERT_EQ(f.triangles.size(), unit.triangles.size())
                    << c.name << ", rule " << rule << ", scale 2^" << exponent;
                for (size_t t = 0; t < f.triangles.size(); ++t)
                    for (int i = 0; i < 3; ++i)
                    {
                        const ZR_Point& p = f.triangles[t].p[i];
                        const ZR_Point& q = unit.triangles[t].p[i];
                        ASSERT_TRUE(p.x == float(q.x * scale) && p.y == float(q.y * scale) &&
                                    f.triangles[t].index[i] == unit.triangles[t].index[i])
                            << c.name << ", rule " << rule << ", scale 2^" << exponent << ", triangle " << t;
                    }
            }
            for (double scale : {1e-3, 1e-2, 0.1, 10.0, 1e2, 1e3, 1e4})
            {
                FilledShape f(Scaled(c.shape, scale), rule);
                EXPECT_TRUE(f.complete) << c.name << ", rule " << rule << ", scale " << scale;
                EXPECT_NEAR(TotalArea(f.triangles) / (scale * scale), area, 1e-4 * (1.0 + area))
                    << c.name << ", rule " << rule << ", scale " << scale;
                EXPECT_LE(CoverageErrors(f.shape, f.triangles, rule == 1, 32), 1)
                    << c.name << ", rule " << rule << ", scale " << scale;
            }
        }
}

namespace
{

double PolygonArea(const std::vector<ZR_Point>& c)
{
    double sum = 0.0;
    for (size_t i = 0; i < c.size(); ++i)
    {
        const ZR_Point& a = c[i];
        const ZR_Point& b = c[(i + 1) % c.size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return 0.5 * std::fabs(sum);
}

} // namespace

// Simple polygons whose edges are far shorter than any fixed tolerance: the
// triangles cover each exactly once.
TEST(ContourFill, SmallAndFineSimplePolygonsAreFilledExactly)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> radius(0.3, 1.0);
    for (int round = 0; round < 40; ++round)
    {
        std::vector<ZR_Point> star;
        for (int k = 0; k < 24; ++k)
        {
            double a = k * 2 * M_PI / 24, r = 0.001 * radius(rng);
            star.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0.0f});
        }
        FilledShape f(Contours{star});
        EXPECT_TRUE(f.complete) << "round " << round;
        EXPECT_NEAR(TotalArea(f.triangles), PolygonArea(star), 1e-6 * PolygonArea(star)) << "round " << round;
        EXPECT_EQ(CoverageErrors(f.shape, f.triangles, false, 32), 0) << "round " << round;
    }

    // 100,000 points on a wavy circle of radius 1: its edges are 6e-5 long.
    std::vector<ZR_Point> wavy;
    const int n = 100000;
    for (int k = 0; k < n; ++k)
    {
        double a = k * 2 * M_PI / n, r = 1.0 + 0.1 * std::sin(7 * a);
        wavy.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0.0f});
    }
    Contours shape{wavy};
    ZR_Contour_Set_Data set(1, shape.counts.data(), shape.points.data(), false);
    bool complete = false;
    auto tris = Fill(set, &complete);
    EXPECT_TRUE(complete);
    EXPECT_GE(tris.size(), size_t(n - 100));
    EXPECT_NEAR(TotalArea(tris), PolygonArea(wavy), 1e-6 * PolygonArea(wavy));
}

// A coordinate that is not finite anywhere in the set: no triangles, and the
// fill says it is incomplete, on every path through the fill.
TEST(ContourFill, SetsWithNonFiniteCoordinatesGiveNoTriangles)
{
    struct Case
    {
        const char* name;
        Contours shape;
        int32_t rule;
    };
    const std::vector<Case> cases = {
        {"convex triangle (strip)", Contours{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 0},
        {"L shape (sweep)", Contours{{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}}, 0},
        {"overlapping squares, nonzero", Contours{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)}, 1},
        {"nested same-facing squares, rule 2", Contours{Rect(0, 0, 4, 4), Rect(1, 1, 3, 3)}, 2},
    };
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
    for (const Case& c : cases)
        for (float value : bad)
            for (int axis = 0; axis < 3; ++axis)
            {
                Contours shape = c.shape;
                ZR_Point& p = shape.contours.back().back();
                (axis == 0 ? p.x : (axis == 1 ? p.y : p.z)) = value;
                shape.Flatten();
                FilledShape f(shape, c.rule);
                EXPECT_FALSE(f.complete) << c.name << ", " << value << " on axis " << axis;
                EXPECT_TRUE(f.triangles.empty()) << c.name << ", " << value << " on axis " << axis;
            }
}

TEST(ContourFill, EdgesMeetingInOnePointDoNotKeepTheSweepCrossing)
{
    // Four edges pass through (2.5, 2.5); rounded crossing points there would
    // reorder the edges over and over. The fill returns, and only claims to
    // be complete when it covers the set.
    FilledShape f(Contours{
        {{5, 3, 0}, {4, 0, 0}, {2, 1, 0}, {3, 4, 0}, {3, 3, 0}, {1, 1, 0}},
        {{1, 1, 0}, {4, 5, 0}, {1, 1, 0}, {4, 0, 0}, {5, 1, 0}, {5, 0, 0}, {1, 4, 0}, {0, 2, 0}, {5, 3, 0}}});
    EXPECT_TRUE(NumbersBelongToPoints(f));
    if (f.complete)
    {
        EXPECT_EQ(CoverageErrors(f.shape, f.triangles, false), 0);
    }
}

namespace
{

Contours Turned(const Contours& shape, double degrees)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    std::vector<std::vector<ZR_Point>> contours = shape.contours;
    for (auto& contour : contours)
        for (ZR_Point& p : contour)
            p = ZR_Point{float(c * p.x - s * p.y), float(s * p.x + c * p.y), p.z};
    return Contours(contours);
}

// The angles in steps of the given degrees at which the set, turned about
// the origin, is not covered exactly once under the rule, or covers another
// area than unturned, or is said to be incomplete.
std::vector<std::string> WrongTurns(const Contours& shape, int32_t rule, int step)
{
    std::vector<std::string> wrong;
    const double expected = FilledArea(shape, rule == 1);
    for (int degrees = 0; degrees < 360; degrees += step)
    {
        FilledShape f(Turned(shape, degrees), rule);
        const double area = TotalArea(f.triangles);
        const int errors = CoverageErrors(f.shape, f.triangles, rule == 1, 48);
        if (!f.complete || std::fabs(area - expected) > 1e-5 * expected || errors != 0)
            wrong.push_back(std::to_string(degrees) +
                            " degrees: " + (f.complete ? "complete" : "incomplete") + ", area " +
                            std::to_string(area) + " of " + std::to_string(expected) + ", " +
                            std::to_string(errors) + " samples wrong");
    }
    return wrong;
}

} // namespace

// A vertex of one contour on another contour's edge (a T-junction) lies off
// the edge by rounding once the set is turned: at every angle the fill covers
// the set's area exactly once, under both rules.
TEST(ContourFill, VerticesOnOtherContoursEdgesAtAnyOrientation)
{
    // The ring runs along the square's edges and dips into it from the
    // bottom edge, whose middle it touches at (2, 0) and (8, 0).
    const Contours tee{Rect(0, 0, 10, 10),
                       {{10, 0, 0},
                        {10, 10, 0},
                        {0, 10, 0},
                        {0, 0, 0},
                        {2, 0, 0},
                        {3, 3, 0},
                        {5, 1, 0},
                        {7, 3, 0},
                        {8, 0, 0}}};
    // Holes winding against the outer ring, which run along stretches of
    // its edges or of each other's edges, or touch them at a vertex.
    const Contours holes{Rect(0, 0, 12, 12),
                         {{3, 0, 0}, {4.5f, 3, 0}, {6, 0, 0}},
                         {{0, 4, 0}, {0, 8, 0}, {3, 6, 0}},
                         {{1.5f, 7, 0}, {5, 9, 0}, {3, 6, 0}},
                         {{3.25f, 8, 0}, {2, 12, 0}, {6, 12, 0}},
                         {{12, 7, 0}, {12, 3, 0}, {9, 5, 0}},
                         {{6, 0, 0}, {7.5f, 2, 0}, {9, 0, 0}}};
    for (int32_t rule : {0, 1})
    {
        for (const std::string& w : WrongTurns(tee, rule, 1))
            ADD_FAILURE() << "square and ring touching its bottom edge, rule " << rule << ", " << w;
        for (const std::string& w : WrongTurns(holes, rule, 5))
            ADD_FAILURE() << "holes touching the outer ring and each other, rule " << rule << ", " << w;
    }
}

namespace
{

// Per-pixel comparison of a fill with the winding rule on the integer grid
// 0..grid: each pixel centre (kPixels to a grid unit, offset by irrational
// fractions so that no centre lies on a line through two grid points or
// near one) must be covered by as many triangles as the rule says (one
// inside, none outside). Returns the pixels that differ.
constexpr int kPixels = 8;

int RasterMismatches(const Contours& shape, const std::vector<Triangle>& tris, bool nonzero, int grid)
{
    const int size = grid * kPixels;
    const double offsetU = 0.5 + 0.01 * std::sqrt(2.0), offsetV = 0.5 + 0.01 * std::sqrt(3.0);
    auto centreU = [&](int i) { return (i + offsetU) / kPixels; };
    auto centreV = [&](int j) { return (j + offsetV) / kPixels; };
    std::vector<int> covered(size_t(size) * size, 0);
    for (const Triangle& t : tris)
    {
        double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
        for (const ZR_Point& p : t.p)
        {
            lo[0] = std::min(lo[0], double(p.x)), hi[0] = std::max(hi[0], double(p.x));
            lo[1] = std::min(lo[1], double(p.y)), hi[1] = std::max(hi[1], double(p.y));
        }
        int i0 = std::max(0, int(std::floor(lo[0] * kPixels)) - 1);
        int i1 = std::min(size - 1, int(std::ceil(hi[0] * kPixels)) + 1);
        int j0 = std::max(0, int(std::floor(lo[1] * kPixels)) - 1);
        int j1 = std::min(size - 1, int(std::ceil(hi[1] * kPixels)) + 1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                if (InTriangle(t, centreU(i), centreV(j)))
                    ++covered[size_t(j) * size + size_t(i)];
    }
    int wrong = 0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i)
            if (covered[size_t(j) * size + size_t(i)] != (shape.Inside(centreU(i), centreV(j), nonzero) ? 1 : 0))
                ++wrong;
    return wrong;
}

// A random set on a small integer grid: rectangles, polygons through grid
// points, and copies of earlier contours (reversed, started elsewhere, or
// run round two or three times), so that edges overlap along shared lines, cross at
// vertices and meet several at one point.
Contours RandomGridSet(std::mt19937& rng, int grid)
{
    std::vector<std::vector<ZR_Point>> contours(1 + rng() % 4);
    for (size_t k = 0; k < contours.size(); ++k)
    {
        std::vector<ZR_Point>& c = contours[k];
        const unsigned kind = rng() % 8;
        if (kind < 3)
        {
            int x0 = int(rng() % grid), y0 = int(rng() % grid);
            int x1 = x0 + 1 + int(rng() % (grid - x0)), y1 = y0 + 1 + int(rng() % (grid - y0));
            c = Rect(float(x0), float(y0), float(x1), float(y1), rng() % 2 == 0);
        }
        else if (kind < 6 || k == 0)
            for (int i = 0, n = 3 + int(rng() % 5); i < n; ++i)
                c.push_back({float(rng() % (grid + 1)), float(rng() % (grid + 1)), 0.0f});
        else
        {
            c = contours[rng() % k];
            if (rng() % 2)
                std::reverse(c.begin(), c.end());
            std::rotate(c.begin(), c.begin() + std::ptrdiff_t(rng() % c.size()), c.end());
            if (kind == 7)
            {
                // Round two or three times.
                const std::vector<ZR_Point> once = c;
                for (unsigned again = 1 + rng() % 2; again > 0; --again)
                    c.insert(c.end(), once.begin(), once.end());
            }
        }
    }
    return Contours(contours);
}

} // namespace

// Random sets on small integer grids, under both rules: every pixel is
// covered as the rule says, the triangles' area is the rule's area, and the
// fill is complete.
TEST(ContourFill, RandomGridSetsMatchTheirRasterizationUnderBothRules)
{
    std::mt19937 rng(4040);
    const int rounds = 3000;
    for (int32_t rule : {0, 1})
    {
        int incomplete = 0, wrongPixels = 0, wrongArea = 0;
        std::string first;
        for (int round = 0; round < rounds; ++round)
        {
            const int grid = 3 + round % 3;
            FilledShape f(RandomGridSet(rng, grid), rule);
            const int pixels = RasterMismatches(f.shape, f.triangles, rule == 1, grid);
            const double expected = FilledArea(f.shape, rule == 1);
            const bool areaOff = std::fabs(TotalArea(f.triangles) - expected) > 1e-4;
            incomplete += f.complete ? 0 : 1;
            wrongPixels += pixels != 0 ? 1 : 0;
            wrongArea += areaOff ? 1 : 0;
            if (first.empty() && (!f.complete || pixels != 0 || areaOff))
                first = "round " + std::to_string(round) + ": " + (f.complete ? "complete" : "incomplete") +
                        ", " + std::to_string(pixels) + " pixels wrong, area " +
                        std::to_string(TotalArea(f.triangles)) + " of " + std::to_string(expected);
        }
        EXPECT_EQ(incomplete, 0) << "rule " << rule << ", of " << rounds << " sets; first: " << first;
        EXPECT_EQ(wrongPixels, 0) << "rule " << rule << ", of " << rounds << " sets; first: " << first;
        EXPECT_EQ(wrongArea, 0) << "rule " << rule << ", of " << rounds << " sets; first: " << first;
    }
}

// The same kind of sets turned by random angles, so that shared lines and
// meetings are off by rounding: under both rules the fill is complete,
// covers the rule's area and samples as the rule says (a sample may fall
// within rounding distance of an edge).
TEST(ContourFill, TurnedGridSetsCoverTheirAreaUnderBothRules)
{
    std::mt19937 rng(4141);
    for (int round = 0; round < 1500; ++round)
    {
        const Contours grid = RandomGridSet(rng, 3 + round % 3);
        const double degrees = double(rng() % 3600) / 10.0;
        const Contours shape = Turned(grid, degrees);
        for (int32_t rule : {0, 1})
        {
            FilledShape f(shape, rule);
            ASSERT_TRUE(f.complete) << "round " << round << ", rule " << rule;
            EXPECT_NEAR(TotalArea(f.triangles), FilledArea(f.shape, rule == 1), 1e-4)
                << "round " << round << ", rule " << rule;
            EXPECT_LE(CoverageErrors(f.shape, f.triangles, rule == 1, 40), 2) << "round " << round << ", rule " << rule;
        }
    }
}

// Contours running three times round the same points, and the same
// outline as three contours: covered as once (the rule's area, every pixel
// as the rule says) under both rules, and complete.
TEST(ContourFill, PolygonTraversedThreeTimesIsFilledOnce)
{
    const std::vector<ZR_Point> ell = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    // A contour crossing itself, with a repeated point.
    const std::vector<ZR_Point> crossing = {{4, 4, 0}, {4, 1, 0}, {4, 1, 0}, {2, 4, 0},
                                            {3, 1, 0}, {2, 1, 0}, {3, 0, 0}};
    auto thrice = [](const std::vector<ZR_Point>& c)
    {
        std::vector<ZR_Point> t;
        for (int k = 0; k < 3; ++k)
            t.insert(t.end(), c.begin(), c.end());
        return t;
    };
    const std::vector<NamedSet> sets = {
        {"L shape run three times round", Contours{thrice(ell)}},
        {"square run three times round", Contours{thrice(Rect(0, 0, 2, 2))}},
        {"self-crossing contour run three times round", Contours{thrice(crossing)}},
        {"L shape as three contours", Contours{ell, ell, ell}},
        {"self-crossing contour as three contours", Contours{crossing, crossing, crossing}},
    };
    for (int32_t rule : {0, 1})
        for (const NamedSet& c : sets)
        {
            FilledShape f(c.shape, rule);
            EXPECT_TRUE(f.complete) << c.name << ", rule " << rule;
            EXPECT_NEAR(TotalArea(f.triangles), FilledArea(f.shape, rule == 1), 1e-5) << c.name << ", rule " << rule;
            EXPECT_EQ(RasterMismatches(f.shape, f.triangles, rule == 1, 4), 0) << c.name << ", rule " << rule;
        }
}

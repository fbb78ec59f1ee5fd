#include "primitives/contour/ContourNormalize.h"
#include "tests/primitives/contour/ContourTestSupport.h"
#include "tests/primitives/contour/GlyphOutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ContourTest;
using namespace Vyx::Tarvik;

namespace
{

std::vector<ZR_Point> Rect(float x0, float y0, float x1, float y1)
{
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

// A set of the given rule over a shape, and its normalization.
struct Normalized
{
    Contours shape;
    ZR_Contour_Set_Data set;
    ZR_Contour_Set_Data* result;

    Normalized(Contours s, int32_t rule)
        : shape(std::move(s)),
          set(int32_t(shape.counts.size()), shape.counts.data(), shape.points.data(), false)
    {
        set.mFillRule = rule;
        result = ZR_Normalize_Contours(&set, 1);
    }
    ~Normalized() { delete result; }
    Normalized(const Normalized&) = delete;
    Normalized& operator=(const Normalized&) = delete;

    Contours ResultShape() const
    {
        std::vector<std::vector<ZR_Point>> contours;
        for (int32_t c = 0, at = 0; c < result->mContourCount; at += result->mCounts[c++])
            contours.emplace_back(result->mPoints + at, result->mPoints + at + result->mCounts[c]);
        return Contours(contours);
    }
    bool SameAsInput() const
    {
        if (result->mContourCount != int32_t(shape.counts.size()) || result->mPointCount != set.mPointCount)
            return false;
        for (size_t c = 0; c < shape.counts.size(); ++c)
            if (result->mCounts[c] != shape.counts[c])
                return false;
        for (int32_t i = 0; i < result->mPointCount; ++i)
            if (result->mPoints[i].x != shape.points[i].x || result->mPoints[i].y != shape.points[i].y)
                return false;
        return true;
    }
};

// Samples whose even-odd membership in the result differs from their
// nonzero membership in the input.
int Mismatches(const Contours& input, const Contours& result, int steps = 48)
{
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    for (const ZR_Point& p : input.points)
    {
        lo[0] = std::fmin(lo[0], p.x), hi[0] = std::fmax(hi[0], p.x);
        lo[1] = std::fmin(lo[1], p.y), hi[1] = std::fmax(hi[1], p.y);
    }
    int errors = 0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j)
        {
            double px = lo[0] + (hi[0] - lo[0]) * (i + 0.41421356) / steps;
            double py = lo[1] + (hi[1] - lo[1]) * (j + 0.73205081) / steps;
            if (input.Inside(px, py, true) != result.Inside(px, py, false))
                ++errors;
        }
    return errors;
}

} // namespace

TEST(ContourNormalize, EvenOddSetGivesAnOwningCopy)
{
    Normalized n(Contours{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)}, 0);
    ASSERT_NE(n.result, nullptr);
    EXPECT_TRUE(n.result->mOwnsArrays);
    EXPECT_NE(n.result->mPoints, n.shape.points.data());
    EXPECT_EQ(n.result->mFillRule, 0);
    EXPECT_TRUE(n.SameAsInput());
    EXPECT_EQ(n.set.mProcessingInfo, nullptr);
}

TEST(ContourNormalize, SetsWithoutEdgesBetweenZeroAndNonzeroAreCopied)
{
    struct Case
    {
        const char* name;
        Contours shape;
        int32_t selfIntersection;
    };
    std::vector<Case> cases = {
        {"simple contour", Contours{{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}}, 0},
        // Winding +1 in one lobe and -1 in the other.
        {"figure eight", Contours{{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}}, 1},
        {"disjoint squares", Contours{Rect(0, 0, 1, 1), Rect(2, 0, 3, 1)}, 0},
    };
    for (const Case& c : cases)
    {
        Normalized n(c.shape, 1);
        ASSERT_NE(n.result, nullptr) << c.name;
        EXPECT_EQ(n.result->mFillRule, 0) << c.name;
        EXPECT_TRUE(n.SameAsInput()) << c.name;
        ASSERT_NE(n.set.mProcessingInfo, nullptr) << c.name;
        EXPECT_EQ(n.set.mProcessingInfo->mSelfIntersection, c.selfIntersection) << c.name;
    }
}

TEST(ContourNormalize, OverlapsAreTracedIntoTheOutlineOfTheNonzeroArea)
{
    struct Case
    {
        const char* name;
        Contours shape;
        double area;
        int contours; // of the traced result
        int32_t selfIntersection;
    };
    std::vector<Case> cases = {
        {"overlapping same-facing squares", Contours{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)}, 7.0, 1, 1},
        {"nested same-facing squares", Contours{Rect(0, 0, 4, 4), Rect(1, 1, 3, 3)}, 16.0, 1, 0},
        {"squares sharing a stretch of an edge", Contours{Rect(0, 0, 2, 2), Rect(2, 1, 4, 3)}, 8.0, 1, 1},
        {"squares sharing a whole edge", Contours{Rect(0, 0, 2, 2), Rect(2, 0, 4, 2)}, 8.0, 1, 1},
        // Every edge doubled: even-odd would cancel each pair.
        {"one square given twice", Contours{Rect(3, 3, 4, 4), Rect(3, 3, 4, 4)}, 1.0, 1, 1},
        {"pentagram, center filled",
         Contours{{{0, 2, 0},
                   {-1.17557f, -1.618034f, 0},
                   {1.902113f, 0.618034f, 0},
                   {-1.902113f, 0.618034f, 0},
                   {1.17557f, -1.618034f, 0}}},
         -1.0, 1, 1},
    };
    for (const Case& c : cases)
    {
        Normalized n(c.shape, 1);
        ASSERT_NE(n.result, nullptr) << c.name;
        EXPECT_EQ(n.result->mFillRule, 0) << c.name;
        EXPECT_TRUE(n.result->mOwnsArrays) << c.name;
        EXPECT_EQ(n.result->mContourCount, c.contours) << c.name;
        Contours traced = n.ResultShape();
        EXPECT_EQ(Mismatches(n.shape, traced), 0) << c.name;
        double expected = c.area > 0 ? c.area : FilledArea(n.shape, true);
        EXPECT_NEAR(FilledArea(traced, false), expected, 1e-4) << c.name;
        EXPECT_EQ(n.set.mProcessingInfo->mSelfIntersection, c.selfIntersection) << c.name;
    }
}

TEST(ContourNormalize, SharedStretchIsSplitAtItsEnds)
{
    // The second square's left edge covers only part of the first's right
    // edge: the traced outline turns at both ends of the shared stretch.
    Normalized n(Contours{Rect(0, 0, 2, 2), Rect(2, 1, 4, 3)}, 1);
    ASSERT_NE(n.result, nullptr);
    auto has = [&](float x, float y)
    {
        for (int32_t i = 0; i < n.result->mPointCount; ++i)
            if (n.result->mPoints[i].x == x && n.result->mPoints[i].y == y)
                return true;
        return false;
    };
    EXPECT_TRUE(has(2, 1));
    EXPECT_TRUE(has(2, 2));
    EXPECT_EQ(n.result->mPointCount, 8);
}

TEST(ContourNormalize, NonzeroFillNormalizesOnceAndFillsTheNonzeroArea)
{
    Contours shape{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3), Rect(0.5f, 0.5f, 1.5f, 1.5f)};
    ZR_Contour_Set_Data set(3, shape.counts.data(), shape.points.data(), false);
    set.mFillRule = 1;
    bool complete = false;
    auto first = Fill(set, &complete);
    EXPECT_TRUE(complete);
    ZR_Contour_Set_Data* normalized = set.mNormalized;
    ASSERT_NE(normalized, nullptr);
    EXPECT_EQ(normalized->mRefCount, 1);
    EXPECT_EQ(CoverageErrors(shape, first, true), 0);
    EXPECT_NEAR(TotalArea(first), 7.0, 1e-5);

    auto second = Fill(set);
    EXPECT_EQ(set.mNormalized, normalized);
    EXPECT_EQ(second.size(), first.size());
}

TEST(ContourNormalize, RandomSelfCrossingSetsKeepTheirNonzeroArea)
{
    std::mt19937 rng(1226);
    std::uniform_real_distribution<float> coord(0.0f, 10.0f);
    for (int round = 0; round < 150; ++round)
    {
        std::vector<std::vector<ZR_Point>> contours(1 + round % 3);
        for (auto& c : contours)
            for (int i = 0, n = 3 + int(rng() % 8); i < n; ++i)
                c.push_back({coord(rng), coord(rng), 0.0f});
        Contours shape(contours);
        ZR_Contour_Set_Data set(int32_t(shape.counts.size()), shape.counts.data(), shape.points.data(),
                                false);
        set.mFillRule = 1;
        bool complete = false;
        auto tris = Fill(set, &complete);
        ASSERT_TRUE(complete) << "round " << round;
        EXPECT_LE(CoverageErrors(shape, tris, true, 32), 1) << "round " << round;
    }
}

TEST(ContourNormalize, NearlyParallelCrossingsAreSplitOnce)
{
    // Crossing points rounded off their edges used to be found again and
    // again on the pieces of the split edges.
    Contours shape{{{4.46311235f, 1.98426187f, 0},
                    {4.96406412f, 1.39715672f, 0},
                    {5.40963078f, 1.5829072f, 0},
                    {5.8046217f, 7.83344078f, 0},
                    {4.64661074f, 3.90858912f, 0},
                    {7.98487186f, 2.26016402f, 0}},
                   {{3.51292586f, 0.436320752f, 0},
                    {4.81270599f, 8.33411884f, 0},
                    {5.38960409f, 4.84791136f, 0},
                    {8.17889977f, 4.78473854f, 0},
                    {8.53120995f, 1.76834154f, 0},
                    {9.56906605f, 4.43003368f, 0},
                    {2.43554878f, 1.43471932f, 0},
                    {7.36307812f, 0.412377983f, 0},
                    {3.72685003f, 9.63162804f, 0},
                    {6.65417242f, 2.61951303f, 0},
                    {8.55406761f, 1.36098754f, 0}},
                   {{6.88056421f, 7.23660564f, 0},
                    {3.73931122f, 8.41939354f, 0},
                    {6.23079967f, 8.11606598f, 0},
                    {7.0644598f, 2.28580642f, 0},
                    {6.62109375f, 8.60448265f, 0},
                    {2.26913524f, 9.28154278f, 0},
                    {7.83372974f, 4.90948153f, 0}}};
    ZR_Contour_Set_Data set(3, shape.counts.data(), shape.points.data(), false);
    set.mFillRule = 1;
    bool complete = false;
    auto tris = Fill(set, &complete);
    EXPECT_TRUE(complete);
    EXPECT_LE(CoverageErrors(shape, tris, true, 32), 1);
}

// Sets on an integer grid, where crossings fall on other edges' vertices and
// several edges meet in one place.
TEST(ContourNormalize, GridSetsWithEdgesMeetingAtVerticesFillTheirNonzeroArea)
{
    std::vector<Contours> cases = {
        Contours{{{1, 1, 0}, {4, 3, 0}, {0, 0, 0}, {1, 2, 0}, {2, 1, 0}}, {{0, 1, 0}, {4, 2, 0}, {1, 2, 0}}},
        Contours{{{2, 1, 0}, {4, 2, 0}, {4, 3, 0}},
                 {{2, 0, 0}, {3, 3, 0}, {3, 1, 0}},
                 {{1, 1, 0}, {4, 2, 0}, {2, 2, 0}}},
        Contours{{{2, 4, 0}, {2, 3, 0}, {1, 3, 0}},
                 {{0, 3, 0}, {2, 3, 0}, {0, 0, 0}, {3, 0, 0}},
                 {{3, 3, 0}, {4, 1, 0}, {0, 1, 0}}},
        // Edges that reach a shared point early leave it past edges that
        // arrive there later.
        Contours{{{1, 3, 0}, {0, 0, 0}, {2, 3, 0}, {1, 1, 0}}, {{3, 4, 0}, {2, 1, 0}, {1, 3, 0}, {0, 0, 0}}},
        Contours{{{1, 3, 0}, {4, 0, 0}, {4, 1, 0}},
                 {{0, 3, 0}, {2, 0, 0}, {4, 4, 0}},
                 {{3, 3, 0}, {4, 2, 0}, {0, 0, 0}}},
        Contours{{{1, 1, 0}, {4, 0, 0}, {0, 4, 0}, {3, 0, 0}, {0, 3, 0}},
                 {{4, 1, 0}, {1, 0, 0}, {4, 2, 0}, {0, 2, 0}}},
        // Edges split many times, crossing again on their pieces.
        Contours{{{0, 2, 0}, {4, 1, 0}, {2, 3, 0}, {4, 0, 0}, {2, 4, 0}, {3, 1, 0}, {4, 2, 0}}},
    };
    for (size_t k = 0; k < cases.size(); ++k)
    {
        Contours& shape = cases[k];
        ZR_Contour_Set_Data set(int32_t(shape.counts.size()), shape.counts.data(), shape.points.data(),
                                false);
        set.mFillRule = 1;
        bool complete = false;
        auto tris = Fill(set, &complete);
        EXPECT_TRUE(complete) << "case " << k;
        EXPECT_EQ(CoverageErrors(shape, tris, true, 32), 0) << "case " << k;
        EXPECT_NEAR(TotalArea(tris), FilledArea(shape, true), 1e-5) << "case " << k;
    }
}

// Random rectangles and polygons on a small grid: edges overlap along shared
// lines, cross at other edges' vertices and meet several at one point.
TEST(ContourNormalize, RandomGridSetsFillTheirNonzeroArea)
{
    std::mt19937 rng(4242);
    const int grid = 4;
    for (int round = 0; round < 600; ++round)
    {
        std::vector<std::vector<ZR_Point>> contours(2 + rng() % 4);
        for (auto& c : contours)
        {
            if (rng() % 2)
            {
                int x0 = rng() % grid, y0 = rng() % grid;
                int x1 = x0 + 1 + rng() % (grid - x0), y1 = y0 + 1 + rng() % (grid - y0);
                c = Rect(float(x0), float(y0), float(x1), float(y1));
                if (rng() % 2)
                    std::reverse(c.begin(), c.end());
            }
            else
                for (int i = 0, n = 3 + rng() % 5; i < n; ++i)
                    c.push_back({float(rng() % (grid + 1)), float(rng() % (grid + 1)), 0.0f});
        }
        Contours shape(contours);
        ZR_Contour_Set_Data set(int32_t(shape.counts.size()), shape.counts.data(), shape.points.data(),
                                false);
        set.mFillRule = 1;
        bool complete = false;
        auto tris = Fill(set, &complete);
        ASSERT_TRUE(complete) << "round " << round;
        EXPECT_EQ(CoverageErrors(shape, tris, true, 32), 0) << "round " << round;
        EXPECT_NEAR(TotalArea(tris), FilledArea(shape, true), 1e-4) << "round " << round;
    }
}

namespace
{

// Contours of 10,000 points that cross themselves, in three degrees: a star
// polygon whose every edge crosses four others, a double loop whose turns
// cross each other 400 times, and random points whose edges cross millions
// of times.
std::vector<ZR_Point> StarPolygon(int n, int step)
{
    std::vector<ZR_Point> c;
    for (int i = 0; i < n; ++i)
    {
        double a = double(int64_t(i) * step % n) * 2 * M_PI / n;
        c.push_back({float(std::cos(a)), float(std::sin(a)), 0.0f});
    }
    return c;
}

std::vector<ZR_Point> DoubleLoop(int n)
{
    std::vector<ZR_Point> c;
    for (int i = 0; i < n; ++i)
    {
        double t = 4 * M_PI * i / n, r = 1 + 0.2 * std::sin(200.5 * t);
        c.push_back({float(r * std::cos(t)), float(r * std::sin(t)), 0.0f});
    }
    return c;
}

std::vector<ZR_Point> RandomPoints(int n)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coord(0.0f, 10.0f);
    std::vector<ZR_Point> c;
    for (int i = 0; i < n; ++i)
        c.push_back({coord(rng), coord(rng), 0.0f});
    return c;
}

} // namespace

// The normalization's work is bounded: a large self-crossing contour answers,
// and its fill either covers the nonzero area exactly once or says it is
// incomplete.
TEST(ContourNormalize, LargeSelfCrossingContoursAreFilledOrReportedIncomplete)
{
    struct Case
    {
        const char* name;
        std::vector<ZR_Point> points;
        bool complete; // expected
    };
    const int n = 10000;
    const std::vector<Case> cases = {
        {"star polygon {10000/3}", StarPolygon(n, 3), true},
        {"double loop", DoubleLoop(n), true},
        {"random points", RandomPoints(n), false},
    };
    for (const Case& c : cases)
    {
        Contours shape{c.points};
        ZR_Contour_Set_Data set(1, shape.counts.data(), shape.points.data(), false);
        set.mFillRule = 1;
        bool complete = !c.complete;
        auto tris = Fill(set, &complete);
        ASSERT_EQ(complete, c.complete) << c.name;
        ASSERT_NE(set.mNormalized, nullptr) << c.name;
        if (complete)
        {
            EXPECT_EQ(set.mNormalized->mFillRule, 0) << c.name;
            EXPECT_EQ(CoverageErrors(shape, tris, true, 32), 0) << c.name;
        }
        else
        {
            // Gave up: no contours, fill rule 2, kept for later fills.
            EXPECT_EQ(set.mNormalized->mFillRule, 2) << c.name;
            EXPECT_EQ(set.mNormalized->mContourCount, 0) << c.name;
            EXPECT_TRUE(tris.empty()) << c.name;
            ZR_Contour_Set_Data* kept = set.mNormalized;
            bool again = true;
            EXPECT_TRUE(Fill(set, &again).empty()) << c.name;
            EXPECT_FALSE(again) << c.name;
            EXPECT_EQ(set.mNormalized, kept) << c.name;
        }
    }

    // The star's nonzero area is its outline: the n points and the n places
    // where neighbouring edges cross, at radius cos(3 pi / n) / cos(2 pi / n).
    Contours star{StarPolygon(n, 3)};
    ZR_Contour_Set_Data set(1, star.counts.data(), star.points.data(), false);
    set.mFillRule = 1;
    double inner = std::cos(3 * M_PI / n) / std::cos(2 * M_PI / n);
    double area = n * inner * std::sin(M_PI / n);
    EXPECT_NEAR(TotalArea(Fill(set)), area, 1e-4 * area);
}

TEST(ContourNormalize, SetsWithNonFiniteCoordinatesGiveNoSet)
{
    Contours shape{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)};
    shape.points[5].y = std::nanf("");
    ZR_Contour_Set_Data set(2, shape.counts.data(), shape.points.data(), false);
    set.mFillRule = 1;
    EXPECT_EQ(ZR_Normalize_Contours(&set, 1), nullptr);
}

// The sweep that settles sets whose edges are apart gives the contours that
// the full normalization (the crossing search and the classification of
// every edge) gives for them: the glyph outlines of two fonts, and sets
// whose edges meet or whose regions nest with one facing, which it leaves to
// the full normalization.
TEST(ContourNormalize, SweptSetsGiveTheContoursOfTheFullNormalization)
{
    std::vector<Contours> shapes = {
        Contours{Rect(0, 0, 4, 4), Rect(1, 1, 3, 3)}, // nested, one facing: traced
        Contours{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)}, // overlapping: traced
        Contours{{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}},
    };
    for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf"})
    {
        GlyphOutlineReader reader(font, 8);
        ASSERT_TRUE(reader.IsOpen()) << font << " (package fonts-dejavu-core)";
        for (const GlyphOutline& g : reader.ReadPrintableAscii())
            if (!g.contours.empty())
                shapes.emplace_back(g.contours);
    }
    for (size_t k = 0; k < shapes.size(); ++k)
    {
        const Contours& shape = shapes[k];
        ZR_Contour_Set_Data swept(int32_t(shape.counts.size()), shape.counts.data(), shape.points.data(),
                                  false);
        ZR_Contour_Set_Data full(int32_t(shape.counts.size()), shape.counts.data(), shape.points.data(),
                                 false);
        swept.mFillRule = full.mFillRule = 1;
        // A set known to cross itself goes straight to the full normalization.
        ASSERT_NE(full.ProcessingInfo(), nullptr);
        full.mProcessingInfo->mSelfIntersection = 1;
        ZR_Contour_Set_Data* a = ZR_Normalize_Contours(&swept, 1);
        ZR_Contour_Set_Data* b = ZR_Normalize_Contours(&full, 1);
        ASSERT_TRUE(a && b) << "set " << k;
        EXPECT_EQ(a->mFillRule, b->mFillRule) << "set " << k;
        ASSERT_EQ(a->mContourCount, b->mContourCount) << "set " << k;
        ASSERT_EQ(a->mPointCount, b->mPointCount) << "set " << k;
        for (int32_t c = 0; c < a->mContourCount; ++c)
            EXPECT_EQ(a->mCounts[c], b->mCounts[c]) << "set " << k;
        for (int32_t i = 0; i < a->mPointCount; ++i)
            ASSERT_TRUE(a->mPoints[i].x == b->mPoints[i].x && a->mPoints[i].y == b->mPoints[i].y)
                << "set " << k << ", point " << i;
        EXPECT_NE(swept.mProcessingInfo->mSelfIntersection, -1) << "set " << k;
        delete a;
        delete b;
    }
}

// A ring whose fourth vertex lies a rounding step (6e-5) off its first edge,
// turned by every whole degree: the nonzero fill takes that vertex as lying on
// the edge, as the even-odd fill does, and fills both lobes (each wound +1)
// completely at every turn.
TEST(ContourNormalize, AVertexARoundingStepOffAnEdgeMeetsItAtEveryTurn)
{
    const double ring[5][2] = {{1977.04541, 2931.09033},
                               {1975.13733, 2940.90674},
                               {1969.84766, 2941.91602},
                               {1976.09143, 2935.99854},
                               {1972.51892, 2928.1731}};
    double cx = 0.0, cy = 0.0;
    for (const auto& p : ring)
        cx += p[0] / 5.0, cy += p[1] / 5.0;
    std::vector<int> incomplete, wrongArea;
    for (int degrees = 0; degrees < 360; ++degrees)
    {
        const double a = degrees * 3.14159265358979323846 / 180.0;
        std::vector<ZR_Point> turned;
        for (const auto& p : ring)
        {
            const double x = p[0] - cx, y = p[1] - cy;
            turned.push_back({float(cx + x * std::cos(a) - y * std::sin(a)),
                              float(cy + x * std::sin(a) + y * std::cos(a)), 0.0f});
        }
        Contours shape{turned};
        ZR_Contour_Set_Data nonzero(1, shape.counts.data(), shape.points.data(), false);
        nonzero.mFillRule = 1;
        bool complete = false;
        const double filled = TotalArea(Fill(nonzero, &complete));
        if (!complete)
            incomplete.push_back(degrees);
        const double expected = FilledArea(shape, true);
        if (std::fabs(std::fabs(filled) - expected) > 1e-3 * expected)
            wrongArea.push_back(degrees);
    }
    EXPECT_TRUE(incomplete.empty()) << incomplete.size() << " turns incomplete, the first at "
                                    << (incomplete.empty() ? -1 : incomplete[0]) << " degrees";
    EXPECT_TRUE(wrongArea.empty()) << wrongArea.size() << " turns with another area, the first at "
                                   << (wrongArea.empty() ? -1 : wrongArea[0]) << " degrees";
}


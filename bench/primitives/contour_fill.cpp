// Filling glyph outlines: the contour service against the GLU tessellator on
// the outlines of the printable ASCII glyphs of DejaVu Sans, curves
// flattened with 8 steps each. Both fill every glyph once per iteration and
// stream the triangles into a vector; the figures are reported per glyph,
// with the ratio of the two measured in this run, and the area each covers
// (from one pass before the timed ones). The contour service fills
// the glyphs with the even-odd rule, as the glyph fills do, and with the
// nonzero rule, whose sweep also checks the windings and keeps a copy of each
// set as its normalized form; GLU uses the nonzero rule.
// A last pair fills two self-crossing contours of 10,000 points with the
// nonzero rule.

#include "primitives/contour/ContourFill.h"
#include "tests/primitives/contour/GlyphOutlines.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/SameWork.h"

namespace
{
using namespace Vyx::Tarvik;

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const std::vector<ContourTest::GlyphOutline>& Glyphs()
{
    static const std::vector<ContourTest::GlyphOutline> glyphs = []
    {
        ContourTest::GlyphOutlineReader reader(kFont, 8);
        return reader.ReadPrintableAscii();
    }();
    return glyphs;
}

struct TriangleSink
{
    std::vector<float> xy;
};

void CollectTriangle(const float* a, const float* b, const float* c, const int32_t*, const int32_t*,
                     const int32_t*, void* context)
{
    std::vector<float>& xy = static_cast<TriangleSink*>(context)->xy;
    xy.insert(xy.end(), {a[0], a[1], b[0], b[1], c[0], c[1]});
}

// Area covered by the triangles in xy (x and y of three points each).
double CoveredArea(const std::vector<float>& xy)
{
    double area = 0.0;
    for (size_t t = 0; t + 6 <= xy.size(); t += 6)
        area += 0.5 * std::fabs((double(xy[t + 2]) - xy[t]) * (double(xy[t + 5]) - xy[t + 1]) -
                                (double(xy[t + 4]) - xy[t]) * (double(xy[t + 3]) - xy[t + 1]));
    return area;
}

// Self-crossing contours of 10,000 points: a double loop whose two turns
// cross each other 400 times, and a star polygon {10000/3} (the points on the
// unit circle, each joined to the third next) whose edges cross 20,000 times.
const std::vector<ContourTest::GlyphOutline>& SelfCrossing()
{
    static const std::vector<ContourTest::GlyphOutline> sets = []
    {
        const int n = 10000;
        ContourTest::GlyphOutline loop, star;
        for (int i = 0; i < n; ++i)
        {
            double t = 4 * M_PI * i / n, r = 1 + 0.2 * std::sin(200.5 * t);
            loop.points.push_back(ZR_Point{float(r * std::cos(t)), float(r * std::sin(t)), 0.0f});
            double a = double(i * 3 % n) * 2 * M_PI / n;
            star.points.push_back(ZR_Point{float(std::cos(a)), float(std::sin(a)), 0.0f});
        }
        loop.counts.push_back(n);
        star.counts.push_back(n);
        return std::vector<ContourTest::GlyphOutline>{loop, star};
    }();
    return sets;
}

// Fills every set once per iteration with the given fill rule, a new set
// each time, as the glyph fills build them.
void FillSets(benchmark::State& state, const std::vector<ContourTest::GlyphOutline>& sets, int32_t rule)
{
    if (sets.empty())
    {
        state.SkipWithError("font not found");
        return;
    }
    TriangleSink sink;
    // The area the fill covers, from one pass before the timed ones.
    double area = 0.0;
    for (const auto& g : sets)
    {
        sink.xy.clear();
        ZR_Contour_Set_Data set(int32_t(g.counts.size()), g.counts.data(), g.points.data(), false);
        set.mFillRule = rule;
        ZR_Process_Contours(&set, &CollectTriangle, &sink);
        area += CoveredArea(sink.xy);
    }
    size_t triangles = 0, incomplete = 0;
    for (auto _ : state)
    {
        for (const auto& g : sets)
        {
            sink.xy.clear();
            ZR_Contour_Set_Data set(int32_t(g.counts.size()), g.counts.data(), g.points.data(), false);
            set.mFillRule = rule;
            bool complete = false;
            ZR_Process_Contours(&set, &CollectTriangle, &sink, &complete);
            triangles += sink.xy.size() / 6;
            incomplete += complete ? 0 : 1;
        }
        benchmark::DoNotOptimize(sink.xy.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * sets.size()));
    state.counters["triangles_per_set"] = double(triangles) / double(state.iterations() * sets.size());
    state.counters["incomplete_sets"] = double(incomplete) / double(state.iterations());
    state.counters["area_per_set"] = area / double(sets.size());
}

void BM_ContourFill(benchmark::State& state)
{
    FillSets(state, Glyphs(), 0);
}

void BM_ContourFillNonzero(benchmark::State& state)
{
    FillSets(state, Glyphs(), 1);
}

// One of the self-crossing contours, by the benchmark's argument.
std::vector<ContourTest::GlyphOutline> SelfCrossingSet(const benchmark::State& state)
{
    return {SelfCrossing()[size_t(state.range(0))]};
}

void BM_ContourFillSelfCrossing(benchmark::State& state)
{
    FillSets(state, SelfCrossingSet(state), 1);
}

// GLU tessellator with the nonzero winding rule, producing triangles only.
struct GluSink
{
    std::vector<float> xy;
    std::vector<GLdouble*> extra; // vertices made where edges cross
};

void GLAPIENTRY GluVertex(void* vertex, void* data)
{
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    GluSink* sink = static_cast<GluSink*>(data);
    sink->xy.push_back(float(v[0]));
    sink->xy.push_back(float(v[1]));
}

void GLAPIENTRY GluBegin(GLenum, void*) {}
void GLAPIENTRY GluEnd(void*) {}
void GLAPIENTRY GluEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY GluCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    GluSink* sink = static_cast<GluSink*>(data);
    GLdouble* v = new GLdouble[3]{coords[0], coords[1], coords[2]};
    sink->extra.push_back(v);
    *out = v;
}

void GluFillSets(benchmark::State& state, const std::vector<ContourTest::GlyphOutline>& glyphs)
{
    if (glyphs.empty())
    {
        state.SkipWithError("font not found");
        return;
    }
    // GLU reads the coordinates as doubles, from arrays that outlive the pass.
    std::vector<std::vector<GLdouble>> coords;
    for (const auto& g : glyphs)
    {
        std::vector<GLdouble> c;
        for (const ZR_Point& p : g.points)
            c.insert(c.end(), {GLdouble(p.x), GLdouble(p.y), GLdouble(p.z)});
        coords.push_back(std::move(c));
    }
    GLUtesselator* tess = gluNewTess();
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The outlines lie in the x-y plane; with the normal given GLU does not
    // compute one per polygon.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluCombine));
    GluSink sink;
    auto fill = [&](size_t gi)
    {
        const auto& g = glyphs[gi];
        sink.xy.clear();
        gluTessBeginPolygon(tess, &sink);
        size_t at = 0;
        for (int32_t n : g.counts)
        {
            gluTessBeginContour(tess);
            for (int32_t i = 0; i < n; ++i, ++at)
                gluTessVertex(tess, &coords[gi][3 * at], &coords[gi][3 * at]);
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        for (GLdouble* v : sink.extra)
            delete[] v;
        sink.extra.clear();
    };
    double area = 0.0;
    for (size_t gi = 0; gi < glyphs.size(); ++gi)
    {
        fill(gi);
        area += CoveredArea(sink.xy);
    }
    size_t triangles = 0;
    for (auto _ : state)
    {
        for (size_t gi = 0; gi < glyphs.size(); ++gi)
        {
            fill(gi);
            triangles += sink.xy.size() / 6;
        }
        benchmark::DoNotOptimize(sink.xy.data());
    }
    gluDeleteTess(tess);
    state.SetItemsProcessed(int64_t(state.iterations() * glyphs.size()));
    state.counters["triangles_per_set"] = double(triangles) / double(state.iterations() * glyphs.size());
    state.counters["area_per_set"] = area / double(glyphs.size());
}

void BM_GluTessellator(benchmark::State& state)
{
    GluFillSets(state, Glyphs());
}

void BM_GluSelfCrossing(benchmark::State& state)
{
    GluFillSets(state, SelfCrossingSet(state));
}

BENCHMARK(BM_ContourFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContourFillNonzero)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GluTessellator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContourFillSelfCrossing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GluSelfCrossing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Console output plus the times per set and their ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            {
                const std::string& name = run.run_name.function_name;
                bool glyphs = name.find("SelfCrossing") == std::string::npos;
                std::string key = glyphs ? name : name + "/" + run.run_name.args;
                mPerSet[key] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) /
                               double(glyphs ? Glyphs().size() : 1);
                auto area = run.counters.find("area_per_set");
                if (area != run.counters.end())
                    mArea[key] = area->second.value;
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n");
        Ratio("BM_ContourFill", "BM_GluTessellator", "glyphs, even-odd", "(target at most 0.25)");
        Ratio("BM_ContourFillNonzero", "BM_GluTessellator", "glyphs, nonzero", "(target at most 0.25)");
        Ratio("BM_ContourFillSelfCrossing/0", "BM_GluSelfCrossing/0",
              "double loop of 10,000 points crossing itself 400 times, nonzero", "");
        Ratio("BM_ContourFillSelfCrossing/1", "BM_GluSelfCrossing/1",
              "star polygon of 10,000 points crossing itself 20,000 times, nonzero", "");
    }

private:
    void Ratio(const char* oursName, const char* gluName, const char* what, const char* target) const
    {
        auto ours = mPerSet.find(oursName);
        auto glu = mPerSet.find(gluName);
        if (ours == mPerSet.end() || glu == mPerSet.end() || glu->second <= 0.0)
            return;
        std::printf("%s: contour fill %.2f us/set, GLU tessellator %.2f us/set, ratio %.3f %s\n", what,
                    ours->second * 1e6, glu->second * 1e6, ours->second / glu->second, target);
        // Both must cover the same area.
        auto oursArea = mArea.find(oursName);
        auto gluArea = mArea.find(gluName);
        const bool measured = oursArea != mArea.end() && gluArea != mArea.end() && gluArea->second > 0.0;
        const double difference =
            measured ? std::fabs(oursArea->second - gluArea->second) / gluArea->second : 0.0;
        BenchSupport::SameWork::Check(
            (std::string("contour fill against the GLU tessellator, ") + what).c_str(),
            measured && difference <= kAreaTolerance,
            "area covered per set: %.1f ours, %.1f GLU's, relative difference %.2g (at most %.0e)",
            measured ? oursArea->second : 0.0, measured ? gluArea->second : 0.0, difference, kAreaTolerance);
    }

    // The relative difference of the covered areas that still counts as the
    // same fill (the two sum their triangles in different orders).
    static constexpr double kAreaTolerance = 1e-4;

    std::map<std::string, double> mPerSet; // seconds per set
    std::map<std::string, double> mArea;   // covered area per set
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}

// Filling glyph outlines: the contour service against the GLU tessellator on
// the outlines of the printable ASCII glyphs of DejaVu Sans, curves
// flattened with 8 steps each. Both fill every glyph once per iteration and
// stream the triangles into a vector; the figures are reported per glyph,
// with the ratio of the two measured in this run.

#include "primitives/contour/ContourFill.h"
#include "tests/primitives/contour/GlyphOutlines.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

void BM_ContourFill(benchmark::State& state)
{
    const auto& glyphs = Glyphs();
    if (glyphs.empty())
    {
        state.SkipWithError("font not found");
        return;
    }
    TriangleSink sink;
    size_t triangles = 0;
    for (auto _ : state)
    {
        for (const auto& g : glyphs)
        {
            sink.xy.clear();
            ZR_Contour_Set_Data set(int32_t(g.counts.size()), g.counts.data(), g.points.data(), false);
            ZR_Process_Contours(&set, &CollectTriangle, &sink);
            triangles += sink.xy.size() / 6;
        }
        benchmark::DoNotOptimize(sink.xy.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * glyphs.size()));
    state.counters["triangles_per_glyph"] = double(triangles) / double(state.iterations() * glyphs.size());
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

void BM_GluTessellator(benchmark::State& state)
{
    const auto& glyphs = Glyphs();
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
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluCombine));
    GluSink sink;
    size_t triangles = 0;
    for (auto _ : state)
    {
        for (size_t gi = 0; gi < glyphs.size(); ++gi)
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
            triangles += sink.xy.size() / 6;
            for (GLdouble* v : sink.extra)
                delete[] v;
            sink.extra.clear();
        }
        benchmark::DoNotOptimize(sink.xy.data());
    }
    gluDeleteTess(tess);
    state.SetItemsProcessed(int64_t(state.iterations() * glyphs.size()));
    state.counters["triangles_per_glyph"] = double(triangles) / double(state.iterations() * glyphs.size());
}

BENCHMARK(BM_ContourFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GluTessellator)->Unit(benchmark::kMicrosecond);

// Console output plus the per-glyph times and their ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                mPerGlyph[run.run_name.function_name] = run.GetAdjustedRealTime() /
                                                        benchmark::GetTimeUnitMultiplier(run.time_unit) /
                                                        double(Glyphs().size());
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto ours = mPerGlyph.find("BM_ContourFill");
        auto glu = mPerGlyph.find("BM_GluTessellator");
        if (ours == mPerGlyph.end() || glu == mPerGlyph.end() || glu->second <= 0.0)
            return;
        std::printf("\n%zu glyphs: contour fill %.2f us/glyph, GLU tessellator %.2f us/glyph, ratio %.3f "
                    "(target at most 0.333)\n",
                    Glyphs().size(), ours->second * 1e6, glu->second * 1e6, ours->second / glu->second);
    }

private:
    std::map<std::string, double> mPerGlyph; // seconds per glyph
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
    return 0;
}

// Filling one closed outline: Triangulate<float>::Process against the GLU
// tessellator (nonzero winding rule, normal given, triangles only) on a
// circle and a star of 16, 32 and 64 points. Each iteration fills the
// outline a batch of times with one, then the same number of times with the
// other, so both meet the same load from the rest of the machine; the
// figures are the best batch of each per fill and the median of the
// iterations' ratios, printed last. Both write their triangles into a list
// that keeps its capacity between fills.

#include "foundation/geometry/Triangulate.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "bench/SameWork.h"

namespace
{
using Vyx::vec3;
using Points = Vyx::Objects::ListOfPoints3D<float>;

constexpr int kBatch = 64;

// Shape 0 is a circle of radius 100, shape 1 a star of n / 2 tips between
// radii 100 and 50, both counter-clockwise.
Points Outline(int shape, int n)
{
    Points pts;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2.0 * std::numbers::pi * i / n;
        const double r = shape == 1 && i % 2 ? 50.0 : 100.0;
        pts.Add(vec3<float>{float(r * std::cos(a)), float(r * std::sin(a)), 0.0f});
    }
    return pts;
}

double Area(const std::vector<float>& xy)
{
    double a = 0.0;
    for (size_t t = 0; t + 5 < xy.size(); t += 6)
        a += 0.5 * ((double(xy[t + 2]) - xy[t]) * (double(xy[t + 5]) - xy[t + 1]) -
                    (double(xy[t + 4]) - xy[t]) * (double(xy[t + 3]) - xy[t + 1]));
    return a;
}

// GLU's side: the sink of its triangles and the vertices it makes where
// edges cross (none for these outlines).
struct GluSink
{
    std::vector<float> xy;
    std::vector<GLdouble*> extra;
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

// The nonzero winding rule; the outlines lie in the x-y plane, and with the
// normal given GLU does not compute one per polygon. The edge-flag callback
// makes it give plain triangles.
GLUtesselator* NewTessellator()
{
    GLUtesselator* tess = gluNewTess();
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluCombine));
    return tess;
}

// One fill by each; kept out of line so that an instruction count can be
// taken per call (valgrind --tool=callgrind, "--fills-only" below).
[[gnu::noinline]] bool FillTriangulate(const Points& outline, Points& result)
{
    result.SetCount(0);
    return Vyx::Graphics::Triangulate<float>::Process(outline, result);
}

[[gnu::noinline]] void FillGlu(GLUtesselator* tess, std::vector<GLdouble>& coords, GluSink& sink)
{
    sink.xy.clear();
    gluTessBeginPolygon(tess, &sink);
    gluTessBeginContour(tess);
    for (size_t i = 0; i < coords.size(); i += 3)
        gluTessVertex(tess, &coords[i], &coords[i]);
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    for (GLdouble* v : sink.extra)
        delete[] v;
    sink.extra.clear();
}

struct Figures
{
    double ours = 0.0; // best seconds per fill
    double glu = 0.0;
    double ratio = 0.0; // median of ours / GLU over the iterations
};
std::map<std::string, Figures>& Results()
{
    static std::map<std::string, Figures> results;
    return results;
}

const char* ShapeName(int shape)
{
    return shape == 0 ? "circle" : "star";
}

void BM_TriangulateVsGlu(benchmark::State& state)
{
    const int shape = int(state.range(0));
    const int n = int(state.range(1));
    const Points outline = Outline(shape, n);
    Points result;

    std::vector<GLdouble> coords;
    for (int i = 0; i < n; ++i)
        coords.insert(coords.end(), {GLdouble(outline[i].x), GLdouble(outline[i].y), GLdouble(outline[i].z)});
    GLUtesselator* tess = NewTessellator();
    GluSink sink;

    // Both must fill the whole outline: n - 2 triangles of the same area.
    const bool filled = FillTriangulate(outline, result) && result.Count() == 3 * (n - 2);
    std::vector<float> oursXY;
    for (int i = 0; i < result.Count(); ++i)
        oursXY.insert(oursXY.end(), {result[i].x, result[i].y});
    FillGlu(tess, coords, sink);
    const double oursArea = Area(oursXY), gluArea = Area(sink.xy);
    const std::string what =
        std::string("Triangulate against the GLU tessellator, ") + ShapeName(shape) + " " + std::to_string(n);
    if (!BenchSupport::SameWork::Check(
            what.c_str(), filled && std::fabs(oursArea - gluArea) <= 1e-4 * std::fabs(gluArea),
            "triangles filling the outline: %d ours, %zu GLU's (%d expected), area %.6g and %.6g",
            result.Count() / 3, sink.xy.size() / 6, n - 2, oursArea, gluArea))
    {
        gluDeleteTess(tess);
        state.SkipWithError(filled ? "the two fills cover different areas"
                                   : "Triangulate did not fill the outline");
        return;
    }

    using Clock = std::chrono::steady_clock;
    Figures f{1e300, 1e300, 0.0};
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int b = 0; b < kBatch; ++b)
            FillTriangulate(outline, result);
        const auto t1 = Clock::now();
        for (int b = 0; b < kBatch; ++b)
            FillGlu(tess, coords, sink);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(result.Data());
        benchmark::DoNotOptimize(sink.xy.data());
        const double ours = std::chrono::duration<double>(t1 - t0).count() / kBatch;
        const double glu = std::chrono::duration<double>(t2 - t1).count() / kBatch;
        f.ours = std::min(f.ours, ours);
        f.glu = std::min(f.glu, glu);
        ratios.push_back(ours / glu);
        state.SetIterationTime(ours + glu);
    }
    gluDeleteTess(tess);
    std::sort(ratios.begin(), ratios.end());
    f.ratio = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["triangulate_us"] = f.ours * 1e6;
    state.counters["glu_us"] = f.glu * 1e6;
    state.counters["ratio"] = f.ratio;
    state.counters["area"] = oursArea;
    Results()[std::string(ShapeName(shape)) + " " + std::to_string(n)] = f;
}

BENCHMARK(BM_TriangulateVsGlu)
    ->ArgsProduct({{0, 1}, {16, 32, 64}})
    ->ArgNames({"shape", "points"})
    ->UseManualTime()
    ->MinTime(0.5)
    ->Unit(benchmark::kMicrosecond);

// "--fills-only N SHAPE POINTS": the outline (shape 0 circle, 1 star) is
// filled N times by each, untimed, for an instruction count under callgrind:
// the inclusive counts of FillTriangulate and FillGlu divided by N + 1 (one
// more call each is the first, warm-up fill).
int FillsOnly(int fills, int shape, int n)
{
    const Points outline = Outline(shape, n);
    Points result;
    std::vector<GLdouble> coords;
    for (int i = 0; i < n; ++i)
        coords.insert(coords.end(), {GLdouble(outline[i].x), GLdouble(outline[i].y), 0.0});
    GLUtesselator* tess = NewTessellator();
    GluSink sink;
    for (int i = 0; i <= fills; ++i)
    {
        FillTriangulate(outline, result);
        FillGlu(tess, coords, sink);
    }
    gluDeleteTess(tess);
    return result.Count() == 3 * (n - 2) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--fills-only")
        return FillsOnly(std::max(1, std::atoi(argv[2])), std::atoi(argv[3]) == 1 ? 1 : 0,
                         std::clamp(std::atoi(argv[4]), 3, 1 << 20));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Target: below GLU at every size, at most half of it at 16 and 32 points.
    std::printf(
        "\nTriangulate<float>::Process against the GLU tessellator, per fill (best batch; ratio is the "
        "median of the paired iterations):\n");
    for (int shape = 0; shape < 2; ++shape)
        for (int n : {16, 32, 64})
        {
            const std::string key = std::string(ShapeName(shape)) + " " + std::to_string(n);
            auto it = Results().find(key);
            if (it == Results().end())
                continue;
            const Figures& f = it->second;
            std::printf("%-9s: Triangulate %.3f us, GLU %.3f us, ratio %.3f (target %s)\n", key.c_str(),
                        f.ours * 1e6, f.glu * 1e6, f.ratio, n <= 32 ? "at most 0.5" : "below 1");
        }
    return BenchSupport::SameWork::Report();
}

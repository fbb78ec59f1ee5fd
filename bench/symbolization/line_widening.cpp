// Widening thick polylines: the geometry renderer's ApplyLineWidth (its
// counting pass, then the real pass into the device's vertex and index
// builders, as the stylization engine runs it) against Clipper's
// ClipperOffset (round joins and ends, the same half-width, coordinates
// scaled by 100 with the arc tolerance of a quarter pixel) on 10,000 random
// 16-point polylines of 20-pixel segments turning up to +-69 degrees,
// weight 8, round caps and joins. Each iteration widens the whole set with
// one, then with the other; the figures are the best iteration of each per
// polyline and the median of the iterations' ratios, printed last.
//
// Same work: for the first few polylines both outputs are sampled on a
// half-pixel grid; the areas they cover must agree within 3 % (the renderer
// draws round pieces with fewer arc segments than Clipper at this
// tolerance, so it covers a little less at caps and joins).

#include <benchmark/benchmark.h>

#ifdef VYX_HAVE_CLIPPER
#include <polyclipping/clipper.hpp>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "bench/SameWork.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/stylization/LineBuffer.h"
#include "symbolization/engine/IndexBufferCounter.h"
#include "symbolization/engine/VertexBufferCounter.h"
#include "symbolization/renderers/GeometryRenderer.h"

namespace
{
using Vyx::Symbols::LineBuffer;

constexpr int kPolylines = 10000;
constexpr int kPoints = 16;
constexpr double kSegment = 20.0;
constexpr double kMaxTurn = 69.0 * std::numbers::pi / 180.0;
constexpr double kWeight = 8.0;
constexpr double kScale = 100.0; // Clipper's integer units per pixel
constexpr double kStep = 0.5;    // the coverage grid, in pixels
constexpr int kSampled = 6;       // polylines whose coverage is compared

std::vector<std::vector<double>> Polylines()
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> where(0.0, 1000.0), heading(0.0, 2.0 * std::numbers::pi),
        turn(-kMaxTurn, kMaxTurn);
    std::vector<std::vector<double>> all(kPolylines);
    for (auto& xy : all)
    {
        double x = where(random), y = where(random), a = heading(random);
        for (int i = 0; i < kPoints; ++i)
        {
            xy.push_back(x);
            xy.push_back(y);
            a += turn(random);
            x += kSegment * std::cos(a);
            y += kSegment * std::sin(a);
        }
    }
    return all;
}

Vyx::Symbols::SE_LineStroke Stroke()
{
    Vyx::Symbols::SE_LineStroke s;
    s.weight = kWeight;
    s.startCap = s.endCap = Vyx::Symbols::SE_LineCap_Round;
    s.join = Vyx::Symbols::SE_LineJoin_Round;
    return s;
}

struct Ours
{
    std::vector<LineBuffer> lines;
    Vyx::Graphics::GeometryRenderer renderer;
    Vyx::Devices::VertexBufferBuilder vertices{Vyx::Devices::FormatCache::Acquire(Vyx::Devices::eVFPosition)};
    Vyx::Devices::IndexBufferBuilder indices{4096, false};
    Vyx::Symbols::SE_LineStroke stroke = Stroke();
    long long triangles = 0;

    explicit Ours(const std::vector<std::vector<double>>& polylines)
    {
        lines.reserve(polylines.size());
        for (const auto& xy : polylines)
        {
            lines.emplace_back(kPoints, 3, true);
            lines.back().MoveTo(xy[0], xy[1], 0.0);
            for (size_t i = 2; i < xy.size(); i += 2)
                lines.back().LineTo(xy[i], xy[i + 1], 0.0);
        }
    }
    // One polyline: the counting pass sizes, the real pass fills.
    [[gnu::noinline]] void Widen(LineBuffer& line)
    {
        Vyx::Graphics::VertexBufferCounter vc;
        Vyx::Graphics::IndexBufferCounter ic;
        renderer.ApplyLineWidth(false, &line, stroke, vc, ic, false, false, nullptr, false);
        vertices.Clear();
        indices.Clear();
        vertices.SetVertexCapacity(vc.VertexCount());
        renderer.ApplyLineWidth(false, &line, stroke, vertices, indices, false, false, nullptr, false);
        triangles += indices.Count() / 3;
    }
};

#ifdef VYX_HAVE_CLIPPER
struct Theirs
{
    std::vector<ClipperLib::Path> paths;
    ClipperLib::ClipperOffset offset{2.0, 0.25 * kScale};
    ClipperLib::Paths solution;
    long long points = 0;

    explicit Theirs(const std::vector<std::vector<double>>& polylines)
    {
        for (const auto& xy : polylines)
        {
            ClipperLib::Path p;
            for (size_t i = 0; i < xy.size(); i += 2)
                p.emplace_back(ClipperLib::cInt(std::llround(xy[i] * kScale)),
                               ClipperLib::cInt(std::llround(xy[i + 1] * kScale)));
            paths.push_back(std::move(p));
        }
    }
    [[gnu::noinline]] void Widen(const ClipperLib::Path& path)
    {
        offset.Clear();
        offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etOpenRound);
        offset.Execute(solution, 0.5 * kWeight * kScale);
        for (const auto& p : solution)
            points += static_cast<long long>(p.size());
    }
};

// Coverage of one polyline's outputs on a half-pixel grid: samples inside
// our triangles, inside Clipper's polygons (nonzero winding), and both.
struct Coverage
{
    double ours = 0, theirs = 0;
};

Coverage Sample(Ours& ours, Theirs& theirs, int index)
{
    ours.Widen(ours.lines[static_cast<size_t>(index)]);
    theirs.Widen(theirs.paths[static_cast<size_t>(index)]);
    const float* v = ours.vertices.Stream(0);
    const int stride = ours.vertices.Stride(0);
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int i = 0; i < ours.vertices.VertexCount(); ++i)
        for (int k = 0; k < 2; ++k)
            lo[k] = std::min(lo[k], double(v[i * stride + k])), hi[k] = std::max(hi[k], double(v[i * stride + k]));
    Coverage c;
    const double step = kStep;
    for (double y = lo[1] - 2; y <= hi[1] + 2; y += step)
        for (double x = lo[0] - 2; x <= hi[0] + 2; x += step)
        {
            bool inOurs = false;
            for (int t = 0; t + 2 < ours.indices.Count() && !inOurs; t += 3)
            {
                const float* a = v + ours.indices.Indices()[t] * stride;
                const float* b = v + ours.indices.Indices()[t + 1] * stride;
                const float* d = v + ours.indices.Indices()[t + 2] * stride;
                auto side = [&](const float* p, const float* q)
                { return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]); };
                const double s1 = side(a, b), s2 = side(b, d), s3 = side(d, a);
                inOurs = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
            }
            int winding = 0;
            const double X = x * kScale, Y = y * kScale;
            for (const auto& poly : theirs.solution)
                for (size_t i = 0; i < poly.size(); ++i)
                {
                    const auto& p = poly[i];
                    const auto& q = poly[(i + 1) % poly.size()];
                    const double px = double(p.X), py = double(p.Y), qx = double(q.X), qy = double(q.Y);
                    const double cross = (qx - px) * (Y - py) - (qy - py) * (X - px);
                    if (py <= Y && qy > Y && cross > 0)
                        ++winding;
                    else if (py > Y && qy <= Y && cross < 0)
                        --winding;
                }
            c.ours += inOurs ? 1 : 0;
            c.theirs += winding != 0 ? 1 : 0;
        }
    return c;
}
#endif

struct Figures
{
    double ours = 0, theirs = 0, ratio = 0;
    bool measured = false;
};

Figures& Result()
{
    static Figures f;
    return f;
}

void BM_LineWidening(benchmark::State& state)
{
    const auto polylines = Polylines();
    Ours ours(polylines);
#ifdef VYX_HAVE_CLIPPER
    Theirs theirs(polylines);
    Coverage total;
    for (int i = 0; i < kSampled; ++i)
    {
        const Coverage c = Sample(ours, theirs, i);
        total.ours += c.ours;
        total.theirs += c.theirs;
    }
    const double difference = std::fabs(total.ours - total.theirs) / std::max(1.0, total.theirs);
    if (!BenchSupport::SameWork::Check("geometry renderer against ClipperOffset", difference <= 0.03,
                                       "covered area of the first %d polylines: %.1f and %.1f square pixels "
                                       "(%.2f %% apart)",
                                       kSampled, total.ours * kStep * kStep, total.theirs * kStep * kStep,
                                       100.0 * difference))
    {
        state.SkipWithError("the widened lines cover different areas");
        return;
    }
#endif
    using Clock = std::chrono::steady_clock;
    Figures f{1e300, 1e300, 0, true};
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (LineBuffer& line : ours.lines)
            ours.Widen(line);
        const auto t1 = Clock::now();
        double mine = std::chrono::duration<double>(t1 - t0).count() / kPolylines;
        double other = 0.0;
#ifdef VYX_HAVE_CLIPPER
        for (const auto& path : theirs.paths)
            theirs.Widen(path);
        const auto t2 = Clock::now();
        other = std::chrono::duration<double>(t2 - t1).count() / kPolylines;
        f.theirs = std::min(f.theirs, other);
        ratios.push_back(mine / other);
#endif
        f.ours = std::min(f.ours, mine);
        // The iteration's time is the whole of both passes.
        state.SetIterationTime((mine + other) * kPolylines);
    }
    std::sort(ratios.begin(), ratios.end());
    f.ratio = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["ours_us"] = f.ours * 1e6;
    state.counters["clipper_us"] = f.theirs * 1e6;
    state.counters["ratio"] = f.ratio;
    Result() = f;
}

BENCHMARK(BM_LineWidening)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = Result();
    if (f.measured)
    {
#ifdef VYX_HAVE_CLIPPER
        // Target: at most a fifth of Clipper's offset time.
        std::printf("\nWidening a 16-point polyline of weight 8, round caps and joins (best iteration; ratio is "
                    "the median of the paired iterations):\ngeometry renderer %.3f us, ClipperOffset %.3f us, "
                    "ratio %.3f (target at most 0.2)\n",
                    f.ours * 1e6, f.theirs * 1e6, f.ratio);
#else
        std::printf("\nWidening a 16-point polyline of weight 8: geometry renderer %.3f us (no Clipper: no "
                    "ratio)\n",
                    f.ours * 1e6);
#endif
    }
    return BenchSupport::SameWork::Report();
}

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
// Same work: every polyline's two outputs are cut along rows half a pixel
// apart (our triangles, Clipper's polygons under nonzero winding), which
// gives the area each covers and the area only one of them covers. For each
// polyline the covered areas must agree within 1 % and the area covered by
// one side only must stay within 1 % of Clipper's (the renderer draws round
// pieces with fewer arc segments than Clipper at this tolerance, so it
// covers a little less at caps and joins: about 0.4 %, at most 0.6 %; one
// polyline drawn without its end cap is about 1.2 % apart).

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
constexpr double kStep = 0.5;    // the rows of the coverage check, in pixels
constexpr double kAreaTolerance = 0.01;  // of each polyline's covered area
constexpr double kApartTolerance = 0.01; // of the area one side only covers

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

// The coverage of one polyline's outputs, cut along the rows y = (r + 1/2)
// kStep: the spans of each row inside our triangles and inside Clipper's
// polygons (nonzero winding), measured exactly along the row.
using Spans = std::vector<std::pair<double, double>>;

// Sorts spans and merges those that overlap or touch.
void Merge(Spans& spans)
{
    std::sort(spans.begin(), spans.end());
    size_t kept = 0;
    for (const auto& s : spans)
        if (kept && s.first <= spans[kept - 1].second)
            spans[kept - 1].second = std::max(spans[kept - 1].second, s.second);
        else
            spans[kept++] = s;
    spans.resize(kept);
}

double Length(const Spans& spans)
{
    double sum = 0;
    for (const auto& s : spans)
        sum += s.second - s.first;
    return sum;
}

// The length two merged span lists share.
double Shared(const Spans& a, const Spans& b)
{
    double sum = 0;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();)
    {
        sum += std::max(0.0, std::min(a[i].second, b[j].second) - std::max(a[i].first, b[j].first));
        if (a[i].second < b[j].second)
            ++i;
        else
            ++j;
    }
    return sum;
}

// Calls `cut(row, x, upward)` for each row the edge from p to q crosses
// (rows on the half-open range of its y, so that a polygon's edges cut each
// row an even number of times).
template <class Cut> void CutRows(double px, double py, double qx, double qy, int firstRow, Cut&& cut)
{
    if (py == qy)
        return;
    const bool upward = py < qy;
    if (!upward)
        std::swap(px, qx), std::swap(py, qy);
    for (int r = int(std::ceil(py / kStep - 0.5)); (r + 0.5) * kStep < qy; ++r)
    {
        const double y = (r + 0.5) * kStep;
        cut(r - firstRow, px + (y - py) * (qx - px) / (qy - py), upward);
    }
}

struct Coverage
{
    double ours = 0, theirs = 0, apart = 0; // square pixels; apart: covered by one side only
};

Coverage Cover(Ours& ours, Theirs& theirs, int index)
{
    ours.Widen(ours.lines[static_cast<size_t>(index)]);
    theirs.Widen(theirs.paths[static_cast<size_t>(index)]);
    const float* v = ours.vertices.Stream(0);
    const int stride = ours.vertices.Stride(0);
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < ours.vertices.VertexCount(); ++i)
        lo = std::min(lo, double(v[i * stride + 1])), hi = std::max(hi, double(v[i * stride + 1]));
    for (const auto& poly : theirs.solution)
        for (const auto& p : poly)
            lo = std::min(lo, double(p.Y) / kScale), hi = std::max(hi, double(p.Y) / kScale);
    Coverage c;
    if (lo > hi)
        return c;
    const int firstRow = int(std::floor(lo / kStep)) - 1;
    const size_t rows = size_t(int(std::ceil(hi / kStep)) - firstRow + 2);
    std::vector<Spans> mine(rows);
    std::vector<std::vector<std::pair<double, int>>> crossings(rows);
    const uint32_t* index3 = ours.indices.Indices();
    std::vector<std::pair<int, double>> cuts; // (row, x)
    for (int t = 0; t + 2 < ours.indices.Count(); t += 3)
    {
        // A row crosses two of a triangle's edges: the span between them.
        cuts.clear();
        for (int e = 0; e < 3; ++e)
        {
            const float* a = v + index3[t + e] * stride;
            const float* b = v + index3[t + (e + 1) % 3] * stride;
            CutRows(a[0], a[1], b[0], b[1], firstRow, [&](int row, double x, bool) { cuts.emplace_back(row, x); });
        }
        std::sort(cuts.begin(), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); i += 2)
            mine[size_t(cuts[i].first)].emplace_back(cuts[i].second, cuts[i + 1].second);
    }
    for (const auto& poly : theirs.solution)
        for (size_t i = 0; i < poly.size(); ++i)
        {
            const auto& p = poly[i];
            const auto& q = poly[(i + 1) % poly.size()];
            CutRows(double(p.X) / kScale, double(p.Y) / kScale, double(q.X) / kScale, double(q.Y) / kScale, firstRow,
                    [&](int row, double x, bool upward) { crossings[size_t(row)].emplace_back(x, upward ? 1 : -1); });
        }
    Spans other;
    for (size_t r = 0; r < rows; ++r)
    {
        Merge(mine[r]);
        std::sort(crossings[r].begin(), crossings[r].end());
        other.clear();
        int winding = 0;
        for (const auto& [x, turn] : crossings[r])
        {
            if (winding == 0)
                other.emplace_back(x, x);
            winding += turn;
            if (winding == 0)
                other.back().second = x;
        }
        Merge(other);
        const double a = Length(mine[r]), b = Length(other);
        c.ours += a * kStep;
        c.theirs += b * kStep;
        c.apart += (a + b - 2.0 * Shared(mine[r], other)) * kStep;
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
    int unequal = 0, worst = 0;
    double worstApart = -1.0;
    for (int i = 0; i < kPolylines; ++i)
    {
        const Coverage c = Cover(ours, theirs, i);
        total.ours += c.ours;
        total.theirs += c.theirs;
        total.apart += c.apart;
        const double theirsArea = std::max(1e-9, c.theirs);
        const double apart = c.apart / theirsArea;
        unequal += std::fabs(c.ours - c.theirs) > kAreaTolerance * theirsArea || apart > kApartTolerance;
        if (apart > worstApart)
            worstApart = apart, worst = i;
    }
    if (!BenchSupport::SameWork::Check("geometry renderer against ClipperOffset", unequal == 0,
                                       "%d of %d polylines outside the limits (area within %.0f %%, area "
                                       "covered by one side only within %.0f %%); covered %.0f and %.0f square "
                                       "pixels, %.0f covered by one side only; the most apart: polyline %d, "
                                       "%.2f %%",
                                       unequal, kPolylines, 100.0 * kAreaTolerance, 100.0 * kApartTolerance,
                                       total.ours, total.theirs, total.apart, worst, 100.0 * worstApart))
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

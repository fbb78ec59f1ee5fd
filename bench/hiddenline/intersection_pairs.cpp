// Intersection edges in two measures, each against a baseline in the same
// run.
// - One pair of crossing cylinders (4,608, 18,432 and 73,728 triangles
//   each), computed serially as the creation fragment computes a pair (world
//   vertices, welding and hierarchy included), against a plain
//   double-precision uniform grid over the same float triangles written here
//   (its set-up included). Both must find the same curve: the same number of
//   segments, the same length and the same box. Untimed, the library's
//   segments are checked against the exact test (the grid without a snap)
//   on the same float triangles, and each cylinder's self pair must give no
//   segment, as the exact test finds none. The figures printed last are the
//   first run's ratio to the grid (hierarchies built) and the repeated run's
//   (hierarchies kept from the run before).
// - The creation fragment over 64 occurrences of a 20,000-triangle indexed
//   torus, each overlapping its neighbours: serial and parallel
//   ("multiThreaded") in one run, which must give the same segments, and the
//   speed-up this machine gives compute-bound work on the same threads.
// The program exits with status 1 when a side did other work.

#include <benchmark/benchmark.h>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../PairedRuns.h"
#include "../SameWork.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "hiddenline/intersection/IntersectPair.h"
#include "hiddenline/intersection/OccurrenceData.h"
#include "hiddenline/intersection/KeptWorldVertices.h"
#include "hiddenline/intersection/WorldVerticesCache.h"
#include "library/GFXToolkit.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "script/interpreter/ScriptInterpreter.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;

namespace
{
constexpr int kOccurrences = 64;
constexpr int kMajor = 100, kMinor = 100; // 2 × 100 × 100 = 20,000 triangles
constexpr float kR = 1.0f, kTube = 0.35f;

Objects::AutoPtr<Devices::IRenderGeom> MakeTorus(float cx, float cy)
{
    std::vector<float> p;
    std::vector<uint32_t> idx;
    for (int i = 0; i < kMajor; ++i)
        for (int j = 0; j < kMinor; ++j)
        {
            const double u = 2 * M_PI * i / kMajor, v = 2 * M_PI * j / kMinor;
            p.push_back(static_cast<float>(cx + (kR + kTube * std::cos(v)) * std::cos(u)));
            p.push_back(static_cast<float>(cy + (kR + kTube * std::cos(v)) * std::sin(u)));
            p.push_back(static_cast<float>(kTube * std::sin(v)));
        }
    auto at = [](int i, int j) { return static_cast<uint32_t>((i % kMajor) * kMinor + j % kMinor); };
    for (int i = 0; i < kMajor; ++i)
        for (int j = 0; j < kMinor; ++j)
            for (uint32_t v :
                 {at(i, j), at(i + 1, j), at(i, j + 1), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)})
                idx.push_back(v);
    Objects::AutoPtr<Devices::AVertexFormat> format = Objects::MakeShared<Devices::AVertexFormat>();
    format->AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0));
    Objects::AutoPtr<Devices::AVertexBuffer> vb =
        Objects::MakeShared<Devices::AVertexBuffer>(format.Get(), static_cast<int>(p.size() / 3), p.data());
    Objects::AutoPtr<Devices::AIndexBuffer> ib =
        Objects::MakeShared<Devices::AIndexBuffer>(static_cast<int>(idx.size()), 4, idx.data());
    return Objects::AutoPtr<Devices::IRenderGeom>(
        Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), ib.Get()));
}

// Tori on an 8 × 8 grid, 1.8 apart: each cuts its eight neighbours. Each is
// a geometry node of the scene world; the creation fragment, made by name,
// stores their results and hands the result nodes to a world of their own.
struct Scene
{
    Objects::AutoPtr<Devices::RecordingDevice> device =
        new Devices::RecordingDevice(u"RecordingDevice", false, 256, 256);
    Objects::AutoPtr<Devices::ADrawContext> context = new Devices::ADrawContext(device.Get());
    ScriptInterpreter interpreter{context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT};
    Objects::AutoPtr<Devices::ARenderCamera> camera =
        new Devices::ARenderCamera(new Objects::SharedMatrix(), new Objects::SharedMatrix());
    Objects::AutoPtr<ARenderList> world = Objects::MakeShared<ARenderList>();
    Objects::AutoPtr<ARenderList> results = Objects::MakeShared<ARenderList>();
    std::vector<Objects::AutoPtr<GeometryNode>> nodes;
    Objects::AutoPtr<Devices::AProcFragment> creation;

    Scene()
    {
        for (int k = 0; k < kOccurrences; ++k)
        {
            Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
            node->RenderItem(
                new Devices::RenderItem(nullptr, MakeTorus(1.8f * (k % 8), 1.8f * (k / 8)).Get()));
            world->Add(node.Get());
            nodes.push_back(node);
        }
        Objects::IClone* made =
            Objects::ObjModel::Factory()->Create(Objects::Intern(u"IntersectionEdges.CreationFragment"));
        creation = dynamic_cast<Devices::AProcFragment*>(made);
        if (!creation)
        {
            delete made;
            return;
        }
        creation->Input(Objects::Intern(u"world"))->AsWorld(world.Get());
        creation->Input(Objects::Intern(u"camera"))->AsCamera(camera.Get());
        creation->Input(Objects::Intern(u"intersectionEdgesWorld"))->AsWorld(results.Get());
        // The whole grid: every occurrence takes part.
        AParameter* box = creation->Input(Objects::Intern(u"boundingBox"));
        const double all[6] = {-3, -3, -1, 16, 16, 1};
        std::copy(all, all + 6, static_cast<double*>(box->Value()));
        box->Flags(box->Flags() | AParameter::kFlagSetAndChanged);
    }
    ~Scene()
    {
        results->Clear();
        world->Clear();
    }

    // Every occurrence's realized data discarded (the stored results with
    // it) and realized again, so that the next run computes every pair.
    void Invalidate()
    {
        results->Clear();
        for (auto& node : nodes)
        {
            node->Attributes()->ClearAll();
            Devices::IRenderItem* item = node->RenderItem();
            node->RenderItem(new Devices::RenderItem(nullptr, item->RenderGeometry()));
        }
    }
};

using Segment = std::array<float, 6>;

// The segments of result meshes, each with its ends in order, sorted: equal
// for two runs that found the same curves, whatever their order.
void AddSegments(Devices::IRenderGeom* geometry, std::vector<Segment>& out)
{
    auto* mesh = static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()));
    if (!mesh)
        return;
    const std::vector<vec3<float>> p = mesh->Positions();
    for (size_t i = 0; i + 1 < p.size(); i += 2)
    {
        Segment g{p[i].x, p[i].y, p[i].z, p[i + 1].x, p[i + 1].y, p[i + 1].z};
        if (std::lexicographical_compare(g.begin() + 3, g.end(), g.begin(), g.begin() + 3))
            std::rotate(g.begin(), g.begin() + 3, g.end());
        out.push_back(g);
    }
}

double LengthOf(const std::vector<Segment>& segments)
{
    double total = 0;
    for (const Segment& g : segments)
        total += std::hypot(double(g[0]) - g[3], double(g[1]) - g[4], double(g[2]) - g[5]);
    return total;
}

struct RunResult
{
    int pairs = 0;
    std::vector<Segment> segments;
    bool ok = false;
    double seconds = 0.0; // the fragment's run alone
};

RunResult Compute(Scene& scene, bool parallel)
{
    RunResult r;
    scene.Invalidate();
    scene.creation->Input(Objects::Intern(u"multiThreaded"))->AsBool(parallel);
    const auto start = std::chrono::steady_clock::now();
    r.ok = scene.interpreter.RenderFragment(scene.creation.Get());
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.pairs = scene.creation->Output(0)->AsInt();
    Objects::IWorldIterator* it = scene.results->GetIterator(Objects::eSceneFilterOriginal);
    for (Objects::ISpatialNode* n = it ? it->MoveNext() : nullptr; n; n = it->MoveNext())
        if (auto* node = static_cast<IntersectionEdges::IERenderNode*>(
                n->GetInterface(IntersectionEdges::IERenderNode::InterfaceID())))
            AddSegments(node->RenderGeometry(), r.segments);
    if (it)
        it->Delete();
    std::sort(r.segments.begin(), r.segments.end());
    return r;
}

uint64_t ComputeShare(uint64_t seed)
{
    uint64_t a = seed, b = seed * 3 + 1, c = 7;
    for (int i = 0; i < 1500000; ++i)
    {
        a = a * 6364136223846793005ull + b;
        b ^= a >> 13;
        c += (a * b) >> 7;
        c ^= c << 3;
    }
    return a ^ b ^ c;
}

double gMachineSpeedup = 0.0;

struct CreationFigures
{
    int pairs = 0;
    double serialMs = 0, parallelMs = 0, speedup = 0;
    int threads = 0;
} gCreation;

// What this machine's threads deliver together for compute-bound work split
// in small shares, measured in turn with one thread as the pairs are.
void BM_MachineCompute(benchmark::State& state)
{
    Graphics::GFXToolkit::Initialize();
    const int shares = 16 * std::max(1, Devices::Sys::MaxPipelineThreads());
    std::vector<uint64_t> sums(static_cast<size_t>(shares), 0);
    BenchSupport::PairedTimes times;
    BenchSupport::MeasurePairs(
        state, 1, false,
        [&](int mode)
        {
            if (mode == 0)
                for (int k = 0; k < shares; ++k)
                    sums[static_cast<size_t>(k)] += ComputeShare(static_cast<uint64_t>(k) + 1);
            else
                tbb::parallel_for(
                    0, shares, [&](int k) { sums[static_cast<size_t>(k)] += ComputeShare(uint64_t(k) + 1); });
            return true;
        },
        times);
    uint64_t all = 0;
    for (uint64_t v : sums)
        all += v;
    benchmark::DoNotOptimize(all);
    gMachineSpeedup = times.speedup;
    state.counters["speedup"] = times.speedup;
    Graphics::GFXToolkit::Shutdown();
}

void BM_IntersectionEdgesCreation(benchmark::State& state)
{
    Graphics::GFXToolkit::Initialize();
    {
        Scene scene;
        if (!scene.creation)
        {
            state.SkipWithError("the class factory has no IntersectionEdges.CreationFragment");
            Graphics::GFXToolkit::Shutdown();
            return;
        }
        RunResult expected;
        BenchSupport::PairedTimes times;
        // The fragment's own times: the host's invalidation before each run
        // is left out. The meshes do not change between runs, so every run
        // after the first takes the world vertices and hierarchies the
        // fragment kept.
        std::vector<double> runs[2];
        const bool ok = BenchSupport::MeasurePairs(
            state, 1, false,
            [&](int mode)
            {
                const RunResult r = Compute(scene, mode == 1);
                runs[mode].push_back(r.seconds);
                if (expected.pairs == 0)
                    expected = r;
                // Serial and parallel runs give the same segments, bit for bit.
                const bool same = r.ok && r.pairs == expected.pairs && r.segments == expected.segments &&
                                  !r.segments.empty();
                BenchSupport::SameWork::Check(
                    "serial and parallel creation", same, "%zu segments (%.6f long) in %d pairs, this run %zu in %d",
                    expected.segments.size(), LengthOf(expected.segments), expected.pairs, r.segments.size(), r.pairs);
                if (!same)
                    state.SkipWithError("serial and parallel runs found different segments");
                return same;
            },
            times);
        if (ok)
        {
            // The settling pair comes first; then serial and parallel in turn.
            std::vector<double> ratios;
            times.best[0] = times.best[1] = 1e300;
            for (size_t i = 1; i < runs[0].size() && i < runs[1].size(); ++i)
            {
                ratios.push_back(runs[0][i] / runs[1][i]);
                times.best[0] = std::min(times.best[0], runs[0][i]);
                times.best[1] = std::min(times.best[1], runs[1][i]);
            }
            times.speedup = BenchSupport::Median(ratios);
            const int threads = std::max(1, Devices::Sys::MaxPipelineThreads());
            const double pairs = static_cast<double>(expected.pairs);
            state.counters["pairs"] = pairs;
            state.counters["segments"] = static_cast<double>(expected.segments.size());
            state.counters["serial_ms_per_pair"] = 1e3 * times.best[0] / pairs;
            state.counters["parallel_ms_per_pair"] = 1e3 * times.best[1] / pairs;
            state.counters["speedup"] = times.speedup;
            gCreation = {expected.pairs, 1e3 * times.best[0] / pairs, 1e3 * times.best[1] / pairs, times.speedup,
                         threads};
        }
    }
    Graphics::GFXToolkit::Shutdown();
}

// ---- One pair of crossing cylinders against a plain uniform grid ----

// An open cylinder of `around` × `along` quads (two triangles each), indexed:
// radius r about an axis through `centre` along x (axis 0) or y (axis 1).
struct Cylinder
{
    std::vector<float> xyz;
    std::vector<uint32_t> indices;

    Cylinder(int axis, const double* centre, double r, double halfLength, int around, int along)
    {
        for (int i = 0; i <= along; ++i)
            for (int j = 0; j < around; ++j)
            {
                const double t = -halfLength + 2 * halfLength * i / along;
                const double a = 2 * M_PI * (j + 0.5) / around;
                double p[3];
                p[axis] = centre[axis] + t;
                p[1 - axis] = centre[1 - axis] + r * std::cos(a);
                p[2] = centre[2] + r * std::sin(a);
                for (double v : p)
                    xyz.push_back(static_cast<float>(v));
            }
        auto at = [&](int i, int j) { return static_cast<uint32_t>(i * around + j % around); };
        for (int i = 0; i < along; ++i)
            for (int j = 0; j < around; ++j)
                for (uint32_t v : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                    indices.push_back(v);
    }
    int Triangles() const { return static_cast<int>(indices.size() / 3); }

    Objects::AutoPtr<Devices::IRenderGeom> Mesh() const
    {
        Objects::AutoPtr<Devices::AVertexFormat> format = Objects::MakeShared<Devices::AVertexFormat>();
        format->AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0));
        Objects::AutoPtr<Devices::AVertexBuffer> vb = Objects::MakeShared<Devices::AVertexBuffer>(
            format.Get(), static_cast<int>(xyz.size() / 3), xyz.data());
        Objects::AutoPtr<Devices::AIndexBuffer> ib =
            Objects::MakeShared<Devices::AIndexBuffer>(static_cast<int>(indices.size()), 4, indices.data());
        return Objects::AutoPtr<Devices::IRenderGeom>(
            Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), ib.Get()));
    }
};

// The baseline: the triangles widened to double, a uniform grid of about one
// cell per triangle of the first mesh, and for every triangle of the second
// the first's triangles in the cells its box meets, each tested once: the
// two triangles' crossings of each other's planes, overlapped along the line
// of the two planes. Vertices nearer a plane than eps (10^-6 of the model's
// half size, as the library snaps) lie in it; coplanar triangles do not
// cross, and a crossing no longer than `point` (eps unless given) is a
// point. With eps 0 it is the exact test on the same float input, in double
// precision. For a mesh against itself (`self`) each pair is tested once and
// triangles that share a vertex are not tested.
class GridIntersection
{
public:
    static std::vector<Segment> Run(const Cylinder& a, const Cylinder& b, double eps, double point = -1,
                                    bool self = false)
    {
        if (point < 0)
            point = eps;
        const std::vector<Tri> ta = Triangles(a), tb = Triangles(b);
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (const Tri& t : ta)
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], t.lo[k]), hi[k] = std::max(hi[k], t.hi[k]);
        const double volume = std::max((hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]), 1e-300);
        const double cell = std::cbrt(volume / static_cast<double>(ta.size()));
        int dims[3];
        for (int k = 0; k < 3; ++k)
            dims[k] = std::clamp(static_cast<int>((hi[k] - lo[k]) / cell) + 1, 1, 512);
        auto cellOf = [&](double v, int k)
        { return std::clamp(static_cast<int>((v - lo[k]) / (hi[k] - lo[k] + 1e-300) * dims[k]), 0, dims[k] - 1); };
        const size_t cells = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);
        std::vector<uint32_t> start(cells + 1, 0), members;
        auto each = [&](const Tri& t, auto&& visit)
        {
            int c0[3], c1[3];
            for (int k = 0; k < 3; ++k)
            {
                if (t.hi[k] < lo[k] || t.lo[k] > hi[k])
                    return;
                c0[k] = cellOf(t.lo[k], k), c1[k] = cellOf(t.hi[k], k);
            }
            for (int x = c0[0]; x <= c1[0]; ++x)
                for (int y = c0[1]; y <= c1[1]; ++y)
                    for (int z = c0[2]; z <= c1[2]; ++z)
                        visit((size_t(z) * size_t(dims[1]) + size_t(y)) * size_t(dims[0]) + size_t(x));
        };
        for (const Tri& t : ta)
            each(t, [&](size_t c) { ++start[c + 1]; });
        for (size_t c = 0; c < cells; ++c)
            start[c + 1] += start[c];
        members.resize(start[cells]);
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (uint32_t i = 0; i < ta.size(); ++i)
            each(ta[i], [&](size_t c) { members[fill[c]++] = i; });

        std::vector<Segment> out;
        std::vector<uint32_t> seen(ta.size(), UINT32_MAX);
        for (uint32_t j = 0; j < tb.size(); ++j)
            each(tb[j],
                 [&](size_t c)
                 {
                     for (uint32_t m = start[c]; m < start[c + 1]; ++m)
                     {
                         const uint32_t i = members[m];
                         if (seen[i] == j)
                             continue;
                         seen[i] = j;
                         if (self && (i <= j || ShareVertex(a, i, j)))
                             continue;
                         double p[3], q[3];
                         // A crossing shorter than the snap distance is a point, not a
                         // piece of curve (as the library counts it).
                         if (BoxesMeet(ta[i], tb[j]) && Cross(ta[i], tb[j], eps, p, q) &&
                             (std::fabs(p[0] - q[0]) > point || std::fabs(p[1] - q[1]) > point ||
                              std::fabs(p[2] - q[2]) > point))
                         {
                             Segment g{float(p[0]), float(p[1]), float(p[2]), float(q[0]), float(q[1]), float(q[2])};
                             if (std::lexicographical_compare(g.begin() + 3, g.end(), g.begin(), g.begin() + 3))
                                 std::rotate(g.begin(), g.begin() + 3, g.end());
                             out.push_back(g);
                         }
                     }
                 });
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    struct Tri
    {
        double v[3][3];
        double lo[3], hi[3];
    };

    static std::vector<Tri> Triangles(const Cylinder& c)
    {
        std::vector<Tri> out(c.indices.size() / 3);
        for (size_t t = 0; t < out.size(); ++t)
        {
            Tri& r = out[t];
            for (int k = 0; k < 3; ++k)
            {
                r.lo[k] = 1e300, r.hi[k] = -1e300;
                for (int v = 0; v < 3; ++v)
                {
                    r.v[v][k] = c.xyz[3 * size_t(c.indices[3 * t + size_t(v)]) + size_t(k)];
                    r.lo[k] = std::min(r.lo[k], r.v[v][k]);
                    r.hi[k] = std::max(r.hi[k], r.v[v][k]);
                }
            }
        }
        return out;
    }

    static bool ShareVertex(const Cylinder& c, uint32_t i, uint32_t j)
    {
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                if (c.indices[3 * size_t(i) + size_t(x)] == c.indices[3 * size_t(j) + size_t(y)])
                    return true;
        return false;
    }

    static bool BoxesMeet(const Tri& a, const Tri& b)
    {
        for (int k = 0; k < 3; ++k)
            if (a.hi[k] < b.lo[k] || b.hi[k] < a.lo[k])
                return false;
        return true;
    }

    static void Normal(const Tri& t, double* n)
    {
        const double u[3] = {t.v[1][0] - t.v[0][0], t.v[1][1] - t.v[0][1], t.v[1][2] - t.v[0][2]};
        const double w[3] = {t.v[2][0] - t.v[0][0], t.v[2][1] - t.v[0][1], t.v[2][2] - t.v[0][2]};
        n[0] = u[1] * w[2] - u[2] * w[1], n[1] = u[2] * w[0] - u[0] * w[2], n[2] = u[0] * w[1] - u[1] * w[0];
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k)
            n[k] = l > 0 ? n[k] / l : 0.0;
    }

    // Where triangle t meets the plane (n through o), as its extreme points
    // along `dir`; false when it lies on one side or in the plane.
    static bool PlaneCut(const Tri& t, const double* n, const double* o, double eps, const double* dir, double& s0,
                         double& s1, double* p0, double* p1)
    {
        double d[3];
        for (int v = 0; v < 3; ++v)
        {
            d[v] = n[0] * (t.v[v][0] - o[0]) + n[1] * (t.v[v][1] - o[1]) + n[2] * (t.v[v][2] - o[2]);
            if (std::fabs(d[v]) < eps)
                d[v] = 0;
        }
        if ((d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0) ||
            (d[0] == 0 && d[1] == 0 && d[2] == 0))
            return false;
        s0 = 1e300, s1 = -1e300;
        auto take = [&](const double* p)
        {
            const double s = p[0] * dir[0] + p[1] * dir[1] + p[2] * dir[2];
            if (s < s0)
                s0 = s, std::copy(p, p + 3, p0);
            if (s > s1)
                s1 = s, std::copy(p, p + 3, p1);
        };
        for (int v = 0; v < 3; ++v)
        {
            if (d[v] == 0)
                take(t.v[v]);
            const int w = (v + 1) % 3;
            if (d[v] * d[w] < 0)
            {
                const double f = d[v] / (d[v] - d[w]), p[3] = {t.v[v][0] + (t.v[w][0] - t.v[v][0]) * f,
                                                              t.v[v][1] + (t.v[w][1] - t.v[v][1]) * f,
                                                              t.v[v][2] + (t.v[w][2] - t.v[v][2]) * f};
                take(p);
            }
        }
        return true;
    }

    static bool Cross(const Tri& a, const Tri& b, double eps, double* p, double* q)
    {
        double na[3], nb[3];
        Normal(a, na);
        Normal(b, nb);
        const double dir[3] = {na[1] * nb[2] - na[2] * nb[1], na[2] * nb[0] - na[0] * nb[2],
                               na[0] * nb[1] - na[1] * nb[0]};
        double a0, a1, b0, b1, pa0[3], pa1[3], pb0[3], pb1[3];
        if (!PlaneCut(a, nb, b.v[0], eps, dir, a0, a1, pa0, pa1) || !PlaneCut(b, na, a.v[0], eps, dir, b0, b1, pb0, pb1))
            return false;
        if (a1 < b0 || b1 < a0)
            return false;
        std::copy(a0 > b0 ? pa0 : pb0, (a0 > b0 ? pa0 : pb0) + 3, p);
        std::copy(a1 < b1 ? pa1 : pb1, (a1 < b1 ? pa1 : pb1) + 3, q);
        return true;
    }
};

// The library's serial computation of the one pair, as the creation
// fragment makes it: each occurrence's world vertices (copied, welded, given
// their hierarchy) built in a fresh cache, the pair intersected, the cache
// emptied. With a store of kept entries that already holds both meshes'
// (the fragment's repeated run over unchanged meshes), the cache takes them
// over instead of building and hands them back at the end.
std::vector<Segment> LibraryPair(Devices::IRenderGeom* meshA, Devices::IRenderGeom* meshB, const Objects::SBox3& boxA,
                                 const Objects::SBox3& boxB, IntersectionEdges::KeptWorldVertices* kept = nullptr)
{
    using namespace IntersectionEdges;
    OccurrenceNode a, b;
    OccurrenceNode::OccurrenceData da, db;
    da.mMeshes.push_back(Objects::AutoPtr<Devices::IRenderGeom>(meshA));
    da.mMatrices.emplace_back();
    db.mMeshes.push_back(Objects::AutoPtr<Devices::IRenderGeom>(meshB));
    db.mMatrices.emplace_back();
    a.mBox = boxA;
    b.mBox = boxB;
    a.mData = &da;
    b.mData = &db;
    // The same mesh twice is its self pair.
    ListOfOccurrencePairs pairs{{&a, meshA == meshB ? &a : &b, nullptr}};
    std::vector<Segment> out;
    {
        WorldVerticesCache cache(&pairs, WorldVerticesCache::kDefaultBudget, kept);
        IntersectPair::Run(cache, pairs, false);
        cache.KeepAll();
    }
    if (IERenderNode* r = pairs[0].mResult)
    {
        AddSegments(r->RenderGeometry(), out);
        r->ReleaseRef();
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct PairFigures
{
    int triangles = 0;
    double libraryMs = 0, gridMs = 0, ratio = 0;             // hierarchies built
    double keptMs = 0, keptGridMs = 0, keptRatio = 0;        // hierarchies kept
};
std::vector<PairFigures> gPairs;

void BoxOf(const Cylinder& c, Objects::SBox3& box)
{
    vec3<double> lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (size_t i = 0; i + 3 <= c.xyz.size(); i += 3)
    {
        lo = {std::min(lo.x, double(c.xyz[i])), std::min(lo.y, double(c.xyz[i + 1])), std::min(lo.z, double(c.xyz[i + 2]))};
        hi = {std::max(hi.x, double(c.xyz[i])), std::max(hi.y, double(c.xyz[i + 1])), std::max(hi.z, double(c.xyz[i + 2]))};
    }
    box = Objects::SBox3(lo, hi);
}

// Whether two sorted segment lists describe the same curve: as many
// segments, the same length and box, each end within `tol` of its match.
bool SameCurve(const std::vector<Segment>& a, const std::vector<Segment>& b, double tol, double& worst)
{
    worst = 0;
    if (a.size() != b.size() || a.empty())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 6; ++k)
            worst = std::max(worst, std::fabs(double(a[i][size_t(k)]) - b[i][size_t(k)]));
    return worst <= tol && std::fabs(LengthOf(a) - LengthOf(b)) <= tol * double(a.size());
}

void BM_CylinderPairAgainstGrid(benchmark::State& state)
{
    Graphics::GFXToolkit::Initialize();
    {
        const int n = static_cast<int>(state.range(0)); // quads around and along
        const double ca[3] = {0, 0, 0}, cb[3] = {0.05, 0, 0.1};
        const Cylinder a(0, ca, 1.0, 2.0, n, n), b(1, cb, 0.7, 2.0, n, n);
        Objects::AutoPtr<Devices::IRenderGeom> meshA = a.Mesh(), meshB = b.Mesh();
        IntersectionEdges::OccurrenceNode boxA, boxB;
        BoxOf(a, boxA.mBox);
        BoxOf(b, boxB.mBox);
        // The same plane snap as the library's pair.
        const double eps = IntersectionEdges::IntersectPair::Tolerance(boxA, boxB);
        // A first run builds both hierarchies; a repeated run (second
        // argument 1) takes them from a store that one first run filled.
        const bool keep = state.range(1) != 0;
        IntersectionEdges::KeptWorldVertices kept;
        const std::vector<Segment> primed = LibraryPair(meshA.Get(), meshB.Get(), boxA.mBox, boxB.mBox, &kept);
        std::vector<Segment> found[2];
        BenchSupport::PairedTimes times;
        const bool ok = BenchSupport::MeasurePairs(
            state, 1, false,
            [&](int mode)
            {
                found[mode] = mode == 0 ? LibraryPair(meshA.Get(), meshB.Get(), boxA.mBox, boxB.mBox,
                                                      keep ? &kept : nullptr)
                                        : GridIntersection::Run(a, b, eps);
                benchmark::DoNotOptimize(found[mode].data());
                return true;
            },
            times);
        double worst = 0;
        // A repeated run must also give the first run's segments exactly, and
        // leave both entries kept.
        const bool same = ok && SameCurve(found[0], found[1], 1e-5, worst) && found[0] == primed &&
                          kept.KeptCount() == 2u;
        // Untimed: the exact test (no snap) on the same float triangles finds
        // the same pieces (those longer than the snap distance, which the
        // library counts as points otherwise), and neither cylinder cuts
        // itself, by the library as by the exact test.
        double exactWorst = 0;
        const std::vector<Segment> exact = GridIntersection::Run(a, b, 0.0, eps);
        const bool sameAsExact = SameCurve(found[0], exact, 1e-5, exactWorst);
        size_t selfSegments = 0, exactSelf = 0;
        for (const auto& [cylinder, mesh, box] :
             {std::tuple(&a, meshA.Get(), &boxA.mBox), std::tuple(&b, meshB.Get(), &boxB.mBox)})
        {
            selfSegments += LibraryPair(mesh, mesh, *box, *box).size();
            exactSelf += GridIntersection::Run(*cylinder, *cylinder, 0.0, eps, true).size();
        }
        char name[96];
        std::snprintf(name, sizeof name, "crossing cylinders, %d triangles each, hierarchies %s", a.Triangles(),
                      keep ? "kept" : "built");
        BenchSupport::SameWork::Check(name, same,
                                      "library %zu segments %.6f long, grid %zu segments %.6f long, ends within "
                                      "%.2g, %zu entries kept",
                                      found[0].size(), LengthOf(found[0]), found[1].size(), LengthOf(found[1]), worst,
                                      kept.KeptCount());
        std::snprintf(name, sizeof name, "crossing cylinders, %d triangles each, against the exact test",
                      a.Triangles());
        BenchSupport::SameWork::Check(name, sameAsExact && selfSegments == 0 && exactSelf == 0,
                                      "library %zu segments, exact test %zu (%.6f long), ends within %.2g; self "
                                      "segments: library %zu, exact test %zu",
                                      found[0].size(), exact.size(), LengthOf(exact), exactWorst, selfSegments,
                                      exactSelf);
        // MeasurePairs' figure is serial over parallel: here library over grid.
        const double ratio = times.best[0] / times.best[1];
        state.counters["library_ms"] = 1e3 * times.best[0];
        state.counters["grid_ms"] = 1e3 * times.best[1];
        state.counters["library_over_grid"] = ratio;
        auto figures = std::find_if(gPairs.begin(), gPairs.end(),
                                    [&](const PairFigures& f) { return f.triangles == a.Triangles(); });
        if (figures == gPairs.end())
            figures = gPairs.insert(gPairs.end(), PairFigures{a.Triangles()});
        (keep ? figures->keptMs : figures->libraryMs) = 1e3 * times.best[0];
        (keep ? figures->keptGridMs : figures->gridMs) = 1e3 * times.best[1];
        (keep ? figures->keptRatio : figures->ratio) = ratio;
    }
    Graphics::GFXToolkit::Shutdown();
}
} // namespace

BENCHMARK(BM_CylinderPairAgainstGrid)
    ->ArgsProduct({{48, 96, 192}, {0, 1}})
    ->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_MachineCompute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IntersectionEdgesCreation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const PairFigures& f : gPairs)
    {
        std::printf("crossing cylinders, %d triangles each, first run (hierarchies built): library (serial) %.2f ms, "
                    "uniform grid %.2f ms, library / grid %.2f (target <= 2 at 18,432 and 73,728)\n",
                    f.triangles, f.libraryMs, f.gridMs, f.ratio);
        std::printf("crossing cylinders, %d triangles each, repeated run (hierarchies kept): library (serial) %.2f ms, "
                    "uniform grid %.2f ms, library / grid %.2f (target <= 2 at 18,432 and 73,728)\n",
                    f.triangles, f.keptMs, f.keptGridMs, f.keptRatio);
    }
    if (gCreation.pairs > 0)
    {
        const double target = 0.6 * gMachineSpeedup;
        std::printf("creation fragment: %d pairs, serial %.3f ms/pair, parallel %.3f ms/pair, speed-up %.2f on %d "
                    "threads; compute-bound work gets %.2f on them, so the pairs reach %.2f of it (target >= 0.6, "
                    "speed-up >= %.2f)\n",
                    gCreation.pairs, gCreation.serialMs, gCreation.parallelMs, gCreation.speedup, gCreation.threads,
                    gMachineSpeedup, gMachineSpeedup > 0 ? gCreation.speedup / gMachineSpeedup : 0.0, target);
    }
    return BenchSupport::SameWork::Report();
}

// Edge extraction on a bumpy torus of 1000 x 500 quads (500,000 shared
// vertices, 1,000,000 triangles):
// - the topology: TempEdge::Initialize against Open CASCADE's Poly_Connect
//   (triangle adjacency of a Poly_Triangulation) and against a
//   straightforward reference (std::unordered_map welding and edge table, face
//   normals); target: Initialize at most 2x Poly_Connect;
// - per view, over 20 eye points: the contours of GetContour (no clipping, no
//   joining) against the reference's loop over all its edges with the same
//   rule, target at most 1.2x; and the exact silhouette of the mesh analysis
//   against the reference's loop over all edges with a front/back test per
//   triangle, target at most a quarter, the same edges; the mesh analysis
//   it needs (its dual-vertex channel) is timed as well.
// The topology check compares every edge's welded vertices and faces with
// the reference's, and every face's neighbours with Poly_Connect's. A second,
// smaller mesh with repeated triangles, fins and wrongly wound triangles
// checks the feature edges, contours and exact silhouette against the
// reference's welded edge map (untimed).
// Every comparison runs on one thread (a tbb::global_control of 1), as the
// targets are stated; Initialize on all threads is printed as well. Figures
// are the best of the repetitions; each comparison states its same-work check.

#include <benchmark/benchmark.h>

#include <Poly_Connect.hxx>
#include <Poly_Triangulation.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/SameWork.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/analysis/MeshData.h"
#include "platform/devices/meshes/analysis/MeshDualVerticesChannel.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/edges/TempEdge.h"
#include "stylization/lines/LineConnectivity.h"

namespace
{
using namespace Vyx;
using Clock = std::chrono::steady_clock;

// The grid gives kU * kV vertices and twice as many triangles. kViews sets both the number of eye
// points and the divisor that turns a whole batch's time into a time per view, and kRepeats is the
// number of passes Best makes. The heading main prints spells the triangle count out as text, so
// it does not follow a change of kU or kV.
constexpr int kU = 1000, kV = 500, kViews = 20, kRepeats = 3;

// An indexed triangle mesh: three floats per vertex in xyz and three vertex indices per triangle,
// zero-based.
struct Torus
{
    std::vector<float> xyz;
    std::vector<uint32_t> triangles;
};

// Built on the first call and kept until the program ends, so both benchmarks work on the same
// arrays, and the references and data pointers taken from it stay valid whether or not the buffers
// made from them keep a copy.
const Torus& TheTorus()
{
    static const Torus torus = []
    {
        Torus t;
        const double pi = 3.14159265358979323846;
        t.xyz.reserve(size_t(kU) * kV * 3);
        for (int i = 0; i < kU; ++i)
            for (int j = 0; j < kV; ++j)
            {
                // i / kU and j / kV stay below 1, so the last ring does not repeat the first; the
                // seam is closed by the wrapped indices instead. The whole numbers 17 and 9 let
                // the bumps meet without a step there, and r stays between 0.94 and 1.06.
                const double u = 2 * pi * i / kU, v = 2 * pi * j / kV;
                const double r = 1.0 + 0.06 * std::sin(17 * u) * std::sin(9 * v);
                t.xyz.insert(t.xyz.end(), {float((3.0 + r * std::cos(v)) * std::cos(u)),
                                           float((3.0 + r * std::cos(v)) * std::sin(u)), float(r * std::sin(v))});
            }
        // Wraps both directions. For the last quad, i = 999 and j = 499, the corners are 499999,
        // id(1000, 499) = 499, id(1000, 500) = 0 and id(999, 500) = 499500, so the surface is
        // closed and no edge is left with a single triangle.
        auto id = [](int i, int j) { return uint32_t((i % kU) * kV + (j % kV)); };
        t.triangles.reserve(size_t(kU) * kV * 6);
        // The two triangles of a quad share the diagonal from (i, j) to (i + 1, j + 1) and run it
        // in opposite directions, as consistently wound neighbours do. With three edges per
        // triangle and two triangles per edge, the mesh has 1,500,000 edges.
        for (int i = 0; i < kU; ++i)
            for (int j = 0; j < kV; ++j)
                t.triangles.insert(t.triangles.end(), {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j),
                                                       id(i + 1, j + 1), id(i, j + 1)});
        return t;
    }();
    return torus;
}

// The straightforward reference: positions welded through a hash map, an
// undirected edge table through another, one float normal per triangle.
struct Reference
{
    struct Edge
    {
        uint32_t a, b; // welded vertices, in the direction of the first triangle
        // f is the triangle that created the edge and g the other one, or -1 while there is none.
        // There is room for two faces only: a third would overwrite g, so this table suits a mesh
        // such as the torus, where two triangles meet at every edge. ImperfectMesh::Edge keeps a
        // list instead.
        int f, g;
    };
    // For each vertex, the index of the first vertex at the same position. As it is an index into
    // the original vertices, Edge::a and Edge::b can be used to read xyz directly.
    std::vector<uint32_t> weld;
    std::vector<Edge> edges;
    std::vector<float> normals;

    void Build(const Torus& t)
    {
        struct Key
        {
            float x, y, z;
            // Positions weld only when all three coordinates compare equal; there is no tolerance.
            // The comparison takes 0.0 and -0.0 as the same value, which a comparison of the bytes
            // would not.
            bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
        };
        struct KeyHash
        {
            size_t operator()(const Key& k) const
            {
                return std::hash<float>()(k.x) * 73856093u ^ std::hash<float>()(k.y) * 19349663u ^
                       std::hash<float>()(k.z) * 83492791u;
            }
        };
        const size_t n = t.xyz.size() / 3, faces = t.triangles.size() / 3;
        std::unordered_map<Key, uint32_t, KeyHash> positions;
        weld.assign(n, 0);
        // emplace leaves an existing entry alone and returns it, so the lowest index at a position
        // becomes the representative of all later vertices there. If vertices 4 and 9 coincide,
        // weld[4] and weld[9] are both 4.
        for (size_t v = 0; v < n; ++v)
            weld[v] = positions.emplace(Key{t.xyz[3 * v], t.xyz[3 * v + 1], t.xyz[3 * v + 2]}, uint32_t(v)).first->second;
        std::unordered_map<uint64_t, uint32_t> table;
        edges.clear();
        normals.assign(faces * 3, 0.0f);
        for (size_t f = 0; f < faces; ++f)
        {
            const uint32_t* c = &t.triangles[3 * f];
            const float *p0 = &t.xyz[3 * c[0]], *p1 = &t.xyz[3 * c[1]], *p2 = &t.xyz[3 * c[2]];
            // The cross product of p1 - p0 and p2 - p1 equals that of p1 - p0 and p2 - p0, since
            // the two differ only by a multiple of the first factor. Its direction follows the
            // triangle's winding.
            const float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float w[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
            float nn[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const float length = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
            // A triangle without area keeps its zero normal rather than being divided by zero. Its
            // product with any view vector is then 0, which Contours puts on the non-negative
            // side.
            for (int k = 0; k < 3; ++k)
                normals[3 * f + size_t(k)] = length > 0 ? nn[k] / length : nn[k];
            for (int k = 0; k < 3; ++k)
            {
                // Faces are tied together by welded vertices, not by the indices of the triangle
                // list, so triangles that use different copies of a vertex still share their edge.
                const uint32_t a = weld[c[k]], b = weld[c[(k + 1) % 3]];
                // The smaller vertex goes into the upper half, so both directions give one key: 7
                // to 3 and 3 to 7 both become 3 << 32 | 7. The cast has to come before the shift,
                // as a 32-bit value cannot be shifted by 32.
                const uint64_t key = a < b ? uint64_t(a) << 32 | b : uint64_t(b) << 32 | a;
                // The value offered is the position the new edge will take, so it must be read
                // before push_back. When the key exists already, the offered value is dropped and
                // it->second leads to the edge made by the first triangle.
                auto [it, added] = table.emplace(key, uint32_t(edges.size()));
                if (added)
                    edges.push_back(Edge{a, b, int(f), -1});
                else
                    edges[it->second].g = int(f);
            }
        }
    }

    // The contour rule: seen along the eye's ray to the edge's first vertex,
    // the two faces lie on different sides, however nearly flat the edge.
    size_t Contours(const Torus& t, const float* e, std::vector<float>& out) const
    {
        // clear keeps the capacity, so later passes over the same view fill memory that is already
        // there and the timing is not dominated by allocation.
        out.clear();
        for (const Edge& edge : edges)
        {
            if (edge.g < 0)
                continue;
            const float* nf = &normals[3 * size_t(edge.f)];
            const float* ng = &normals[3 * size_t(edge.g)];
            const float* p = &t.xyz[3 * size_t(edge.a)];
            const float v[3] = {p[0] - e[0], p[1] - e[1], p[2] - e[2]};
            // Only a difference of the two signs counts, and zero belongs with the positive side:
            // products of 0.3 and -0.1 give a contour, 0 and 0.2 do not. The vector runs from the
            // eye to the edge, so a non-negative product means the face is turned away or seen
            // edge-on.
            if ((v[0] * nf[0] + v[1] * nf[1] + v[2] * nf[2] >= 0) != (v[0] * ng[0] + v[1] * ng[1] + v[2] * ng[2] >= 0))
            {
                const float* q = &t.xyz[3 * size_t(edge.b)];
                out.insert(out.end(), {p[0], p[1], p[2], q[0], q[1], q[2]});
            }
        }
        return out.size() / 6;
    }

    // The exact silhouette: the front/back test of every triangle, then every
    // edge between a front and a back one.
    size_t Silhouette(const Torus& t, const double* e, std::vector<uint8_t>& front, std::vector<float>& out) const
    {
        const size_t faces = t.triangles.size() / 3;
        // The flags belong to the caller and are resized only, so their memory is allocated for
        // the first view and used again for the others. Every entry is rewritten below before it
        // is read.
        front.resize(faces);
        for (size_t f = 0; f < faces; ++f)
        {
            const uint32_t* c = &t.triangles[3 * f];
            const float *p0 = &t.xyz[3 * c[0]], *p1 = &t.xyz[3 * c[1]], *p2 = &t.xyz[3 * c[2]];
            // One operand is widened first, so the subtraction itself is done in double. The
            // normal is left unnormalised because only the sign of the product is used.
            const double u[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
            const double w[3] = {double(p2[0]) - p1[0], double(p2[1]) - p1[1], double(p2[2]) - p1[2]};
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            // The vector here runs from the triangle to the eye, the reverse of Contours, so a
            // positive value means front. The test is strict: a triangle seen exactly edge-on,
            // with a value of 0, counts as back.
            front[f] = n[0] * (e[0] - p0[0]) + n[1] * (e[1] - p0[1]) + n[2] * (e[2] - p0[2]) > 0;
        }
        out.clear();
        for (const Edge& edge : edges)
            if (edge.g >= 0 && front[size_t(edge.f)] != front[size_t(edge.g)])
            {
                const float *p = &t.xyz[3 * size_t(edge.a)], *q = &t.xyz[3 * size_t(edge.b)];
                out.insert(out.end(), {p[0], p[1], p[2], q[0], q[1], q[2]});
            }
        return out.size() / 6;
    }
};

// An undirected edge of two welded vertices.
uint64_t Key(uint32_t a, uint32_t b)
{
    return a < b ? uint64_t(a) << 32 | b : uint64_t(b) << 32 | a;
}

// Undirected segments of a list of six floats each, for comparison.
std::set<std::array<float, 6>> Segments(const float* p, size_t count)
{
    // A set makes the comparison independent of the order in which edges are drawn. A segment
    // given twice is held once, so two lists compare equal when they hold the same segments,
    // however often each occurs.
    std::set<std::array<float, 6>> out;
    for (size_t i = 0; i < count; ++i, p += 6)
    {
        std::array<float, 6> s{p[0], p[1], p[2], p[3], p[4], p[5]};
        // The end point that is smaller in x, then y, then z goes first: a segment from (1, 0, 0)
        // to (0, 0, 0) is turned round, and so matches one drawn the other way. Coordinates are
        // compared exactly, so both sides must hand back the vertices' stored values rather than
        // recomputed ones.
        if (std::array<float, 3>{p[3], p[4], p[5]} < std::array<float, 3>{p[0], p[1], p[2]})
            s = {p[3], p[4], p[5], p[0], p[1], p[2]};
        out.insert(s);
    }
    return out;
}

// The torus as the vertex and index buffers that the library calls take. The index size of 4 bytes
// matches the uint32_t triangle list, and the AutoPtr members keep both buffers alive as long as
// this object.
struct Buffers
{
    Objects::AutoPtr<Devices::AVertexBuffer> vb;
    Objects::AutoPtr<Devices::AIndexBuffer> ib;
    Buffers()
    {
        const Torus& t = TheTorus();
        vb = new Devices::AVertexBuffer(Devices::FormatCache::Acquire(Devices::eVFPosition), int(t.xyz.size() / 3),
                                        t.xyz.data());
        ib = new Devices::AIndexBuffer(int(t.triangles.size()), 4, t.triangles.data());
    }
};

std::vector<vec3<float>> Eyes()
{
    std::vector<vec3<float>> eyes;
    for (int i = 0; i < kViews; ++i)
    {
        // The half step keeps z off the poles: it runs from 0.95 for i = 0 down to -0.95 for i =
        // 19 in steps of 0.1, so r is never zero. The angle grows by a fixed amount per eye, which
        // spreads the points around the axis.
        const double a = 2.399963229728653 * i, z = 1.0 - 2.0 * (i + 0.5) / kViews, r = std::sqrt(1 - z * z);
        eyes.push_back(vec3<float>(float(12 * r * std::cos(a)), float(12 * r * std::sin(a)), float(12 * z)));
    }
    return eyes;
}

// Results pass through this map from the benchmarks to main, in seconds. The view figures are
// stored per view, the others per run. Reading through operator[] creates a missing key with the
// value 0.
std::map<std::string, double>& Figures()
{
    static std::map<std::string, double> figures;
    return figures;
}

// Runs the callable kRepeats times and returns the shortest wall time in seconds. The callable
// must be repeatable: whatever it fills is cleared or rebuilt by itself, and after the call the
// results of the last pass remain. Objects local to it are destroyed inside the timed span.
template <class F> double Best(F&& run)
{
    double best = 1e300;
    for (int r = 0; r < kRepeats; ++r)
    {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

// Times three ways of building the triangle adjacency, then builds each again without a clock and
// compares the results edge by edge and face by face.
void BM_Topology(benchmark::State& state)
{
    const Torus& t = TheTorus();
    Buffers buffers;
    const int faces = int(t.triangles.size() / 3), nodes = int(t.xyz.size() / 3);
    // Open CASCADE counts nodes and triangles from 1, so positions and node indices are all
    // shifted by one on the way in; they are shifted back where the neighbours are compared.
    TColgp_Array1OfPnt points(1, nodes);
    for (int v = 0; v < nodes; ++v)
        points.SetValue(v + 1, gp_Pnt(t.xyz[3 * size_t(v)], t.xyz[3 * size_t(v) + 1], t.xyz[3 * size_t(v) + 2]));
    Poly_Array1OfTriangle triangles(1, faces);
    for (int f = 0; f < faces; ++f)
        triangles.SetValue(f + 1, Poly_Triangle(int(t.triangles[3 * size_t(f)]) + 1, int(t.triangles[3 * size_t(f) + 1]) + 1,
                                                int(t.triangles[3 * size_t(f) + 2]) + 1));
    Handle(Poly_Triangulation) triangulation = new Poly_Triangulation(points, triangles);

    for (auto _ : state)
    {
        // Bound to the loop body, so the limit ends with it. TBB applies the smallest of the
        // limits in force, so this one has to be gone before the run on all threads below can use
        // more than one.
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        int ours = 0, interior = 0;
        size_t reference = 0;
        const double initialize = Best(
            [&]
            {
                Graphics::TempEdge edges;
                edges.Initialize(buffers.vb.Get(), buffers.ib.Get());
                // Entry 0 of the edge table is not counted as an edge; the comparison below also
                // starts at 1.
                ours = edges.EdgeCount() - 1;
            });
        const double connect = Best(
            [&]
            {
                Poly_Connect connect(triangulation);
                int n = 0;
                // Poly_Connect reports 0 where a triangle has no neighbour across an edge. Each
                // shared edge is seen from both of its triangles, hence the halving: 3,000,000
                // neighbours on the closed torus make 1,500,000 edges. Asking for every triangle
                // also puts the lookup into the measured time, not just the construction.
                for (int f = 1; f <= faces; ++f)
                {
                    int a, b, c;
                    connect.Triangles(f, a, b, c);
                    n += (a > 0) + (b > 0) + (c > 0);
                }
                interior = n / 2;
            });
        const double naive = Best(
            [&]
            {
                Reference r;
                r.Build(t);
                reference = r.edges.size();
            });
        Figures()["initialize"] = initialize;
        Figures()["poly_connect"] = connect;
        Figures()["reference_build"] = naive;
        // The reported time is the sum of the three best passes, not the time spent in this loop;
        // the comparison that follows adds nothing to it.
        state.SetIterationTime(initialize + connect + naive);
        // The topology itself, untimed: every edge joins the same two welded
        // vertices and the same two faces as the reference's, and the faces
        // across each face's edges are those Poly_Connect finds.
        Graphics::TempEdge edges;
        edges.Initialize(buffers.vb.Get(), buffers.ib.Get());
        Reference r;
        r.Build(t);
        // Looks up a pair of faces by welded edge. The faces are stored smaller first, and put in
        // the same order below, because either side may name its two faces in either order.
        std::unordered_map<uint64_t, std::pair<int, int>> expected;
        for (const Reference::Edge& e : r.edges)
            expected[Key(e.a, e.b)] = {std::min(e.f, e.g), std::max(e.f, e.g)};
        // The faces across each face's three edges, in the order the edges happen to come, with -1
        // where there is none. filled counts the slots in use and stops a fourth entry from being
        // written past the array.
        std::vector<std::array<int, 3>> across(size_t(faces), {-1, -1, -1});
        std::vector<int> filled(size_t(faces), 0);
        int mismatched = 0;
        for (int e = 1; e < edges.EdgeCount(); ++e)
        {
            const Graphics::Edge edge = edges.GetEdge(e);
            // The lookup succeeds only if BondVertex names the same representative as the
            // reference's weld, the lowest index at that position, so the welding is compared
            // along with the edges.
            const auto it = expected.find(
                Key(uint32_t(edges.BondVertex(edge.startVertex)), uint32_t(edges.BondVertex(edge.endVertex))));
            const std::pair<int, int> faces2{std::min(edge.face, edge.adjacentFace),
                                             std::max(edge.face, edge.adjacentFace)};
            // The end test comes first, so a missing edge counts as a mismatch without it being
            // dereferenced.
            mismatched += it == expected.end() || it->second != faces2;
            // Each edge is entered once from either side. The test f >= 0 skips the absent side of
            // an edge with one face, while its present face still records -1 as its neighbour.
            for (const auto& [f, g] : {std::pair{edge.face, edge.adjacentFace}, std::pair{edge.adjacentFace, edge.face}})
                if (f >= 0 && filled[size_t(f)] < 3)
                    across[size_t(f)][size_t(filled[size_t(f)]++)] = g;
        }
        Poly_Connect neighbours(triangulation);
        int adjacencyDiffers = 0;
        for (int f = 0; f < faces; ++f)
        {
            int a, b, c;
            neighbours.Triangles(f + 1, a, b, c);
            // Taking one off turns the faces back to zero-based and the 0 for no neighbour into
            // -1, the same mark as in across. The two sides list a face's edges in different
            // orders, so both are sorted before they are compared.
            std::array<int, 3> theirs{a - 1, b - 1, c - 1}, mine = across[size_t(f)];
            std::sort(theirs.begin(), theirs.end());
            std::sort(mine.begin(), mine.end());
            adjacencyDiffers += theirs != mine;
        }
        // The counts are needed beside the mismatches: the loop only visits edges that Initialize
        // produced, so an edge it left out would show in the counts and in the neighbours, but not
        // in mismatched.
        BenchSupport::SameWork::Check(
            "TempEdge::Initialize against Poly_Connect and the reference",
            ours == interior && size_t(ours) == reference && mismatched == 0 && adjacencyDiffers == 0,
            "edges %d ours, %d interior adjacencies of Poly_Connect, %zu of the reference; %d edges with other "
            "vertices or faces than the reference's, %d faces with other neighbours than Poly_Connect's",
            ours, interior, reference, mismatched, adjacencyDiffers);
    }
    tbb::global_control all(tbb::global_control::max_allowed_parallelism, tbb::this_task_arena::max_concurrency());
    Figures()["initialize_all_threads"] = Best(
        [&]
        {
            Graphics::TempEdge edges;
            edges.Initialize(buffers.vb.Get(), buffers.ib.Get());
        });
}

// A draw context of a recording device with a perspective projection.
struct PerspectiveContext
{
    // The context is made from the device, so the device is declared first; members are destroyed
    // in reverse, and the context's pointer is released before the device's.
    Objects::AutoPtr<Devices::RecordingDevice> device{new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64)};
    Objects::AutoPtr<Devices::ADrawContext> dc;
    // Held here because the context is given a plain pointer to it. It is set once, and the
    // benchmarks then change only the view matrix.
    Objects::AutoPtr<Objects::SharedMatrix> projection{
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(0.8f, 1.0f, 0.5f, 50.0f, true))};
    PerspectiveContext()
    {
        dc = Objects::MakeShared<Devices::ADrawContext>(device.Get()).Detach();
        dc->ReleaseRef();
        dc->ProjMatrix(projection.Get());
    }
};

// Times contours and exact silhouettes over all eye points, each against its reference loop. Edge
// tables and mesh analysis are made beforehand, so the per-view figures contain only the
// extraction; the results of the last pass are compared after the loop.
void BM_Views(benchmark::State& state)
{
    const Torus& t = TheTorus();
    Buffers buffers;
    PerspectiveContext context;
    Devices::ADrawContext* dc = context.dc.Get();
    const std::vector<vec3<float>> eyes = Eyes();
    std::vector<Objects::AutoPtr<Objects::SharedMatrix>> views;
    // The up vector must not run close to the viewing direction. Eyes above 11 in height, here
    // only the first and last at 12 * 0.95 = 11.4, look mostly along z and take x as up instead;
    // the next ones lie at 10.2 and keep z.
    for (const vec3<float>& e : eyes)
        views.push_back(new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix(e, vec3<float>(0, 0, 0), std::fabs(e.z) > 11 ? vec3<float>(1, 0, 0) : vec3<float>(0, 0, 1))));

    // Lives until the function returns, so the mesh analysis is timed on one thread too.
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    Graphics::TempEdge edges;
    edges.Initialize(buffers.vb.Get(), buffers.ib.Get());
    // The mesh analysis the exact silhouette stands on, its dual-vertex
    // channel included, timed as the topology is.
    Objects::AutoPtr<Devices::MeshData> data;
    // Each pass starts from a new MeshData and runs the three steps in this order. The object of
    // the last pass stays in data and serves every silhouette query below.
    Figures()["silhouette_build"] = Best(
        [&]
        {
            data = new Devices::MeshData;
            data->Initialize(buffers.ib.Get(), buffers.vb.Get(), Objects::EPRIMITIVE_TRIANGLELIST);
            data->InitializeVertexBindings(0.0);
            data->BuildDualVerticesChannel();
        });
    Reference reference;
    reference.Build(t);

    std::vector<std::vector<vec3<float>>> contours(eyes.size()), silhouettes(eyes.size());
    std::vector<std::vector<float>> loopContours(eyes.size()), loopSilhouettes(eyes.size());
    std::vector<uint8_t> front;
    for (auto _ : state)
    {
        const double contour = Best(
            [&]
            {
                // GetContour is given no eye point; the view reaches it through the context, so
                // the matrix has to be set before each call. The connectivity object is made
                // afresh for each view, and its cost is part of the measured time.
                for (size_t i = 0; i < eyes.size(); ++i)
                {
                    dc->ViewMatrix(views[i].Get());
                    Graphics::LineConnectivity connectivity(nullptr, Graphics::eEdgeConnectivity);
                    contours[i].clear();
                    edges.GetContour(*dc, Objects::ADevMatrix(), false, false, false, false, contours[i],
                                     connectivity, false, 180, false);
                }
            });
        const double contourLoop = Best(
            [&]
            {
                for (size_t i = 0; i < eyes.size(); ++i)
                {
                    const float e[3] = {eyes[i].x, eyes[i].y, eyes[i].z};
                    reference.Contours(t, e, loopContours[i]);
                }
            });
        const double silhouette = Best(
            [&]
            {
                // This query takes the eye point itself and the shared analysis, so neither the
                // context nor its matrices play a part.
                for (size_t i = 0; i < eyes.size(); ++i)
                {
                    silhouettes[i].clear();
                    Devices::MeshDualVerticesChannel::GetPerspSilhouette(eyes[i], silhouettes[i], *data);
                }
            });
        const double silhouetteLoop = Best(
            [&]
            {
                for (size_t i = 0; i < eyes.size(); ++i)
                {
                    const double e[3] = {eyes[i].x, eyes[i].y, eyes[i].z};
                    reference.Silhouette(t, e, front, loopSilhouettes[i]);
                }
            });
        // Each time covers one pass over all the eyes, so it is divided by kViews to give a figure
        // per view.
        Figures()["contour"] = contour / kViews;
        Figures()["contour_loop"] = contourLoop / kViews;
        Figures()["silhouette"] = silhouette / kViews;
        Figures()["silhouette_loop"] = silhouetteLoop / kViews;
        state.SetIterationTime(contour + contourLoop + silhouette + silhouetteLoop);
    }
    // The same edges, view by view.
    bool sameContours = true, sameSilhouettes = true;
    size_t contourEdges = 0, silhouetteEdges = 0;
    for (size_t i = 0; i < eyes.size(); ++i)
    {
        // The library gives two points per edge and the reference six floats, hence the different
        // divisors. Segments reads the points as consecutive floats from the first one's x, so
        // each list needs at least one point. After a first mismatch the remaining views are no
        // longer compared, but their edges are still counted.
        sameContours = sameContours && Segments(&contours[i][0].x, contours[i].size() / 2) ==
                                           Segments(loopContours[i].data(), loopContours[i].size() / 6);
        sameSilhouettes = sameSilhouettes && Segments(&silhouettes[i][0].x, silhouettes[i].size() / 2) ==
                                                 Segments(loopSilhouettes[i].data(), loopSilhouettes[i].size() / 6);
        contourEdges += contours[i].size() / 2;
        silhouetteEdges += silhouettes[i].size() / 2;
    }
    BenchSupport::SameWork::Check("contours against the reference loop", sameContours,
                                  "the same edges in all %d views, %.0f per view", kViews,
                                  double(contourEdges) / kViews);
    BenchSupport::SameWork::Check("exact silhouette against the reference loop", sameSilhouettes,
                                  "the same edges in all %d views, %.0f per view", kViews,
                                  double(silhouetteEdges) / kViews);
}

// A CAD-like mesh that is not a clean manifold: a torus of 200 x 100 quads
// with every tenth triangle given a second time, a fin on every 37th
// triangle's first edge (three triangles on that edge) and every 53rd
// triangle wound the wrong way round. The reference reads it as a welded
// edge map: a repeated triangle (the same welded vertices in the same turn
// as an earlier one) is left out; an edge of more than two triangles, or of
// two running it the same way, is a feature edge; an edge of two triangles
// is a crease at more than 44 degrees. Contours are the edges of two
// consistently wound triangles facing apart; the exact silhouette adds the
// non-manifold edges whose faces do not all face one way. Untimed: the
// library must draw the same edges.
struct ImperfectMesh
{
    std::vector<float> xyz;
    std::vector<uint32_t> triangles;

    ImperfectMesh()
    {
        const int u = 200, v = 100;
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < u; ++i)
            for (int j = 0; j < v; ++j)
            {
                const double a = 2 * pi * i / u, b = 2 * pi * j / v;
                xyz.insert(xyz.end(), {float((3.0 + std::cos(b)) * std::cos(a)), float((3.0 + std::cos(b)) * std::sin(a)),
                                       float(std::sin(b))});
            }
        auto id = [&](int i, int j) { return uint32_t((i % u) * v + (j % v)); };
        for (int i = 0; i < u; ++i)
            for (int j = 0; j < v; ++j)
                triangles.insert(triangles.end(),
                                 {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        // The triangle count before anything is appended, 200 * 100 * 2 = 40,000. The loops below
        // run to this number, so they alter or copy grid triangles only, never the repeats or fins
        // added meanwhile.
        const size_t clean = triangles.size() / 3;
        // Swapping two corners reverses the winding. This has to come before the repeats are made:
        // triangle 0 is both turned and repeated, and its copy must have the same turn to be
        // recognised as a repeat.
        for (size_t t = 0; t < clean; t += 53)
            std::swap(triangles[3 * t + 1], triangles[3 * t + 2]);
        // The three indices are copied into the initializer list before the vector grows, so
        // reading from the vector being extended is sound even when it reallocates.
        for (size_t t = 0; t < clean; t += 10)
            triangles.insert(triangles.end(), {triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]});
        // A fin runs over the first edge in the same direction as the triangle it stands on, and
        // is the third face there. Its two other edges belong to it alone, so they are open and
        // enter none of the reference's lists.
        for (size_t t = 5; t < clean; t += 37)
        {
            const float* p = &xyz[3 * triangles[3 * t]];
            const float* q = &xyz[3 * triangles[3 * t + 1]];
            // The index of the vertex about to be added, so it must be taken before the insert;
            // the first fin gets 20000. p and q point into xyz and may dangle once it has grown,
            // so they are not used after that insert.
            const uint32_t apex = uint32_t(xyz.size() / 3);
            // Out of the surface, off the edge's middle.
            xyz.insert(xyz.end(), {0.5f * (p[0] + q[0]) * 1.1f, 0.5f * (p[1] + q[1]) * 1.1f, 0.5f * (p[2] + q[2]) + 0.2f});
            triangles.insert(triangles.end(), {triangles[3 * t], triangles[3 * t + 1], apex});
        }
    }

    // Undirected edges of welded vertices, each with its faces and the
    // directions they run it in.
    struct Edge
    {
        uint32_t a, b; // as the first face runs it
        std::vector<int> faces;
        bool consistent = true; // two faces, running it opposite ways
    };

    // Builds the welded edge map and fills normals with one unit normal per triangle. A repeated
    // triangle keeps a zero normal, which is never read, because no edge lists that face.
    std::vector<Edge> Edges(std::vector<float>& normals) const
    {
        const size_t faces = triangles.size() / 3;
        std::map<std::array<float, 3>, uint32_t> weldOf;
        std::vector<uint32_t> weld(xyz.size() / 3);
        for (size_t i = 0; i < weld.size(); ++i)
            weld[i] = weldOf.emplace(std::array<float, 3>{xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]}, uint32_t(i))
                          .first->second;
        std::set<std::array<uint32_t, 3>> seen;
        std::map<uint64_t, size_t> index;
        std::vector<Edge> edges;
        normals.assign(faces * 3, 0.0f);
        for (size_t f = 0; f < faces; ++f)
        {
            const uint32_t w[3] = {weld[triangles[3 * f]], weld[triangles[3 * f + 1]], weld[triangles[3 * f + 2]]};
            // Starting from the smallest vertex makes the key independent of the corner a triangle
            // begins with but not of its turn: (7, 2, 5) and (2, 5, 7) both give {2, 5, 7}, while
            // the reversed (7, 5, 2) gives {2, 7, 5} and stays a triangle of its own.
            const int first = int(std::min_element(w, w + 3) - w);
            if (!seen.insert({w[first], w[(first + 1) % 3], w[(first + 2) % 3]}).second)
                continue; // a repeat
            const float *p0 = &xyz[3 * triangles[3 * f]], *p1 = &xyz[3 * triangles[3 * f + 1]],
                        *p2 = &xyz[3 * triangles[3 * f + 2]];
            const float d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float e[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
            float n[3] = {d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2], d[0] * e[1] - d[1] * e[0]};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (int k = 0; k < 3; ++k)
                normals[3 * f + size_t(k)] = n[k] / length;
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t a = w[k], b = w[(k + 1) % 3];
                const auto [it, added] = index.emplace(Key(a, b), edges.size());
                if (added)
                    edges.push_back(Edge{a, b, {int(f)}, true});
                else
                {
                    Edge& edge = edges[it->second];
                    // Must be evaluated before the face is added, since it asks for exactly one
                    // face so far. If the first face runs 3 to 8, a second running 8 to 3 has b =
                    // 3 = edge.a and keeps the flag; one running 3 to 8 clears it, and so does any
                    // third face.
                    edge.consistent = edge.consistent && edge.faces.size() == 1 && edge.a == b;
                    edge.faces.push_back(int(f));
                }
            }
        }
        return edges;
    }
};

// Works out the expected edges first, then runs the library on the same mesh and compares the
// three lists. The time it reports covers the library calls only and goes into none of the figures
// main prints.
void BM_ImperfectMesh(benchmark::State& state)
{
    const ImperfectMesh mesh;
    std::vector<float> normals;
    const std::vector<ImperfectMesh::Edge> edges = mesh.Edges(normals);
    Objects::AutoPtr<Devices::AVertexBuffer> vb = new Devices::AVertexBuffer(
        Devices::FormatCache::Acquire(Devices::eVFPosition), int(mesh.xyz.size() / 3), mesh.xyz.data());
    Objects::AutoPtr<Devices::AIndexBuffer> ib =
        new Devices::AIndexBuffer(int(mesh.triangles.size()), 4, mesh.triangles.data());
    PerspectiveContext context;
    Devices::ADrawContext* dc = context.dc.Get();
    const vec3<float> eye(7.0f, -9.0f, 5.0f);
    Objects::AutoPtr<Objects::SharedMatrix> view(
        new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(eye, vec3<float>(0, 0, 0), vec3<float>(0, 0, 1))));
    dc->ViewMatrix(view.Get());
    // A larger angle has a smaller cosine, so a crease is a product at or below this value, about
    // 0.719. The angle must stay the same as the 44 passed to GetFeatureEdges.
    const float creaseCos = std::cos(44.0f / 180.0f * 3.14159265358979f);

    // The reference's edges.
    std::vector<float> features, contours, silhouette;
    size_t nonManifold = 0;
    for (const ImperfectMesh::Edge& e : edges)
    {
        const float *p = &mesh.xyz[3 * size_t(e.a)], *q = &mesh.xyz[3 * size_t(e.b)];
        // An edge on which no single pair of opposite faces exists: more than two faces, or two
        // that run it the same way, as beside a wrongly wound triangle.
        const bool shared = e.faces.size() > 2 || (e.faces.size() == 2 && !e.consistent);
        nonManifold += shared;
        // Two tests with opposite signs: the inexact one uses the ray from the eye and the float
        // normal, as Reference::Contours does, the exact one the vector to the eye in double, as
        // Reference::Silhouette does. Results may therefore be compared only with others of the
        // same kind.
        auto facing = [&](int f, bool exact)
        {
            const float* n = &normals[3 * size_t(f)];
            if (!exact)
            {
                const float v[3] = {p[0] - eye.x, p[1] - eye.y, p[2] - eye.z};
                return v[0] * n[0] + v[1] * n[1] + v[2] * n[2] >= 0;
            }
            // As the exact silhouette: the face's plane through its first corner.
            const uint32_t* c = &mesh.triangles[3 * size_t(f)];
            const float *a = &mesh.xyz[3 * c[0]], *b = &mesh.xyz[3 * c[1]], *d = &mesh.xyz[3 * c[2]];
            const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
            const double w[3] = {double(d[0]) - b[0], double(d[1]) - b[1], double(d[2]) - b[2]};
            const double m[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            return m[0] * (double(eye.x) - a[0]) + m[1] * (double(eye.y) - a[1]) + m[2] * (double(eye.z) - a[2]) > 0;
        };
        // True as soon as one face looks another way than the first. For two faces this is the
        // plain front/back test; for three, front, front and back is mixed as well.
        bool mixed = false;
        for (int f : e.faces)
            mixed = mixed || facing(f, true) != facing(e.faces[0], true);
        // Such an edge is a feature whatever its angle, and the continue keeps it from being
        // tested as a crease or a contour, since both rules need two consistently wound faces.
        if (shared)
        {
            features.insert(features.end(), {p[0], p[1], p[2], q[0], q[1], q[2]});
            if (mixed)
                silhouette.insert(silhouette.end(), {p[0], p[1], p[2], q[0], q[1], q[2]});
            continue;
        }
        if (e.faces.size() != 2)
            continue;
        const float* nf = &normals[3 * size_t(e.faces[0])];
        const float* ng = &normals[3 * size_t(e.faces[1])];
        // The clamp keeps a product that rounding has pushed past 1 within the range of a cosine.
        // Faces at a right angle give 0 and pass; neighbours around the tube turn by about 3.6
        // degrees, give about 0.998 and do not.
        if (std::clamp(nf[0] * ng[0] + nf[1] * ng[1] + nf[2] * ng[2], -1.0f, 1.0f) <= creaseCos)
            features.insert(features.end(), {p[0], p[1], p[2], q[0], q[1], q[2]});
        if (facing(e.faces[0], false) != facing(e.faces[1], false))
            contours.insert(contours.end(), {p[0], p[1], p[2], q[0], q[1], q[2]});
        if (mixed)
            silhouette.insert(silhouette.end(), {p[0], p[1], p[2], q[0], q[1], q[2]});
    }

    std::vector<vec3<float>> ourFeatures, ourContours, ourSilhouette;
    for (auto _ : state)
    {
        // Topology, connectivity and analysis are made anew in each iteration and the output lists
        // cleared, so the lists compared afterwards hold the edges of one run.
        Graphics::TempEdge topology;
        const auto t0 = Clock::now();
        topology.Initialize(vb.Get(), ib.Get());
        std::vector<uint32_t> colours;
        Graphics::LineConnectivity connectivity(nullptr, Graphics::eEdgeConnectivity);
        ourFeatures.clear();
        ourContours.clear();
        topology.GetFeatureEdges(*dc, Objects::ADevMatrix(), false, 44.0f, -1.0f, ourFeatures, colours, connectivity,
                                 false, 45.0f);
        topology.GetContour(*dc, Objects::ADevMatrix(), false, false, false, false, ourContours, connectivity, false,
                            180, false);
        Objects::AutoPtr<Devices::MeshData> data = new Devices::MeshData;
        data->Initialize(ib.Get(), vb.Get(), Objects::EPRIMITIVE_TRIANGLELIST);
        data->InitializeVertexBindings(0.0);
        data->BuildDualVerticesChannel();
        ourSilhouette.clear();
        Devices::MeshDualVerticesChannel::GetPerspSilhouette(eye, ourSilhouette, *data);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // An empty reference list counts as a failure, so a check cannot pass merely because neither
    // side found an edge.
    auto same = [](const std::vector<vec3<float>>& ours, const std::vector<float>& reference)
    { return !reference.empty() && Segments(&ours[0].x, ours.size() / 2) == Segments(reference.data(), reference.size() / 6); };
    BenchSupport::SameWork::Check("feature edges of a mesh with repeated triangles, fins and wrongly wound triangles "
                                  "against the welded edge map",
                                  same(ourFeatures, features), "ours %zu, reference %zu (%zu non-manifold)",
                                  ourFeatures.size() / 2, features.size() / 6, nonManifold);
    BenchSupport::SameWork::Check("contours of that mesh against the welded edge map", same(ourContours, contours),
                                  "ours %zu, reference %zu", ourContours.size() / 2, contours.size() / 6);
    BenchSupport::SameWork::Check("exact silhouette of that mesh against the welded edge map",
                                  same(ourSilhouette, silhouette), "ours %zu, reference %zu",
                                  ourSilhouette.size() / 2, silhouette.size() / 6);
}

// The times come from SetIterationTime, hence the manual timing. One iteration is enough for the
// topology and view benchmarks, as Best already repeats the work inside it.
BENCHMARK(BM_Topology)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImperfectMesh)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Views)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

// Runs the benchmarks, prints the figures they left in the map, and returns the result of the
// same-work checks. The ratios are printed next to their targets but do not affect the exit code.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Stops with 1 before any benchmark has run if an argument is left over.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& f = Figures();
    std::printf("\nEdge extraction on a bumpy torus of 1,000,000 triangles, one thread (best of %d):\n", kRepeats);
    std::printf("  TempEdge::Initialize %.1f ms (all threads %.1f ms), Poly_Connect %.1f ms, reference %.1f ms\n",
                f["initialize"] * 1e3, f["initialize_all_threads"] * 1e3, f["poly_connect"] * 1e3,
                f["reference_build"] * 1e3);
    std::printf("  per view: contours %.2f ms, their loop %.2f ms; exact silhouette %.3f ms, its loop %.2f ms\n",
                f["contour"] * 1e3, f["contour_loop"] * 1e3, f["silhouette"] * 1e3, f["silhouette_loop"] * 1e3);
    std::printf("  Initialize / Poly_Connect = %.2f (target <= 2)\n", f["initialize"] / f["poly_connect"]);
    std::printf("  contours / loop = %.2f (target <= 1.2)\n", f["contour"] / f["contour_loop"]);
    std::printf("  exact silhouette / loop = %.3f (target <= 0.25)\n", f["silhouette"] / f["silhouette_loop"]);
    // The last ratio charges each view its share of the analysis: with 20 views, an analysis of
    // 200 ms would add 10 ms to every silhouette before it is divided by the loop's time.
    std::printf("  the exact silhouette's mesh analysis with its dual-vertex channel %.1f ms (%.2f x Poly_Connect); "
                "with it shared by the %d views, exact silhouette / loop = %.3f\n",
                f["silhouette_build"] * 1e3, f["silhouette_build"] / f["poly_connect"], kViews,
                (f["silhouette"] + f["silhouette_build"] / kViews) / f["silhouette_loop"]);
    return BenchSupport::SameWork::Report();
}

#include "platform/devices/meshes/analysis/MeshDualVerticesChannel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include <tbb/parallel_sort.h>

#include "platform/devices/meshes/analysis/MeshData.h"
#include "platform/devices/meshes/analysis/MeshEdgeMatchChannel.h"

namespace Vyx::Devices
{
namespace
{
constexpr int kLeafSize = 8;
static_assert(2 * kLeafSize <= 32, "a leaf's faces must fit a 32-bit mask");
constexpr int kFanOut = 8;

// Spreads the low 10 bits of x to every third bit.
inline uint32_t Spread(uint32_t x)
{
    x &= 0x3ff;
    x = (x | (x << 16)) & 0x030000ff;
    x = (x | (x << 8)) & 0x0300f00f;
    x = (x | (x << 4)) & 0x030c30c3;
    x = (x | (x << 2)) & 0x09249249;
    return x;
}

inline double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

bool MeshDualVerticesChannel::Build(const MeshData& mesh)
{
    const MeshEdgeMatchChannel* match = mesh.EdgeMatchChannel();
    if (!match)
        return false;
    const int faces = mesh.TriangleCount();
    try
    {
        mPlanes.assign(size_t(faces) * 4, 0.0);
        mEdges.clear();
        mClusters.clear();
        mRoots = mRootCount = 0;
        std::vector<int> open; // corners of boundary edges
        double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        mOffsetScale = 0;
        for (int f = 0; f < faces; ++f)
        {
            if (!mesh.IsValidFace(f))
                continue;
            const float *p0 = mesh.Position(mesh.Corner(3 * f)), *p1 = mesh.Position(mesh.Corner(3 * f + 1)),
                        *p2 = mesh.Position(mesh.Corner(3 * f + 2));
            const double u[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
            const double w[3] = {double(p2[0]) - p1[0], double(p2[1]) - p1[1], double(p2[2]) - p1[2]};
            double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const double length = std::sqrt(Dot(n, n));
            double* plane = &mPlanes[size_t(f) * 4];
            for (int k = 0; k < 3; ++k)
            {
                plane[k] = n[k] / length;
                lo[k] = std::min(lo[k], double(p0[k]));
                hi[k] = std::max(hi[k], double(p0[k]));
            }
            const double p[3] = {p0[0], p0[1], p0[2]};
            plane[3] = Dot(plane, p);
            mOffsetScale = std::max(mOffsetScale, std::fabs(plane[3]) + std::sqrt(Dot(p, p)));
            for (int k = 0; k < 3; ++k)
            {
                const int c = 3 * f + k, t = match->Twin(c);
                if (t >= 0 && t < c)
                    mEdges.push_back(DualEdge{int(mesh.Corner(c)), int(mesh.Corner(3 * f + (k + 1) % 3)), f, t / 3});
                else if (t == MeshEdgeMatchChannel::kBoundary)
                    open.push_back(c);
            }
        }
        StitchSeams(mesh, open, lo, hi);
        if (mEdges.empty())
            return true;
        // Order the edges along a Morton curve of their midpoints.
        std::vector<uint64_t> keys(mEdges.size());
        double scale[3];
        for (int k = 0; k < 3; ++k)
            scale[k] = hi[k] > lo[k] ? 1023.0 / (hi[k] - lo[k]) : 0.0;
        for (size_t i = 0; i < mEdges.size(); ++i)
        {
            const float *a = mesh.Position(uint32_t(mEdges[i].v0)), *b = mesh.Position(uint32_t(mEdges[i].v1));
            uint32_t q[3];
            for (int k = 0; k < 3; ++k)
            {
                const double m = (double(a[k]) + b[k]) * 0.5;
                q[k] = uint32_t(std::clamp((m - lo[k]) * scale[k], 0.0, 1023.0));
            }
            keys[i] = uint64_t(Spread(q[0]) | Spread(q[1]) << 1 | Spread(q[2]) << 2) << 32 | i;
        }
        tbb::parallel_sort(keys.begin(), keys.end());
        std::vector<DualEdge> sorted(mEdges.size());
        for (size_t i = 0; i < keys.size(); ++i)
            sorted[i] = mEdges[size_t(keys[i] & 0xffffffffu)];
        mEdges.swap(sorted);

        // The leaves, then every level of the tree up to fewer than kFanOut roots.
        const int edges = int(mEdges.size());
        mClusters.reserve(size_t(edges / kLeafSize + 1) * 8 / 7 + 8);
        for (int first = 0; first < edges; first += kLeafSize)
            mClusters.push_back(Cluster{first, std::min(kLeafSize, edges - first), -1, 0, 0, 0, {}, {}, 0, 0, 0, 0});
        int level = 0, levelCount = int(mClusters.size());
        while (levelCount > kFanOut)
        {
            const int next = int(mClusters.size());
            for (int c = level; c < level + levelCount; c += kFanOut)
            {
                const int children = std::min(kFanOut, level + levelCount - c);
                const Cluster& a = mClusters[size_t(c)];
                const Cluster& z = mClusters[size_t(c + children - 1)];
                mClusters.push_back(Cluster{a.first, z.first + z.count - a.first, c, children, 0, 0, {}, {}, 0, 0, 0, 0});
            }
            level = next;
            levelCount = int(mClusters.size()) - next;
        }
        mRoots = level;
        mRootCount = levelCount;
        for (Cluster& cl : mClusters)
            Bound(cl, mesh);

        // Every leaf gets its own run of planes, its faces in the order its
        // edges first name them, so that a leaf's facing tests read one block
        // and test each of its faces once.
        std::vector<int> local(size_t(faces), -1);
        std::vector<double> planes;
        planes.reserve(mPlanes.size() * 3 / 2);
        for (size_t l = 0; l < mClusters.size() && mClusters[l].childCount == 0; ++l)
        {
            Cluster& leaf = mClusters[l];
            leaf.planeFirst = int(planes.size() / 4);
            for (int i = leaf.first; i < leaf.first + leaf.count; ++i)
                for (int* face : {&mEdges[size_t(i)].f, &mEdges[size_t(i)].g})
                {
                    int& to = local[size_t(*face)];
                    if (to < leaf.planeFirst)
                    {
                        to = int(planes.size() / 4);
                        planes.insert(planes.end(), &mPlanes[size_t(*face) * 4], &mPlanes[size_t(*face) * 4] + 4);
                    }
                    *face = to - leaf.planeFirst;
                }
            leaf.planeCount = int(planes.size() / 4) - leaf.planeFirst;
        }
        mPlanes.swap(planes);
        // The edges' end points, copied in the same order.
        std::vector<int> vertex(size_t(mesh.VertexCount()), -1);
        mPoints.clear();
        for (DualEdge& e : mEdges)
            for (int* v : {&e.v0, &e.v1})
            {
                int& to = vertex[size_t(*v)];
                if (to < 0)
                {
                    to = int(mPoints.size() / 3);
                    const float* p = mesh.Position(uint32_t(*v));
                    mPoints.insert(mPoints.end(), p, p + 3);
                }
                *v = to;
            }
    }
    catch (const std::bad_alloc&)
    {
        mPlanes.clear();
        mPoints.clear();
        mEdges.clear();
        mClusters.clear();
        mRoots = mRootCount = 0;
        return false;
    }
    return true;
}

void MeshDualVerticesChannel::StitchSeams(const MeshData& mesh, const std::vector<int>& open, const double* lo,
                                          const double* hi)
{
    if (open.size() < 2)
        return;
    // Positions that differ by rounding only, as on the seam of a surface
    // closed by computing its first row again (sin(2 pi) is not 0 in floats).
    double size = 0;
    for (int k = 0; k < 3; ++k)
        size = std::max({size, hi[k] - lo[k], std::fabs(lo[k]), std::fabs(hi[k])});
    const double tolerance = 1e-6 * size;
    struct Open
    {
        double mid;
        int corner;
    };
    std::vector<Open> order;
    order.reserve(open.size());
    auto start = [&](int c) { return mesh.Position(mesh.Corner(c)); };
    auto end = [&](int c) { return mesh.Position(mesh.Corner(3 * (c / 3) + (c % 3 + 1) % 3)); };
    for (int c : open)
        order.push_back(Open{(double(start(c)[0]) + end(c)[0]) * 0.5, c});
    std::sort(order.begin(), order.end(), [](const Open& a, const Open& b) { return a.mid < b.mid; });
    auto near = [&](const float* a, const float* b)
    {
        return std::fabs(double(a[0]) - b[0]) <= tolerance && std::fabs(double(a[1]) - b[1]) <= tolerance &&
               std::fabs(double(a[2]) - b[2]) <= tolerance;
    };
    std::vector<uint8_t> used(order.size(), 0);
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (used[i])
            continue;
        const int c = order[i].corner;
        // An edge shorter than the rounding (as around a pole whose points
        // were not welded) draws nothing and could be paired with any other.
        if (near(start(c), end(c)))
            continue;
        for (size_t j = i + 1; j < order.size() && order[j].mid - order[i].mid <= tolerance; ++j)
        {
            const int d = order[j].corner;
            // The same edge run the other way by a face of the other side.
            if (used[j] || c / 3 == d / 3 || !near(start(c), end(d)) || !near(end(c), start(d)))
                continue;
            used[i] = used[j] = 1;
            mEdges.push_back(DualEdge{int(mesh.Corner(c)), int(mesh.Corner(3 * (c / 3) + (c % 3 + 1) % 3)), c / 3, d / 3});
            break;
        }
    }
}

void MeshDualVerticesChannel::Bound(Cluster& cl, const MeshData& mesh) const
{
    double bl[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, bh[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double axis[3] = {0, 0, 0};
    for (int i = cl.first; i < cl.first + cl.count; ++i)
        for (int face : {mEdges[size_t(i)].f, mEdges[size_t(i)].g})
        {
            const double* n = &mPlanes[size_t(face) * 4];
            const float* p = mesh.Position(mesh.Corner(3 * face));
            for (int k = 0; k < 3; ++k)
            {
                axis[k] += n[k];
                bl[k] = std::min(bl[k], double(p[k]));
                bh[k] = std::max(bh[k], double(p[k]));
            }
        }
    const double length = std::sqrt(Dot(axis, axis));
    for (int k = 0; k < 3; ++k)
    {
        cl.centre[k] = (bl[k] + bh[k]) * 0.5;
        cl.axis[k] = length > 0 ? axis[k] / length : 0.0;
    }
    cl.delta = 0;
    cl.deltaSquared = 0;
    cl.offsetMin = HUGE_VAL;
    cl.offsetMax = -HUGE_VAL;
    for (int i = cl.first; i < cl.first + cl.count; ++i)
        for (int face : {mEdges[size_t(i)].f, mEdges[size_t(i)].g})
        {
            const double* n = &mPlanes[size_t(face) * 4];
            const double dn[3] = {n[0] - cl.axis[0], n[1] - cl.axis[1], n[2] - cl.axis[2]};
            cl.delta = std::max(cl.delta, std::sqrt(Dot(dn, dn)));
            const double offset = n[3] - Dot(n, cl.centre);
            cl.offsetMin = std::min(cl.offsetMin, offset);
            cl.offsetMax = std::max(cl.offsetMax, offset);
        }
    // Widened a little so that comparing squares never culls what comparing
    // the roots would keep.
    cl.deltaSquared = cl.delta * cl.delta * (1.0 + 1e-12);
}

template <class Facing>
void MeshDualVerticesChannel::Collect(const Facing& facing, std::vector<vec3<float>>& list) const
{
    auto leaf = [&](const Cluster& cl)
    {
        uint32_t front = 0;
        const double* planes = &mPlanes[size_t(cl.planeFirst) * 4];
        for (int k = 0; k < cl.planeCount; ++k)
            front |= uint32_t(facing(planes + 4 * k)) << k;
        for (int i = cl.first; i < cl.first + cl.count; ++i)
        {
            const DualEdge& e = mEdges[size_t(i)];
            if (((front >> e.f) ^ (front >> e.g)) & 1u)
            {
                const float *a = &mPoints[size_t(e.v0) * 3], *b = &mPoints[size_t(e.v1) * 3];
                list.push_back(vec3<float>{a[0], a[1], a[2]});
                list.push_back(vec3<float>{b[0], b[1], b[2]});
            }
        }
    };
    // Clusters whose bound crosses, still to be opened. The children of a
    // cluster are tested together; when they are leaves, the planes and
    // edges of those that cross are fetched before the first is read, so
    // that their cache misses overlap.
    int stack[64 * kFanOut];
    int top = 0;
    auto open = [&](int first, int count)
    {
        if (mClusters[size_t(first)].childCount > 0)
        {
            for (int c = first + count - 1; c >= first; --c)
                if (facing.MayCross(mClusters[size_t(c)]))
                    stack[top++] = c;
            return;
        }
        int crossing[kFanOut];
        int n = 0;
        for (int c = first; c < first + count; ++c)
        {
            const Cluster& cl = mClusters[size_t(c)];
            if (!facing.MayCross(cl))
                continue;
            crossing[n++] = c;
            const char* planes = reinterpret_cast<const char*>(&mPlanes[size_t(cl.planeFirst) * 4]);
            for (int k = 0; k < cl.planeCount * 32; k += 64)
                __builtin_prefetch(planes + k);
            const char* edges = reinterpret_cast<const char*>(&mEdges[size_t(cl.first)]);
            __builtin_prefetch(edges);
            __builtin_prefetch(edges + 64);
        }
        for (int i = 0; i < n; ++i)
            leaf(mClusters[size_t(crossing[i])]);
    };
    if (mClusters.empty())
        return;
    open(mRoots, mRootCount);
    while (top > 0)
    {
        const Cluster& cl = mClusters[size_t(stack[--top])];
        open(cl.firstChild, cl.childCount);
    }
}

bool MeshDualVerticesChannel::GetPerspSilhouette(const vec3<float>& eye, std::vector<vec3<float>>& list,
                                                 MeshData& mesh)
{
    const MeshDualVerticesChannel* self = mesh.DualVerticesChannel();
    if (!self || !std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z))
        return false;
    struct Facing
    {
        double e[3];
        double margin;
        bool operator()(const double* plane) const { return Dot(plane, e) - plane[3] > 0.0; }
        // n . e - d over the cluster's faces lies within
        // a . E -+ delta |E| - [offsetMax, offsetMin], E = e - centre; the
        // cluster is skipped when that range has one sign (compared squared).
        bool MayCross(const Cluster& cl) const
        {
            const double E[3] = {e[0] - cl.centre[0], e[1] - cl.centre[1], e[2] - cl.centre[2]};
            const double along = Dot(cl.axis, E), spread2 = cl.deltaSquared * Dot(E, E);
            const double above = along - cl.offsetMax - margin, below = cl.offsetMin - along - margin;
            return !((above > 0 && above * above > spread2) || (below > 0 && below * below > spread2));
        }
    } facing{{eye.x, eye.y, eye.z}, 0};
    facing.margin = 1e-9 * (std::sqrt(Dot(facing.e, facing.e)) + self->mOffsetScale + 1.0);
    self->Collect(facing, list);
    return true;
}

bool MeshDualVerticesChannel::GetOrthoSilhouette(const vec3<float>& direction, std::vector<vec3<float>>& list,
                                                 MeshData& mesh)
{
    const MeshDualVerticesChannel* self = mesh.DualVerticesChannel();
    if (!self || !std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z))
        return false;
    struct Facing
    {
        double d[3];
        double margin;
        bool operator()(const double* plane) const { return Dot(plane, d) < 0.0; }
        bool MayCross(const Cluster& cl) const
        {
            const double along = Dot(cl.axis, d), spread2 = cl.deltaSquared * Dot(d, d);
            const double above = along - margin, below = -along - margin;
            return !((above > 0 && above * above > spread2) || (below > 0 && below * below > spread2));
        }
    } facing{{direction.x, direction.y, direction.z}, 0};
    facing.margin = 1e-12 * (std::sqrt(Dot(facing.d, facing.d)) + 1.0);
    self->Collect(facing, list);
    return true;
}
} // namespace Vyx::Devices

#include "platform/devices/meshes/analysis/MeshDualVerticesChannel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include <tbb/parallel_sort.h>

#include "platform/devices/meshes/analysis/MeshData.h"
#include "platform/devices/meshes/analysis/MeshEdgeMatchChannel.h"

namespace Vyx::Devices
{
namespace
{
constexpr int kLeafSize = 16;
static_assert(2 * kLeafSize <= 32, "a leaf's faces must fit a 32-bit mask");
constexpr int kFanOut = 8;
static_assert(kFanOut < 256 && kLeafSize < 256, "counts are kept in bytes");
// The quick facing test n . w.xyz - d w.w of a leaf reads each unit normal
// in steps of 1/32767 (a component off by at most 0.5/32767 < 2^-16) and d
// rounded to a float (2^-24), and runs in floats (four products and three
// sums, below 4 2^-24 of |w.xyz|_1 + |d w.w|). It lies within
// 2^-15 |w.xyz|_1 + 2^-21 |d w.w| of the exact test; twice that is kept.
constexpr float kNormalSteps = 32767.0f;
constexpr float kNormalReach = 1.0f / (1 << 14);
constexpr float kFloatReach = 1.0f / (1 << 20);

// Asks for every cache line of [p, p + bytes) ahead of its reading.
inline void Fetch(const void* p, size_t bytes)
{
    constexpr uintptr_t kLine = 64;
    const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~(kLine - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(p) + bytes;
    for (uintptr_t line = first; line < end; line += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// The part of the reach that does not depend on the plane, with a floor
// for the absolute rounding of numbers too small for a float's precision.
inline float FloatReach(const float* w)
{
    return float(kNormalReach * (std::fabs(double(w[0])) + std::fabs(double(w[1])) + std::fabs(double(w[2])))) +
           1e-30f;
}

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
        mLeafPlanes.clear();
        mLeafFaces.clear();
        mEdgeFaces.clear();
        mEdgePoints.clear();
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
        mSharedPoints.clear();
        mSharedStart.assign(1, 0);
        mSharedFaces.clear();
        for (int e = 0; e < match->SharedEdgeCount(); ++e)
        {
            const int c = match->SharedEdgeCorner(e);
            const float *a = mesh.Position(mesh.Corner(c)), *b = mesh.Position(mesh.Corner(3 * (c / 3) + (c % 3 + 1) % 3));
            mSharedPoints.insert(mSharedPoints.end(), {a[0], a[1], a[2], b[0], b[1], b[2]});
            int count;
            const int* faces = match->SharedEdgeFaces(e, count);
            mSharedFaces.insert(mSharedFaces.end(), faces, faces + count);
            mSharedStart.push_back(int(mSharedFaces.size()));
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
        std::vector<int> ends; // each cluster's end of edges
        ends.reserve(mClusters.capacity());
        for (int first = 0; first < edges; first += kLeafSize)
        {
            const int count = std::min(kLeafSize, edges - first);
            mClusters.push_back(Cluster{{}, {}, 0, 0, 0, first, -1, uint8_t(count), 0, 0, 0});
            ends.push_back(first + count);
        }
        int level = 0, levelCount = int(mClusters.size());
        while (levelCount > kFanOut)
        {
            const int next = int(mClusters.size());
            for (int c = level; c < level + levelCount; c += kFanOut)
            {
                const int children = std::min(kFanOut, level + levelCount - c);
                mClusters.push_back(Cluster{{}, {}, 0, 0, 0, mClusters[size_t(c)].first, c, 0, uint8_t(children), 0,
                                            uint8_t(mClusters[size_t(c)].level + 1)});
                ends.push_back(ends[size_t(c + children - 1)]);
            }
            level = next;
            levelCount = int(mClusters.size()) - next;
        }
        mRoots = level;
        mRootCount = levelCount;
        for (size_t c = 0; c < mClusters.size(); ++c)
            Bound(mClusters[c], mClusters[c].first, ends[c], mesh);

        // Every leaf gets its own run of planes, its faces in the order its
        // edges first name them, so that a leaf's facing tests read one block
        // and test each of its faces once. The run holds the planes rounded
        // to ten bytes (d as a float, the normal in 16-bit steps), component
        // by component (all d, all x, all y, all z: the tests run side by
        // side), with the faces they belong to: a test the rounding cannot
        // settle is made on the face's exact plane.
        std::vector<int> local(size_t(faces), -1);
        mLeafPlanes.clear();
        mLeafFaces.clear();
        mLeafPlanes.reserve(mPlanes.size() / 4 * 5 * 3 / 2);
        mLeafFaces.reserve(mPlanes.size() * 3 / 8);
        for (size_t l = 0; l < mClusters.size() && mClusters[l].childCount == 0; ++l)
        {
            Cluster& leaf = mClusters[l];
            const int planeFirst = int(mLeafFaces.size());
            leaf.link = planeFirst;
            for (int i = leaf.first; i < leaf.first + leaf.count; ++i)
                for (int* face : {&mEdges[size_t(i)].f, &mEdges[size_t(i)].g})
                {
                    int& to = local[size_t(*face)];
                    if (to < planeFirst)
                    {
                        to = int(mLeafFaces.size());
                        mLeafFaces.push_back(*face);
                    }
                    *face = to - planeFirst;
                }
            const int count = int(mLeafFaces.size()) - planeFirst;
            leaf.planeCount = uint8_t(count);
            // Five 16-bit words a face: d as a float, then the normals in steps.
            for (int i = 0; i < count; ++i)
            {
                const float d = float(mPlanes[size_t(mLeafFaces[size_t(planeFirst + i)]) * 4 + 3]);
                int16_t words[2];
                std::memcpy(words, &d, sizeof d);
                mLeafPlanes.insert(mLeafPlanes.end(), words, words + 2);
            }
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < count; ++i)
                {
                    const double c = mPlanes[size_t(mLeafFaces[size_t(planeFirst + i)]) * 4 + size_t(k)];
                    mLeafPlanes.push_back(int16_t(std::lround(std::clamp(c, -1.0, 1.0) * kNormalSteps)));
                }
        }
        // What a view reads of the edges: their faces, two bytes an edge,
        // and apart, their end points, read only for the edges it emits.
        mEdgeFaces.resize(mEdges.size() * 2);
        mEdgePoints.resize(mEdges.size() * 6);
        for (size_t i = 0; i < mEdges.size(); ++i)
        {
            const DualEdge& e = mEdges[i];
            mEdgeFaces[2 * i] = uint8_t(e.f);
            mEdgeFaces[2 * i + 1] = uint8_t(e.g);
            const float *a = mesh.Position(uint32_t(e.v0)), *b = mesh.Position(uint32_t(e.v1));
            std::copy(a, a + 3, &mEdgePoints[6 * i]);
            std::copy(b, b + 3, &mEdgePoints[6 * i + 3]);
        }
        mEdges = std::vector<DualEdge>();
    }
    catch (const std::bad_alloc&)
    {
        mPlanes.clear();
        mLeafPlanes.clear();
        mLeafFaces.clear();
        mEdgeFaces.clear();
        mEdgePoints.clear();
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

namespace
{
// The nearest float at or above x, and at or below it.
inline float Above(double x)
{
    float f = float(x);
    if (double(f) < x)
        f = std::nextafter(f, HUGE_VALF);
    return f;
}

inline float Below(double x)
{
    float f = float(x);
    if (double(f) > x)
        f = std::nextafter(f, -HUGE_VALF);
    return f;
}
} // namespace

void MeshDualVerticesChannel::Bound(Cluster& cl, int first, int end, const MeshData& mesh) const
{
    double bl[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, bh[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double axis[3] = {0, 0, 0};
    for (int i = first; i < end; ++i)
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
    // The centre and axis as stored; the bounds are taken about them.
    double centre[3], a[3];
    for (int k = 0; k < 3; ++k)
    {
        cl.centre[k] = float((bl[k] + bh[k]) * 0.5);
        cl.axis[k] = float(length > 0 ? axis[k] / length : 0.0);
        centre[k] = cl.centre[k];
        a[k] = cl.axis[k];
    }
    double deltaSquared = 0, offsetMin = HUGE_VAL, offsetMax = -HUGE_VAL;
    for (int i = first; i < end; ++i)
        for (int face : {mEdges[size_t(i)].f, mEdges[size_t(i)].g})
        {
            const double* n = &mPlanes[size_t(face) * 4];
            const double dn[3] = {n[0] - a[0], n[1] - a[1], n[2] - a[2]};
            deltaSquared = std::max(deltaSquared, Dot(dn, dn));
            const double offset = n[3] - Dot(n, centre);
            offsetMin = std::min(offsetMin, offset);
            offsetMax = std::max(offsetMax, offset);
        }
    // Widened a little for the rounding of the squares, then rounded outwards.
    cl.deltaSquared = Above(deltaSquared * (1.0 + 1e-12));
    cl.offsetMin = Below(offsetMin);
    cl.offsetMax = Above(offsetMax);
}

template <class Facing>
void MeshDualVerticesChannel::Collect(const Facing& facing, std::vector<vec3<float>>& list) const
{
    // Which of a leaf's faces are in front, one bit each.
    auto fronts = [&](const Cluster& cl)
    {
        // First on the planes in short, as s = n . w.xyz - d w.w (the face
        // is in front when s > 0); where that could have changed the answer
        // the exact plane decides.
        const int n = cl.planeCount;
        const int16_t* block = &mLeafPlanes[size_t(cl.link) * 5];
        const int16_t *x = block + 2 * n, *y = x + n, *z = y + n;
        const float u0 = facing.w[0] / kNormalSteps, u1 = facing.w[1] / kNormalSteps, u2 = facing.w[2] / kNormalSteps;
        const float w3 = facing.w[3];
        float v[2 * kLeafSize], reach[2 * kLeafSize];
        for (int k = 0; k < n; ++k)
        {
            float d;
            std::memcpy(&d, block + 2 * k, sizeof d);
            v[k] = float(x[k]) * u0 + float(y[k]) * u1 + float(z[k]) * u2 - d * w3;
            reach[k] = facing.reach + kFloatReach * std::fabs(d * w3);
        }
        uint32_t front = 0, unsure = 0;
        for (int k = 0; k < n; ++k)
        {
            front |= uint32_t(v[k] > reach[k]) << k;
            // Not a number is unsure too.
            unsure |= uint32_t(!(std::fabs(v[k]) > reach[k])) << k;
        }
        for (; unsure; unsure &= unsure - 1)
        {
            const int k = std::countr_zero(unsure);
            if (facing(&mPlanes[size_t(mLeafFaces[size_t(cl.link + k)]) * 4]))
                front |= 1u << k;
        }
        return front;
    };
    // Clusters whose bound crosses, still to be opened. The children of a
    // cluster are tested together, and what the next steps read of those
    // that cross is fetched before the first is read, so that the cache
    // misses overlap.
    int stack[64 * kFanOut];
    int top = 0;
    auto fetchChildren = [&](const Cluster& cl)
    { Fetch(&mClusters[size_t(cl.link)], cl.childCount * sizeof(Cluster)); };
    // Leaves are taken in batches of all those under one cluster two levels
    // up: the crossing ones are fetched, then tested, then the end points of
    // their silhouette edges are fetched, then emitted.
    int batch[kFanOut * kFanOut];
    uint32_t silhouette[kFanOut * kFanOut];
    int n = 0;
    auto gather = [&](int c)
    {
        const Cluster& cl = mClusters[size_t(c)];
        if (!facing.MayCross(cl))
            return;
        batch[n++] = c;
        Fetch(&mLeafPlanes[size_t(cl.link) * 5], cl.planeCount * 5 * sizeof(int16_t));
        Fetch(&mEdgeFaces[size_t(cl.first) * 2], cl.count * 2u);
    };
    auto open = [&](int first, int count)
    {
        const int level = mClusters[size_t(first)].level;
        if (level >= 2)
        {
            for (int c = first + count - 1; c >= first; --c)
            {
                const Cluster& cl = mClusters[size_t(c)];
                if (!facing.MayCross(cl))
                    continue;
                stack[top++] = c;
                fetchChildren(cl);
            }
            return;
        }
        n = 0;
        if (level == 1)
        {
            int parents[kFanOut];
            int m = 0;
            for (int c = first; c < first + count; ++c)
                if (facing.MayCross(mClusters[size_t(c)]))
                {
                    parents[m++] = c;
                    fetchChildren(mClusters[size_t(c)]);
                }
            for (int i = 0; i < m; ++i)
            {
                const Cluster& parent = mClusters[size_t(parents[i])];
                for (int c = parent.link; c < parent.link + parent.childCount; ++c)
                    gather(c);
            }
        }
        else
            for (int c = first; c < first + count; ++c)
                gather(c);
        for (int i = 0; i < n; ++i)
        {
            const Cluster& cl = mClusters[size_t(batch[i])];
            const uint32_t front = fronts(cl);
            uint32_t edges = 0;
            // Faces that all look one way hold no silhouette edge.
            const uint32_t all = cl.planeCount >= 32 ? ~uint32_t(0) : (uint32_t(1) << cl.planeCount) - 1;
            if (front != 0 && front != all)
            {
                const uint8_t* faces = &mEdgeFaces[size_t(cl.first) * 2];
                for (int j = 0; j < cl.count; ++j)
                    edges |= (((front >> faces[2 * j]) ^ (front >> faces[2 * j + 1])) & 1u) << j;
                for (uint32_t m = edges; m; m &= m - 1)
                    Fetch(&mEdgePoints[size_t(cl.first + std::countr_zero(m)) * 6], 6 * sizeof(float));
            }
            silhouette[i] = edges;
        }
        for (int i = 0; i < n; ++i)
            for (uint32_t m = silhouette[i]; m; m &= m - 1)
            {
                const float* p = &mEdgePoints[size_t(mClusters[size_t(batch[i])].first + std::countr_zero(m)) * 6];
                list.push_back(vec3<float>{p[0], p[1], p[2]});
                list.push_back(vec3<float>{p[3], p[4], p[5]});
            }
    };
    for (size_t e = 0; e + 1 < mSharedStart.size(); ++e)
    {
        const int first = mSharedStart[e], end = mSharedStart[e + 1];
        const bool front = facing(&mPlanes[size_t(mSharedFaces[size_t(first)]) * 4]);
        bool mixed = false;
        for (int i = first + 1; i < end && !mixed; ++i)
            mixed = facing(&mPlanes[size_t(mSharedFaces[size_t(i)]) * 4]) != front;
        if (mixed)
        {
            const float* p = &mSharedPoints[e * 6];
            list.push_back(vec3<float>{p[0], p[1], p[2]});
            list.push_back(vec3<float>{p[3], p[4], p[5]});
        }
    }
    if (mClusters.empty())
        return;
    open(mRoots, mRootCount);
    while (top > 0)
    {
        const Cluster& cl = mClusters[size_t(stack[--top])];
        open(cl.link, cl.childCount);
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
            const double a[3] = {cl.axis[0], cl.axis[1], cl.axis[2]};
            const double along = Dot(a, E), spread2 = double(cl.deltaSquared) * Dot(E, E);
            const double above = along - cl.offsetMax - margin, below = cl.offsetMin - along - margin;
            return !((above > 0 && above * above > spread2) || (below > 0 && below * below > spread2));
        }
        float w[4];
        float reach;
    } facing{{eye.x, eye.y, eye.z}, 0, {eye.x, eye.y, eye.z, 1.0f}, 0};
    facing.margin = 1e-9 * (std::sqrt(Dot(facing.e, facing.e)) + self->mOffsetScale + 1.0);
    facing.reach = FloatReach(facing.w);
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
            const double a[3] = {cl.axis[0], cl.axis[1], cl.axis[2]};
            const double along = Dot(a, d), spread2 = double(cl.deltaSquared) * Dot(d, d);
            const double above = along - margin, below = -along - margin;
            return !((above > 0 && above * above > spread2) || (below > 0 && below * below > spread2));
        }
        float w[4];
        float reach;
    } facing{{direction.x, direction.y, direction.z}, 0, {-direction.x, -direction.y, -direction.z, 0.0f}, 0};
    facing.margin = 1e-12 * (std::sqrt(Dot(facing.d, facing.d)) + 1.0);
    facing.reach = FloatReach(facing.w);
    self->Collect(facing, list);
    return true;
}
} // namespace Vyx::Devices

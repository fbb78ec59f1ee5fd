/*
 * Cuts a closed outline into triangles by ear clipping and turns them into a mesh. Tessellate
 * samples the curve, drops the repeated closing point and hands the rest to Process, whose point
 * list it then packs into a vertex buffer. Process walks an array of live indices kept
 * counter-clockwise with the help of Area, and asks Snip, which relies on InsideTriangle, whether
 * each corner may be cut. The functions share no state beyond what is passed in, and a failure at
 * any step yields false or null rather than a partial fill.
 */
#include "foundation/geometry/Triangulate.h"

#include <climits>
#include <cstdint>

#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/CoherentSplitMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/IMemoryAllocator.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx::Graphics
{
namespace
{
// Corners whose doubled area is below this are reflex, degenerate or
// collinear. The single-precision value, widened for double outlines.
constexpr float kEarEpsilon = 1e-10f;
} // namespace

template <class T> T Triangulate<T>::Area(const Points& contour)
{
    const int n = contour.Count();
    const vec3<T>* p = contour.Data();
    T a = T(0);
    // q trails i by one and starts at the last point, so the closing edge is counted too. The unit
    // square (0,0) (1,0) (1,1) (0,1) sums to 2 and gives 1; listed backwards it gives -1.
    for (int q = n - 1, i = 0; i < n; q = i++)
        a += p[q].x * p[i].y - p[i].x * p[q].y;
    return a * T(0.5);
}

template <class T> bool Triangulate<T>::InsideTriangle(T Ax, T Ay, T Bx, T By, T Cx, T Cy, T Px, T Py)
{
    const T ax = Cx - Bx, ay = Cy - By;
    const T bx = Ax - Cx, by = Ay - Cy;
    const T cx = Bx - Ax, cy = By - Ay;
    const T apx = Px - Ax, apy = Py - Ay;
    const T bpx = Px - Bx, bpy = Py - By;
    const T cpx = Px - Cx, cpy = Py - Cy;
    const T aCrossBp = ax * bpy - ay * bpx;
    const T cCrossAp = cx * apy - cy * apx;
    const T bCrossCp = bx * cpy - by * cpx;
    // P is on the left of, or on, each of the directed edges BC, CA and AB. Counting the boundary
    // as inside matters to Snip: an outline point lying on the cut line blocks the ear.
    return aCrossBp >= T(0) && bCrossCp >= T(0) && cCrossAp >= T(0);
}

template <class T> bool Triangulate<T>::Snip(const Points& contour, int u, int v, int w, int n, const int* V)
{
    const vec3<T>* pts = contour.Data();
    const vec3<T>& A = pts[V[u]];
    const vec3<T>& B = pts[V[v]];
    const vec3<T>& C = pts[V[w]];
    // Written so that a coordinate that is not a number makes no ear either.
    if (!((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) >= T(kEarEpsilon)))
        return false;
    for (int p = 0; p < n; ++p)
    {
        // Corners are skipped by position, not by coordinates, so another outline point that
        // coincides with one of them still counts as inside and blocks the ear.
        if (p == u || p == v || p == w)
            continue;
        const vec3<T>& P = pts[V[p]];
        if (InsideTriangle(A.x, A.y, B.x, B.y, C.x, C.y, P.x, P.y))
            return false;
    }
    return true;
}

template <class T> bool Triangulate<T>::Process(const Points& contour, Points& result)
{
    const int n = contour.Count();
    if (n < 3)
        return false;

    // Room for every triangle up front, so that the list grows once; an
    // outline whose triangles the list cannot hold fails before any work.
    const int before = result.Count();
    // Computed in 64 bits because 3 * (n - 2) can overflow an int. A square added to an empty list
    // needs 0 + 3 * 2 = 6 points.
    const int64_t needed = int64_t(before) + 3 * (int64_t(n) - 2);
    if (needed > INT_MAX)
        return false;
    if (result.Capacity() < needed && !result.SetCapacity(int(needed)))
        return false;

    Objects::IMemoryAllocator* allocator = Objects::ObjModel::mDefaultAllocator;
    int* V = static_cast<int*>(allocator->Allocate(size_t(n) * sizeof(int)));
    if (!V)
        return false;

    // Counter-clockwise order in V whatever the outline's winding.
    if (Area(contour) > T(0))
        for (int i = 0; i < n; ++i)
            V[i] = i;
    else
        for (int i = 0; i < n; ++i)
            V[i] = n - 1 - i;

    const vec3<T>* pts = contour.Data();
    int nv = n;
    // At most 2 * (live vertices) corners are tried for one ear; past that
    // the outline is not simple.
    int64_t count = 2 * int64_t(nv);
    bool ok = true;
    // Starting at the last position makes the first corner tried (nv - 1, 0, 1). For a
    // counter-clockwise unit square that cuts triangle 3, 0, 1, leaves V as 1, 2, 3, and the next
    // pass cuts 1, 2, 3 and stops at nv = 2.
    for (int v = nv - 1; nv > 2;)
    {
        if (count-- <= 0)
        {
            ok = false;
            break;
        }
        // After a cut, v already names the vertex that moved into the gap; if the last position
        // was removed, v equals nv and must wrap to 0 here.
        int u = v;
        if (u >= nv)
            u = 0;
        v = u + 1;
        if (v >= nv)
            v = 0;
        int w = v + 1;
        if (w >= nv)
            w = 0;
        if (Snip(contour, u, v, w, nv, V))
        {
            result.Add(pts[V[u]]);
            result.Add(pts[V[v]]);
            result.Add(pts[V[w]]);
            for (int s = v, t = v + 1; t < nv; ++s, ++t)
                V[s] = V[t];
            --nv;
            // Each cut renews the allowance, since removing a vertex can turn a corner that was
            // refused before into an ear.
            count = 2 * int64_t(nv);
        }
    }
    // The loop leaves by break, not return, so that the index array is freed on failure as well.
    allocator->Free(V);
    // A failed outline leaves no partial fill behind.
    if (!ok)
        result.SetCount(before);
    return ok;
}

template <class T>
Devices::IRenderGeom* Triangulate<T>::Tessellate(Devices::ADrawContext& dc, Objects::Curve<T>& curve,
                                                 const vec3<double>& origin)
{
    const float lod = dc.GeometryLOD();
    const int samples = lod < 5.0f ? 16 : lod < 10.0f ? 32 : 64;
    Points outline;
    if (!curve.GetSamplePoints(samples, outline, nullptr) || outline.Count() < 2)
        return nullptr;
    // The closing sample repeats the first point.
    outline.SetCount(outline.Count() - 1);
    Points triangles;
    if (!Process(outline, triangles))
    {
        Devices::Sys::Warning("Triangulate: the closed curve's outline could not be filled with triangles");
        return nullptr;
    }

    Devices::VertexBufferBuilder builder(Devices::FormatCache::Acquire(1));
    for (int i = 0; i < triangles.Count(); ++i)
    {
        const vec3<T>& p = triangles[i];
        // The origin is subtracted in double before narrowing to float. With x = 100000000.25 and
        // an origin of 100000000 this keeps 0.25, which a float of the full coordinate could not
        // hold.
        const double x = double(p.x) - origin.x, y = double(p.y) - origin.y, z = double(p.z) - origin.z;
        if (builder.AddPosition(float(x), float(y), float(z)) < 0)
            return nullptr;
    }
    const int count = builder.VertexCount();
    if (count == 0)
        return nullptr;
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    // Without a device there is no limit to respect, so the largest int stands in and the single
    // mesh is chosen.
    const int limit = device ? device->Caps().vertexLimit : 0x7FFFFFFF;
    if (count < limit)
    {
        Objects::AutoPtr<Devices::AVertexBuffer> vb(builder.ToVertexBuffer(device, 0, 3, 2, true));
        if (!vb.Get())
            return nullptr;
        return new (std::nothrow)
            Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), nullptr, nullptr);
    }
    // Reached when the count equals the limit or exceeds it: with a limit of 65536, 65535 vertices
    // still make one mesh and 65536 are split.
    Objects::AutoPtr<Devices::AVertexBuffer> vb(builder.ToVertexBuffer(nullptr, 0, 1, 2, true));
    if (!vb.Get())
        return nullptr;
    return new (std::nothrow)
        Devices::CoherentSplitMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), nullptr, 0x10000);
}

// The member bodies live in this file and the header declares both instantiations extern, so
// another T would not link without a line here. The ALineNode overload has no body at this point
// and is not emitted by these lines.
template class Triangulate<float>;
template class Triangulate<double>;

} // namespace Vyx::Graphics

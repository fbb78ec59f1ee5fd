/*
 * Transforms the vertices of a mesh into clip space, marks each with the planes it lies beyond,
 * then walks the triangles by index and clips the ones that may be visible. evaluateMesh fills
 * mVertices and evaluateTriangle reads it, so the vertex pass has to finish first. The clipped
 * pieces go to the callback, which stops the walk by returning false and can decide on culling by
 * calling cullFace while it runs. Without a callback the walk only answers whether something of
 * the mesh lies in the view volume.
 */
#include "hiddenline/raster/TriangleAlgorithm.h"

#include "hiddenline/raster/MeshPositions.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "primitives/nodes/TransformHelpers.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// A polygon being clipped: up to ten vertices of x, y, z, w (a clipped
// triangle gains at most one vertex per plane).
struct ClipPolygon
{
    // Three corners plus one for each of the six planes make nine, so ten leaves one to spare.
    static constexpr int kRoom = 10;
    int count = 0;
    double v[kRoom][4];
};

// Signed distance to plane p (0 x min, 1 x max, 2 y min, 3 y max, 4 z min,
// 5 z max): inside when <= 0.
inline double PlaneDistance(const double* p, int plane)
{
    // Bit 0 of the plane number picks the sign and the remaining bits the axis: plane 3 gives y -
    // w, plane 2 gives -y - w.
    const double s = (plane & 1) ? 1.0 : -1.0;
    return s * p[plane >> 1] - p[3];
}

// Sutherland-Hodgman against one plane; false when nothing is left.
bool ClipAgainst(const ClipPolygon& in, ClipPolygon& out, int plane)
{
    // The two polygons must be different objects, because out is emptied before in is read. The
    // input needs at least one vertex, since the walk starts from the edge that closes the
    // polygon.
    out.count = 0;
    const double* prev = in.v[in.count - 1];
    double fPrev = PlaneDistance(prev, plane);
    for (int i = 0; i < in.count; ++i)
    {
        const double* cur = in.v[i];
        const double fCur = PlaneDistance(cur, plane);
        if ((fPrev <= 0.0) != (fCur <= 0.0) && out.count < ClipPolygon::kRoom)
        {
            // One end is inside and the other is not, so the divisor cannot be zero. Distances of
            // -1 and 3 give t = 0.25. A vertex exactly on the plane counts as inside and can
            // appear twice in the result.
            const double t = fPrev / (fPrev - fCur);
            double* o = out.v[out.count++];
            for (int k = 0; k < 4; ++k)
                o[k] = prev[k] + t * (cur[k] - prev[k]);
        }
        if (fCur <= 0.0 && out.count < ClipPolygon::kRoom)
        {
            double* o = out.v[out.count++];
            for (int k = 0; k < 4; ++k)
                o[k] = cur[k];
        }
        prev = cur;
        fPrev = fCur;
    }
    return out.count > 0;
}

// Clips in place; false for an empty result.
bool ClipPolygonToVolume(ClipPolygon& poly)
{
    // All planes are counted before any clipping, so a polygon wholly beyond one plane is dropped
    // and one wholly inside is left untouched.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    bool any = false;
    for (int plane = 0; plane < 6; ++plane)
    {
        for (int i = 0; i < poly.count; ++i)
            if (PlaneDistance(poly.v[i], plane) > 0.0)
                ++outside[plane];
        if (outside[plane] == poly.count)
            return false;
        any = any || outside[plane] > 0;
    }
    if (!any)
        return true;
    ClipPolygon scratch;
    for (int plane = 0; plane < 6; ++plane)
    {
        // The counts of the unclipped polygon still serve here: new vertices lie between old ones,
        // so a plane that had nothing beyond it gains nothing.
        if (outside[plane] == 0)
            continue;
        if (!ClipAgainst(poly, scratch, plane))
            return false;
        poly = scratch;
    }
    return poly.count >= 3;
}

inline HLR::HPoint ToHPoint(const double* v)
{
    return HLR::HPoint{v[0], v[1], v[2], v[3]};
}
} // namespace

bool TriangleAlgorithm::cullFace(const HLR::PointFlt& a, const HLR::PointFlt& b, const HLR::PointFlt& c)
{
    // The sum is positive for a counterclockwise triangle with y up: (0,0), (1,0), (0,1) gives 0 +
    // 1 = 1, which is front facing unless clockwise is front. A triangle without area gives 0 and
    // is treated as counterclockwise.
    const float l = (a.y - b.y) * (c.x - b.x);
    const float r = (b.y - c.y) * (a.x - b.x);
    const float cross = l + r;
    mFrontFacing = (cross < 0.0f) == mClockwiseFront;
    mCulled = (mCullFront && mFrontFacing) || (mCullBack && !mFrontFacing);
    return mCulled;
}

bool TriangleAlgorithm::evaluateMesh(Devices::SimpleMesh& mesh, const Objects::SharedMatrix& clip)
{
    if (!mesh.VertexBuffer())
        return false;
    const int type = static_cast<int>(mesh.PrimitiveType()) & Objects::kPrimitiveTypeMask;
    if (type != Objects::EPRIMITIVE_TRIANGLELIST && type != Objects::EPRIMITIVE_TRIANGLESTRIP)
        return false;
    MeshPositions positions;
    const MeshPositions::EStatus status = positions.Open(mesh);
    if (status != MeshPositions::EStatus::eOk)
    {
        Devices::Sys::Warning(u"A triangle mesh is skipped by the depth map", MeshPositions::Describe(status));
        return false;
    }
    const int count = positions.ElementCount();
    if (count < 3)
        return false;
    // Left-over elements of a list are ignored: 8 elements make 2 triangles as a list and 6 as a
    // strip.
    const int triangles = type == Objects::EPRIMITIVE_TRIANGLELIST ? count / 3 : count - 2;

    mVertices.Clear();
    const Objects::ADevMatrix& m = clip.Matrix();
    // Stays nonzero only while all vertices share a plane they are beyond. With no vertices it
    // keeps all its bits and the mesh is rejected below.
    uint32_t all = ~0u;
    bool inside = false;
    for (int v = 0; v < positions.VertexCount(); ++v)
    {
        const float* p = positions.Position(static_cast<uint32_t>(v));
        vec4<float> out;
        TransformPoint4f(m, out, vec4<float>{p[0], p[1], p[2], 1.0f});
        HLR::Vertex vertex{out.x, out.y, out.z, out.w, 0};
        // With a negative w both comparisons of an axis can hold, and only the first is recorded.
        // The quick rejection may then miss a triangle, which the exact plane tests in
        // ClipPolygonToVolume still drop.
        if (out.x < -out.w)
            vertex.clipCode |= HLR::ClipCode::kLeft;
        else if (out.x > out.w)
            vertex.clipCode |= HLR::ClipCode::kRight;
        if (out.y < -out.w)
            vertex.clipCode |= HLR::ClipCode::kBottom;
        else if (out.y > out.w)
            vertex.clipCode |= HLR::ClipCode::kTop;
        if (out.z < -out.w)
            vertex.clipCode |= HLR::ClipCode::kNear;
        else if (out.z > out.w)
            vertex.clipCode |= HLR::ClipCode::kFar;
        // One vertex inside settles the question when nobody receives triangles. The vertex list
        // is left empty in that case.
        if (vertex.clipCode == 0 && !mFunc)
        {
            mVertices.Clear();
            return true;
        }
        inside = inside || vertex.clipCode == 0;
        all &= vertex.clipCode;
        if (!mVertices.Add(vertex))
        {
            Devices::Sys::Warning(u"A triangle mesh is skipped by the depth map", u"out of memory");
            return false;
        }
    }
    if (!inside && all != 0)
        return false;
    // Set again for each mesh, as the callback may have stopped the previous walk.
    mGoOn = true;
    bool result = false;
    for (int t = 0; t < triangles && mGoOn; ++t)
    {
        mTriangle = t;
        const int k = type == Objects::EPRIMITIVE_TRIANGLELIST ? 3 * t : t;
        if (evaluateTriangle(static_cast<int>(positions.Index(k)), static_cast<int>(positions.Index(k + 1)),
                             static_cast<int>(positions.Index(k + 2))))
        {
            result = true;
            if (!mFunc)
                break; // without a callback the first triangle inside answers
        }
    }
    return result;
}

bool TriangleAlgorithm::evaluateTriangle(int a, int b, int c)
{
    const HLR::Vertex* v = mVertices.Data();
    // A common bit means that all three corners are beyond the same plane. Corners beyond
    // different planes may still span the volume and go on to clipping.
    if (v[a].clipCode & v[b].clipCode & v[c].clipCode)
        return false;
    ClipPolygon poly;
    poly.count = 3;
    for (int i = 0; i < 3; ++i)
    {
        const HLR::Vertex& s = v[i == 0 ? a : (i == 1 ? b : c)];
        poly.v[i][0] = s.x;
        poly.v[i][1] = s.y;
        poly.v[i][2] = s.z;
        poly.v[i][3] = s.w;
    }
    if (!ClipPolygonToVolume(poly))
        return false;
    // Reset so that a culling decision from an earlier triangle does not count; the return value
    // reflects the last cullFace call made by the callback.
    mCulled = false;
    if (mFunc)
    {
        const HLR::HPoint p0 = ToHPoint(poly.v[0]);
        // A polygon of five vertices is handed over as (0,1,2), (0,2,3) and (0,3,4), which keeps
        // the winding of the source triangle.
        for (int k = 2; k < poly.count && mGoOn; ++k)
            mGoOn = mFunc(mData, p0, ToHPoint(poly.v[k - 1]), ToHPoint(poly.v[k]));
    }
    return !mCulled;
}
} // namespace Graphics
} // namespace Vyx

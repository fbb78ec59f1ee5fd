#include "hiddenline/depthmap/DepthMapHiddenLine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "hiddenline/depthmap/DepthFit.h"
#include "hiddenline/hlr/HiddenLineAgent.h"
#include "hiddenline/raster/MeshPositions.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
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
// The largest sample count the map takes: every index fits an int.
constexpr long long kMaxSamples = INT_MAX;
// The fragments of an outline's end stub: the end's sample and the next one.
constexpr int kEndStubFragments = 2;
// How close, in map samples, two segments' ends lie when they join.
constexpr double kJoinSamples = 1e-3;

bool Finite(const vec4<float>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

// The signed volume (times 6) of a triangle-list mesh that is closed and
// consistently wound (every directed edge once, and its reverse once);
// 0 for any other mesh.
double ClosedVolume(Devices::SimpleMesh& mesh)
{
    const int type = static_cast<int>(mesh.PrimitiveType()) & Objects::kPrimitiveTypeMask;
    if (type != Objects::EPRIMITIVE_TRIANGLELIST || !mesh.VertexBuffer())
        return 0.0;
    MeshPositions positions;
    if (positions.Open(mesh) != MeshPositions::EStatus::eOk || positions.ElementCount() < 12)
        return 0.0;
    const int triangles = positions.ElementCount() / 3;
    std::vector<uint64_t> edges;
    edges.reserve(size_t(triangles) * 3);
    double volume = 0.0;
    for (int t = 0; t < triangles; ++t)
    {
        const uint32_t v[3] = {positions.Index(3 * t), positions.Index(3 * t + 1), positions.Index(3 * t + 2)};
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            return 0.0;
        for (int k = 0; k < 3; ++k)
            edges.push_back(uint64_t(v[k]) << 32 | v[(k + 1) % 3]);
        const float* a = positions.Position(v[0]);
        const float* b = positions.Position(v[1]);
        const float* c = positions.Position(v[2]);
        volume += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) +
                  double(a[1]) * (double(b[2]) * c[0] - double(b[0]) * c[2]) +
                  double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size(); ++i)
    {
        if (i > 0 && edges[i] == edges[i - 1])
            return 0.0;
        const uint64_t reverse = edges[i] << 32 | edges[i] >> 32;
        if (!std::binary_search(edges.begin(), edges.end(), reverse))
            return 0.0;
    }
    return std::isfinite(volume) ? volume : 0.0;
}

// Marks the ends of a line mesh's segments that no other segment of it meets
// in the map (within kJoinSamples): the ends of its chains. `h` holds the
// mesh's vertices in clip space; bit kStartFree of a segment's entry is set
// for its start, kEndFree for its end. An end that does not land in front of
// the viewer, or lands far outside the map, counts as joined. The ends are
// sorted by cells of kJoinSamples, so an end is compared with those in its
// cell and the eight around it only. Out of memory, `free` is left empty.
constexpr uint8_t kStartFree = 1;
constexpr uint8_t kEndFree = 2;
void MarkFreeEnds(const vec4<float>* h, const MeshPositions& positions, int segments, bool list, double width,
                  double height, std::vector<uint8_t>& free)
{
    struct End
    {
        long long cx, cy;
        double x, y;
        int segment;
        uint8_t bit;
    };
    auto before = [](const End& a, long long cx, long long cy) { return a.cx < cx || (a.cx == cx && a.cy < cy); };
    const double reach = 1e6 * std::max(width, height); // far outside the map, still exact in cells
    std::vector<End> ends;
    try
    {
        ends.reserve(size_t(segments) * 2);
        free.assign(size_t(segments), 0);
    }
    catch (const std::bad_alloc&)
    {
        free.clear();
        return;
    }
    for (int s = 0; s < segments; ++s)
    {
        const int k = list ? 2 * s : s;
        for (int e = 0; e < 2; ++e)
        {
            const vec4<float>& p = h[positions.Index(k + e)];
            const double x = (double(p.x) / p.w + 1.0) * 0.5 * width, y = (double(p.y) / p.w + 1.0) * 0.5 * height;
            if (!(p.w > 0.0f) || !(std::fabs(x) < reach) || !(std::fabs(y) < reach))
                continue;
            const uint8_t bit = e == 0 ? kStartFree : kEndFree;
            free[size_t(s)] |= bit;
            ends.push_back(End{static_cast<long long>(std::floor(x / kJoinSamples)),
                               static_cast<long long>(std::floor(y / kJoinSamples)), x, y, s, bit});
        }
    }
    std::sort(ends.begin(), ends.end(), [&](const End& a, const End& b) { return before(a, b.cx, b.cy); });
    for (const End& end : ends)
        for (long long cx = end.cx - 1; cx <= end.cx + 1; ++cx)
            for (long long cy = end.cy - 1; cy <= end.cy + 1; ++cy)
            {
                auto other = std::lower_bound(ends.begin(), ends.end(), end,
                                              [&](const End& a, const End&) { return before(a, cx, cy); });
                for (; other != ends.end() && other->cx == cx && other->cy == cy; ++other)
                    if (other->segment != end.segment && std::fabs(other->x - end.x) <= kJoinSamples &&
                        std::fabs(other->y - end.y) <= kJoinSamples)
                        free[size_t(end.segment)] &= uint8_t(~end.bit);
            }
}
} // namespace

DepthMapHiddenLine::DepthMapHiddenLine(Devices::ADrawContext* context, int size) : mContext(context)
{
    const vec2<int> viewport = context ? context->ViewportSize() : vec2<int>{0, 0};
    if (viewport.x > 0 && viewport.y > 0 && size > 0)
    {
        const double a = static_cast<double>(viewport.y) / static_cast<double>(viewport.x);
        if (a >= 1.0)
        {
            mWidth = static_cast<int>((1.0 / a) * size);
            mHeight = size;
        }
        else
        {
            mWidth = size;
            mHeight = static_cast<int>(size * a);
        }
    }
    if (mWidth < 1 || mHeight < 1 || static_cast<long long>(mWidth) * mHeight > kMaxSamples)
        mWidth = mHeight = 0;
    mSampleCount = mWidth * mHeight;
    mInvWidth = mWidth > 0 ? 1.0f / static_cast<float>(mWidth) : 0.0f;
    mInvHeight = mHeight > 0 ? 1.0f / static_cast<float>(mHeight) : 0.0f;
    mViewport.Identity();
    mViewport(0, 0) = static_cast<float>(mWidth) / 2.0f;
    mViewport(1, 1) = static_cast<float>(mHeight) / 2.0f;
    mViewport(3, 0) = static_cast<float>(mWidth) / 2.0f;
    mViewport(3, 1) = static_cast<float>(mHeight) / 2.0f;
    if (mWidth > 0)
    {
        mTestConverter.reset(new (std::nothrow) LineScanConverter(mWidth, mHeight, 0.5f, &processLine, this));
        mWriteConverter.reset(new (std::nothrow) LineScanConverter(mWidth, mHeight, 0.5f, &writingLine, this));
    }
    mViewLocaleProj = Objects::MakeShared<Objects::SharedMatrix>(
        context ? context->ViewLocaleProjMatrix() : Objects::ADevMatrix());
}

DepthMapHiddenLine::~DepthMapHiddenLine() = default;

bool DepthMapHiddenLine::Initialize()
{
    mSamples = nullptr;
    if (mSampleCount < 1 || !mTestConverter || !mWriteConverter || !mViewLocaleProj)
        return false;
    DepthSamples* samples = mLentSamples;
    if (!samples)
    {
        if (!mOwnSamples)
            mOwnSamples.reset(new (std::nothrow) DepthSamples());
        samples = mOwnSamples.get();
    }
    if (!samples || !samples->Begin(mWidth, mHeight))
        return false;
    mSurfaces.clear();
    mWalker.setTriangleFunc(&facesCB, this);
    mSamples = samples;
    return true;
}

int32_t DepthMapHiddenLine::addSurface(float gx, float gy, void* object)
{
    mSurfaces.push_back(Surface{gx, gy, object});
    return static_cast<int32_t>(mSurfaces.size() - 1);
}

const DepthMapHiddenLine::Surface* DepthMapHiddenLine::surfaceAt(int x, int y) const
{
    const int32_t k = mSamples->Record(x, y);
    return k >= 0 ? &mSurfaces[size_t(k)] : nullptr;
}

float DepthMapHiddenLine::depthAt(int x, int y) const
{
    return mSamples ? mSamples->Depth(x, y) : 1.0f;
}

void* DepthMapHiddenLine::objectAt(int x, int y) const
{
    const Surface* s = mSamples ? surfaceAt(x, y) : nullptr;
    return s ? s->object : nullptr;
}

void DepthMapHiddenLine::setSample(int x, int y, float depth, float gx, float gy, void* object)
{
    if (!mSamples || x < 0 || x >= mWidth || y < 0 || y >= mHeight)
        return;
    flushFaces();
    mSamples->Touch(y, x, x);
    mSamples->DepthRow(y)[x] = depth;
    mSamples->RecordRow(y)[x] = addSurface(gx, gy, object);
}

void DepthMapHiddenLine::Camera(Devices::IRenderCamera* camera)
{
    mCamera = camera;
}

void DepthMapHiddenLine::SetHiddenLineAgent(HiddenLineAgent* agent)
{
    mCollector.SetEmit(agent ? &HiddenLineAgent::EmitLine : nullptr, agent);
}

void DepthMapHiddenLine::rasterizeTriangles(void* object, Devices::SimpleMesh& mesh,
                                            const Objects::SharedMatrix& itemMatrix)
{
    if (mFit)
    {
        mFit->AddMesh(object, mesh, itemMatrix.Matrix());
        return;
    }
    if (!mSamples)
        return;
    mTriObj = object;
    Objects::SharedMatrix clip(Objects::ADevMatrix::Multiply(itemMatrix.Matrix(), mViewLocaleProj->Matrix()));
    // A closed mesh seen from outside hides its faces turned away behind the
    // ones turned to the viewer: they are left out. Which ones face away
    // follows from the mesh's winding (its volume's sign) and the
    // orientation of the transform to the map.
    const double volume = ClosedVolume(mesh);
    const float det = clip.Matrix().Determinant();
    mAwaySign = volume == 0.0 || det == 0.0f || !std::isfinite(det) ? 0 : ((volume > 0.0) == (det > 0.0f) ? 1 : -1);
    mAwayChecked = false;
    mWalker.evaluateMesh(mesh, clip);
    mTriObj = nullptr;
}

bool DepthMapHiddenLine::facesCB(void* engine, const HLR::HPoint& a, const HLR::HPoint& b, const HLR::HPoint& c)
{
    auto* e = static_cast<DepthMapHiddenLine*>(engine);
    if (e->mAwaySign != 0 && !e->mAwayChecked)
    {
        // Seen from outside only when the whole mesh lies beyond the near
        // plane (the walker has transformed every vertex by now).
        e->mAwayChecked = true;
        const Objects::_ArrayList<HLR::Vertex>& vertices = e->mWalker.vertices();
        for (int i = 0; i < vertices.Count() && e->mAwaySign != 0; ++i)
            if (!(vertices[i].w > 0.0f) || (vertices[i].clipCode & HLR::ClipCode::kNear))
                e->mAwaySign = 0;
    }
    const HLR::HPoint* p[3] = {&a, &b, &c};
    double x[3], y[3], z[3], nx[3], ny[3];
    for (int i = 0; i < 3; ++i)
    {
        const double w = p[i]->w == 0.0 ? 1.0 : p[i]->w;
        nx[i] = static_cast<double>(static_cast<float>(p[i]->x / w));
        ny[i] = static_cast<double>(static_cast<float>(p[i]->y / w));
        z[i] = static_cast<double>(static_cast<float>(p[i]->z / w));
        x[i] = (nx[i] + 1.0) * 0.5 * e->mWidth;
        y[i] = (ny[i] + 1.0) * 0.5 * e->mHeight;
    }
    if (e->mAwaySign != 0)
    {
        // The outward normal's depth component: turned away when positive.
        const double cross = (nx[1] - nx[0]) * (ny[2] - ny[0]) - (ny[1] - ny[0]) * (nx[2] - nx[0]);
        if (e->mAwaySign * cross > 0.0)
            return true;
    }
    // Facing: the faces a closed mesh seen from outside keeps face the
    // viewer by its own outward normals, whatever its winding; any other
    // triangle's as the walker tells it (a counter-clockwise triangle, y up,
    // is front-facing unless clockwise triangles are).
    bool back = false;
    if (e->mAwaySign == 0)
    {
        e->mWalker.cullFace({float(nx[0]), float(ny[0])}, {float(nx[1]), float(ny[1])},
                            {float(nx[2]), float(ny[2])});
        back = !e->mWalker.isFrontFacing();
    }
    float gx = 0.0f, gy = 0.0f;
    const int32_t record = static_cast<int32_t>(e->mSurfaces.size());
    if (e->mFaces.Add(x, y, z, record, back, gx, gy))
        e->addSurface(gx, gy, e->mTriObj);
    return true;
}

void DepthMapHiddenLine::flushFaces()
{
    if (mSamples && !mFaces.Empty())
        mFaces.Rasterize(*mSamples);
}

void DepthMapHiddenLine::clipParameter(float f0, float f1, bool strict, LineClipInfo& info)
{
    const bool in0 = strict ? f0 > 0.0f : f0 >= 0.0f;
    const bool in1 = strict ? f1 > 0.0f : f1 >= 0.0f;
    if (in0 && in1)
        return;
    if (!in0 && !in1)
    {
        info.flags |= LineClipInfo::kRejected;
        return;
    }
    const float t = f0 / (f0 - f1);
    if (!in0)
    {
        if (t > info.t1)
        {
            info.flags |= LineClipInfo::kRejected;
            return;
        }
        if (t > info.t0)
        {
            info.t0 = t;
            info.flags |= LineClipInfo::kStartMoved;
        }
    }
    else
    {
        if (t < info.t0)
        {
            info.flags |= LineClipInfo::kRejected;
            return;
        }
        if (t < info.t1)
        {
            info.t1 = t;
            info.flags |= LineClipInfo::kEndMoved;
        }
    }
}

void DepthMapHiddenLine::ClipW(const vec4<float>& p0, const vec4<float>& p1, float minW, LineClipInfo& info)
{
    clipParameter(p0.w - minW, p1.w - minW, false, info);
}

void DepthMapHiddenLine::ClipAxis(const vec4<float>& p0, const vec4<float>& p1, int axis, float bound, bool lower,
                                  LineClipInfo& info)
{
    const float c0 = axis == 0 ? p0.x : (axis == 1 ? p0.y : p0.z);
    const float c1 = axis == 0 ? p1.x : (axis == 1 ? p1.y : p1.z);
    const float b0 = bound * p0.w, b1 = bound * p1.w;
    if (lower)
        clipParameter(c0 - b0, c1 - b1, false, info);
    else
        clipParameter(b0 - c0, b1 - c1, true, info);
}

void DepthMapHiddenLine::ClipXYZ(const vec4<float>& p0, const vec4<float>& p1, const float* bounds,
                                 LineClipInfo& info)
{
    for (int k = 0; k < 6 && !(info.flags & LineClipInfo::kRejected); ++k)
        ClipAxis(p0, p1, k / 2, bounds[k], (k & 1) == 0, info);
}

bool DepthMapHiddenLine::rasterizeLines(Devices::SimpleMesh& mesh, const Objects::SharedMatrix& itemMatrix)
{
    if (mFit)
    {
        mFit->AddMesh(mLineObject, mesh, itemMatrix.Matrix());
        return true;
    }
    if (!mSamples)
        return false;
    flushFaces();
    Objects::ADevMatrix clip = Objects::ADevMatrix::Multiply(itemMatrix.Matrix(), mViewLocaleProj->Matrix());
    // A closed mesh wound outwards keeps the faces that are clockwise in the
    // map when this determinant is positive (see rasterizeTriangles): the
    // viewer's left is then the map's right.
    mLeftSign = clip.Determinant() > 0.0f ? -1.0 : 1.0;

    const int type = static_cast<int>(mesh.PrimitiveType()) & Objects::kPrimitiveTypeMask;
    if (type != Objects::EPRIMITIVE_LINELIST && type != Objects::EPRIMITIVE_LINESTRIP)
        return false;
    if (!mesh.VertexBuffer())
        return false;
    MeshPositions positions;
    const MeshPositions::EStatus status = positions.Open(mesh);
    if (status != MeshPositions::EStatus::eOk)
    {
        Devices::Sys::Warning(u"A line mesh is skipped by the hidden-line test", MeshPositions::Describe(status));
        return false;
    }
    const int count = positions.ElementCount();
    if (count < 2 || positions.VertexCount() < 1)
        return false;
    const int segments = type == Objects::EPRIMITIVE_LINELIST ? count / 2 : count - 1;

    mClipPoints.Clear();
    for (int v = 0; v < positions.VertexCount(); ++v)
    {
        const float* p = positions.Position(static_cast<uint32_t>(v));
        vec4<float> out;
        TransformPoint4f(clip, out, vec4<float>{p[0], p[1], p[2], 1.0f});
        if (!mClipPoints.Add(out))
        {
            Devices::Sys::Warning(u"A line mesh is skipped by the hidden-line test", u"out of memory");
            return false;
        }
    }
    static const float kBounds[6] = {-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f};
    const vec4<float>* h = mClipPoints.Data();
    // Outline stubs are looked for only at the ends of the outline's chains.
    if (mDrawingSilhouettes)
        MarkFreeEnds(h, positions, segments, type == Objects::EPRIMITIVE_LINELIST, mWidth, mHeight, mFreeEnds);
    for (int s = 0; s < segments; ++s)
    {
        const int k = type == Objects::EPRIMITIVE_LINELIST ? 2 * s : s;
        const vec4<float>& P0 = h[positions.Index(k)];
        const vec4<float>& P1 = h[positions.Index(k + 1)];
        // A segment with an end that is not finite (a vertex at infinity, or
        // NaN) has no place in the view: clipping it would make NaN pieces.
        // The stage's fit has warned of its item already.
        if (!Finite(P0) || !Finite(P1))
            continue;
        LineClipInfo info;
        ClipW(P0, P1, 1e-5f, info);
        if (!(info.flags & LineClipInfo::kRejected))
            ClipXYZ(P0, P1, kBounds, info);
        if (info.flags & LineClipInfo::kRejected)
            continue;
        const vec4<float> d{P1.x - P0.x, P1.y - P0.y, P1.z - P0.z, P1.w - P0.w};
        vec4<float> a{P0.x + info.t0 * d.x, P0.y + info.t0 * d.y, P0.z + info.t0 * d.z, P0.w + info.t0 * d.w};
        vec4<float> b{P0.x + info.t1 * d.x, P0.y + info.t1 * d.y, P0.z + info.t1 * d.z, P0.w + info.t1 * d.w};
        if (!(a.w == 1.0f && b.w == 1.0f))
        {
            a = {a.x / a.w, a.y / a.w, a.z / a.w, a.w};
            b = {b.x / b.w, b.y / b.w, b.z / b.w, b.w};
        }
        const uint8_t free = !mDrawingSilhouettes ? uint8_t(kStartFree | kEndFree)
                                                  : (size_t(s) < mFreeEnds.size() ? mFreeEnds[size_t(s)] : 0);
        mStartFree = (free & kStartFree) && !(info.flags & LineClipInfo::kStartMoved);
        mEndFree = (free & kEndFree) && !(info.flags & LineClipInfo::kEndMoved);
        add({a.x, a.y, a.z}, {b.x, b.y, b.z});
        flush();
    }
    mStartFree = mEndFree = true;
    return true;
}

void DepthMapHiddenLine::toMap(const HLR::Point& p, HLR::Point& out) const
{
    // The viewport matrix as a row vector: ((x + 1) w / 2, (y + 1) h / 2, z).
    const double w2 = static_cast<double>(mViewport(0, 0)), h2 = static_cast<double>(mViewport(1, 1));
    out.x = p.x * w2 + static_cast<double>(mViewport(3, 0));
    out.y = p.y * h2 + static_cast<double>(mViewport(3, 1));
    out.z = p.z;
}

void DepthMapHiddenLine::add(const HLR::Point& p0, const HLR::Point& p1)
{
    if (mDrawingActive)
    {
        addActive(p0, p1);
        return;
    }
    rasterize(p0, p1);
    if (mDrawingSilhouettes)
        dropEndStubs();
    const int n = mChanges.Count();
    if (n == 0)
    {
        mCollector.Append(LineSeg{p0, p1, mTotalCount, mVisibleCount});
        return;
    }
    HLR::Point previous = p0;
    for (int k = 0; k < n; ++k)
    {
        const double t = mChanges[k];
        const HLR::Point q{(1.0 - t) * p0.x + t * p1.x, (1.0 - t) * p0.y + t * p1.y, (1.0 - t) * p0.z + t * p1.z};
        if (k < mVisibleCounts.Count() && k < mTotalCounts.Count())
            mCollector.Append(LineSeg{previous, q, mTotalCounts[k], mVisibleCounts[k]});
        mCollector.Flush();
        previous = q;
    }
    if (n < mVisibleCounts.Count() && n < mTotalCounts.Count())
        mCollector.Append(LineSeg{previous, p1, mTotalCounts[n], mVisibleCounts[n]});
}

void DepthMapHiddenLine::dropEndStubs()
{
    // An outline that ends at a crease and goes on under the face beyond it
    // (a hole's wall contour below its rim) runs within a sample of the
    // crease's image for its first sample or so: there the samples about it
    // show either face, and the one it falls in may show the wall it lies
    // on, or meet the face's plane within its tolerance; only past that does
    // the face cover it. A visible run at an end of the outline (no other
    // segment of it joins there) that lies within the end's sample and the
    // next one, before a hidden run, is such a stub: it is taken as hidden.
    // A run that goes on visible (an outline reaching a cap that meets it at
    // a crease) is kept, and so is one where the outline goes on into the
    // next segment (a closed outline passing behind another surface close
    // to a joint).
    const int n = mChanges.Count();
    if (n == 0)
    {
        dropEndStubSegment();
        return;
    }
    if (mVisibleCounts.Count() != n + 1 || mTotalCounts.Count() != n + 1)
        return;
    auto visible = [this](int k) { return LineCollector::Emits(mTotalCounts[k], mVisibleCounts[k]); };
    for (const int k : {0, n})
    {
        const int next = k == 0 ? 1 : n - 1;
        if ((k == 0 ? mStartFree : mEndFree) && mTotalCounts[k] <= kEndStubFragments && visible(k) &&
            !visible(next))
            mVisibleCounts[k] = 0;
    }
}

void DepthMapHiddenLine::dropEndStubSegment()
{
    // A stub may fill a short segment at the outline's end whole, the
    // outline hidden from the joint with the next segment on: the
    // segment's visible fragments, no more than the end's sample and the
    // next one, are then too few against the hidden ones at the joint for a
    // change. The outline at the joint's sample and a sample past it (the
    // fragments a change would want) tells: hidden at both, the segment is
    // taken as hidden.
    if (mStartFree == mEndFree || mVisibleCount > kEndStubFragments ||
        !LineCollector::Emits(mTotalCount, mVisibleCount))
        return;
    const double ex = mLineEnd.x - mLineStart.x, ey = mLineEnd.y - mLineStart.y;
    const double length = std::hypot(ex, ey);
    if (!(length > 0.0))
        return;
    const double joint = mStartFree ? 1.0 : 0.0, step = (mStartFree ? 1.0 : -1.0) / length;
    for (const double t : {joint, joint + step})
    {
        const int x = std::clamp(static_cast<int>(std::floor(mLineStart.x + t * ex)), 0, mWidth - 1);
        const int y = std::clamp(static_cast<int>(std::floor(mLineStart.y + t * ey)), 0, mHeight - 1);
        if (withinFold(x, y, t))
            return;
    }
    mVisibleCount = 0;
}

void DepthMapHiddenLine::addActive(const HLR::Point& p0, const HLR::Point& p1)
{
    if (!mSamples)
        return;
    flushFaces();
    toMap(p0, mLineStart);
    toMap(p1, mLineEnd);
    const float x0 = static_cast<float>(mLineStart.x * mInvWidth), y0 = static_cast<float>(mLineStart.y * mInvHeight);
    const float x1 = static_cast<float>(mLineEnd.x * mInvWidth), y1 = static_cast<float>(mLineEnd.y * mInvHeight);
    if (x0 == x1 && y0 == y1)
        return;
    // A written line is a surface without a plane of its own.
    mLineSurface = addSurface(0.0f, 0.0f, mLineObject);
    mWriteConverter->scanLine(x0, y0, x1, y1);
}

void DepthMapHiddenLine::writingLine(void* engine, int x, int y, double t, bool)
{
    auto* e = static_cast<DepthMapHiddenLine*>(engine);
    const float z = static_cast<float>((1.0 - t) * e->mLineStart.z + t * e->mLineEnd.z);
    e->mSamples->Touch(y, x, x);
    float& d = e->mSamples->DepthRow(y)[x];
    if (d >= z)
    {
        d = z;
        e->mSamples->RecordRow(y)[x] = e->mLineSurface;
    }
}

void DepthMapHiddenLine::processLine(void* engine, int x, int y, double t, bool reversed)
{
    auto* e = static_cast<DepthMapHiddenLine*>(engine);
    e->mReversed = reversed;
    if (reversed)
        e->collectFrag(x, y, t);
    else
        e->processFrag(x, y, t);
}

void DepthMapHiddenLine::collectFrag(int x, int y, double t)
{
    mFragments.Push(FragInfo{x, y, t});
}

void DepthMapHiddenLine::flush()
{
    mCollector.Flush();
    mCoherenceState = 0;
    mCoherenceCounter = 0;
}
} // namespace Graphics
} // namespace Vyx

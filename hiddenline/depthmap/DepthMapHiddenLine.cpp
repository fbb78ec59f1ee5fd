#include "hiddenline/depthmap/DepthMapHiddenLine.h"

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
    mDepthMap.reset();
    if (mSampleCount < 1 || !mTestConverter || !mWriteConverter || !mViewLocaleProj)
        return false;
    const size_t n = static_cast<size_t>(mSampleCount);
    auto map = std::unique_ptr<MeshDepthMap>(new (std::nothrow) MeshDepthMap(mWidth, mHeight));
    mDepth2.reset(new (std::nothrow) float[n]);
    mDepth3.reset(new (std::nothrow) float[n]);
    mObj1.reset(new (std::nothrow) void*[n]);
    mObj2.reset(new (std::nothrow) void*[n]);
    mObj3.reset(new (std::nothrow) void*[n]);
    mGradient.reset(new (std::nothrow) float[2 * n]);
    if (!map || !map->IsValid() || !mDepth2 || !mDepth3 || !mObj1 || !mObj2 || !mObj3 || !mGradient)
    {
        mGradient.reset();
        mDepth2.reset();
        mDepth3.reset();
        mObj1.reset();
        mObj2.reset();
        mObj3.reset();
        return false;
    }
    map->setWriting(true);
    map->setDepthCB(&depthCB, this, true);
    float* d1 = map->buffer();
    for (size_t i = 0; i < n; ++i)
    {
        d1[i] = 1.0f;
        mDepth2[i] = 1.0f;
        mDepth3[i] = 1.0f;
        mObj1[i] = nullptr;
        mObj2[i] = nullptr;
        mObj3[i] = nullptr;
        mGradient[2 * i] = 0.0f;
        mGradient[2 * i + 1] = 0.0f;
    }
    mDepthMap = std::move(map);
    return true;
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
    if (!mDepthMap)
        return;
    mTriObj = object;
    Objects::SharedMatrix clip(Objects::ADevMatrix::Multiply(itemMatrix.Matrix(), mViewLocaleProj->Matrix()));
    mDepthMap->rasterize(clip, mesh, nullptr);
    mTriObj = nullptr;
}

void DepthMapHiddenLine::depthCB(void* engine, int x, int y, float z, const MeshDepthMap::SampleTriInfo* info)
{
    auto* e = static_cast<DepthMapHiddenLine*>(engine);
    e->insert(y * e->mWidth + x, z, e->mTriObj, false, info ? info->gradientX : 0.0f,
              info ? info->gradientY : 0.0f);
}

void DepthMapHiddenLine::insert(int i, float z, void* object, bool writeFirst, float gx, float gy)
{
    float* d1 = mDepthMap->buffer();
    if (d1[i] >= z)
    {
        mGradient[2 * i] = gx;
        mGradient[2 * i + 1] = gy;
        mDepth3[i] = mDepth2[i];
        mObj3[i] = mObj2[i];
        mDepth2[i] = d1[i];
        mObj2[i] = mObj1[i];
        mObj1[i] = object;
        if (writeFirst)
            d1[i] = z;
    }
    else if (mDepth2[i] >= z)
    {
        mDepth3[i] = mDepth2[i];
        mObj3[i] = mObj2[i];
        mDepth2[i] = z;
        mObj2[i] = object;
    }
    else if (mDepth3[i] >= z)
    {
        mDepth3[i] = z;
        mObj3[i] = object;
    }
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
    if (!mDepthMap)
        return false;
    Objects::ADevMatrix clip = Objects::ADevMatrix::Multiply(itemMatrix.Matrix(), mViewLocaleProj->Matrix());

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
    for (int s = 0; s < segments; ++s)
    {
        const int k = type == Objects::EPRIMITIVE_LINELIST ? 2 * s : s;
        const vec4<float>& P0 = h[positions.Index(k)];
        const vec4<float>& P1 = h[positions.Index(k + 1)];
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
        add({a.x, a.y, a.z}, {b.x, b.y, b.z});
        flush();
    }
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

void DepthMapHiddenLine::addActive(const HLR::Point& p0, const HLR::Point& p1)
{
    if (!mDepthMap)
        return;
    toMap(p0, mLineStart);
    toMap(p1, mLineEnd);
    const float x0 = static_cast<float>(mLineStart.x * mInvWidth), y0 = static_cast<float>(mLineStart.y * mInvHeight);
    const float x1 = static_cast<float>(mLineEnd.x * mInvWidth), y1 = static_cast<float>(mLineEnd.y * mInvHeight);
    if (x0 == x1 && y0 == y1)
        return;
    mWriteConverter->scanLine(x0, y0, x1, y1);
}

void DepthMapHiddenLine::writingLine(void* engine, int x, int y, double t, bool)
{
    auto* e = static_cast<DepthMapHiddenLine*>(engine);
    const float z = static_cast<float>((1.0 - t) * e->mLineStart.z + t * e->mLineEnd.z);
    e->insert(y * e->mWidth + x, z, e->mLineObject, true, 0.0f, 0.0f);
}

void DepthMapHiddenLine::rasterize(const HLR::Point& p0, const HLR::Point& p1)
{
    mVisible = false;
    mChanges.Clear();
    mVisibleCounts.Clear();
    mTotalCounts.Clear();
    mVisibleCount = 0;
    mTotalCount = 0;
    mLastChange = -1.0;
    mStreakStart = 0.0;
    if (!mDepthMap)
        return;
    toMap(p0, mLineStart);
    toMap(p1, mLineEnd);
    mNormalizedLine = HLR::ParamLine({mLineStart.x * mInvWidth, mLineStart.y * mInvHeight, 0.0},
                                     {mLineEnd.x * mInvWidth, mLineEnd.y * mInvHeight, 0.0});
    const float x0 = static_cast<float>(mNormalizedLine.start.x), y0 = static_cast<float>(mNormalizedLine.start.y);
    const float x1 = static_cast<float>(mNormalizedLine.end.x), y1 = static_cast<float>(mNormalizedLine.end.y);
    if (x0 == x1 && y0 == y1)
        return;
    mReversed = false;
    mTestConverter->scanLine(x0, y0, x1, y1);
    if (mReversed)
        while (mFragments.Count() > 0)
        {
            const FragInfo f = mFragments.Pop();
            processFrag(f.x, f.y, f.t);
        }
    if (mChanges.Count() > 0)
    {
        mVisibleCounts.Add(mVisibleCount);
        mTotalCounts.Add(mTotalCount);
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

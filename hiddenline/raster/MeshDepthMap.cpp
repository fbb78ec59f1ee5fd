/*
 * Rasterizes a mesh's triangles into a depth buffer, or tests or counts them against it. rasterize
 * hands the mesh to mWalker, whose clipped triangles reach processClippedTriangle; that projects,
 * culls and maps them, and mConverter passes the samples to sampleAt, which picks the mode.
 * Corners, slope, count target and touched flag are members shared along this path, so one map
 * serves one rasterize call at a time.
 */
#include "hiddenline/raster/MeshDepthMap.h"

#include <cmath>
#include <new>

#include "hiddenline/raster/Mathematics.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The direction of the one-step move of back-facing samples (just below the
// largest float).
constexpr float kFarther = 3.40282e38f;
} // namespace

void MeshDepthMap::pointSamplerCB(void* data, int x, int y, float s, float t)
{
    static_cast<MeshDepthMap*>(data)->sampleAt(x, y, s, t);
}

inline void MeshDepthMap::sampleAt(int x, int y, float s, float t)
{
    const float z = sampleDepth(s, t);
    // Writing takes precedence: a count passed to rasterize while writing stays at zero.
    if (mWriting)
        writeSample(x, y, z);
    else if (mCount)
        countSample(x, y, z);
    else
        testSample(x, y, z);
}

MeshDepthMap::MeshDepthMap(int width, int height)
    : mWidth(width), mHeight(height), mConverter(width, height, 0.5f)
{
    // A size of zero or less, or a failed allocation, leaves the buffer null, and rasterize then
    // returns false. The floats start uninitialized. Widening before the product keeps large maps
    // from overflowing int.
    if (width > 0 && height > 0)
        mBuffer.reset(new (std::nothrow) float[size_t(width) * size_t(height)]);
    mWalker.setTriangleFunc(&clippedTriangleCB, this);
    mConverter.setPointSampleCB(&pointSamplerCB, this);
}

MeshDepthMap::~MeshDepthMap() = default;

void MeshDepthMap::setPolygonOffset(bool enable, float factor)
{
    mPolygonOffset = enable;
    mOffsetFactor = factor;
    // The triangle callback computes the slope, so it is dropped only when neither the offset nor
    // the sample info needs it.
    if (!enable && !mInfo)
        mConverter.setTriangleCB(nullptr, nullptr);
    else
        mConverter.setTriangleCB(&triangleCB, this);
}

void MeshDepthMap::setDepthCB(DepthCB func, void* data, bool info)
{
    mDepthCB = func;
    mDepthData = data;
    if (info)
    {
        // If this allocation fails, mInfo stays null and the depth callback receives a null info.
        if (!mInfo)
            mInfo.reset(new (std::nothrow) SampleTriInfo());
        mConverter.setTriangleCB(&triangleCB, this);
    }
    else
    {
        mInfo.reset();
    }
}

bool MeshDepthMap::rasterize(const Objects::SharedMatrix& clip, Devices::SimpleMesh& mesh, FragmentCount* count)
{
    if (!mBuffer)
        return false;
    mCount = count;
    if (count)
        *count = FragmentCount();
    mTouched = false;
    if (mInfo)
        mInfo->mesh = &mesh;
    mWalker.evaluateMesh(mesh, clip);
    mCount = nullptr;
    return mTouched;
}

bool MeshDepthMap::clippedTriangleCB(void* data, const HLR::HPoint& a, const HLR::HPoint& b, const HLR::HPoint& c)
{
    return static_cast<MeshDepthMap*>(data)->processClippedTriangle(a, b, c);
}

void MeshDepthMap::triangleCB(void* data, int columns, int rows)
{
    static_cast<MeshDepthMap*>(data)->calculateTriSlope(columns, rows);
}

bool MeshDepthMap::processClippedTriangle(const HLR::HPoint& a, const HLR::HPoint& b, const HLR::HPoint& c)
{
    const HLR::HPoint* p[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
    {
        // A zero w is replaced by 1 so that the division stays finite.
        const double w = p[i]->w == 0.0 ? 1.0 : p[i]->w;
        mCorner[i][0] = static_cast<float>(p[i]->x / w);
        mCorner[i][1] = static_cast<float>(p[i]->y / w);
        mCorner[i][2] = static_cast<float>(p[i]->z / w);
    }
    if (mWalker.cullFace({mCorner[0][0], mCorner[0][1]}, {mCorner[1][0], mCorner[1][1]},
                         {mCorner[2][0], mCorner[2][1]}))
        return true;
    for (int i = 0; i < 3; ++i)
    {
        // Maps device coordinates from [-1, 1] to map coordinates: with scale 1 and origin 0, -1
        // becomes 0, 0 becomes 0.5 and 1 becomes 1. Depth is left as it is.
        mCorner[i][0] = (mCorner[i][0] + 1.0f) * 0.5f * mScaleX + mOriginX;
        mCorner[i][1] = (mCorner[i][1] + 1.0f) * 0.5f * mScaleY + mOriginY;
    }
    // Cleared for each triangle so that the previous one's slope cannot carry over when
    // calculateTriSlope is not called.
    mSlope = 0.0f;
    if (mInfo)
    {
        mInfo->slope = 0.0f;
        mInfo->index = mWalker.getTriangleNum();
    }
    // The map's own sample rule, inlined into the scan.
    mConverter.scanTriangleWith(mCorner[0][0], mCorner[0][1], mCorner[1][0], mCorner[1][1], mCorner[2][0],
                                mCorner[2][1], [this](int x, int y, float s, float t) { sampleAt(x, y, s, t); });
    // False ends the walk, which happens only in test mode once a sample was visible; writing and
    // counting need all the triangles.
    return mWriting || mCount || !mTouched;
}

// Combines the depth range per column and per row as a root of squares: a range of 0.12 over 4
// columns and 3 rows gives 0.03 and 0.04, so 0.05. A zero extent adds nothing, which avoids
// dividing by it.
void MeshDepthMap::calculateTriSlope(int columns, int rows)
{
    float lo = mCorner[0][2], hi = mCorner[0][2];
    for (int i = 1; i < 3; ++i)
    {
        lo = mCorner[i][2] < lo ? mCorner[i][2] : lo;
        hi = mCorner[i][2] > hi ? mCorner[i][2] : hi;
    }
    const float range = hi - lo;
    float sum = 0.0f;
    if (columns != 0)
    {
        const float d = range / static_cast<float>(columns);
        sum += d * d;
    }
    if (rows != 0)
    {
        const float d = range / static_cast<float>(rows);
        sum += d * d;
    }
    mSlope = std::sqrt(sum);
    if (mInfo)
        mInfo->slope = mSlope;
}

// Barycentric blend in which s weighs the second corner and t the third: depths 0.2, 0.4, 0.6 at s
// = t = 0.25 give 0.1 + 0.1 + 0.15 = 0.35.
inline float MeshDepthMap::sampleDepth(float s, float t) const
{
    const float w0 = 1.0f - s - t;
    const float a = w0 * mCorner[0][2];
    const float b = s * mCorner[1][2];
    const float c = t * mCorner[2][2];
    return a + b + c;
}

inline void MeshDepthMap::writeSample(int x, int y, float z)
{
    if (mPolygonOffset)
        z += mOffsetFactor * mSlope;
    // One float step farther lets a front-facing sample win over a back-facing one of equal depth,
    // whichever is drawn first.
    if (!mWalker.isFrontFacing())
        z = Mathematics::nextafterf(z, kFarther);
    float& d = mBuffer[size_t(y) * size_t(mWidth) + size_t(x)];
    // In unique mode a tie is stored one float nearer to zero, so coincident samples get distinct
    // depths. This branch leaves mTouched as it was.
    if (d >= z && mUnique && z == d)
    {
        z = Mathematics::nextafterf(z, 0.0f);
        if (mDepthCB)
            mDepthCB(mDepthData, x, y, z, mInfo.get());
        d = z;
    }
    else if (d >= z)
    {
        if (mDepthCB)
            mDepthCB(mDepthData, x, y, z, mInfo.get());
        d = z;
        mTouched = true;
    }
    else if (mDepthCB)
    {
        // Hidden samples are reported too, though the buffer and mTouched stay unchanged.
        mDepthCB(mDepthData, x, y, z, mInfo.get());
    }
}

void MeshDepthMap::testSample(int x, int y, float z)
{
    // The scan of the current triangle runs on after a hit, so its remaining samples leave here at
    // once.
    if (mTouched)
        return;
    if (!mWalker.isFrontFacing())
        z = Mathematics::nextafterf(z, kFarther);
    if (mBuffer[size_t(y) * size_t(mWidth) + size_t(x)] >= z)
        mTouched = true;
}

void MeshDepthMap::countSample(int x, int y, float z)
{
    if (!mWalker.isFrontFacing())
        z = Mathematics::nextafterf(z, kFarther);
    if (mBuffer[size_t(y) * size_t(mWidth) + size_t(x)] >= z)
    {
        mTouched = true;
        if (mWalker.isFrontFacing())
            ++mCount->frontVisible;
        else
            ++mCount->backVisible;
    }
    // Hidden samples count here as well, so total less the two visible counts is the number
    // hidden.
    ++mCount->total;
}
} // namespace Graphics
} // namespace Vyx

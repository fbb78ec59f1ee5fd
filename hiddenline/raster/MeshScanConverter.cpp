#include "hiddenline/raster/MeshScanConverter.h"

#include <algorithm>
#include <cmath>

#include "hiddenline/raster/Mathematics.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Which side of the edge P -> Q the point lies on.
inline float EdgeFunction(const vec2<float>& p, const vec2<float>& P, const vec2<float>& Q)
{
    const float a = (p.y - P.y) * (Q.x - P.x);
    const float b = (p.x - P.x) * (P.y - Q.y);
    return a + b;
}

inline int ClampTo(int v, int hi)
{
    return v < 0 ? 0 : (v > hi ? hi : v);
}
} // namespace

MeshScanConverter::MeshScanConverter(int width, int height, float pad) : mX(width - 1), mY(height - 1)
{
    mSampleX = 1.0f / (static_cast<float>(width - 1) + 2.0f * pad);
    mSampleY = 1.0f / (static_cast<float>(height - 1) + 2.0f * pad);
    mHalfX = mSampleX * pad;
    mHalfY = mSampleY * pad;
}

int MeshScanConverter::scanTriangle(float x0, float y0, float x1, float y1, float x2, float y2)
{
    const vec2<float> p0{x0, y0}, p1{x1, y1}, p2{x2, y2};
    mSorted[0] = p0;
    mSorted[1] = p1;
    mSorted[2] = p2;
    std::sort(mSorted, mSorted + 3, [](const vec2<float>& a, const vec2<float>& b)
              { return a.y < b.y || (a.y == b.y && a.x < b.x); });
    const vec2<float>& A = mSorted[0];
    const vec2<float>& C = mSorted[2];
    const float minX = std::min(x0, std::min(x1, x2)), maxX = std::max(x0, std::max(x1, x2));
    if (A.y > 1.0f || C.y < 0.0f || minX > 1.0f || maxX < 0.0f)
        return 0;
    const float fx = static_cast<float>(mX), fy = static_cast<float>(mY);
    const int r0 = ClampTo(static_cast<int>(std::floor(fy * A.y)), mY);
    const int r1 = ClampTo(static_cast<int>(std::ceil(fy * C.y)), mY);
    const int c0 = ClampTo(static_cast<int>(std::floor(fx * minX)), mX);
    const int c1 = ClampTo(static_cast<int>(std::ceil(fx * maxX)), mX);
    if (mTriangleCB)
        mTriangleCB(mTriangleData, c1 - c0 + 1, r1 - r0 + 1);
    int samples = 0;
    for (int r = r0; r <= r1; ++r)
        samples += scanSpan(p0, p1, p2, c0, c1, r);
    return samples;
}

int MeshScanConverter::scanSpan(const vec2<float>& p0, const vec2<float>& p1, const vec2<float>& p2, int c0, int c1,
                                int r)
{
    const vec2<float>& A = mSorted[0];
    const vec2<float>& B = mSorted[1];
    const vec2<float>& C = mSorted[2];
    const float py = static_cast<float>(r) * mSampleY + mHalfY;
    int samples = 0;
    for (int c = c0; c <= c1; ++c)
    {
        const vec2<float> p{static_cast<float>(c) * mSampleX + mHalfX, py};
        const float e0 = EdgeFunction(p, A, B), e1 = EdgeFunction(p, B, C), e2 = EdgeFunction(p, C, A);
        const bool inside = (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 < 0.0f && e1 < 0.0f && e2 < 0.0f);
        if (!inside)
        {
            if (samples > 0)
                break;
            continue;
        }
        float u = 0.0f, v = 0.0f; // stay 0 on a triangle too thin to solve
        Mathematics::isPointInTriangleDefinitive(p, p0, p1, p2, u, v);
        ++samples;
        if (mSampleCB)
            mSampleCB(mSampleData, c, r, v, u);
    }
    return samples;
}
} // namespace Graphics
} // namespace Vyx

#pragma once

#include <algorithm>
#include <cmath>

#include "foundation/Export.h"
#include "hiddenline/raster/Mathematics.h"
#include "platform/objects/math/Vector.h"

namespace Vyx
{
namespace Graphics
{
// Finds the samples of a width x height map covered by a triangle given in
// normalized map coordinates and reports each with the barycentric weights
// of the triangle's second and third corners.
class VYX_GRAPHICS_API MeshScanConverter
{
public:
    using PointSampleCB = void (*)(void* data, int x, int y, float s, float t);
    // Called once per triangle with the columns and rows of its sample range.
    using TriangleCB = void (*)(void* data, int columns, int rows);

    MeshScanConverter(int width, int height, float pad);

    void setPointSampleCB(PointSampleCB func, void* data)
    {
        mSampleCB = func;
        mSampleData = data;
    }
    void setTriangleCB(TriangleCB func, void* data)
    {
        mTriangleCB = func;
        mTriangleData = data;
    }
    // Returns the number of samples reported.
    int scanTriangle(float x0, float y0, float x1, float y1, float x2, float y2)
    {
        return scanTriangleWith(x0, y0, x1, y1, x2, y2,
                                [this](int x, int y, float s, float t)
                                {
                                    if (mSampleCB)
                                        mSampleCB(mSampleData, x, y, s, t);
                                });
    }
    // The same scan with the sample callback given as a callable (inlined by
    // the owner that scans many samples); the triangle callback stays.
    template <class Sample>
    int scanTriangleWith(float x0, float y0, float x1, float y1, float x2, float y2, Sample&& sample);

private:
    template <class Sample>
    int scanSpan(const vec2<float>& p0, const vec2<float>& p1, const vec2<float>& p2, int c0, int c1, int r,
                 Sample& sample);

    int mX, mY;
    float mHalfX, mHalfY;
    float mSampleX, mSampleY;
    vec2<float> mSorted[3];
    PointSampleCB mSampleCB = nullptr;
    void* mSampleData = nullptr;
    TriangleCB mTriangleCB = nullptr;
    void* mTriangleData = nullptr;
};
template <class Sample>
int MeshScanConverter::scanTriangleWith(float x0, float y0, float x1, float y1, float x2, float y2, Sample&& sample)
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
    auto clampTo = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    const float fx = static_cast<float>(mX), fy = static_cast<float>(mY);
    const int r0 = clampTo(static_cast<int>(std::floor(fy * A.y)), mY);
    const int r1 = clampTo(static_cast<int>(std::ceil(fy * C.y)), mY);
    const int c0 = clampTo(static_cast<int>(std::floor(fx * minX)), mX);
    const int c1 = clampTo(static_cast<int>(std::ceil(fx * maxX)), mX);
    if (mTriangleCB)
        mTriangleCB(mTriangleData, c1 - c0 + 1, r1 - r0 + 1);
    int samples = 0;
    for (int r = r0; r <= r1; ++r)
        samples += scanSpan(p0, p1, p2, c0, c1, r, sample);
    return samples;
}

template <class Sample>
int MeshScanConverter::scanSpan(const vec2<float>& p0, const vec2<float>& p1, const vec2<float>& p2, int c0, int c1,
                                int r, Sample& sample)
{
    const vec2<float> A = mSorted[0], B = mSorted[1], C = mSorted[2];
    // Which side of the edge P -> Q a point lies on.
    auto edge = [](const vec2<float>& p, const vec2<float>& P, const vec2<float>& Q)
    {
        const float a = (p.y - P.y) * (Q.x - P.x);
        const float b = (p.x - P.x) * (P.y - Q.y);
        return a + b;
    };
    const float py = static_cast<float>(r) * mSampleY + mHalfY;
    // Columns farther than two samples left of where the row meets the
    // triangle are outside by any rounding of the edge tests: the scan starts
    // after them (it ends at the first outside sample once inside).
    {
        const double y = py;
        const double margin = 2.0 * static_cast<double>(mSampleY);
        if (y < static_cast<double>(A.y) - margin || y > static_cast<double>(C.y) + margin)
            return 0;
        const double yc = std::clamp(y, static_cast<double>(A.y), static_cast<double>(C.y));
        double left = 1e300;
        const vec2<float>* ends[3][2] = {{&A, &B}, {&B, &C}, {&A, &C}};
        for (const auto& e : ends)
        {
            const double y0 = e[0]->y, y1 = e[1]->y, x0 = e[0]->x, x1 = e[1]->x;
            if (yc < y0 || yc > y1)
                continue;
            left = std::min(left, y1 > y0 ? x0 + (yc - y0) * (x1 - x0) / (y1 - y0) : std::min(x0, x1));
        }
        if (left < 1e300)
        {
            const double first = std::floor((left - static_cast<double>(mHalfX)) / static_cast<double>(mSampleX)) - 2.0;
            if (first > static_cast<double>(c0))
                c0 = first > static_cast<double>(c1) ? c1 + 1 : static_cast<int>(first);
        }
    }
    int samples = 0;
    for (int c = c0; c <= c1; ++c)
    {
        const vec2<float> p{static_cast<float>(c) * mSampleX + mHalfX, py};
        const float e0 = edge(p, A, B), e1 = edge(p, B, C), e2 = edge(p, C, A);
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
        sample(c, r, v, u);
    }
    return samples;
}
} // namespace Graphics
} // namespace Vyx

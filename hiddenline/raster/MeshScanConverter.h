#pragma once

#include "foundation/Export.h"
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
    int scanTriangle(float x0, float y0, float x1, float y1, float x2, float y2);

private:
    int scanSpan(const vec2<float>& p0, const vec2<float>& p1, const vec2<float>& p2, int c0, int c1, int r);

    int mX, mY;
    float mHalfX, mHalfY;
    float mSampleX, mSampleY;
    vec2<float> mSorted[3];
    PointSampleCB mSampleCB = nullptr;
    void* mSampleData = nullptr;
    TriangleCB mTriangleCB = nullptr;
    void* mTriangleData = nullptr;
};
} // namespace Graphics
} // namespace Vyx

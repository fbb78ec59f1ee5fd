#pragma once

#include "foundation/Export.h"
#include "hiddenline/raster/HLRGeometry.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Objects
{
class SharedMatrix;
}
namespace Devices
{
class SimpleMesh;
}

namespace Graphics
{
// Walks the triangles of a mesh in clip space: transforms and classifies the
// vertices, rejects triangles beyond one view plane, clips the others against
// -w <= x, y, z <= w and hands each clipped polygon, as a fan, to a callback.
class VYX_GRAPHICS_API TriangleAlgorithm
{
public:
    // Receives a clipped triangle; false stops the walk.
    using TriangleFunc = bool (*)(void* data, const HLR::HPoint& a, const HLR::HPoint& b, const HLR::HPoint& c);

    TriangleAlgorithm() = default;
    ~TriangleAlgorithm() = default;
    TriangleAlgorithm(const TriangleAlgorithm&) = default;
    TriangleAlgorithm& operator=(const TriangleAlgorithm&) = default;

    void setTriangleFunc(TriangleFunc func, void* data)
    {
        mFunc = func;
        mData = data;
    }
    void setClockwiseFront(bool b) { mClockwiseFront = b; }
    void setCullFaces(bool cullFront, bool cullBack)
    {
        mCullFront = cullFront;
        mCullBack = cullBack;
    }
    // Records the facing of the triangle a, b, c (y up) and whether it is
    // culled; returns the culled flag.
    bool cullFace(const HLR::PointFlt& a, const HLR::PointFlt& b, const HLR::PointFlt& c);
    bool isFrontFacing() const { return mFrontFacing; }
    bool isCulled() const { return mCulled; }
    int getTriangleNum() const { return mTriangle; }
    // False for a mesh without triangles to walk or wholly beyond one plane.
    // A mesh whose buffers fail their checks is skipped (false) with a warning.
    bool evaluateMesh(Devices::SimpleMesh& mesh, const Objects::SharedMatrix& clip);

    // Vertices of the last mesh in clip space.
    const Objects::_ArrayList<HLR::Vertex>& vertices() const { return mVertices; }

private:
    bool evaluateTriangle(int a, int b, int c);

    Objects::_ArrayList<HLR::Vertex> mVertices;
    TriangleFunc mFunc = nullptr;
    void* mData = nullptr;
    int mTriangle = 0;
    bool mClockwiseFront = false;
    bool mCullFront = false;
    bool mCullBack = false;
    bool mFrontFacing = false;
    bool mCulled = false;
    bool mGoOn = true;
};
} // namespace Graphics
} // namespace Vyx

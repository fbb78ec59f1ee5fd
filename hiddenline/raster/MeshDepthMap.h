#pragma once

#include <memory>

#include "foundation/Export.h"
#include "hiddenline/raster/MeshScanConverter.h"
#include "hiddenline/raster/TriangleAlgorithm.h"

namespace Vyx
{
namespace Graphics
{
// A float depth buffer on the CPU into which the triangles of meshes are
// written (write mode), or against which they are tested (test mode: stops
// at the first visible sample) or counted (count mode). Depths are normalized
// device depths; smaller is nearer. The owner clears the buffer.
class VYX_GRAPHICS_API MeshDepthMap
{
public:
    struct SampleTriInfo
    {
        Devices::SimpleMesh* mesh = nullptr;
        float slope = 0.0f;
        int index = 0;
    };
    struct FragmentCount
    {
        int frontVisible = 0;
        int backVisible = 0;
        int total = 0;
    };
    // Sees every sample written, before the buffer changes.
    using DepthCB = void (*)(void* data, int x, int y, float depth, const SampleTriInfo* info);

    MeshDepthMap(int width, int height);
    virtual ~MeshDepthMap();
    // The map owns its buffer and converter: copies are not meaningful.
    MeshDepthMap(const MeshDepthMap&) = delete;
    MeshDepthMap& operator=(const MeshDepthMap&) = delete;

    // False when the buffer could not be allocated.
    bool IsValid() const { return mBuffer != nullptr; }
    float* buffer() const { return mBuffer.get(); }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    void setWriting(bool b) { mWriting = b; }
    bool isWriting() const { return mWriting; }
    void setUnique(bool b) { mUnique = b; }
    void setPolygonOffset(bool enable, float factor);
    void setDepthCB(DepthCB func, void* data, bool info);
    TriangleAlgorithm& walker() { return mWalker; }
    // Writes, tests or counts the mesh's triangles through the object-to-clip
    // matrix; returns the touched flag.
    bool rasterize(const Objects::SharedMatrix& clip, Devices::SimpleMesh& mesh, FragmentCount* count);

private:
    static bool clippedTriangleCB(void* data, const HLR::HPoint& a, const HLR::HPoint& b, const HLR::HPoint& c);
    static void triangleCB(void* data, int columns, int rows);
    static void pointSamplerCB(void* data, int x, int y, float s, float t);

    bool processClippedTriangle(const HLR::HPoint& a, const HLR::HPoint& b, const HLR::HPoint& c);
    void calculateTriSlope(int columns, int rows);
    void sampleAt(int x, int y, float s, float t);
    float sampleDepth(float s, float t) const;
    void writeSample(int x, int y, float z);
    void testSample(int x, int y, float z);
    void countSample(int x, int y, float z);

    TriangleAlgorithm mWalker;
    std::unique_ptr<float[]> mBuffer;
    int mWidth, mHeight;
    float mOriginX = 0.0f, mOriginY = 0.0f;
    float mScaleX = 1.0f, mScaleY = 1.0f;
    float mCorner[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    float mSlope = 0.0f;
    std::unique_ptr<SampleTriInfo> mInfo;
    bool mWriting = false;
    bool mUnique = false;
    bool mTouched = false;
    bool mPolygonOffset = false;
    float mOffsetFactor = 1.0f;
    DepthCB mDepthCB = nullptr;
    void* mDepthData = nullptr;
    MeshScanConverter mConverter;
    FragmentCount* mCount = nullptr;
};
} // namespace Graphics
} // namespace Vyx

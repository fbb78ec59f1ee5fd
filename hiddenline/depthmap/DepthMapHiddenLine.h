#pragma once

#include <memory>

#include "foundation/Export.h"
#include "hiddenline/depthmap/HLRRecords.h"
#include "hiddenline/depthmap/LineCollector.h"
#include "hiddenline/raster/LineScanConverter.h"
#include "hiddenline/raster/MeshDepthMap.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/containers/Stack.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Objects
{
class SharedMatrix;
}
namespace Devices
{
class ADrawContext;
class IRenderCamera;
class SimpleMesh;
} // namespace Devices

namespace Graphics
{
class DepthFit;
class HiddenLineAgent;

// The engine of hidden-line removal: a software depth map of the view keeping
// the three nearest surfaces of every sample and the object of each, and the
// depth plane of the nearest one. Triangle items are written into it; line
// items are written into it as well (drawing active) or scan-converted over
// it, each fragment judged visible or hidden, and cut where the visibility
// changes for FragCoherence fragments. Visible pieces go through the line
// collector to the hidden-line agent.
//
// A fragment is visible when the line, at its point nearest the sample's
// centre, is not behind the nearest surface's plane carried to that point;
// the tolerance is DepthBiasRatio times that surface's depth change across
// one sample, so it follows each face's slope and the map's sample size and
// not the size, grouping or object ids of the items.
//
// Map coordinates: sample (x, y) has index y * width + x; normalized device
// coordinates land at ((x + 1) width / 2, (y + 1) height / 2). Depths are
// normalized device depths; 1.0 means no surface.
class VYX_GRAPHICS_API DepthMapHiddenLine
{
public:
    // The longer side of the viewport gets `size` samples.
    DepthMapHiddenLine(Devices::ADrawContext* context, int size);
    ~DepthMapHiddenLine();
    // The engine owns its map, layers and converters: it is not copied.
    DepthMapHiddenLine(const DepthMapHiddenLine&) = delete;
    DepthMapHiddenLine& operator=(const DepthMapHiddenLine&) = delete;

    // Allocates and clears the layers. False, with nothing allocated, when
    // the map is empty (a viewport without width or height, a size below 1)
    // or too large to allocate.
    bool Initialize();
    bool IsInitialized() const { return mDepthMap != nullptr; }

    // While a fit is set, triangle and line meshes only give it their
    // vertices (the stage's fitting of the near and far planes).
    void Fit(DepthFit* fit) { mFit = fit; }
    void rasterizeTriangles(void* object, Devices::SimpleMesh& mesh, const Objects::SharedMatrix& itemMatrix);
    bool rasterizeLines(Devices::SimpleMesh& mesh, const Objects::SharedMatrix& itemMatrix);
    // One segment in normalized device coordinates.
    void add(const HLR::Point& p0, const HLR::Point& p1);
    void addActive(const HLR::Point& p0, const HLR::Point& p1);
    void rasterize(const HLR::Point& p0, const HLR::Point& p1);

    static void processLine(void* engine, int x, int y, double t, bool reversed);
    static void writingLine(void* engine, int x, int y, double t, bool reversed);
    static void depthCB(void* engine, int x, int y, float depth, const MeshDepthMap::SampleTriInfo* info);
    void collectFrag(int x, int y, double t);
    void processFrag(int x, int y, double t);

    void flush();
    bool empty() const { return mCollector.Empty(); }
    void SetHiddenLineAgent(HiddenLineAgent* agent);
    LineCollector& collector() { return mCollector; }

    float* depthMap1() const { return mDepthMap ? mDepthMap->buffer() : nullptr; }
    float* depthMap2() const { return mDepth2.get(); }
    float* depthMap3() const { return mDepth3.get(); }
    // Two floats per sample: the depth change per sample of the nearest
    // surface along x and along y.
    float* gradientMap() const { return mGradient.get(); }
    void** objMap1() const { return mObj1.get(); }
    void** objMap2() const { return mObj2.get(); }
    void** objMap3() const { return mObj3.get(); }
    void* triObj() const { return mTriObj; }
    void* lineObject() const { return mLineObject; }
    void setLineObject(void* object) { mLineObject = object; }
    bool isVisible() const { return mVisible; }
    void setVisible(bool b) { mVisible = b; }
    void setReverse(bool b) { mReversed = b; }
    bool isDrawingActive() const { return mDrawingActive; }
    void setDrawingActive(bool b) { mDrawingActive = b; }
    bool isDrawingSilhouettes() const { return mDrawingSilhouettes; }
    void setDrawingSilhouettes(bool b) { mDrawingSilhouettes = b; }
    const HLR::Point& getLineStart() const { return mLineStart; }
    const HLR::Point& getLineEnd() const { return mLineEnd; }
    Objects::SharedMatrix* getViewLocaleToMap() const { return mViewLocaleProj.Get(); }
    int getXSize() const { return mWidth; }
    int getYSize() const { return mHeight; }
    void Camera(Devices::IRenderCamera* camera);
    float DepthBiasRatio() const { return mDepthBiasRatio; }
    void DepthBiasRatio(float ratio) { mDepthBiasRatio = ratio; }
    int FragCoherence() const { return mFragCoherence; }
    void FragCoherence(int n) { mFragCoherence = n; }
    // The changes recorded for the last tested segment.
    const Objects::_ArrayList<double>& changes() const { return mChanges; }

protected:
    void addChange(double t);
    // 1 when the segment at parameter t lies behind the plane of the nearest
    // surface of sample (x, y) beyond the tolerance, -1 when in front of it
    // beyond the tolerance, 0 within it.
    int behindSurface(int x, int y, double t) const;
    // Whether a sample near (x, y) along the segment shows the outline of
    // what covers it (no surface, or another object's surface behind).
    bool nearOutline(int x, int y) const;
    void ClipW(const vec4<float>& p0, const vec4<float>& p1, float minW, LineClipInfo& info);
    void ClipAxis(const vec4<float>& p0, const vec4<float>& p1, int axis, float bound, bool lower,
                  LineClipInfo& info);
    void ClipXYZ(const vec4<float>& p0, const vec4<float>& p1, const float* bounds, LineClipInfo& info);

private:
    // Inserts a depth and its object in front of the first layer at or behind
    // it; `writeFirst` also writes layer 1's depth (lines written into the map).
    // A new nearest surface brings its depth change per sample (gx, gy).
    void insert(int index, float z, void* object, bool writeFirst, float gx, float gy);
    void clipParameter(float f0, float f1, bool strict, LineClipInfo& info);
    void toMap(const HLR::Point& p, HLR::Point& out) const;

    Objects::AutoPtr<Devices::ADrawContext> mContext;
    Objects::AutoPtr<Devices::IRenderCamera> mCamera;
    int mVisibleCount = 0;
    int mTotalCount = 0;
    int mWidth = 0, mHeight = 0;
    float mInvWidth = 0.0f, mInvHeight = 0.0f;
    std::unique_ptr<MeshDepthMap> mDepthMap;
    std::unique_ptr<float[]> mDepth2, mDepth3;
    // The depth change per sample, along x then y, of each sample's nearest
    // surface (two floats a sample; 0 for lines written into the map).
    std::unique_ptr<float[]> mGradient;
    std::unique_ptr<void*[]> mObj1, mObj2, mObj3;
    void* mTriObj = nullptr;
    bool mVisible = false;
    Objects::_ArrayList<double> mChanges;
    Objects::_ArrayList<int> mVisibleCounts, mTotalCounts;
    bool mReversed = false;
    HLR::Point mLineStart, mLineEnd;
    std::unique_ptr<LineScanConverter> mTestConverter, mWriteConverter;
    Objects::ADevMatrix mViewport;
    Objects::AutoPtr<Objects::SharedMatrix> mViewLocaleProj;
    void* mLineObject = nullptr;
    bool mDrawingSilhouettes = false;
    bool mDrawingActive = false;
    int mSampleCount = 0;
    int mCoherenceState = 0;
    int mCoherenceCounter = 0;
    double mStreakStart = 0.0;
    LineCollector mCollector;
    Objects::_Stack<FragInfo> mFragments;
    double mLastChange = -1.0;
    HLR::ParamLine mNormalizedLine;
    DepthFit* mFit = nullptr;
    int mFragCoherence = 2;
    float mDepthBiasRatio = 0.25f;
    Objects::_ArrayList<vec4<float>> mClipPoints;
};
} // namespace Graphics
} // namespace Vyx

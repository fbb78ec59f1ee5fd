#pragma once

#include <memory>
#include <vector>

#include "foundation/Export.h"
#include "hiddenline/depthmap/HLRRecords.h"
#include "hiddenline/depthmap/LineCollector.h"
#include "hiddenline/raster/LineScanConverter.h"
#include "hiddenline/depthmap/DepthSamples.h"
#include "hiddenline/depthmap/FaceRaster.h"
#include "hiddenline/raster/TriangleAlgorithm.h"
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
// the nearest surface of every sample: its depth, its depth plane (change per
// sample along x and y) and its object. Triangle items are written into it
// (kept until the map is first needed, then rasterized in parallel by
// bands); line items are written into it as well (drawing active) or
// scan-converted over it, each fragment judged visible or hidden, and cut
// where the visibility changes for FragCoherence fragments. Visible pieces go
// through the line collector to the hidden-line agent. The samples may be
// lent by the owner (`Samples`), which keeps them from run to run; the map
// clears only the tiles that geometry falls into.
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

    // Samples to use in place of the engine's own (kept by the caller from
    // run to run); before Initialize.
    void Samples(DepthSamples* samples) { mLentSamples = samples; }
    // Starts the map with no surface. False, with nothing allocated, when
    // the map is empty (a viewport without width or height, a size below 1)
    // or too large to allocate.
    bool Initialize();
    bool IsInitialized() const { return mSamples != nullptr; }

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
    // The walker's clipped triangles, kept for the map.
    static bool facesCB(void* engine, const HLR::HPoint& a, const HLR::HPoint& b, const HLR::HPoint& c);
    // Writes the kept triangles into the map (done before any line is
    // written or tested).
    void flushFaces();
    void collectFrag(int x, int y, double t);
    void processFrag(int x, int y, double t);

    void flush();
    bool empty() const { return mCollector.Empty(); }
    void SetHiddenLineAgent(HiddenLineAgent* agent);
    LineCollector& collector() { return mCollector; }

    // The nearest surface of sample (x, y): its depth (1.0: none) and object.
    float depthAt(int x, int y) const;
    void* objectAt(int x, int y) const;
    // Makes (depth, plane gx gy, object) the nearest surface of (x, y).
    void setSample(int x, int y, float depth, float gx, float gy, void* object);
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
    // Whether the silhouette lines run with the side their surface folds to
    // (seen by the viewer) to their left, as the exact silhouettes do.
    bool isSilhouetteOriented() const { return mSilhouetteOriented; }
    void setSilhouetteOriented(bool b) { mSilhouetteOriented = b; }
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
    // Takes a silhouette segment's visible run at either end as hidden when
    // that end ends the outline, the run spans no more than the end's sample
    // and the next one and a hidden run follows it.
    void dropEndStubs();
    // The same for a segment without a change that ends the outline at one
    // end and is hidden at the other, where the next segment joins it, and
    // a sample past it.
    void dropEndStubSegment();
    // 1 when the segment at parameter t lies behind the plane of the nearest
    // surface of sample (x, y) beyond the tolerance (`reach` times that
    // surface's depth change across one sample), -1 when in front of it
    // beyond the tolerance, 0 within it.
    int behindSurface(int x, int y, double t, double reach) const;
    // Whether a silhouette line at t is visible at sample (x, y): not behind
    // the sample's surface (within a sample's depth change of it when it is
    // the line's own object's) nor another object's surface at a neighbour,
    // nor, for oriented silhouettes, its own object's at a neighbour on the
    // side its surface does not fold to (within a wider tolerance).
    bool withinFold(int x, int y, double t) const;
    void ClipW(const vec4<float>& p0, const vec4<float>& p1, float minW, LineClipInfo& info);
    void ClipAxis(const vec4<float>& p0, const vec4<float>& p1, int axis, float bound, bool lower,
                  LineClipInfo& info);
    void ClipXYZ(const vec4<float>& p0, const vec4<float>& p1, const float* bounds, LineClipInfo& info);

private:
    // The plane and object of a surface in the map.
    struct Surface
    {
        float gx = 0.0f, gy = 0.0f;
        void* object = nullptr;
    };
    int32_t addSurface(float gx, float gy, void* object);
    // The fragment test of one sample (processFrag) and behindSurface,
    // inlined into the test walk; defined with the fragment test.
    inline void judgeFragment(int x, int y, double t);
    inline int planeSide(int x, int y, double t, double reach) const;
    const Surface* surfaceAt(int x, int y) const;
    void clipParameter(float f0, float f1, bool strict, LineClipInfo& info);
    void toMap(const HLR::Point& p, HLR::Point& out) const;

    Objects::AutoPtr<Devices::ADrawContext> mContext;
    Objects::AutoPtr<Devices::IRenderCamera> mCamera;
    int mVisibleCount = 0;
    int mTotalCount = 0;
    int mWidth = 0, mHeight = 0;
    float mInvWidth = 0.0f, mInvHeight = 0.0f;
    DepthSamples* mLentSamples = nullptr;
    std::unique_ptr<DepthSamples> mOwnSamples;
    DepthSamples* mSamples = nullptr;
    std::vector<Surface> mSurfaces;
    FaceRaster mFaces;
    TriangleAlgorithm mWalker;
    int32_t mLineSurface = DepthSamples::kNoRecord; // of the segment being written
    void* mTriObj = nullptr;
    bool mVisible = false;
    Objects::_ArrayList<double> mChanges;
    Objects::_ArrayList<int> mVisibleCounts, mTotalCounts;
    bool mReversed = false;
    HLR::Point mLineStart, mLineEnd;
    HLR::Point mLineDelta; // mLineEnd - mLineStart
    // The index of the sample a few steps further along the test walk,
    // relative to the current one (the walk's memory is fetched ahead).
    ptrdiff_t mAheadOffset = 0;
    std::unique_ptr<LineScanConverter> mTestConverter, mWriteConverter;
    Objects::ADevMatrix mViewport;
    Objects::AutoPtr<Objects::SharedMatrix> mViewLocaleProj;
    void* mLineObject = nullptr;
    bool mDrawingSilhouettes = false;
    bool mSilhouetteOriented = false;
    // The sign of the cross product, in map coordinates, of a segment of the
    // line item being tested and a point to the viewer's left of it (the map
    // mirrors what the viewer sees when the item's transform to it turns
    // orientation).
    double mLeftSign = 1.0;
    bool mDrawingActive = false;
    int mSampleCount = 0;
    int mCoherenceState = 0;
    int mCoherenceCounter = 0;
    double mStreakStart = 0.0;
    double mPreviousT = -1.0; // the parameter of the segment's previous fragment
    LineCollector mCollector;
    Objects::_Stack<FragInfo> mFragments;
    double mLastChange = -1.0;
    HLR::ParamLine mNormalizedLine;
    DepthFit* mFit = nullptr;
    // The mesh being written: 0, or the sign that marks its faces turned away
    // (a closed mesh wholly beyond the near plane), checked once per mesh.
    int mAwaySign = 0;
    bool mAwayChecked = false;
    int mFragCoherence = 2;
    float mDepthBiasRatio = 0.25f;
    Objects::_ArrayList<vec4<float>> mClipPoints;
    // Which ends of the silhouette segments of the line mesh being tested
    // end its chains, and whether the segment being tested starts and ends
    // so (a segment given alone does both).
    std::vector<uint8_t> mFreeEnds;
    bool mStartFree = true;
    bool mEndFree = true;
};
} // namespace Graphics
} // namespace Vyx

#pragma once

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Which style graph adds edges to the line passes of a hidden-line run.
enum ESilhouetteControl : int
{
    eSilhouetteNone = 0,     // only the items' own line geometry
    eSilhouetteEdges = 1,    // "GetEdgeGraph": contours, feature and hanging edges
    eSilhouetteExact = 2,    // "ExactSilhouetteGraph", silhouettes only
};

// How visible lines reach the vector output: bit 0 joins line lists into
// line strips first.
enum EOptimizeType : int
{
    eOptimizeNone = 0,
    eOptimizeJoin = 1,
};

// The settings of one hidden-line run. DepthBiasRatio is the tolerance of
// the fragment test as a fraction of the nearest surface's depth change
// across one map sample (it follows each face's slope and the map's sample
// size); FragmentCoherence is the number of consecutive fragments that must
// agree before a visibility change is recorded, so visible pieces of that
// many samples are kept. RasterSilToDepthMap (off by default) writes the
// lines into the map before they are tested, where a line then hides the
// lines that run within a sample behind it.
class VYX_GRAPHICS_API HLRControlParameter : public Objects::ARefCounted,
                                             public Objects::NetObjectCountImpl<HLRControlParameter>
{
    VYX_NET_OBJECT_COUNT(HLRControlParameter);

public:
    HLRControlParameter() = default;
    HLRControlParameter(int depthMapSize, ESilhouetteControl silhouette, float depthBiasRatio, int fragmentCoherence,
                        EOptimizeType optimize, float breakAngle, bool rasterSilToDepthMap)
        : mDepthMapsize(depthMapSize), mSilhouetteControl(silhouette), mDepthBiasRatio(depthBiasRatio),
          mFragmentCoherence(fragmentCoherence), mOptimizeType(optimize), mBreakAngle(breakAngle),
          mRasterSilToDepthMap(rasterSilToDepthMap)
    {
    }
    HLRControlParameter(const HLRControlParameter& o)
        : ARefCounted(), NetObjectCountImpl<HLRControlParameter>(), mDepthMapsize(o.mDepthMapsize),
          mSilhouetteControl(o.mSilhouetteControl), mDepthBiasRatio(o.mDepthBiasRatio),
          mFragmentCoherence(o.mFragmentCoherence), mOptimizeType(o.mOptimizeType), mBreakAngle(o.mBreakAngle),
          mRasterSilToDepthMap(o.mRasterSilToDepthMap)
    {
    }
    HLRControlParameter& operator=(const HLRControlParameter& o)
    {
        mDepthMapsize = o.mDepthMapsize;
        mSilhouetteControl = o.mSilhouetteControl;
        mDepthBiasRatio = o.mDepthBiasRatio;
        mFragmentCoherence = o.mFragmentCoherence;
        mOptimizeType = o.mOptimizeType;
        mBreakAngle = o.mBreakAngle;
        mRasterSilToDepthMap = o.mRasterSilToDepthMap;
        return *this;
    }

    VYX_CLASS_IDENTITY(HLRControlParameter, u"Vyx.Graphics.HLRControlParameter", ARefCounted)
    virtual int CurObjectCount() { return NetObjectCount(); }

    int DepthMapsize() const { return mDepthMapsize; }
    void DepthMapsize(int v) { mDepthMapsize = v; }
    ESilhouetteControl SilhouetteControl() const { return mSilhouetteControl; }
    void SilhouetteControl(ESilhouetteControl v) { mSilhouetteControl = v; }
    float DepthBiasRatio() const { return mDepthBiasRatio; }
    void DepthBiasRatio(float v) { mDepthBiasRatio = v; }
    int FragmentCoherence() const { return mFragmentCoherence; }
    void FragmentCoherence(int v) { mFragmentCoherence = v; }
    EOptimizeType OptimizeType() const { return mOptimizeType; }
    void OptimizeType(EOptimizeType v) { mOptimizeType = v; }
    float BreakAngle() const { return mBreakAngle; }
    void BreakAngle(float v) { mBreakAngle = v; }
    bool RasterSilToDepthMap() const { return mRasterSilToDepthMap; }
    void RasterSilToDepthMap(bool v) { mRasterSilToDepthMap = v; }

protected:
    ~HLRControlParameter() override = default;

private:
    int mDepthMapsize = 2048;
    ESilhouetteControl mSilhouetteControl = eSilhouetteExact;
    float mDepthBiasRatio = 0.25f;
    int mFragmentCoherence = 2;
    EOptimizeType mOptimizeType = eOptimizeNone;
    float mBreakAngle = 25.0f;
    bool mRasterSilToDepthMap = false;
};
} // namespace Graphics
} // namespace Vyx

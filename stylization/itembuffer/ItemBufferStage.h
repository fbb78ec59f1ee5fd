#pragma once

#include <cstdint>

#include "foundation/NetObjectCount.h"
#include "pipeline/stages/base/IStage.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"
#include "stylization/itembuffer/ItemBufferAgent.h"

namespace Vyx::Devices
{
class AFragment;
class ATarget;
class IRenderCamera;
class TextureInstance;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class ScriptInterpreter;

// Finds on the device which parts of the world's line segments are visible
// from "Camera" and leaves them on every node as one line item in normalized
// device coordinates under data type "ItemBuffer", with its connectivity.
// A run draws an id image of all lines ("VE_ItemBufferRender"), numbers the
// segments into three power-of-two textures (start, end, id colour), then
// marches every segment through the id image ("VE_ItemBufferGeomRender")
// for at most ten passes, collecting the parts read back after each pass.
// Every target a run acquires is given back before it returns, whatever the
// outcome; a failed run leaves the nodes' earlier results in place.
//
// Runs on the caller's thread; its pipeline is never multi-threaded, so that
// every traversal meets the segments in the same order.
class VYX_GRAPHICS_API ItemBufferStage : public IStage, public Objects::NetObjectCountImpl<ItemBufferStage>
{
    VYX_NET_OBJECT_COUNT(ItemBufferStage);

public:
    // The passes a run makes at most.
    static constexpr int kMaxPasses = 10;
    // The largest side of a segment texture.
    static constexpr int kMaxTextureSide = 1024;

    ItemBufferStage(Devices::AVirtualDevice* device, ScriptInterpreter& interpreter);
    ~ItemBufferStage() override;

    VYX_CLASS_IDENTITY(ItemBufferStage, u"ItemBufferStage", IStage)
    int CurObjectCount() override { return NetObjectCount(); }
    static int RequiredFeatureLevel() { return 30; }

    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    bool GetIsAborted() const override;
    void SetIsAborted(bool b) override;
    bool IsItemBufferStage() const { return true; }

    // The segment-texture layout for `texels` entries with sides of at most
    // `maxWidth` and `maxHeight`: one row when it fits, else a square of the
    // power of two at or above the square root. False when it cannot hold them.
    static bool TextureLayout(int texels, int maxWidth, int maxHeight, int& width, int& height);

    // What the last run did, for hosts and tests.
    int PassesRun() const { return mPassesRun; }
    int TextureWidth() const { return mTextureWidth; }
    int TextureHeight() const { return mTextureHeight; }
    bool Done() const { return mDone; }
    Devices::AFragment* RenderFragment() const { return mRenderFragment.Get(); }
    Devices::AFragment* GeometryFragment() const { return mGeomFragment.Get(); }
    // Whether any of the four run targets is still held (none after a run).
    bool HoldsTargets() const;

private:
    void ConstructFragments();
    void SetIBParameters(Devices::ATarget* depthStencil);
    bool GenerateSegmentTexture(Objects::IWorld* world, int segmentCount);
    void SetIBGeomParameters();
    bool ProcessPass(Objects::IWorld* world, int pass);
    void ReleaseTargets();
    bool Execute();
    TraversalState* PassState();
    void ActivateCamera();

    bool mDone = false;
    Objects::AutoPtr<Devices::TextureInstance> mStartTexture;
    Objects::AutoPtr<Devices::TextureInstance> mEndTexture;
    Objects::AutoPtr<Devices::TextureInstance> mColourTexture;
    Devices::ATarget* mPartStartTarget = nullptr;
    Devices::ATarget* mPingPong[2] = {nullptr, nullptr};
    Devices::ATarget* mItemBufferTarget = nullptr;
    Objects::AutoPtr<Devices::AFragment> mRenderFragment;
    Objects::AutoPtr<Devices::AFragment> mGeomFragment;
    ScriptInterpreter* mInterpreter = nullptr;
    APipeline mPipeline;
    Objects::_ArrayList<vec2<float>> mStartPoints;
    Objects::_ArrayList<vec2<float>> mEndPoints;
    Objects::_ArrayList<uint32_t> mColours;
    VisiblePartList mVisibleParts;

    // The run's arguments, read at its start.
    Devices::IRenderCamera* mCamera = nullptr;
    Objects::IWorld* mWorld = nullptr;
    Devices::ATarget* mTarget = nullptr;
    Objects::UString* mInputType = nullptr;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    int mPassesRun = 0;
};
} // namespace Vyx::Graphics

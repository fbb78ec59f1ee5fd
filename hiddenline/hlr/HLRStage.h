#pragma once

#include <memory>

#include "hiddenline/hlr/HLRControlParameter.h"
#include "pipeline/stages/draw/BaseStage.h"
#include "pipeline/traversal/APipeline.h"

namespace Vyx
{
namespace Devices
{
class AFragment;
class ARenderCamera;
} // namespace Devices

namespace Graphics
{
class AAgent;
class DepthMapAgent;
class DepthMapHiddenLine;
class DepthSamples;
class HiddenLineAgent;
class VectorSerializationAgent;

// Turns a world seen through a camera into a hidden-line drawing handed to
// the host's IVectorOutput. Arguments: "World", "Camera" (a camera array gives
// its first camera), "HLRParameters" (an HLRControlParameter; a default one
// is declared) and "VectorOutput". A run fills a software depth map with the
// world's triangles (face pass), optionally writes the lines into it
// (line-depth pass), then tests every line item against it and outputs the
// visible pieces (test pass; a second one for the edges of a style graph when
// SilhouetteControl is 1 or 2). Nothing is drawn on the device. The host's
// camera is copied, and only the copy's near and far planes are tightened.
//
// A vertex that is not finite or lies far from the rest of the world is left
// out of the near and far planes (one warning per item, naming its object
// id); the rest of the drawing stands. The style graph of SilhouetteControl
// 1 or 2 ("GetEdgeGraph", "ExactSilhouetteGraph") is registered on first
// need (InitStyleGraphs()), so the default settings need no further call.
//
// A run refuses (Run false, with a warning naming the cause) without a world,
// a render camera, settings, or a depth map it can allocate, and when the
// style graph chosen cannot be acquired.
class VYX_GRAPHICS_API HLRStage : public BaseStage, public Objects::NetObjectCountImpl<HLRStage>
{
    VYX_NET_OBJECT_COUNT(HLRStage);

public:
    explicit HLRStage(Devices::AVirtualDevice* device = nullptr);
    ~HLRStage() override;
    // The stage owns its engine and borrows its agents from its pipelines.
    HLRStage(const HLRStage&) = delete;
    HLRStage& operator=(const HLRStage&) = delete;

    VYX_CLASS_IDENTITY(HLRStage, u"Vyx.Graphics.HLRStage", BaseStage)
    int CurObjectCount() override { return NetObjectCount(); }

    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;

    // What the last run used (for hosts and tests).
    DepthMapHiddenLine* Engine() const { return mEngine.get(); }
    Devices::ARenderCamera* StageCamera() const { return mCamera.Get(); }
    Devices::AFragment* StyleGraphHeld() const { return mStyleGraph.Get(); }
    APipeline& DepthMapPipeline() { return mDepthPipeline; }
    APipeline& HiddenLinePipeline() { return mLinePipeline; }
    // Passes of the hidden-line pipeline in the last run.
    int LinePasses() const { return mLinePasses; }

protected:
    void InitializeParameterSets() override;
    bool InterpretParameters() override;
    virtual bool InitializeAgentList();
    virtual bool InitializeDepthMap();
    virtual bool GenerateDepthMap();
    virtual bool GenerateLineDepthMap();
    virtual bool GenerateHiddenLine();
    void TightenCamera(Devices::ARenderCamera* camera, Objects::IWorld* world);

private:
    // Chooses the style graph of SilhouetteControl 1 or 2 and hands it to the
    // swap agent; false when it cannot be acquired.
    bool ChooseStyleGraph(int control);
    void SetSwapGraph(Objects::ARefCounted* graph);
    void RunPipeline(APipeline& pipeline, bool counted = true);
    // Fits the camera copy's near and far planes to the vertices without
    // outliers, when the world's box holds any (one warning per item).
    void FitDepthRange();
    void SetEngineInput(AAgent* agent, DepthMapHiddenLine* engine);

    APipeline mDepthPipeline;
    APipeline mLinePipeline;
    std::unique_ptr<DepthMapHiddenLine> mEngine;
    std::unique_ptr<DepthSamples> mSamples; // lent to every run's engine
    DepthMapAgent* mDepthMapAgent = nullptr;
    HiddenLineAgent* mHiddenLineAgent = nullptr;
    VectorSerializationAgent* mVectorAgent = nullptr;
    AAgent* mSwapAgent = nullptr;
    Objects::AutoPtr<Devices::AFragment> mStyleGraph;
    Objects::AutoPtr<Devices::ARenderCamera> mCamera;
    HLRControlParameter* mSettings = nullptr; // held by "HLRParameters" during a run
    Objects::IWorld* mWorld = nullptr;
    int mLinePasses = 0;
};
} // namespace Graphics
} // namespace Vyx

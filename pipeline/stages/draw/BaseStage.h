#pragma once

#include "pipeline/stages/base/APipelineStage.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class EffectInstance;
} // namespace Devices

namespace Graphics
{
// Draws one world through an agent pipeline into one pair of targets. The
// pipeline is composed from "List of Agent Strings" and recomposed only when
// that argument is dirty; the level-of-detail agent gets its own clone of
// "LOD Strategy" and the imposter agent its inputs. The abort flag lives in
// the draw context, where the traversal reads it.
class VYX_GRAPHICS_API BaseStage : public APipelineStage, public Objects::NetObjectCountImpl<BaseStage>
{
    VYX_NET_OBJECT_COUNT(BaseStage);

public:
    explicit BaseStage(Devices::AVirtualDevice* device = nullptr);
    ~BaseStage() override;

    VYX_CLASS_IDENTITY(BaseStage, u"Vyx.Gfx.BaseStage", APipelineStage)

    int CurObjectCount() override { return NetObjectCount(); }
    // Always true: binds and publishes the targets, reads the arguments and,
    // when `run` is true, clears and draws.
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    bool GetIsAborted() const override;
    void SetIsAborted(bool b) override;
    // The stage's draw context (null before Initialize).
    virtual Devices::ADrawContext* Context() { return mContext.Get(); }

    // The default agent list.
    static const std::vector<Objects::UString*>& DefaultAgentNames();

protected:
    virtual void InitializeParameterSets();
    virtual void InitializeDrawContext();
    virtual void InitializePipeline();
    // Recomposes the pipeline when "List of Agent Strings" is dirty, then hands
    // the agents their inputs (all of them again for a new pipeline).
    virtual void UpdatePipeline();
    // UpdatePipeline, then makes the agent list clean.
    virtual void UpdatePipelineAndClear();
    virtual void ClearTargets();
    virtual void SetTargets();
    // Reads the arguments into the stage and the draw context; false when there
    // is no world, or a camera is expected and none is given.
    virtual bool InterpretParameters();
    // Runs the pipeline over the world from a new root state.
    void Draw(Devices::ADrawContext& context, bool, bool, const Devices::EffectInstance*);
    void UpdateLODStrategy(bool force);
    void UpdateImposterAgent(bool force);

    // Helpers of the stages built on this one.
    void SetAgentNames(const std::vector<Objects::UString*>& names);
    // Declares "Stage Name" with `name` when missing, else sets it.
    void StageNameProperty(const wchar* name);

    Objects::AutoPtr<Devices::EffectInstance> mOverrideEffect;
    vec4<float> mBackgroundColor{0.55f, 0.88f, 1.0f, 1.0f};
    vec4<float> mExtraColor{0.0f, 0.0f, 0.0f, 1.0f};

private:
    Objects::AutoPtr<Devices::ADrawContext> mContext;
};
} // namespace Graphics
} // namespace Vyx

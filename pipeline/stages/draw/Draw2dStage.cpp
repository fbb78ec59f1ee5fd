/*
 * Draws as the base stage does, but with its own depth and rasterizer states around the draw and
 * one more agent in the pipeline. The states are looked up on the first run that gets as far as
 * drawing and committed again by later runs. They are restored before EndDraw, so they do not
 * carry over into the next stage's drawing.
 */
#include "pipeline/stages/draw/Draw2dStage.h"

#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/system/DevCacheManager.h"

namespace Vyx
{
namespace Graphics
{
Draw2dStage::Draw2dStage(Devices::AVirtualDevice* device) : BaseStage(device)
{
    mStates.Initialization(Device());
}

Draw2dStage::~Draw2dStage() = default;

void Draw2dStage::InitializeParameterSets()
{
    BaseStage::InitializeParameterSets();
    StageNameProperty(u"Draw2DStage");
}

void Draw2dStage::InitializePipeline()
{
    std::vector<Objects::UString*> names = DefaultAgentNames();
    // Goes in front of the last name, so the list ends with TextureAgent, DrawOrderZAgent,
    // DrawAgent and the ordering comes before the drawing.
    names.insert(names.end() - 1, Objects::Intern(u"DrawOrderZAgent"));
    SetAgentNames(names);
    UpdatePipelineAndClear();
}

bool Draw2dStage::RunInternal(double, void*, bool run)
{
    SetTargets();
    const bool draw = InterpretParameters();
    if (!run)
        return true;
    Devices::ADrawContext* context = Context();
    if (!context || !context->VirtualDevice())
        return true;
    Devices::AVirtualDevice* device = context->VirtualDevice();
    // False until states have been recorded, so the lookup below serves the first use. A state
    // that the cache returns as null is left out of the recording.
    if (!mStates.CommitIfValid(false))
    {
        Devices::RenderStateCache& cache = device->Caches().RenderStates();
        Devices::ABaseRenderState* depth = cache.Acquire(Objects::Intern(u"ZAlways"));
        Devices::ABaseRenderState* raster = cache.Acquire(Objects::Intern(u"FillNoCull"));
        if (depth)
            mStates.SetDepthStencilState(depth->DepthStencilState(), true);
        if (raster)
            mStates.SetRasterizeState(raster->RasterizerState());
        mStates.CommitNewStates();
    }
    ClearTargets();
    device->BeginDraw();
    context->OverrideEffectInstance(mOverrideEffect.Get());
    if (draw)
        Draw(*context, false, true, nullptr);
    mStates.RestorePreviousState();
    device->EndDraw(false);
    return true;
}
} // namespace Graphics
} // namespace Vyx

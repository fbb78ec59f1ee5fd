#include "pipeline/occlusion/SymbolOcclusionAgent.h"

#include "core/states/TraversalState.h"
#include "pipeline/occlusion/raster/RasterOcclusionSupport.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"

namespace Vyx
{
namespace Graphics
{
SymbolOcclusionAgent::SymbolOcclusionAgent()
{
    using RasterOcclusionSupport::AddInput;
    mEffectInput = AddInput(Inputs(), u"OcclusionItemEffect", Devices::AParameter::eEffectInstance);
    mThresholdInput = AddInput(Inputs(), u"OcclusionThreshold", Devices::AParameter::eInt);
    mViewportInput = AddInput(Inputs(), u"ViewportIndex", Devices::AParameter::eInt);
    if (mViewportInput)
        mViewportInput->AsInt(0);
}

Objects::UString* SymbolOcclusionAgent::SymbolNodeID()
{
    static Objects::UString* const id = Objects::Intern(u"SymbolNode");
    return id;
}

uint32_t SymbolOcclusionAgent::ViewportBit(int viewport)
{
    return viewport >= 0 && viewport < 32 ? (uint32_t(1) << viewport) : 0u;
}

bool SymbolOcclusionAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    mEnabled = device && device->Caps().occlusionQueries;
    if (mEnabled)
    {
        mItemEffect = mEffectInput ? mEffectInput->AsEffectInstance() : nullptr;
        const int threshold = mThresholdInput ? mThresholdInput->AsInt() : 0;
        mThreshold = threshold > 0 ? static_cast<uint64_t>(threshold) : 0u;
        mViewport = mViewportInput ? mViewportInput->AsInt() : 0;
    }
    return false;
}

EAgentControl SymbolOcclusionAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                          Objects::IWorldIterator**)
{
    Objects::ISpatialNode* node = state ? state->SpatialNode() : nullptr;
    if (!mEnabled || !node || !node->GetInterface(SymbolNodeID()))
        return eContinue;
    // Symbol nodes (their quad, world matrix and per-viewport mask) come with
    // the symbolization subsystem; until a node answers "SymbolNode" every
    // node passes unchanged here.
    return eContinue;
}

TraversalState* SymbolOcclusionAgent::GetDeferred(Devices::ADrawContext&)
{
    // No symbol is held back until symbol nodes exist: nothing to hand out.
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx

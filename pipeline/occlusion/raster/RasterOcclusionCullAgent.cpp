/*
 * Decides for each traversed node whether it is drawn, dropped or held back, from the visibility
 * flags of an earlier test. BeginPass turns the inputs into members that stay fixed for the pass,
 * Visit acts on them node by node, and the GetDeferred overloads hand out what Visit stored.
 * EndPass empties the store, so no held-back state reaches the next pass.
 */
#include "pipeline/occlusion/raster/RasterOcclusionCullAgent.h"

#include "pipeline/lists/TraversalStateArray.h"
#include "pipeline/occlusion/raster/RasterOcclusionSupport.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
using namespace RasterOcclusionSupport;

RasterOcclusionCullAgent::RasterOcclusionCullAgent()
{
    mEnableInput = AddInput(Inputs(), u"EnableOcclusionCull", Devices::AParameter::eBool);
    if (mEnableInput)
        mEnableInput->AsBool(true);
    mDeferInput = AddInput(Inputs(), u"DeferInvisibles", Devices::AParameter::eBool);
    if (mDeferInput)
        mDeferInput->AsBool(false);
    mStatusInput = AddInput(Inputs(), u"OcclusionCullStatus", Devices::AParameter::eCountedObject);
}

bool RasterOcclusionCullAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    mEnabled = mEnableInput && mEnableInput->AsBool();
    mDeferInvisibles = mDeferInput && mDeferInput->AsBool();
    if (mEnabled)
    {
        mStatus = ObjectOf<OcclusionStatus>(mStatusInput);
        // An input that is empty or holds another kind of object disables culling for this pass,
        // so Visit can use mStatus without a null test.
        mEnabled = mStatus.Get() != nullptr;
        mDrewVisible = false;
    }
    return true;
}

EAgentControl RasterOcclusionCullAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                              Objects::IWorldIterator**)
{
    if (!mEnabled || !state)
        return eContinue;
    ARenderNode* node = NodeOf(*state);
    // Cells, nodes inside a cell and nodes marked NoRasterOcclusion give null here and continue as
    // if visible.
    if (!node)
        return eContinue;
    bool* flag = nullptr;
    mStatus->Find(flag, node, PathKeyOf(*state));
    if (!*flag)
    {
        if (!mDeferInvisibles)
            return ePrune;
        // The answer is eRetainState rather than ePrune because the state is handed out later in
        // the pass.
        mStore.Push(state);
        return eRetainState;
    }
    mDrewVisible = true;
    return eContinue;
}

void RasterOcclusionCullAgent::BeforeHandingOut(Devices::ADrawContext& dc)
{
    if (!mDrewVisible)
        return;
    if (Devices::AVirtualDevice* device = dc.VirtualDevice())
        device->CommandMode(Devices::eCommandModeThreaded);
    // Clearing the flag limits the mode switch to the first fetch after visible nodes: ten states
    // fetched one by one switch it once.
    mDrewVisible = false;
}

TraversalStateArray* RasterOcclusionCullAgent::GetDeferred(Devices::ADrawContext& dc, DrawContextPool&)
{
    if (!mEnabled || !mDeferInvisibles)
        return nullptr;
    BeforeHandingOut(dc);
    return mStore.TakeBatch();
}

TraversalState* RasterOcclusionCullAgent::GetDeferred(Devices::ADrawContext& dc)
{
    if (!mEnabled || !mDeferInvisibles)
        return nullptr;
    BeforeHandingOut(dc);
    return mStore.PopOne();
}

void RasterOcclusionCullAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    if (mEnabled)
        mStore.Clear();
}
} // namespace Graphics
} // namespace Vyx

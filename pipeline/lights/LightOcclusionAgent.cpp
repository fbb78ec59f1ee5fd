/*
 * Turns occlusion answers into light switches. The base agent issues the queries and calls back;
 * visible and untested lights go straight on through the cache, while occluded ones are recorded
 * for its later decision. Without a cache in the input, the callbacks do nothing.
 */
#include "pipeline/lights/LightOcclusionAgent.h"

#include <new>

#include "core/nodes/SimpleLightNode.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "pipeline/lights/LightCullingCache.h"
#include "pipeline/occlusion/OcclusionRenderItem.h"
#include "platform/devices/states/RenderState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Devices::LightInstance* LightOf(Objects::ISpatialNode* node)
{
    if (!node)
        return nullptr;
    auto* light = static_cast<SimpleLightNode*>(node->GetInterface(SimpleLightNode::InterfaceID()));
    return light ? light->GetLightInstance() : nullptr;
}

OcclusionMonitor* MonitorOf(Objects::ISpatialNode* node)
{
    Objects::IDelete* data =
        node ? node->GetAttachmentIDeleteData(OcclusionMonitor::AttachmentKey()) : nullptr;
    return data ? static_cast<OcclusionMonitor*>(data) : nullptr;
}
} // namespace

Objects::UString* LightOcclusionAgent::CacheInputName()
{
    // Interned on the first call and kept, so later calls return the same string pointer.
    static Objects::UString* const id = Intern(u"LightCullingCache");
    return id;
}

LightOcclusionAgent::LightOcclusionAgent()
{
    // Depth test without writes, passing only where the pre-pass wrote 1.
    mStencilState = new (std::nothrow)
        Devices::ABaseRenderState(Intern(u"ZLessNoWStencilEqual"), Devices::eStateDepthStencil);
    // If the allocation failed, the state stays null and IssueQuery leaves the query item's own
    // depth state in place.
    if (mStencilState)
    {
        Devices::ADepthStencilState& s = mStencilState->DepthStencilState();
        s.depthEnable = true;
        s.depthWrite = false;
        s.depthFunction = Devices::eCompareLess;
        s.stencilEnable = true;
        s.front.func = Devices::eCompareEqual;
        s.back.func = Devices::eCompareEqual;
        s.reference = 1;
    }
    mCacheInput =
        new (std::nothrow) Devices::AParameter(CacheInputName(), Devices::AParameter::ePointer, 0, 0);
    if (mCacheInput && !Inputs().Add(mCacheInput))
    {
        // An input that could not be added is deleted and its pointer cleared, so Cache() returns
        // null instead of reading a dead parameter.
        mCacheInput->Delete();
        mCacheInput = nullptr;
    }
}

LightOcclusionAgent::~LightOcclusionAgent() = default;

LightCullingCache* LightOcclusionAgent::Cache() const
{
    return mCacheInput ? static_cast<LightCullingCache*>(mCacheInput->AsPointer()) : nullptr;
}

void LightOcclusionAgent::IssueQuery(Devices::ADrawContext& dc, TraversalState* state)
{
    // The base may add no item. Comparing the counts shows whether the last item belongs to this
    // query; otherwise the stencil state could land on an earlier node's item.
    const int before = state->RenderItems().Count();
    OcclusionAgent::IssueQuery(dc, state);
    // A volume crossing view plane 0 keeps the depth state the base gave it.
    if (state->RenderItems().Count() == before || (state->CullingState() & CullState::ViewPlane(0)))
        return;
    auto* item = dynamic_cast<OcclusionRenderItem*>(state->RenderItems()[state->RenderItems().Count() - 1]);
    if (item && mStencilState)
        item->DepthState(mStencilState.Get());
}

void LightOcclusionAgent::QueryAnswered(bool, OcclusionQueryRecord* record)
{
    // Lights are switched, never drawn: every answered state goes.
    OcclusionAgent::QueryAnswered(false, record);
}

void LightOcclusionAgent::OnVisible(Objects::ISpatialNode* node)
{
    Devices::LightInstance* light = LightOf(node);
    LightCullingCache* cache = Cache();
    if (!light || !cache)
        return;
    cache->SwitchOn(light);
    // Only a node that already carries a monitor gets the interval; none is created here.
    if (OcclusionMonitor* monitor = MonitorOf(node))
        monitor->testInterval = 4;
}

void LightOcclusionAgent::OnNotTested(Objects::ISpatialNode* node)
{
    Devices::LightInstance* light = LightOf(node);
    // Counts the light as visible for want of an answer, but leaves the monitor's test interval
    // alone.
    if (LightCullingCache* cache = Cache(); light && cache)
        cache->SwitchOn(light);
}

void LightOcclusionAgent::OnOccluded(Objects::ISpatialNode* node)
{
    Devices::LightInstance* light = LightOf(node);
    // The light is not switched off here; the cache holds it until ApplyPadded, which may turn it
    // back on as padding.
    if (LightCullingCache* cache = Cache(); light && cache)
        cache->AddRecord(light, false);
}
} // namespace Graphics
} // namespace Vyx

#include "pipeline/agents/drawOrder/DrawOrderPipelineSupport.h"

#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawOrderPipelineAccess.h"
#include "pipeline/agents/drawOrder/DrawOrderWorldParentAgent.h"
#include "pipeline/agents/drawOrder/DrawOrderWorldTransparencyAgent.h"
#include "pipeline/agents/drawOrder/DrawOrderWorldZAgent.h"
#include "pipeline/lists/RenderSkipList.h"
#include "pipeline/traversal/APipeline.h"
#include "pipeline/traversal/DrawContextPool.h"
#include "pipeline/traversal/RunParallelTraversal.h"
#include "platform/devices/VirtualDevice.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::IWorld* NewSegmentWorld(Devices::AVirtualDevice* device, int acceleration)
{
    return new (std::nothrow) RenderSkipList(device, ARenderList::AccelerationType(acceleration));
}

template <class T> Objects::IClone* NewAgent()
{
    return static_cast<Objects::IClone*>(new (std::nothrow) T());
}

// The last transparency agent of the pass, when its pass is the world's.
DrawOrderWorldTransparencyAgent* TransparencyAgentOf(APipeline& pipeline, BaseDrawOrderWorld& world)
{
    ListOfAgents* agents = pipeline.Agents();
    if (!agents)
        return nullptr;
    for (int i = agents->Count() - 1; i >= 0; --i)
    {
        AAgent* agent = (*agents)[i];
        if (!agent)
            continue;
        if (auto* found = static_cast<DrawOrderWorldTransparencyAgent*>(
                agent->GetInterface(DrawOrderWorldTransparencyAgent::InterfaceID())))
            return found->CurrentWorld() == &world ? found : nullptr;
    }
    return nullptr;
}

// The drawing that follows one segment; device calls only, so it runs on
// the thread that owns the device's context.
struct SegmentEnd
{
    DrawOrderWorldTransparencyAgent* agent;
    Devices::StateSetter* setter;
    Devices::ADrawContext* dc;
    DrawContextPool* pool;

    static void Run(void* self) { static_cast<SegmentEnd*>(self)->Draw(); }

    void Draw()
    {
        if (Devices::AVirtualDevice* device = dc->VirtualDevice())
            device->Submit(Devices::eSubmitFlush);
        Devices::ADrawContext* drawWith = pool->Release(true);
        if (!drawWith)
            drawWith = dc;
        setter->Initialization(drawWith->VirtualDevice());
        agent->DrawDeferred(*drawWith, *setter, pool);
        pool->Release(true);
        // Every segment, the first included, is followed by a clear: the next
        // one is drawn over it whatever its depths.
        if (Devices::AVirtualDevice* device = drawWith->VirtualDevice())
            BaseDrawOrderWorld::ClearDepth(*device);
    }
};

void SegmentWalked(BaseDrawOrderWorld& world, int, Devices::StateSetter& setter, Devices::ADrawContext& dc,
                   APipeline& pipeline, DrawContextPool& pool)
{
    DrawOrderWorldTransparencyAgent* agent = TransparencyAgentOf(pipeline, world);
    if (!agent)
        return;
    SegmentEnd end{agent, &setter, &dc, &pool};
    // The traversal thread of an OpenGL-core pass makes no device call: the
    // calling thread runs them after drawing what the segment queued. When
    // that thread draws nothing in this pass, neither does the segment's end.
    if (RunParallelTraversal::OnTraversalThread())
        RunParallelTraversal::RunOnContextThread(&SegmentEnd::Run, &end);
    else
        end.Draw();
}

const DrawOrderPipelineAccess kAccess{
    &NewSegmentWorld,
    &NewAgent<DrawOrderWorldParentAgent>,
    &NewAgent<DrawOrderWorldZAgent>,
    &NewAgent<DrawOrderWorldTransparencyAgent>,
    &SegmentWalked,
};
} // namespace

namespace DrawOrderPipelineSupport
{
void Install()
{
    DrawOrderPipeline(&kAccess);
}

void Uninstall()
{
    if (DrawOrderPipeline() == &kAccess)
        DrawOrderPipeline(nullptr);
}
} // namespace DrawOrderPipelineSupport
} // namespace Graphics
} // namespace Vyx

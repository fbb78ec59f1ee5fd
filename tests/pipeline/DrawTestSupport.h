#pragma once

#include <set>

#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/PipelineTestSupport.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace PipelineTests
{
// Stands in for the realizing agents before the draw agent: hands the
// geometry node's item and box to the state.
class ItemAgent : public AAgent
{
public:
    Objects::IClone* Clone() override { return new ItemAgent(); }
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        ARenderNode* node = state->RenderNode();
        auto* geometry =
            node ? static_cast<GeometryNode*>(node->GetInterface(GeometryNode::InterfaceID())) : nullptr;
        if (geometry && geometry->RenderItem())
        {
            state->AddItem(geometry->RenderItem());
            state->CurrentBox(geometry->WorldBox());
        }
        return eContinue;
    }

protected:
    ~ItemAgent() override = default;
};

// Geometry nodes over meshes and instances, and a list world over them.
struct NodeSet
{
    std::vector<ARenderNode*> nodes;

    ~NodeSet()
    {
        for (ARenderNode* n : nodes)
            n->ReleaseRef();
    }
    GeometryNode* Add(Devices::IRenderGeom* geometry, Devices::EffectInstance* instance,
                      Devices::IRenderItem::DrawPassCallback callback = nullptr)
    {
        GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
        node->RenderItem(new Devices::RenderItem(instance, geometry, callback));
        nodes.push_back(node);
        return node;
    }
    ListWorld World() { return ListWorld(nodes.data(), 0, int(nodes.size())); }
};

// A pipeline of the item agent and a draw agent.
struct DrawRig
{
    APipeline pipeline;
    DrawAgent* draw = nullptr;

    DrawRig()
    {
        auto* list = new ListOfAgents();
        list->Add(new ItemAgent());
        draw = new DrawAgent();
        list->Add(draw);
        pipeline.Agents(list);
    }
    void Run(ADrawContext& dc, Objects::IWorld* world)
    {
        pipeline.Run(
            dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            world);
    }
};

// Items whose draw-pass callback is RecordDraw count their draws here, and
// the threads that drew them. Concurrent draws are counted by the pipeline's
// own doing, whatever the device does with them.
inline std::mutex gDrawnLock;
inline std::map<const void*, int> gDrawnItems;
inline std::set<std::thread::id> gDrawThreads;

inline void RecordDraw(ADrawContext& dc, const Devices::EffectInstance&)
{
    std::lock_guard<std::mutex> lock(gDrawnLock);
    ++gDrawnItems[dc.ActiveItem()];
    gDrawThreads.insert(std::this_thread::get_id());
}

// The DrawMesh lines of a recording device's log.
inline std::vector<std::string> DrawLines(const Devices::RecordingDevice& device)
{
    std::vector<std::string> lines;
    for (const std::string& line : device.Log())
        if (line.rfind("DrawMesh", 0) == 0)
            lines.push_back(line);
    return lines;
}
} // namespace PipelineTests

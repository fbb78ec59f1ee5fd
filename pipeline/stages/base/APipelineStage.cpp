/*
 * Builds a complete agent pipeline from a list of names and swaps it in as a whole, then finds
 * agents in it by name. Pointers from Agents or FindAgent belong to the current pipeline and
 * should be fetched again after a new composition.
 */
#include "pipeline/stages/base/APipelineStage.h"

#include <new>

#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"

namespace Vyx
{
namespace Graphics
{
APipelineStage::APipelineStage(Devices::AVirtualDevice* device) : IStage(device) {}

APipelineStage::~APipelineStage() = default;

void APipelineStage::ComposeAgentPipeline(const std::vector<Objects::UString*>& agentNames)
{
    auto* agents = new (std::nothrow) ListOfAgents();
    auto* pipeline = new (std::nothrow) APipeline();
    if (!agents || !pipeline)
    {
        // Either allocation may have succeeded alone, and deleting null does nothing. The previous
        // pipeline stays in place.
        delete agents;
        delete pipeline;
        Devices::Sys::Error(u"Out of memory while composing an agent pipeline.");
        return;
    }
    for (Objects::UString* name : agentNames)
    {
        // Unknown names are skipped without a message.
        agents->AddAgent(name);
    }
    pipeline->MultiThreaded(false);
    // RasterOcclusionCullAgent keys its history by occurrence path, and a state without a path
    // gets key 0 wherever it occurs.
    pipeline->EnableOccurrencePath(true);
    pipeline->Agents(agents);
    mPipeline.reset(pipeline);
}

ListOfAgents* APipelineStage::Agents()
{
    return mPipeline ? mPipeline->Agents() : nullptr;
}

AAgent* APipelineStage::FindAgent(Objects::UString* name)
{
    ListOfAgents* agents = Agents();
    if (!agents)
        return nullptr;
    for (int i = 0; i < agents->Count(); ++i)
    {
        AAgent* agent = agents->GetAt(i);
        if (agent && agent->GetInterface(name))
            return agent;
    }
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx

#include "pipeline/stages/draw/OpaqueStage.h"

#include <algorithm>

#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/TransparencyAgent.h"
#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/stages/base/StageNames.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

OpaqueStage::OpaqueStage(Devices::AVirtualDevice* device)
    : BaseStage(device), mTransparencyAgentName(StageNames::TransparencyAgent())
{
}

OpaqueStage::~OpaqueStage() = default;

void OpaqueStage::InitializeParameterSets()
{
    BaseStage::InitializeParameterSets();
    StageNameProperty(u"OpaqueStage");
    Declare(Properties(), StageNames::TransparencyList(), AParameter::eCountedObject);
}

void OpaqueStage::InitializePipeline()
{
    std::vector<Objects::UString*> names = DefaultAgentNames();
    // The transparency agent goes right before the draw agent.
    names.insert(names.end() - 1, mTransparencyAgentName);
    SetAgentNames(names);
    UpdatePipelineAndClear();
}

void OpaqueStage::ComposeAgentPipeline(const std::vector<Objects::UString*>& agentNames)
{
    BaseStage::ComposeAgentPipeline(agentNames);
    AParameter* published = Properties()[StageNames::TransparencyList()];
    if (!published)
        return;
    // The agent built from the first occurrence of the name; unknown names
    // earlier in the list make no agent, so the position is found by counting
    // the agents that were made.
    TraversalStateList* list = nullptr;
    const auto first = std::find(agentNames.begin(), agentNames.end(), mTransparencyAgentName);
    if (first != agentNames.end() && Agents())
    {
        ListOfAgents* agents = Agents();
        for (int i = 0; i < agents->Count() && !list; ++i)
            if (auto* agent = dynamic_cast<TransparencyAgent*>(agents->GetAt(i)))
                list = agent->List();
    }
    published->AsCountedObject(list);
}
} // namespace Graphics
} // namespace Vyx

#pragma once

#include <memory>
#include <vector>

#include "pipeline/stages/base/IStage.h"

namespace Vyx
{
namespace Graphics
{
class AAgent;
class APipeline;
class ListOfAgents;

// A stage that owns an agent pipeline composed from agent class names.
class VYX_GRAPHICS_API APipelineStage : public IStage
{
public:
    explicit APipelineStage(Devices::AVirtualDevice* device = nullptr);
    ~APipelineStage() override;

    VYX_CLASS_IDENTITY(APipelineStage, u"Vyx.Gfx.APipelineStage", IStage)

    // The current pipeline, null until one was composed.
    APipeline* Pipeline() const { return mPipeline.get(); }

protected:
    // Replaces the pipeline by a new one over new agents of the named classes,
    // in order; a name the class factory does not know is skipped.
    virtual void ComposeAgentPipeline(const std::vector<Objects::UString*>& agentNames);
    // The agents of the current pipeline (null before the first composition).
    virtual ListOfAgents* Agents();
    // The first agent, in list order, that answers to `name`; null without one.
    AAgent* FindAgent(Objects::UString* name);

private:
    std::unique_ptr<APipeline> mPipeline;
};
} // namespace Graphics
} // namespace Vyx

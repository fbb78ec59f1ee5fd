#pragma once

#include "pipeline/agents/AAgent.h"

namespace Vyx
{
namespace Graphics
{
// A pass-through agent for pipelines that list draw-order agents where they
// have no draw-order world: every node continues.
class VYX_GRAPHICS_API DrawOrderZAgent : public AAgent
{
public:
    void* GetInterface(Objects::UString*) override { return nullptr; }
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override { return new (std::nothrow) DrawOrderZAgent(); }
    EAgentControl Visit(Devices::ADrawContext&, TraversalState*, Objects::IWorldIterator**) override
    {
        return eContinue;
    }

protected:
    ~DrawOrderZAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx

#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class TraversalStateList;

// Moves the render items of text nodes into the output "TextList" so that a
// later pass can draw text separately; off unless "EnableTextAgent" is set.
class VYX_GRAPHICS_API TextAgent : public AAgent
{
public:
    TextAgent();
    VYX_CLONE_NEW(TextAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    // Disabled (or without its list), it collects nothing.
    bool IsIdle() const override { return !mEnable || !mList; }
    VYX_AGENT_TAKES_RUNS
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

    TraversalStateList* List() const { return mList.Get(); }

protected:
    ~TextAgent() override;

private:
    Objects::AutoPtr<TraversalStateList> mList;
    bool mEnable = false;
    bool mCollectAndSkip = false;
};
} // namespace Graphics
} // namespace Vyx

#pragma once

#include <mutex>

#include "pipeline/agents/Agent.h"

namespace Vyx
{
namespace Graphics
{
class TraversalStateList;

// Makes sure that every texture an item's effect uses exists at the node's
// texture level of detail, creating missing levels once (under a lock) and
// stamping the used ones with the frame.
class VYX_GRAPHICS_API TextureAgent : public AAgent
{
public:
    TextureAgent() = default;
    Objects::IClone* Clone() override;
    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~TextureAgent() override = default;

private:
    void RealizeTextures(Devices::ADrawContext& dc, TraversalState* state, Devices::IRenderItem& item);

    std::mutex mLevelLock;
};

// Moves the render items of text nodes into the output "TextList" so that a
// later pass can draw text separately; off unless "EnableTextAgent" is set.
class VYX_GRAPHICS_API TextAgent : public AAgent
{
public:
    TextAgent();
    Objects::IClone* Clone() override;
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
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

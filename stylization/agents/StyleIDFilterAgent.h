#pragma once

#include <cstdint>

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Lets through only the geometry nodes whose render item carries the style id
// of the input "SceneStyleID" (-1, the default, keeps every node); any other
// geometry node is pruned with its children. Other nodes always pass.
class VYX_GRAPHICS_API StyleIDFilterAgent : public AAgent
{
public:
    StyleIDFilterAgent();

    VYX_CLONE_NEW(StyleIDFilterAgent)
    // No class id of its own.
    void* GetInterface(Objects::UString*) override { return nullptr; }
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;
    TraversalState* GetDeferred(Devices::ADrawContext&) override { return nullptr; }
    using AAgent::GetDeferred;

    // The style id kept (-1: no filtering), read from the input by BeginPass.
    int32_t StyleID() const { return mStyleID; }

    static constexpr int32_t kNoFilter = -1;

protected:
    ~StyleIDFilterAgent() override = default;

private:
    int32_t mStyleID = kNoFilter;
};
} // namespace Graphics
} // namespace Vyx

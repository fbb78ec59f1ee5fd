#pragma once

#include <mutex>

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Makes sure that every texture an item's effect uses exists at the node's
// texture level of detail, creating missing levels once (under a lock) and
// stamping the used ones with the frame.
class VYX_GRAPHICS_API TextureAgent : public AAgent
{
public:
    TextureAgent() = default;
    VYX_CLONE_NEW(TextureAgent)
    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    VYX_AGENT_TAKES_RUNS
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~TextureAgent() override = default;

private:
    // A missing level of a LOD texture is loaded from its file or, without
    // one, built from the instance's texture function; an instance without
    // a texture gets the one its function builds.
    void RealizeTexture(Devices::ADrawContext& dc, Devices::TextureInstance* texture, int lod,
                        Devices::IRenderGeom* geometry, Devices::EffectInstance* effect);
    // Visit's work. `bare` is an effect found holding no texture since the
    // last texture was realized (null for none): items of that effect are
    // passed by.
    EAgentControl VisitItems(Devices::ADrawContext& dc, TraversalState* state,
                             const Devices::EffectInstance*& bare);
    // Realizes the textures of item `item` of `state`, of effect `effect`:
    // answers `effect` when it holds none (the next bare effect), otherwise
    // null. Kept out of the item loop, which most items leave at once.
    const Devices::EffectInstance* VisitEffect(Devices::ADrawContext& dc, TraversalState* state,
                                               Devices::IRenderItem* item, Devices::EffectInstance* effect);

    std::mutex mLevelLock;
};
} // namespace Graphics
} // namespace Vyx

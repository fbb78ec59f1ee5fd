#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/states/RenderState.h"

namespace Vyx
{
namespace Graphics
{
class OcclusionAgent;
class TraversalState;

// The item that the query occlusion agent puts into a node's state: drawn, it
// measures the node's box inside a device query and hands the running query
// to its agent.
class VYX_GRAPHICS_API OcclusionRenderItem : public Devices::RenderItem
{
public:
    OcclusionRenderItem() = default;
    OcclusionRenderItem(const OcclusionRenderItem& other);
    ~OcclusionRenderItem() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    // A new empty item.
    Objects::IClone* Clone() override;

    void DepthState(Devices::ABaseRenderState* state) { mDepth = state; }
    Devices::ABaseRenderState* DepthState() const { return mDepth.Get(); }
    void BlendState(Devices::ABaseRenderState* state) { mBlend = state; }
    Devices::ABaseRenderState* BlendState() const { return mBlend.Get(); }
    // The clone of the node's state whose box is measured; owned by the item
    // until its query is handed to the agent.
    void State(TraversalState* state);
    TraversalState* State() const { return mState; }
    void Agent(OcclusionAgent* agent) { mAgent = agent; }
    OcclusionAgent* Agent() const { return mAgent; }

    void Draw(Devices::ADrawContext& dc, bool activate = false) override;

    // Draws a world-space box as a solid with the effect on the context's
    // device (the context's world matrix is restored afterwards).
    static void DrawSolidBox(Devices::ADrawContext& dc, const Objects::SBox3& box,
                             Devices::EffectInstance* effect);

private:
    Objects::AutoPtr<Devices::ABaseRenderState> mDepth;
    Objects::AutoPtr<Devices::ABaseRenderState> mBlend;
    TraversalState* mState = nullptr;
    OcclusionAgent* mAgent = nullptr;
};
} // namespace Graphics
} // namespace Vyx

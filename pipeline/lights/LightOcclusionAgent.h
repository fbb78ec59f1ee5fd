#pragma once

#include "pipeline/occlusion/OcclusionAgent.h"

namespace Vyx
{
namespace Devices
{
class ABaseRenderState;
}

namespace Graphics
{
class LightCullingCache;

// An occlusion agent that applies its answers to lights instead of drawing:
// it tests light volumes against the scene's depth and feeds the light
// culling cache given as its input "LightCullingCache" (a pointer), switching
// visible lights on and recording occluded ones. A volume that the light
// frustum agent found clear of view plane 0 is tested against the stencil the
// depth pre-pass wrote. It never hands out deferred states.
class VYX_GRAPHICS_API LightOcclusionAgent : public OcclusionAgent
{
public:
    LightOcclusionAgent();

    VYX_CLASS_IDENTITY(LightOcclusionAgent, u"LightOcclusionAgent", OcclusionAgent)
    VYX_CLONE_NEW(LightOcclusionAgent)

    void OnOccluded(Objects::ISpatialNode* node) override;
    void OnVisible(Objects::ISpatialNode* node) override;
    void OnNotTested(Objects::ISpatialNode* node) override;
    void IssueQuery(Devices::ADrawContext& dc, TraversalState* state) override;
    void QueryAnswered(bool drawNow, OcclusionQueryRecord* record) override;

    static Objects::UString* CacheInputName();
    Devices::ABaseRenderState* StencilState() const { return mStencilState.Get(); }

protected:
    ~LightOcclusionAgent() override;

private:
    LightCullingCache* Cache() const;

    Objects::AutoPtr<Devices::ABaseRenderState> mStencilState;
    Devices::AParameter* mCacheInput = nullptr;
};
} // namespace Graphics
} // namespace Vyx

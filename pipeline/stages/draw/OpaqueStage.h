#pragma once

#include "pipeline/stages/draw/BaseStage.h"

namespace Vyx
{
namespace Graphics
{
// The opaque pass of a 3D draw: a base stage whose transparency agent diverts
// the transparent states into its own list, published as the property
// "Transparency List" (null when the agent list has no transparency agent).
class VYX_GRAPHICS_API OpaqueStage : public BaseStage
{
public:
    explicit OpaqueStage(Devices::AVirtualDevice* device = nullptr);
    ~OpaqueStage() override;

    VYX_CLASS_IDENTITY(OpaqueStage, u"Vyx.Gfx.OpaqueStage", BaseStage)

protected:
    void ComposeAgentPipeline(const std::vector<Objects::UString*>& agentNames) override;
    void InitializeParameterSets() override;
    void InitializePipeline() override;

private:
    Objects::UString* mTransparencyAgentName;
};
} // namespace Graphics
} // namespace Vyx

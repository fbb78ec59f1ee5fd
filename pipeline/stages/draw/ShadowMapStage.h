#pragma once

#include "pipeline/stages/draw/OpaqueStage.h"

namespace Vyx
{
namespace Graphics
{
// Renders the world as seen from a light ("Light View") into shadow targets,
// clearing the colour target to white. With "Transparent Object Shadow" set its
// pipeline has a shadow-casting filter and no transparency agent, so that
// transparent objects cast shadows; switched back, it has both.
class VYX_GRAPHICS_API ShadowMapStage : public OpaqueStage
{
public:
    explicit ShadowMapStage(Devices::AVirtualDevice* device = nullptr);
    ~ShadowMapStage() override;

    VYX_CLASS_IDENTITY(ShadowMapStage, u"Vyx.Gfx.ShadowMapStage", OpaqueStage)

protected:
    void InitializeParameterSets() override;
    bool InterpretParameters() override;
    // Sets "List of Agent Strings" to the shadow list for the current flag.
    void UpdateAgentListStrings();

private:
    bool mTransparentObjectShadow = false;
};
} // namespace Graphics
} // namespace Vyx

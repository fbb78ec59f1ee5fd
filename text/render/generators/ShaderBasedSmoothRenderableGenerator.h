#pragma once

#include "text/render/generators/CurveTriangleGenerator.h"

namespace Vyx::Text
{

// Exact glyph triangles whose curved edges the "Text_ShaderBased" effect
// covers per pixel.
class VYX_GRAPHICS_API ShaderBasedSmoothRenderableGenerator : public CurveTriangleGenerator
{
public:
    explicit ShaderBasedSmoothRenderableGenerator(Devices::ADrawContext& context) : CurveTriangleGenerator(context, 0) {}

protected:
    Objects::AutoPtr<Devices::EffectInstance> AcquireInstance(ATextNode* node, uint32_t styleKey, uint32_t renderFlags) override;
};

} // namespace Vyx::Text

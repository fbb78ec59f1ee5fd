#pragma once

#include "text/render/generators/CurveTriangleGenerator.h"

namespace Vyx::Text
{

// Filled glyph triangles at a level-of-detail mode (2, 4, 8 or 12 sample
// points per curve); the host's effect-instance callback supplies the effect
// instance, and without one the text effect's outline-triangle variant draws
// them in the style's colour.
class VYX_GRAPHICS_API GeometryBasedRenderableGenerator : public CurveTriangleGenerator
{
public:
    GeometryBasedRenderableGenerator(Devices::ADrawContext& context, int mode) : CurveTriangleGenerator(context, mode) {}

protected:
    Objects::AutoPtr<Devices::EffectInstance> AcquireInstance(ATextNode* node, uint32_t styleKey, uint32_t renderFlags) override;
    int CacheMode() const override;
};

} // namespace Vyx::Text

#pragma once

#include <memory>

#include "foundation/Export.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "text/fonts/geometry/GlyphInfoGeometry.h"
#include "text/render/generators/IRenderableGenerator.h"

namespace Vyx::Devices
{
class ADrawContext;
class EffectInstance;
class IRenderEffect;
} // namespace Vyx::Devices

namespace Vyx::Text
{

// What the geometry-based and the smooth-shader generators share: glyph
// triangles from the glyph geometry cache, scaled from the height they are
// built at and placed at the run's glyph origins, emitted with the curve
// coordinates and flags of each triangle's kind (7 floats a vertex).
class VYX_GRAPHICS_API CurveTriangleGenerator : public IRenderableGenerator
{
public:
    CurveTriangleGenerator(Devices::ADrawContext& context, int mode);
    ~CurveTriangleGenerator() override;

    Vyx_Text_Status GenerateRenderable(ATextNode* node, const ATextRun& run, uint32_t styleKey,
                                       uint32_t renderFlags, float pixelSize, Devices::ListOfRenderables& out) override;
    int SupportsMaxResolution(const TextStyle&) override { return 0x7FFFFFFF; }
    int Mode() const { return mMode; }

protected:
    // The effect instance of a run's item (null: no item).
    virtual Objects::AutoPtr<Devices::EffectInstance> AcquireInstance(ATextNode* node, uint32_t styleKey, uint32_t renderFlags) = 0;
    // The geometry mode requested of the cache for this generator's mode.
    virtual int CacheMode() const { return mMode; }

    Devices::ADrawContext* mContext;
    int mMode;
    std::unique_ptr<Devices::VertexBufferBuilder> mBuilder;
};

} // namespace Vyx::Text

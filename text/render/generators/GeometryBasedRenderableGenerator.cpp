#include "text/render/generators/GeometryBasedRenderableGenerator.h"

#include "platform/devices/drawing/DrawContext.h"
#include "text/fonts/system/TextLODMapSchema.h"
#include "text/fonts/system/TextSystem.h"
#include "text/render/generators/GeneratorSupport.h"

namespace Vyx::Text
{

int GeometryBasedRenderableGenerator::CacheMode() const
{
    TextLODMapSchema* schema = TextSystem::LODMapSchema();
    return schema ? (*schema)(mMode) : mMode;
}

Objects::AutoPtr<Devices::EffectInstance> GeometryBasedRenderableGenerator::AcquireInstance(ATextNode* node,
                                                                                            uint32_t styleKey,
                                                                                            uint32_t renderFlags)
{
    // The host supplies the instance; the key names the style's colour and the flags.
    const TextStyle style = GeneratorSupport::StyleOf(styleKey);
    Objects::KString key(u"Geometry_");
    key += int(GeneratorSupport::ColorValue(style.Color));
    key += u"_";
    key += int(renderFlags);
    return GeneratorSupport::FromCallback(node, nullptr, key, mContext->VirtualDevice());
}

} // namespace Vyx::Text

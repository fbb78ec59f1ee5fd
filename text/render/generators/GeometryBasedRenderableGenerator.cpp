/*
 * Chooses the effect instance that draws a run's outline triangles, and the geometry mode they are
 * requested in. The node's callback is asked first; failing that, a text effect and a named
 * instance are found in the device's caches or made and added to them.
 */
#include "text/render/generators/GeometryBasedRenderableGenerator.h"

#include <mutex>
#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectInstanceCache.h"
#include "platform/objects/strings/UString.h"
#include "text/render/effects/TextEffect.h"
#include "text/render/effects/TextEffectInstance.h"
#include "text/fonts/system/TextLODMapSchema.h"
#include "text/fonts/system/TextSystem.h"
#include "text/render/generators/GeneratorSupport.h"

namespace Vyx::Text
{

int GeometryBasedRenderableGenerator::CacheMode() const
{
    TextLODMapSchema* schema = TextSystem::LODMapSchema();
    // An installed schema may map the generator's mode to another one for the geometry cache;
    // mMode itself stays as it was.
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
    Devices::AVirtualDevice* device = mContext->VirtualDevice();
    // No effect is passed to the callback, as none has been chosen yet. Without a device there are
    // no caches to fall back on, so the empty result is returned.
    if (Objects::AutoPtr<Devices::EffectInstance> supplied = GeneratorSupport::FromCallback(node, nullptr, key, device);
        supplied.Get() || !device)
        return supplied;
    // Without one from the host the triangles are drawn in the style's
    // colour by the text effect's outline-triangle variant, which reads
    // their curve coordinates and flags; instances are shared by key.
    static std::mutex lock;
    // Held from the effect lookup to the end, so that two threads cannot both miss and then both
    // create the same effect or instance. Being static, the lock is shared by all generators of
    // this class.
    std::lock_guard<std::mutex> guard(lock);
    Devices::ARenderEffect* effect = device->Caches().Effects().Find(TextEffect::TextShaderBased());
    if (!effect)
    {
        Objects::AutoPtr<TextEffect> made(new (std::nothrow) TextEffect(*device, eTextShader));
        if (!made.Get() || !device->Caches().Effects().Add(made.Get()))
            return Objects::AutoPtr<Devices::EffectInstance>();
        // A plain pointer, used after made goes out of scope, so it relies on the cache holding
        // the effect.
        effect = made.Get();
    }
    Objects::UString* name = Objects::Intern(key.TextData());
    Devices::EffectInstanceCache& cache = device->Caches().EffectInstances();
    if (Devices::EffectInstance* found = cache.Acquire(name))
        return Objects::AutoPtr<Devices::EffectInstance>(found);
    Objects::AutoPtr<Devices::EffectInstance> made(effect->NewInstance());
    // GetInterface yields an untyped pointer, so the cast is right only while the id requested
    // belongs to the same class.
    auto* text = made.Get() ? static_cast<TextEffectInstance*>(made->GetInterface(TextEffectInstance::InterfaceID()))
                            : nullptr;
    if (!text)
        return Objects::AutoPtr<Devices::EffectInstance>();
    // The setters ignore values outside 0 to 1, in which case the new instance keeps its initial
    // colour or opacity.
    text->Color(vec3<float>{style.Color.x, style.Color.y, style.Color.z});
    text->Opacity(style.Color.w);
    text->UseExtraColor(style.UseExtraColor);
    text->UseDrawOrderZ((renderFlags & GeneratorSupport::eDrawOrderZ) != 0);
    // The name must be set before the instance goes to the cache, as later calls search by it.
    made->Name(name);
    return Objects::AutoPtr<Devices::EffectInstance>(cache.Acquire(made.Get()));
}

} // namespace Vyx::Text

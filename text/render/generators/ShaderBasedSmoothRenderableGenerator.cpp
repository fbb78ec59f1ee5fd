/*
 * Supplies the effect instance for glyph triangles whose curved edges are covered in the shader.
 * The shared effect is found or made in the device's cache first, since both the node's callback
 * and a new instance are based on it. The instance then comes from the callback, from the cache by
 * name, or new from the effect, and a new one is configured before it is cached. A null result
 * means there was no device, or that the effect or instance could not be made.
 */
#include "text/render/generators/ShaderBasedSmoothRenderableGenerator.h"

#include <mutex>
#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/strings/UString.h"
#include "text/render/effects/TextEffect.h"
#include "text/render/effects/TextEffectInstance.h"
#include "text/render/generators/GeneratorSupport.h"

namespace Vyx::Text
{

using namespace GeneratorSupport;
using Objects::AutoPtr;

namespace
{
std::mutex gSmoothEffectLock;
std::mutex gSmoothInstanceLock;
} // namespace

AutoPtr<Devices::EffectInstance> ShaderBasedSmoothRenderableGenerator::AcquireInstance(ATextNode* node,
                                                                                       uint32_t styleKey,
                                                                                       uint32_t renderFlags)
{
    Devices::AVirtualDevice* device = mContext->VirtualDevice();
    if (!device)
        return AutoPtr<Devices::EffectInstance>();
    Devices::ARenderEffect* effect = nullptr;
    {
        std::lock_guard<std::mutex> guard(gSmoothEffectLock);
        effect = device->Caches().Effects().Find(TextEffect::TextShaderBased());
        if (!effect)
        {
            AutoPtr<TextEffect> made(new (std::nothrow) TextEffect(*device, eTextShader));
            if (!made.Get() || !device->Caches().Effects().Add(made.Get()))
                return AutoPtr<Devices::EffectInstance>();
            // made lets go of the effect when this block ends, so the raw pointer relies on the
            // cache's hold.
            effect = made.Get();
        }
    }
    const TextStyle style = StyleOf(styleKey);
    // The name is built from the colour, the flags and the extra-colour choice, the same values
    // set writes, so a cached instance is returned without being set again.
    Objects::KString key(u"Text_");
    key += int(ColorValue(style.Color));
    if (renderFlags & eInstanced)
        key += u"_Inst";
    if (renderFlags & eDrawOrderZ)
        key += u"_IsDrawOrder";
    key += u"_";
    key += int(renderFlags | (style.UseExtraColor ? 1u : 0u));
    auto set = [&](TextEffectInstance& instance)
    {
        instance.Color(vec3<float>{style.Color.x, style.Color.y, style.Color.z});
        instance.Opacity(style.Color.w);
        instance.UseExtraColor(style.UseExtraColor);
        instance.UseDrawOrderZ((renderFlags & eDrawOrderZ) != 0);
    };
    if (AutoPtr<Devices::EffectInstance> supplied = FromCallback(node, effect, key, device); supplied.Get())
    {
        if (auto* text = static_cast<TextEffectInstance*>(supplied->GetInterface(TextEffectInstance::InterfaceID())))
            set(*text);
        return supplied;
    }
    // Find and create are one step under this lock, so threads asking for the same name share an
    // instance. The callback has already run outside it.
    std::lock_guard<std::mutex> guard(gSmoothInstanceLock);
    Objects::UString* name = Objects::Intern(key.TextData());
    Devices::EffectInstanceCache& cache = device->Caches().EffectInstances();
    if (Devices::EffectInstance* found = cache.Acquire(name))
        return AutoPtr<Devices::EffectInstance>(found);
    AutoPtr<Devices::EffectInstance> made(effect->NewInstance());
    auto* text = made.Get() ? static_cast<TextEffectInstance*>(made->GetInterface(TextEffectInstance::InterfaceID()))
                            : nullptr;
    if (!text)
        return AutoPtr<Devices::EffectInstance>();
    set(*text);
    made->Name(name);
    return AutoPtr<Devices::EffectInstance>(cache.Acquire(made.Get()));
}

} // namespace Vyx::Text

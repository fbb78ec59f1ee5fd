/*
 * Finds or makes the texture of an image attribute and hands it to a solid effect. Acquire tries
 * the sources in a fixed order: a texture name, then pixel data under a cache name, then pixel
 * data alone. Apply takes the first reference to whatever Acquire returns and builds a texture
 * instance around it. It touches the effect only after every step that can fail, so a false result
 * leaves the effect as it was.
 */
#include "primitives/images/ImageTexture.h"

#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/images/ImageAttribute.h"

namespace Vyx
{
namespace Graphics
{
Devices::ARenderTexture* ImageTexture::Acquire(Devices::AVirtualDevice* device,
                                               const Objects::ImageAttribute& a)
{
    if (!device)
        return nullptr;
    Devices::TextureCache& cache = device->Caches().Textures();
    if (Objects::UString* name = a.TextureName())
    {
        Devices::ASimpleTexture* found = cache.Find(name);
        return found ? found : cache.Acquire(name);
    }
    if (!a.Pixels())
        return nullptr;
    const Objects::EFormat format = device->Caps().GetCompatibleFormat(a.PixelFormat(), 8, 1, 0);
    const int bpp = Devices::ATarget::BytesPerPixel(a.PixelFormat());
    const int limit = device->Caps().maxTextureSize;
    // Pixels are handed over unconverted, so the device must accept the attribute's own format
    // exactly; a merely compatible one is refused.
    if (format != a.PixelFormat() || bpp <= 0)
    {
        Devices::Sys::Error(u"The image's pixel format cannot make a texture.");
        return nullptr;
    }
    // The sizes are widened to size_t before they are multiplied, so a large image cannot overflow
    // int. For example, 100 by 50 pixels at 4 bytes each need at least 20000 bytes.
    if (a.Width() <= 0 || a.Height() <= 0 || a.Depth() != 1 || a.Width() > limit || a.Height() > limit ||
        a.PixelBytes() < size_t(a.Width()) * size_t(a.Height()) * size_t(bpp))
    {
        Devices::Sys::Error(u"The image's pixel data do not fit its size.");
        return nullptr;
    }
    if (Objects::UString* name = a.CacheName())
        return cache.Acquire(name, a.Width(), a.Height(), format, a.Pixels());
    auto* texture = new (std::nothrow) Devices::ASimpleTexture(a.Width(), a.Height(), format, a.Pixels());
    if (texture && !texture->IsValid())
    {
        // Nothing holds a reference yet, so this pointer takes the first one and frees the texture
        // when it goes out of scope.
        Objects::AutoPtr<Devices::ASimpleTexture> drop(texture);
        Devices::Sys::Error(u"The image's pixel data do not fit in memory.");
        return nullptr;
    }
    return texture; // no reference held yet: the caller takes the first
}

bool ImageTexture::Apply(Devices::AVirtualDevice* device, const Objects::ImageAttribute& a,
                         Devices::SolidEffectInstance* solid)
{
    Objects::AutoPtr<Devices::ARenderTexture> texture(Acquire(device, a));
    if (!texture.Get() || !solid)
        return false;
    Devices::ASamplerState* sampler = device->Caches().SamplerStates().Acquire(
        Devices::ETextureFilter(a.TextureFilter()), Devices::ETextureAddress(3));
    Objects::AutoPtr<Devices::TextureInstance> instance(new (std::nothrow)
                                                            Devices::TextureInstance(texture.Get(), sampler));
    if (!instance.Get())
        return false;
    solid->Texture(instance.Get());
    solid->TextureAlphaFlag(a.TextureAlphaFlag());
    // Replace wins when both flags are set; with neither, the effect keeps the blend mode it had.
    if (a.BlendReplace())
        solid->TextureBlendMode(Devices::eTextureBlendReplace);
    else if (a.BlendModulate())
        solid->TextureBlendMode(Devices::eTextureBlendModulate);
    return true;
}
} // namespace Graphics
} // namespace Vyx

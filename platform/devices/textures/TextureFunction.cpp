#include "platform/devices/textures/TextureFunction.h"

#include <cmath>
#include <vector>

#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{
namespace
{
uint8_t Byte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}
} // namespace

bool BuildProceduralTexture(AVirtualDevice*, TextureInstance* instance, IRenderGeom*, EffectInstance*,
                            const vec3<int>& size)
{
    ATextureFunction* function = instance ? instance->TextureFunction() : nullptr;
    if (!function)
        return false;
    const int w = size.x > 0 ? size.x : kProceduralDefaultSide;
    const int h = size.y > 0 ? size.y : kProceduralDefaultSide;
    if (w > kProceduralMaxSide || h > kProceduralMaxSide)
        return false;
    std::vector<uint8_t> texels;
    try
    {
        texels.resize(size_t(w) * size_t(h) * 4);
    }
    catch (...)
    {
        return false;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const vec4<float> c = function->Evaluate(
                {(float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h), 0.5f});
            uint8_t* t = texels.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            t[0] = Byte(c.x);
            t[1] = Byte(c.y);
            t[2] = Byte(c.z);
            t[3] = Byte(c.w);
        }
    auto* texture = new (std::nothrow) ASimpleTexture(w, h, Objects::EFORMAT_R8G8B8A8_UNORM, texels.data());
    if (!texture)
        return false;
    instance->TheTexture(texture);
    return true;
}
} // namespace Vyx::Devices

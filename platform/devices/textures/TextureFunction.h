#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class EffectInstance;
class IRenderGeom;
class TextureInstance;

// A texture given as a function: its colour (red, green, blue, alpha, each
// 0 to 1) at a point of the texture's unit cube (u, v, w), evaluated at the
// centres of the texels of the texture built from it.
class VYX_DEVICES_API ATextureFunction : public Vyx::Objects::ARefCounted
{
public:
    ATextureFunction() = default;
    ~ATextureFunction() override = default;

    virtual vec4<float> Evaluate(const vec3<float>& at) const = 0;
};

// The side of a procedural texture built without a size asked for.
constexpr int kProceduralDefaultSide = 256;
// The largest side a procedural texture is built with.
constexpr int kProceduralMaxSide = 16384;

// Builds the texture of a texture instance's function: RGBA 8-bit texels of
// the size asked for (a component of 0 or below takes the default side; a
// depth above 1 is built as its first slice), which the instance then holds.
// False, the instance unchanged, when it has no function, a side exceeds the
// largest, or memory runs out. The geometry and effect are those the
// texture is drawn with (not used by functions of this kind).
VYX_DEVICES_API bool BuildProceduralTexture(AVirtualDevice* device, TextureInstance* instance, IRenderGeom* geometry,
                                            EffectInstance* effect, const vec3<int>& size);
} // namespace Vyx::Devices

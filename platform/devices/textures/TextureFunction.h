#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class ASimpleTexture;
class AVirtualDevice;
class EffectInstance;
class IRenderGeom;
class TextureInstance;

// A texture given as a function: its colour (red, green, blue, alpha) at a
// point of the texture's unit cube (u, v, w), evaluated at the centres of the
// texels of the texture built from it; for a cube map the point is the
// direction through the texel's centre. `Evaluate` may be called from several
// threads at once.
class VYX_DEVICES_API ATextureFunction : public Vyx::Objects::ARefCounted
{
public:
    ATextureFunction() = default;
    // A function with a name and a type code (what kind of function it is;
    // 0 unless set).
    ATextureFunction(Vyx::Objects::UString* name, int type) : mName(name), mType(type) {}
    ~ATextureFunction() override = default;

    virtual vec4<float> Evaluate(const vec3<float>& at) const = 0;
    Vyx::Objects::UString* Name() const { return mName; }
    int FunctionType() const { return mType; }

private:
    Vyx::Objects::UString* mName = nullptr;
    int mType = 0;
};

// Fills one level of a texture from a function, its rows spread over the task
// scheduler's threads: 2D and volume textures at their texel centres (u, v,
// w in 0 to 1, rows top first), cube maps at the directions through their
// texels' centres (CubeFaceDirection, normalized). Formats of four 8-bit
// channels (46, 52: values clamped to 0 to 1), four 16-bit floats (58) and
// four 32-bit floats (66). False, the texture unchanged, for another format,
// a level out of range or an invalid texture.
VYX_DEVICES_API bool FillTexture(ASimpleTexture& texture, const ATextureFunction& function, int level = 0);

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

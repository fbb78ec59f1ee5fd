#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Objects
{
class ImageAttribute;
} // namespace Objects
namespace Devices
{
class ARenderTexture;
class AVirtualDevice;
class SolidEffectInstance;
} // namespace Devices

namespace Graphics
{
// The texture of an image attribute and its settings on a solid effect,
// shared by the image nodes and by everything that draws their pictures.
class VYX_GRAPHICS_API ImageTexture
{
public:
    // The attribute's texture: by name through the device's texture cache,
    // or made from its pixel data (shared under its cache name when it has
    // one); null, reported, for pixel data of a bad format or size. No
    // reference is held for the caller yet.
    static Devices::ARenderTexture* Acquire(Devices::AVirtualDevice* device,
                                            const Objects::ImageAttribute& a);
    // Gives the solid effect the attribute's texture (sampled with its
    // filter), alpha flag and blend mode; false when there is no texture or
    // no effect, which then stays as it was.
    static bool Apply(Devices::AVirtualDevice* device, const Objects::ImageAttribute& a,
                      Devices::SolidEffectInstance* solid);
};
} // namespace Graphics
} // namespace Vyx

#pragma once

#include "platform/devices/textures/RasterKind.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{

// How a texture cache makes a texture from data: its kind (ERasterKind; a
// request of kind 6 with a depth above 1 is a volume), size, format, the
// pitches of the data given (0: tightly packed) and its levels.
struct TextureAttribute
{
    int kind = eRasterKind2D;
    int width = 0;
    int height = 0;
    int depth = 1;
    int rowPitch = 0;
    int slicePitch = 0;
    Vyx::Objects::EFormat format = Vyx::Objects::EFORMAT_UNKNOWN;
    int mipLevels = 1;
};

// Resize methods of texture requests: the callers' choice of what happens to
// sizes a device cannot take. Our devices take every size up to their largest
// side, so the methods do not change the texture made.
enum EResizeMethod : int
{
    eResizeNone = 0,
    eResizeKeep = 1,
    eResizeExact = 2,
};

// Flags of texture requests (kept with the request; 2 is what callers pass).
enum ETextureCacheFlags : int
{
    eTextureCacheDefault = 2,
};

// Results of texture requests.
enum ETextureCacheResult : int
{
    eTextureCacheSuccess = 0,
    eTextureCacheFailed = 1,
};

} // namespace Vyx::Devices

/*
 * Recommends square tiles of 1024 pixels a side, or of the device's largest texture size when that
 * is smaller: a limit of 512 gives 512 by 512.
 */
#include "platform/devices/drawing/TileIterator.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{

vec2<int> TileIterator::RecommendedTileSize(AVirtualDevice& device)
{
    const int limit = device.Caps().maxTextureSize;
    const int size = limit < 1024 ? limit : 1024;
    return {size, size};
}

} // namespace Vyx::Devices

#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
class AVirtualDevice;

class VYX_DEVICES_API TileIterator
{
public:
    // The tile size the device renders at once.
    static vec2<int> RecommendedTileSize(AVirtualDevice& device);
};

} // namespace Vyx::Devices

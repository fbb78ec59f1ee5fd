#pragma once

#include <cstdint>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class AVertexFormat;

// Hands out one canonical format object per layout, for the whole process: equal
// layouts give the same object, so formats can be compared by identity. The
// objects live until the process ends.
class VYX_DEVICES_API FormatCache
{
public:
    // The format of a format code (see EVertexFormat); null for code 0.
    static AVertexFormat* Acquire(uint32_t formatBits);
    // The canonical object equal to a format (the format itself is not kept).
    static AVertexFormat* Acquire(const AVertexFormat& format);
};

} // namespace Vyx::Devices

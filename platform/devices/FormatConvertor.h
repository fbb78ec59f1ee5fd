#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{

// Pixel formats by name, as scripts write them: "R8G8B8A8_UNORM" (or with
// the "EFORMAT_" prefix, in any letter case) or the format's number.
class VYX_DEVICES_API AFormatConvertor
{
public:
    // EFORMAT_UNKNOWN (0) for a null or unknown text.
    static Vyx::Objects::EFormat StringToFormat(const wchar* text);
    static const char* FormatToString(Vyx::Objects::EFormat format);
};

} // namespace Vyx::Devices

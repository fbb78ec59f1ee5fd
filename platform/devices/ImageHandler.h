#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ATarget;

// Images for the library: read-backs of targets and PNG files.
class VYX_DEVICES_API IImageHandler
{
public:
    virtual ~IImageHandler() = default;
    // Reads a colour target (format 46 or 52) into 8-bit RGBA rows, top row first.
    virtual bool ReadTarget(AVirtualDevice& device, ATarget* target, std::vector<uint8_t>& rgba) = 0;
    // Writes 8-bit RGBA rows (top row first) as a PNG file; false with a report on failure.
    virtual bool SavePNG(const wchar* path, int width, int height, const uint8_t* rgba) = 0;
    // Reads a target back and writes it as a PNG file.
    virtual bool SaveTarget(AVirtualDevice& device, ATarget* target, const wchar* path) = 0;
};

// The default handler (libpng).
class VYX_DEVICES_API ImageHandler : public IImageHandler
{
public:
    bool ReadTarget(AVirtualDevice& device, ATarget* target, std::vector<uint8_t>& rgba) override;
    bool SavePNG(const wchar* path, int width, int height, const uint8_t* rgba) override;
    bool SaveTarget(AVirtualDevice& device, ATarget* target, const wchar* path) override;
};

} // namespace Vyx::Devices

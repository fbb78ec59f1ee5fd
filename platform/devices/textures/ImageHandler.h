#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ATarget;
class IImage;

// Images for the library: read-backs of targets and PNG files.
class VYX_DEVICES_API IImageHandler
{
public:
    virtual ~IImageHandler() = default;
    // A new image (count 0), or null for a bad size or format.
    virtual IImage* CreateImage(int width, int height, Vyx::Objects::EFormat format) = 0;
    // A new image holding a target's pixels, or null.
    virtual IImage* ReadTargetImage(AVirtualDevice& device, ATarget* target) = 0;
    // Writes an image of format 46 or 52 as a PNG file.
    virtual bool SaveImage(const IImage& image, const wchar* path) = 0;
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
    IImage* CreateImage(int width, int height, Vyx::Objects::EFormat format) override;
    IImage* ReadTargetImage(AVirtualDevice& device, ATarget* target) override;
    bool SaveImage(const IImage& image, const wchar* path) override;
    bool ReadTarget(AVirtualDevice& device, ATarget* target, std::vector<uint8_t>& rgba) override;
    bool SavePNG(const wchar* path, int width, int height, const uint8_t* rgba) override;
    bool SaveTarget(AVirtualDevice& device, ATarget* target, const wchar* path) override;
};

} // namespace Vyx::Devices

#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/ObjectModel.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ATarget;

// An image in memory: rows top first, tightly packed, in one pixel format (4 bytes
// per pixel for formats 46 and 52).
class VYX_DEVICES_API IImage : public Vyx::Objects::ARefCounted
{
public:
    IImage(int width, int height, Vyx::Objects::EFormat format);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool IsValid() const { return !mPixels.empty(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    Vyx::Objects::EFormat Format() const { return mFormat; }
    int BytesPerPixel() const { return mBytesPerPixel; }
    uint8_t* Pixels() { return mPixels.data(); }
    const uint8_t* Pixels() const { return mPixels.data(); }
    // Copies a w x h rectangle of another image of the same format from (sx, sy) to
    // (dx, dy); false (nothing copied) when a rectangle leaves an image.
    bool CopyRect(const IImage& source, int sx, int sy, int w, int h, int dx, int dy);

private:
    int mWidth, mHeight;
    Vyx::Objects::EFormat mFormat;
    int mBytesPerPixel;
    std::vector<uint8_t> mPixels;
};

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

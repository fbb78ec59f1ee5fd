#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{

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

} // namespace Vyx::Devices

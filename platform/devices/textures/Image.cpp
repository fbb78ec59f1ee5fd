/*
 * Holds pixels in one zero-filled block sized at construction, and copies rectangles between such
 * blocks row by row. A failed construction throws nothing but leaves an empty block, so IsValid
 * has to be asked before the pixels are used.
 */
#include "platform/devices/textures/Image.h"

#include <cstring>

#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

IImage::IImage(int width, int height, Vyx::Objects::EFormat format)
    : mWidth(width), mHeight(height), mFormat(format), mBytesPerPixel(ATarget::BytesPerPixel(format))
{
    if (width <= 0 || height <= 0 || mBytesPerPixel == 0)
    {
        mWidth = mHeight = 0;
        return;
    }
    try
    {
        // Widened before multiplying: 40000 x 40000 pixels of 4 bytes are 6.4 billion bytes, more
        // than an int holds.
        mPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) *
                           static_cast<size_t>(mBytesPerPixel),
                       0);
    }
    catch (...)
    {
        // Out of memory: the image is left empty (0 by 0); its users check the size.
        mWidth = mHeight = 0;
    }
}

Vyx::Objects::UString* IImage::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IImage");
    return id;
}

void* IImage::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* IImage::ClassName()
{
    return InterfaceID();
}

bool IImage::CopyRect(const IImage& source, int sx, int sy, int w, int h, int dx, int dy)
{
    // A rectangle may end exactly at an edge: in a source 64 wide, sx 60 takes w 4 but not 5.
    if (source.mFormat != mFormat || w < 0 || h < 0 || sx < 0 || sy < 0 || dx < 0 || dy < 0 ||
        sx + w > source.mWidth || sy + h > source.mHeight || dx + w > mWidth || dy + h > mHeight)
        return false;
    const size_t row = static_cast<size_t>(w) * static_cast<size_t>(mBytesPerPixel);
    // One row at a time, because the two images can differ in width and so in row length.
    for (int y = 0; y < h; ++y)
        std::memcpy(
            mPixels.data() + (static_cast<size_t>(dy + y) * mWidth + dx) * mBytesPerPixel,
            source.mPixels.data() + (static_cast<size_t>(sy + y) * source.mWidth + sx) * mBytesPerPixel, row);
    return true;
}

} // namespace Vyx::Devices

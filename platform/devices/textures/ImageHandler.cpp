/*
 * Moves pixels from device targets to memory and from memory to PNG files. SaveTarget chains
 * ReadTarget and SavePNG, while ReadTargetImage and SaveImage do the same in two steps with an
 * IImage between them. ReadTargetImage keeps the target's own format; the PNG path works on RGBA
 * bytes, so BGRA data has its red and blue exchanged on the way.
 */
#include "platform/devices/textures/ImageHandler.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Image.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

IImage* ImageHandler::CreateImage(int width, int height, Vyx::Objects::EFormat format)
{
    IImage* image = new IImage(width, height, format);
    // The constructor reports a bad size, an unknown format or lack of memory only through an
    // empty image, which becomes null here.
    if (image && !image->IsValid())
    {
        delete image;
        return nullptr;
    }
    return image;
}

IImage* ImageHandler::ReadTargetImage(AVirtualDevice& device, ATarget* target)
{
    if (!target)
        return nullptr;
    IImage* image = CreateImage(target->Width(), target->Height(), target->Format());
    if (!image)
        return nullptr;
    // The pitch is the image's own row length, since IImage stores its rows without padding.
    if (!device.ReadPixels(target, 0, 0, target->Width(), target->Height(), image->Pixels(),
                           static_cast<size_t>(target->Width()) *
                               static_cast<size_t>(image->BytesPerPixel())))
    {
        // Nobody else has been given the image yet, so it is deleted directly.
        delete image;
        return nullptr;
    }
    return image;
}

bool ImageHandler::SaveImage(const IImage& image, const wchar* path)
{
    if (image.Format() != Vyx::Objects::EFORMAT_R8G8B8A8_UNORM &&
        image.Format() != Vyx::Objects::EFORMAT_B8G8R8A8_UNORM)
    {
        Sys::Error("Only four-byte colour images can be saved as PNG.",
                   path ? Vyx::OS::Utf16ToUtf8(path).c_str() : nullptr);
        return false;
    }
    // Works on a copy because the image is const and the swap below changes bytes in place.
    std::vector<uint8_t> rgba(image.Pixels(),
                              image.Pixels() + static_cast<size_t>(image.Width()) * image.Height() * 4);
    // Bytes 0 and 2 of each pixel change places: B G R A = 10 20 30 255 becomes 30 20 10 255.
    // Green and alpha stay.
    if (image.Format() == Vyx::Objects::EFORMAT_B8G8R8A8_UNORM)
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
    return SavePNG(path, image.Width(), image.Height(), rgba.data());
}

bool ImageHandler::ReadTarget(AVirtualDevice& device, ATarget* target, std::vector<uint8_t>& rgba)
{
    if (!target || (target->Format() != Vyx::Objects::EFORMAT_B8G8R8A8_UNORM &&
                    target->Format() != Vyx::Objects::EFORMAT_R8G8B8A8_UNORM))
        return false;
    const size_t pitch = static_cast<size_t>(target->Width()) * 4;
    try
    {
        rgba.assign(pitch * static_cast<size_t>(target->Height()), 0);
    }
    catch (...)
    {
        // Out of memory: nothing is read and the caller hears false.
        return false;
    }
    if (!device.ReadPixels(target, 0, 0, target->Width(), target->Height(), rgba.data(), pitch))
        return false;
    // Done only after a successful read, so that the caller gets RGBA whichever of the two formats
    // the target has.
    if (target->Format() == Vyx::Objects::EFORMAT_B8G8R8A8_UNORM)
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
    return true;
}

bool ImageHandler::SavePNG(const wchar* path, int width, int height, const uint8_t* rgba)
{
    if (!path || width <= 0 || height <= 0 || !rgba)
        return false;
    const std::string file = Vyx::OS::Utf16ToUtf8(path);
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
    {
        Sys::Error("Cannot write the image file.", file.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Volatile keeps the value dependable after libpng jumps back to the setjmp below.
    volatile bool ok = png && info;
    // With no error handler given, libpng reports a failure by jumping back here with a non-zero
    // value, which leads to the else branch. The jump skips the rest of the block, so the clean-up
    // stands after both branches.
    if (ok && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, out);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Rows go out top first, each width * 4 bytes after the one before.
        for (int y = 0; y < height; ++y)
            png_write_row(
                png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4));
        png_write_end(png, nullptr);
    }
    else
        ok = false;
    // Reached on success and failure alike; either structure may be null if its creation failed.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::fclose(out);
    if (!ok)
        Sys::Error("The PNG file could not be written.", file.c_str());
    return ok;
}

bool ImageHandler::SaveTarget(AVirtualDevice& device, ATarget* target, const wchar* path)
{
    std::vector<uint8_t> rgba;
    // The pixels are read before SavePNG opens the file, so a failed read leaves an existing file
    // untouched.
    if (!ReadTarget(device, target, rgba))
    {
        Sys::Error("The target could not be read back.", path ? Vyx::OS::Utf16ToUtf8(path).c_str() : nullptr);
        return false;
    }
    return SavePNG(path, target->Width(), target->Height(), rgba.data());
}

} // namespace Vyx::Devices

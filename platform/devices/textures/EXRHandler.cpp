#include "platform/devices/textures/EXRHandler.h"

#include <exception>

#include <ImathBox.h>
#include <ImfArray.h>
#include <ImfHeader.h>
#include <ImfRgba.h>
#include <ImfRgbaFile.h>

namespace Vyx::Devices
{
namespace
{
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 1ll << 26;
} // namespace

EXRHandler::EXRHandler(bool keepPixels) : mKeep(keepPixels) {}

EXRHandler::~EXRHandler() = default;

bool EXRHandler::ReadFromFile(const wchar* path)
{
    if (!path)
    {
        mReason = "no path";
        return false;
    }
    return ReadFromFile(Vyx::OS::Utf16ToUtf8(path).c_str());
}

bool EXRHandler::ReadFromFile(const char* path)
{
    mWidth = mHeight = 0;
    mPixels.clear();
    mReason.clear();
    if (!path || !*path)
    {
        mReason = "no path";
        return false;
    }
    try
    {
        Imf::RgbaInputFile file(path);
        const Imath::Box2i window = file.dataWindow();
        const long long w = static_cast<long long>(window.max.x) - window.min.x + 1;
        const long long h = static_cast<long long>(window.max.y) - window.min.y + 1;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        {
            mReason = "unsupported image size";
            return false;
        }
        Imf::Array2D<Imf::Rgba> pixels(h, w);
        // The frame buffer is addressed from the data window's corner.
        file.setFrameBuffer(&pixels[0][0] - static_cast<long long>(window.min.x) -
                                static_cast<long long>(window.min.y) * w,
                            1, static_cast<size_t>(w));
        file.readPixels(window.min.y, window.max.y);
        std::vector<float> out(static_cast<size_t>(w * h * 4));
        for (long long y = 0; y < h; ++y)
            for (long long x = 0; x < w; ++x)
            {
                const Imf::Rgba& p = pixels[y][x];
                float* o = out.data() + (y * w + x) * 4;
                o[0] = p.r;
                o[1] = p.g;
                o[2] = p.b;
                o[3] = p.a;
            }
        mWidth = static_cast<int>(w);
        mHeight = static_cast<int>(h);
        if (mKeep)
            mPixels.swap(out);
        return true;
    }
    catch (const std::exception& e)
    {
        // A damaged or missing file: the handler stays empty and keeps the reason.
        mWidth = mHeight = 0;
        mPixels.clear();
        mReason = e.what();
        return false;
    }
}

bool EXRHandler::WriteToFile(const char* path, int width, int height, const float* rgba)
{
    if (!path || !rgba || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    try
    {
        Imf::Array2D<Imf::Rgba> pixels(height, width);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const float* p = rgba + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
                pixels[y][x] = Imf::Rgba(p[0], p[1], p[2], p[3]);
            }
        Imf::RgbaOutputFile file(path, width, height, Imf::WRITE_RGBA);
        file.setFrameBuffer(&pixels[0][0], 1, static_cast<size_t>(width));
        file.writePixels(height);
        return true;
    }
    catch (const std::exception&)
    {
        // The file could not be written: the caller hears false.
        return false;
    }
}

} // namespace Vyx::Devices

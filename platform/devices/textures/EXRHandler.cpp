#include "platform/devices/textures/EXRHandler.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <exception>
#include <filesystem>
#include <fstream>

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
// No compression OpenEXR offers packs more than about a thousand pixels into
// one byte of file: a data window larger than that is a damaged header, and
// refusing it saves making room for pixels the file cannot hold.
constexpr long long kMaxPixelsPerFileByte = 1024;
// The data window's corner lies at most this far from the origin.
constexpr long long kMaxOrigin = 1ll << 24;

// OpenEXR sizes its decompression buffer for a whole chunk of scan lines (or
// one tile) of the data window's width before it reads a pixel: a one-line
// data window millions of pixels wide in a file of 256 bytes made it clear
// 1.7 GB (the buffer holds a whole chunk even when the image has fewer
// lines). The chunk a header asks for is bounded by this many bytes, at four
// bytes a sample: room for 16384-pixel-wide images of 16 float channels in
// the largest chunks.
constexpr long long kMaxChunkBytes = 1ll << 28;

// Scan lines per chunk of each of OpenEXR's compressions (by the number the
// file stores); unknown numbers count as the largest.
long long LinesPerChunk(int compression)
{
    switch (compression)
    {
    case 0: // none
    case 1: // RLE
    case 2: // ZIPS
        return 1;
    case 3: // ZIP
    case 5: // PXR24
        return 16;
    case 4: // PIZ
    case 6: // B44
    case 7: // B44A
    case 8: // DWAA
        return 32;
    default: // DWAB and anything newer
        return 256;
    }
}

// The size of an attribute of a fixed-size type OpenEXR knows, or -1 for the
// types it reads by their stated size (strings, vectors, ID manifests, types
// it does not know) and those whose size their contents give (channel
// lists, previews).
int FixedAttributeSize(const std::string& type)
{
    static const std::pair<const char*, int> kSizes[] = {
        {"box2i", 16},         {"box2f", 16},   {"v2i", 8},          {"v2f", 8},          {"v2d", 16},
        {"v3i", 12},           {"v3f", 12},     {"v3d", 24},         {"m33f", 36},        {"m33d", 72},
        {"m44f", 64},          {"m44d", 128},   {"compression", 1},  {"envmap", 1},       {"lineOrder", 1},
        {"deepImageState", 1}, {"tiledesc", 9}, {"chromaticities", 32}, {"keycode", 28}, {"rational", 8},
        {"timecode", 8},       {"double", 8},   {"float", 4},        {"int", 4},
    };
    for (const auto& [name, bytes] : kSizes)
        if (type == name)
            return bytes;
    return -1;
}

int32_t Int32At(const unsigned char* b)
{
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// Checks what one header's data window, channels, compression and tiles ask
// OpenEXR to make room for, before it is asked to.
bool ChunkFits(const unsigned char* window, bool hasWindow, long long channels, int compression,
               const unsigned char* tiles, bool tiled, long long fileBytes, std::string& reason)
{
    if (!hasWindow)
        return true; // OpenEXR's default window, 64 x 64, is small
    const long long w = static_cast<long long>(Int32At(window + 8)) - Int32At(window) + 1;
    const long long h = static_cast<long long>(Int32At(window + 12)) - Int32At(window + 4) + 1;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels ||
        w * h > fileBytes * kMaxPixelsPerFileByte)
    {
        reason = "unsupported image size";
        return false;
    }
    // Four bytes per sample is the largest channel type.
    const long long perPixel = 4 * (channels > 0 ? channels : 1);
    long long chunkPixels = w * LinesPerChunk(compression);
    if (tiled)
    {
        const long long tx = static_cast<uint32_t>(Int32At(tiles));
        const long long ty = static_cast<uint32_t>(Int32At(tiles + 4));
        chunkPixels = tx * ty;
    }
    if (chunkPixels * perPixel > kMaxChunkBytes)
    {
        reason = "unsupported image size: a chunk of the image is larger than " + std::to_string(kMaxChunkBytes) +
                 " bytes";
        return false;
    }
    return true;
}

// Walks the header attributes of an OpenEXR file (one header, or each header
// of a multi-part file) and answers whether every attribute's declared size
// fits in what is left of the file, and whether what each header asks OpenEXR
// to make room for is in bounds (ChunkFits). OpenEXR makes room for an
// attribute of a type it does not know before reading it, so a damaged size
// would otherwise allocate up to 2 GB for a file of a hundred bytes.
bool HeaderFitsFile(const char* path, long long fileBytes, std::string& reason)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char start[8];
    if (!in.read(reinterpret_cast<char*>(start), sizeof start))
    {
        reason = "not an OpenEXR file";
        return false;
    }
    const uint32_t version = uint32_t(start[4]) | uint32_t(start[5]) << 8 | uint32_t(start[6]) << 16 |
                             uint32_t(start[7]) << 24;
    constexpr uint32_t kLongNames = 1u << 10, kMultiPart = 1u << 12;
    const size_t maxName = (version & kLongNames) ? 255 : 31;
    const bool multiPart = (version & kMultiPart) != 0;
    long long at = sizeof start;
    // Reads a zero-terminated name; false when it runs past its limit or the file.
    auto readName = [&](std::string& name) {
        name.clear();
        for (;;)
        {
            const int c = in.get();
            if (c == std::char_traits<char>::eof())
                return false;
            ++at;
            if (c == 0)
                return true;
            if (name.size() == maxName)
                return false;
            name.push_back(char(c));
        }
    };
    std::string name, type;
    for (;;)
    {
        // One header: attributes up to an empty name.
        unsigned char window[16] = {}, tiles[9] = {};
        bool hasWindow = false, tiled = false;
        long long channels = 0;
        int compression = 3; // OpenEXR's default header: ZIP
        for (;;)
        {
            if (!readName(name))
            {
                reason = "damaged header";
                return false;
            }
            if (name.empty())
            {
                if (!ChunkFits(window, hasWindow, channels, compression, tiles, tiled, fileBytes, reason))
                    return false;
                break;
            }
            unsigned char sizeBytes[4];
            if (!readName(type) || type.empty() || !in.read(reinterpret_cast<char*>(sizeBytes), 4))
            {
                reason = "damaged header";
                return false;
            }
            at += 4;
            const int32_t size = int32_t(uint32_t(sizeBytes[0]) | uint32_t(sizeBytes[1]) << 8 |
                                         uint32_t(sizeBytes[2]) << 16 | uint32_t(sizeBytes[3]) << 24);
            if (size < 0 || size > fileBytes - at)
            {
                reason = "header attribute \"" + name + "\" larger than the file";
                return false;
            }
            const long long end = at + size;
            // The attributes that size OpenEXR's buffers are read here; OpenEXR
            // reads them by their names whatever their stated type and size.
            const bool sizing = name == "dataWindow" || name == "compression" || name == "tiles";
            if (sizing && !((name == "dataWindow" && type == "box2i" && size == 16) ||
                            (name == "compression" && type == "compression" && size == 1) ||
                            (name == "tiles" && type == "tiledesc" && size == 9)))
            {
                reason = "damaged header: attribute \"" + name + "\" of another type or size";
                return false;
            }
            // OpenEXR reads an attribute of a type it knows by what the type
            // holds, not by the stated size, and goes on from where that
            // ends: a stated size that differs would make this walk and
            // OpenEXR read different attributes (a channel list stating 73
            // bytes for 19 hid a data window 67 million pixels wide).
            const int fixed = FixedAttributeSize(type);
            if (fixed >= 0 && size != fixed)
            {
                reason = "damaged header: attribute \"" + name + "\" of type " + type + " states " +
                         std::to_string(size) + " bytes";
                return false;
            }
            if (type == "preview")
            {
                // Its width and height, then four bytes a pixel.
                unsigned char dims[8] = {};
                const bool read = size >= 8 && in.read(reinterpret_cast<char*>(dims), 8);
                const unsigned long long pw = uint32_t(Int32At(dims)), ph = uint32_t(Int32At(dims + 4));
                const unsigned long long pixels = static_cast<unsigned long long>(size - 8) / 4;
                if (!read || (size - 8) % 4 != 0 || (pw == 0 ? pixels != 0 : pixels % pw != 0 || pixels / pw != ph))
                {
                    reason = "damaged header: preview \"" + name + "\" of another size";
                    return false;
                }
            }
            if (name == "dataWindow")
                hasWindow = bool(in.read(reinterpret_cast<char*>(window), 16));
            else if (name == "compression")
                compression = in.get();
            else if (name == "tiles")
                tiled = bool(in.read(reinterpret_cast<char*>(tiles), 9));
            else if (type == "chlist")
            {
                // Entries of a name and 16 bytes, up to an empty name, which
                // must be the attribute's last byte.
                std::string channel;
                long long count = 0;
                bool named = false;
                while (at < end && (named = readName(channel)) && !channel.empty())
                {
                    at += 16;
                    in.seekg(at);
                    ++count;
                }
                if (!named || !channel.empty() || at != end)
                {
                    reason = "damaged header: channel list \"" + name + "\" of another size";
                    return false;
                }
                if (name == "channels")
                    channels = count;
            }
            in.clear();
            at = end;
            in.seekg(at);
        }
        if (!multiPart)
            return true;
        // A multi-part file ends its list of headers with one more empty name.
        const int next = in.peek();
        if (next == std::char_traits<char>::eof())
        {
            reason = "damaged header";
            return false;
        }
        if (next == 0)
            return true;
    }
}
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
    std::error_code ec;
    const auto bytes = static_cast<long long>(std::filesystem::file_size(path, ec));
    if (ec)
    {
        mReason = "cannot read the file";
        return false;
    }
    if (!HeaderFitsFile(path, bytes, mReason))
        return false;
    try
    {
        Imf::RgbaInputFile file(path);
        const Imath::Box2i window = file.dataWindow();
        const long long w = static_cast<long long>(window.max.x) - window.min.x + 1;
        const long long h = static_cast<long long>(window.max.y) - window.min.y + 1;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels ||
            w * h > bytes * kMaxPixelsPerFileByte || std::llabs(window.min.x) > kMaxOrigin ||
            std::llabs(window.min.y) > kMaxOrigin)
        {
            mReason = "unsupported image size";
            return false;
        }
        Imf::Array2D<Imf::Rgba> pixels(h, w);
        // The frame buffer is addressed from the data window's corner, which
        // lies outside the pixels: its address is computed as a number (a
        // pointer that far outside its block would be undefined).
        const uintptr_t corner = reinterpret_cast<uintptr_t>(&pixels[0][0]) -
                                 static_cast<uintptr_t>(static_cast<long long>(window.min.x) +
                                                        static_cast<long long>(window.min.y) * w) *
                                     sizeof(Imf::Rgba);
        file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(corner), 1, static_cast<size_t>(w));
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

#include "platform/devices/textures/TextureCache.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// Images are decoded from memory only (see ReadImageFile).
#define STBI_NO_STDIO
// No side beyond what a texture may have: the decoder refuses the header
// before it makes room for the pixels.
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
// The decoder (stb_image 2.27) copies zero bytes from a null pointer for an
// empty first IDAT chunk, which is harmless but undefined: sanitized builds
// leave the null-argument check out of this file (platform/CMakeLists.txt).
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/RasterKind.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{
namespace
{
// The whole file, for the checks below and the decoder, which reads it from
// memory: read from a file, the decoder refills one 128-byte buffer and its
// format tests rewind only within that buffer, so what it decodes after a
// test that read further is not what the file holds. False when the file
// cannot be read or is too large for the decoder.
bool ReadImageFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char chunk[1 << 16];
    bool fits = true;
    for (size_t n; fits && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    {
        fits = bytes.size() + n <= size_t(std::numeric_limits<int>::max());
        if (fits)
            bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool read = !std::ferror(f);
    std::fclose(f);
    return read && fits;
}

bool IsPng(const std::vector<unsigned char>& b)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), kSignature, 8) == 0;
}

// False for a PNG file one of whose chunks claims more bytes than the file
// holds: the decoder makes room for a chunk's claimed length before it reads
// it, so 100 bytes could otherwise ask for 2 GB. Files of other formats pass.
bool PngChunksFitTheFile(const std::vector<unsigned char>& b)
{
    if (!IsPng(b))
        return true;
    // Every chunk whose length can be read, the last one too: the file may
    // end inside a chunk's header.
    for (size_t at = 8; at + 4 <= b.size();)
    {
        const uint64_t length =
            (uint64_t(b[at]) << 24) | (uint64_t(b[at + 1]) << 16) | (uint64_t(b[at + 2]) << 8) | uint64_t(b[at + 3]);
        if (length + 12 > uint64_t(b.size() - at))
            return false;
        if (std::memcmp(&b[at + 4], "IEND", 4) == 0)
            break;
        at += size_t(length) + 12;
    }
    return true;
}

// False for a JPEG file one of whose Huffman tables lists more than 256
// codes: the decoder (stb_image 2.27) writes the code sizes of a table into
// a 257-byte array without counting them, so such a table writes past it.
// The segments are walked from the start of the image, the entropy-coded
// data after each scan header byte by byte up to the next marker (a 0xFF
// there is followed by 0 or a restart marker). Files of other formats pass.
bool JpegHuffmanTablesFit(const std::vector<unsigned char>& b)
{
    // As the decoder reads markers: any number of 0xFF bytes, then the code;
    // between segments it skips whatever is not a 0xFF.
    size_t at = 0;
    auto nextMarker = [&](unsigned char& marker) {
        if (at > 0)
            while (at < b.size() && b[at] != 0xFF)
                ++at;
        if (at >= b.size() || b[at] != 0xFF)
            return false;
        while (at < b.size() && b[at] == 0xFF)
            ++at;
        if (at >= b.size())
            return false;
        marker = b[at++];
        return true;
    };
    auto byteAt = [&](size_t i) -> size_t { return i < b.size() ? b[i] : 0; }; // the decoder reads 0 past the end
    unsigned char marker = 0;
    if (!nextMarker(marker) || marker != 0xD8)
        return true;
    while (nextMarker(marker))
    {
        if (marker == 0xD9)
            return true; // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        const size_t length = byteAt(at) << 8 | byteAt(at + 1);
        const size_t end = at + length;
        if (length < 2)
            return true; // the decoder refuses a short segment
        // A segment may claim more than the file holds: the decoder then
        // reads zeros past its end, and so does this walk.
        if (marker == 0xC4)
        {
            // Tables while the segment's length says more follow, each read
            // whole (its 16 counts then its codes), as the decoder does.
            for (size_t t = at + 2; t < end;)
            {
                size_t codes = 0;
                for (size_t i = 0; i < 16; ++i)
                    codes += byteAt(t + 1 + i);
                if (codes > 256)
                    return false;
                t += 17 + codes;
            }
        }
        at = end;
        if (marker == 0xDA)
        {
            // Entropy-coded data up to the next marker.
            while (at + 1 < b.size() &&
                   !(b[at] == 0xFF && b[at + 1] != 0x00 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7)))
                at += b[at] == 0xFF ? 2 : 1;
        }
    }
    return true;
}

// Binary PNM images (P5 grey, P6 RGB, 8 or 16 bits a sample) are read here:
// the decoder (stb_image 2.27) reads header numbers into an int without
// bounds, takes 16-bit samples as little-endian (they are big-endian),
// converts them to four channels as if they were bytes (and then reads
// twice the buffer it made), and keeps a buffer it could not fill.
enum class PnmRead
{
    NotPnm,
    Read,
    BadNumber, // a header number out of range
    Short,     // the samples end before the image does
};

constexpr long long kMaxPnmHeaderNumber = 1ll << 26;

// The header is read as the decoder reads it: white space and comments from
// "#" to the end of the line before each number, one white-space byte after
// the last. Samples are scaled from 0..largest to 0..255.
PnmRead ReadPnm(const std::vector<unsigned char>& b, int& w, int& h, std::vector<unsigned char>& rgba)
{
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6'))
        return PnmRead::NotPnm;
    const size_t channels = b[1] == '6' ? 3 : 1;
    size_t at = 2;
    auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    long long numbers[3] = {};
    for (long long& value : numbers)
    {
        for (;;)
        {
            while (at < b.size() && isSpace(b[at]))
                ++at;
            if (at >= b.size() || b[at] != '#')
                break;
            while (at < b.size() && b[at] != '\n' && b[at] != '\r')
                ++at;
        }
        const size_t first = at;
        for (; at < b.size() && b[at] >= '0' && b[at] <= '9'; ++at)
        {
            value = value * 10 + (b[at] - '0');
            if (value > kMaxPnmHeaderNumber)
                return PnmRead::BadNumber;
        }
        if (at == first || value == 0)
            return PnmRead::BadNumber;
    }
    if (numbers[0] > kMaxPnmHeaderNumber / numbers[1] || numbers[2] > 65535)
        return PnmRead::BadNumber;
    if (at >= b.size() || !isSpace(b[at]))
        return PnmRead::Short;
    ++at;
    const long long largest = numbers[2];
    const size_t sampleBytes = largest > 255 ? 2 : 1;
    const size_t count = size_t(numbers[0]) * size_t(numbers[1]);
    if ((b.size() - at) / (channels * sampleBytes) < count)
        return PnmRead::Short;
    w = int(numbers[0]);
    h = int(numbers[1]);
    rgba.resize(count * 4);
    auto sample = [&](size_t i) -> unsigned char {
        const size_t p = at + i * sampleBytes;
        const long long v = sampleBytes == 2 ? (static_cast<long long>(b[p]) << 8 | b[p + 1]) : b[p];
        return static_cast<unsigned char>((std::min(v, largest) * 255 + largest / 2) / largest);
    };
    for (size_t i = 0; i < count; ++i)
    {
        unsigned char* out = &rgba[i * 4];
        for (size_t c = 0; c < 3; ++c)
            out[c] = sample(i * channels + (channels == 3 ? c : 0));
        out[3] = 255;
    }
    return PnmRead::Read;
}

// Whether the image's header asks for a size its file can hold. PNG data is
// deflated (its chunks are checked above); the other formats the decoder
// knows pack at most a few hundred pixels into a byte (run lengths, LZW,
// JPEG blocks), so a header asking for more than kMaxPixelsPerFileByte of
// them is damaged. The decoder would otherwise make room for and fill all of
// them: a 38-byte run-length image asked for 6168 x 6168 pixels.
constexpr long long kMaxPixelsPerFileByte = 4096;
constexpr long long kMaxImagePixels = 1ll << 26;

bool ImageSizeFitsTheFile(const std::vector<unsigned char>& b)
{
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(b.data(), int(b.size()), &w, &h, &channels))
        return true; // the decoder says what is wrong
    const long long pixels = static_cast<long long>(w) * h;
    const long long bytes = static_cast<long long>(b.size());
    return pixels <= kMaxImagePixels && (IsPng(b) || pixels <= bytes * kMaxPixelsPerFileByte);
}

// Decoded pixels of 1 to 4 channels (grey, grey and alpha, RGB, RGBA) as
// RGBA, opaque where the image has no alpha; false for other channel counts.
bool ToRgba(const stbi_uc* pixels, int w, int h, int channels, std::vector<stbi_uc>& rgba)
{
    if (channels < 1 || channels > 4 || w <= 0 || h <= 0)
        return false;
    const size_t count = size_t(w) * size_t(h);
    rgba.resize(count * 4);
    for (size_t i = 0; i < count; ++i)
    {
        const stbi_uc* in = pixels + i * size_t(channels);
        stbi_uc* out = &rgba[i * 4];
        const bool grey = channels < 3;
        out[0] = in[0];
        out[1] = grey ? in[0] : in[1];
        out[2] = grey ? in[0] : in[2];
        out[3] = channels == 2 ? in[1] : channels == 4 ? in[3] : 255;
    }
    return true;
}

// An image of the formats the decoder knows, as RGBA; false (reported) when
// it is refused.
bool DecodeImage(const std::vector<unsigned char>& bytes, int& w, int& h, std::vector<unsigned char>& rgba,
                 const std::string& file)
{
    if (!ImageSizeFitsTheFile(bytes))
    {
        Sys::Warning("The image file is damaged: its header asks for more pixels than the file can hold.",
                     file.c_str());
        return false;
    }
    // The image's own channels, made four here.
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 0);
    if (!pixels)
    {
        const char* reason = stbi_failure_reason();
        Sys::Warning(
            ("The image file cannot be read: " + std::string(reason ? reason : "unknown format")).c_str(),
            file.c_str());
        return false;
    }
    const bool converted = ToRgba(pixels, w, h, channels, rgba);
    stbi_image_free(pixels);
    if (!converted)
        Sys::Warning("The image file holds no texture this device can make.", file.c_str());
    return converted;
}

// Where each face of a cube (in face order) lies in an image of six faces,
// in faces from the left and from the top, and whether it is upside down.
struct FacePlace
{
    int column, row;
    bool turned;
};

// The places of the faces for an image's shape, and the face's edge; false
// for a shape that holds no six square faces.
bool CubeLayout(int width, int height, FacePlace (&places)[kCubeFaceCount], int& edge)
{
    static const FacePlace kStrip[kCubeFaceCount] = {{0, 0, false}, {1, 0, false}, {2, 0, false},
                                                     {3, 0, false}, {4, 0, false}, {5, 0, false}};
    static const FacePlace kCrossAcross[kCubeFaceCount] = {{2, 1, false}, {0, 1, false}, {1, 0, false},
                                                           {1, 2, false}, {1, 1, false}, {3, 1, false}};
    static const FacePlace kCrossDown[kCubeFaceCount] = {{2, 1, false}, {0, 1, false}, {1, 0, false},
                                                         {1, 2, false}, {1, 1, false}, {1, 3, true}};
    const FacePlace* chosen = nullptr;
    bool down = false;
    if (width == 6 * height)
        chosen = kStrip, edge = height;
    else if (height == 6 * width)
        chosen = kStrip, edge = width, down = true;
    else if (width % 4 == 0 && 3 * width == 4 * height)
        chosen = kCrossAcross, edge = width / 4;
    else if (width % 3 == 0 && 4 * width == 3 * height)
        chosen = kCrossDown, edge = width / 3;
    if (!chosen || edge <= 0)
        return false;
    for (int f = 0; f < kCubeFaceCount; ++f)
        places[f] = down ? FacePlace{0, chosen[f].column, false} : chosen[f];
    return true;
}
} // namespace


TextureCache::~TextureCache()
{
    for (auto& t : mTextures)
        t.second->ReleaseRef();
}

ASimpleTexture* TextureCache::Find(Vyx::Objects::UString* name) const
{
    std::lock_guard<std::mutex> guard(mLock);
    for (const auto& t : mTextures)
        if (t.first == name)
            return t.second;
    return nullptr;
}

bool TextureCache::Add(Vyx::Objects::UString* name, ASimpleTexture* texture)
{
    if (!name || !texture)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    texture->AddRef();
    for (auto& t : mTextures)
        if (t.first == name)
        {
            t.second->ReleaseRef();
            t.second = texture;
            return true;
        }
    try
    {
        mTextures.emplace_back(name, texture);
    }
    catch (...)
    {
        // Out of memory: the texture is not added, its reference goes back and the caller hears false.
        texture->ReleaseRef();
        return false;
    }
    return true;
}

bool TextureCache::Remove(Vyx::Objects::UString* name)
{
    ASimpleTexture* removed = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (size_t i = 0; i < mTextures.size(); ++i)
            if (mTextures[i].first == name)
            {
                removed = mTextures[i].second;
                mTextures.erase(mTextures.begin() + static_cast<long>(i));
                break;
            }
    }
    if (removed)
        removed->ReleaseRef();
    return removed != nullptr;
}

int TextureCache::Count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mTextures.size());
}

ASimpleTexture* TextureCache::Acquire(Vyx::Objects::UString* path)
{
    if (!path)
        return nullptr;
    if (ASimpleTexture* t = Find(path))
        return t;
    const std::string where = Vyx::OS::Utf16ToUtf8(path->Text());
    IFileHandler* files = Sys::FileHandler();
    Vyx::Objects::KString* found = files ? files->Find(Vyx::Objects::KString(path), 33) : nullptr;
    if (!found)
    {
        Sys::Warning("Could not find specified image file.", where.c_str());
        return nullptr;
    }
    const std::string file = Vyx::OS::Utf16ToUtf8(found->TextData());
    Vyx::Objects::UString* resolved = Vyx::Objects::Intern(found->TextData());
    delete found;
    // A file of this library's own texture format keeps the texture's format
    // and texels as they were.
    if (ASimpleTexture::IsTextureFile(file.c_str()))
    {
        Vyx::Objects::AutoPtr<ASimpleTexture> own = ASimpleTexture::ReadFromFile(file.c_str());
        if (!own)
        {
            Sys::Warning("The texture file is damaged.", file.c_str());
            return nullptr;
        }
        own->ImageFile(resolved);
        return Add(path, own) ? own.Get() : nullptr;
    }
    std::vector<unsigned char> bytes;
    if (!ReadImageFile(file, bytes))
    {
        Sys::Warning("The image file cannot be read.", file.c_str());
        return nullptr;
    }
    if (!PngChunksFitTheFile(bytes))
    {
        Sys::Warning("The image file is damaged: a PNG chunk reaches beyond the file.", file.c_str());
        return nullptr;
    }
    if (!JpegHuffmanTablesFit(bytes))
    {
        Sys::Warning("The image file is damaged: a JPEG Huffman table lists more than 256 codes.", file.c_str());
        return nullptr;
    }
    int w = 0, h = 0;
    std::vector<stbi_uc> rgba;
    switch (ReadPnm(bytes, w, h, rgba))
    {
    case PnmRead::BadNumber:
        Sys::Warning("The image file is damaged: a number of its PNM header is out of range.", file.c_str());
        return nullptr;
    case PnmRead::Short:
        Sys::Warning("The image file is damaged: its pixels end before the image does.", file.c_str());
        return nullptr;
    case PnmRead::Read:
        break;
    case PnmRead::NotPnm:
        if (!DecodeImage(bytes, w, h, rgba, file))
            return nullptr;
        break;
    }
    Vyx::Objects::AutoPtr<ASimpleTexture> texture =
        Vyx::Objects::MakeShared<ASimpleTexture>(w, h, Vyx::Objects::EFORMAT_R8G8B8A8_UNORM, rgba.data());
    if (!texture || !texture->IsValid())
    {
        Sys::Warning("The image file holds no texture this device can make.", file.c_str());
        return nullptr;
    }
    texture->ImageFile(resolved);
    // The cache keeps the texture; one it could not take goes with the holder.
    return Add(path, texture) ? texture.Get() : nullptr;
}

ASimpleTexture* TextureCache::Acquire(Vyx::Objects::UString* name, int width, int height,
                                      Vyx::Objects::EFormat format, const void* texels)
{
    if (name)
        if (ASimpleTexture* t = Find(name))
            return t;
    Vyx::Objects::ReturnPtr<ASimpleTexture> texture =
        Vyx::Objects::MakeShared<ASimpleTexture>(width, height, format, texels);
    if (texture.IsNull() || !texture->IsValid())
        return nullptr;
    if (!name)
    {
        // An unnamed texture belongs to the caller, without a count.
        ASimpleTexture* made = texture.Detach();
        made->RefCount(0);
        return made;
    }
    // The cache keeps the texture; one it could not take goes with this reference.
    return Add(name, texture.Get()) ? texture.Get() : nullptr;
}

int TextureCache::Acquire(Vyx::Objects::UString* name, const TextureAttribute& a, const void* data, int,
                          ASimpleTexture*& texture, int)
{
    texture = nullptr;
    if (name)
        if ((texture = Find(name)) != nullptr)
            return eTextureCacheSuccess;
    if (a.width <= 0 || a.height <= 0 || a.width > 16384 || a.height > 16384 || a.depth > 16384)
        return eTextureCacheFailed;
    Vyx::Objects::ReturnPtr<ASimpleTexture> made = Vyx::Objects::MakeShared<ASimpleTexture>(
        static_cast<ERasterKind>(a.kind), a.width, a.height, a.depth, a.format, data, a.mipLevels, a.rowPitch,
        a.slicePitch);
    if (made.IsNull() || !made->IsValid())
        return eTextureCacheFailed;
    if (!name)
    {
        texture = made.Detach();
        texture->RefCount(0);
        return eTextureCacheSuccess;
    }
    if (!Add(name, made.Get()))
        return eTextureCacheFailed;
    texture = made.Get();
    return eTextureCacheSuccess;
}

ASimpleTexture* TextureCache::AcquireEnvironmentMap(Vyx::Objects::UString* path, int type)
{
    if (!path)
        return nullptr;
    if (type == 1 || type == 3)
    {
        ASimpleTexture* image = Acquire(path);
        if (image && image->RasterKind() != eRasterKind2D)
        {
            Sys::Warning("A sphere or latitude-longitude map is a two-dimensional image.",
                         Vyx::OS::Utf16ToUtf8(path->Text()).c_str());
            return nullptr;
        }
        return image;
    }
    if (type < eRasterKindCubeRequest4 || type > eRasterKindCube)
        return nullptr;
    Vyx::Objects::UString* name = Vyx::Objects::Intern((std::u16string(path->Text()) + u"#cube").c_str());
    if (ASimpleTexture* cube = Find(name))
        return cube;
    ASimpleTexture* image = Acquire(path);
    if (!image)
        return nullptr;
    if (image->IsCube())
        return image;
    FacePlace places[kCubeFaceCount];
    int edge = 0;
    if (image->RasterKind() != eRasterKind2D || !CubeLayout(image->Width(), image->Height(), places, edge))
    {
        Sys::Warning("A cube map image holds six square faces in a strip or a cross.",
                     Vyx::OS::Utf16ToUtf8(path->Text()).c_str());
        return nullptr;
    }
    const size_t bpp = static_cast<size_t>(image->BytesPerPixel());
    const size_t row = static_cast<size_t>(edge) * bpp;
    const size_t imageRow = static_cast<size_t>(image->Width()) * bpp;
    std::vector<uint8_t> faces;
    try
    {
        faces.resize(row * static_cast<size_t>(edge) * kCubeFaceCount);
    }
    catch (...)
    {
        Sys::Warning("Out of memory for a cube map.", Vyx::OS::Utf16ToUtf8(path->Text()).c_str());
        return nullptr;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(image->Lock());
        const uint8_t* texels = image->Texels();
        for (int f = 0; f < kCubeFaceCount; ++f)
            for (int y = 0; y < edge; ++y)
            {
                const FacePlace& at = places[f];
                const int sourceY = at.row * edge + (at.turned ? edge - 1 - y : y);
                const uint8_t* from = texels + static_cast<size_t>(sourceY) * imageRow +
                                      static_cast<size_t>(at.column) * row;
                uint8_t* to = faces.data() + (static_cast<size_t>(f) * edge + static_cast<size_t>(y)) * row;
                if (!at.turned)
                    std::memcpy(to, from, row);
                else
                    for (int x = 0; x < edge; ++x)
                        std::memcpy(to + static_cast<size_t>(x) * bpp,
                                    from + static_cast<size_t>(edge - 1 - x) * bpp, bpp);
            }
    }
    Vyx::Objects::AutoPtr<ASimpleTexture> cube =
        Vyx::Objects::MakeShared<ASimpleTexture>(eRasterKindCube, edge, edge, 1, image->Format(), faces.data());
    if (!cube || !cube->IsValid())
    {
        Sys::Warning("The image file holds no texture this device can make.",
                     Vyx::OS::Utf16ToUtf8(path->Text()).c_str());
        return nullptr;
    }
    cube->EnvMapType(type);
    return Add(name, cube) ? cube.Get() : nullptr;
}

int AcquireEnvironmentMap(ARenderTexture*& texture, AVirtualDevice* device, const wchar* path, int type)
{
    texture = nullptr;
    DevCacheManager* caches = device ? &device->Caches() : Sys::Caches();
    if (!caches || !path || !*path)
        return 1;
    texture = caches->Textures().AcquireEnvironmentMap(Vyx::Objects::Intern(path), type);
    return texture ? 0 : 1;
}

int AcquireTexture(ARenderTexture*& texture, AVirtualDevice* device, const wchar* path, int, int, int, int)
{
    texture = nullptr;
    DevCacheManager* caches = device ? &device->Caches() : Sys::Caches();
    if (!caches || !path || !*path)
        return 1;
    texture = caches->Textures().Acquire(Vyx::Objects::Intern(path));
    return texture ? 0 : 1;
}

} // namespace Vyx::Devices

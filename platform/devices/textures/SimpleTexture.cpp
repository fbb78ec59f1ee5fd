#include "platform/devices/textures/SimpleTexture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>

#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{

ASimpleTexture::ASimpleTexture(int width, int height, Vyx::Objects::EFormat format, const void* texels,
                               int mipLevels)
    : mWidth(width), mHeight(height), mFormat(format)
{
    const int bpp = ATarget::BytesPerPixel(format);
    mBytesPerPixel = bpp;
    if (width <= 0 || height <= 0 || bpp == 0 || ATarget::IsDepthFormat(format))
    {
        mValid = false;
        return;
    }
    int chain = 1;
    for (int side = width > height ? width : height; side > 1; side >>= 1)
        ++chain;
    if (mipLevels > chain)
        mipLevels = chain;
    try
    {
        mTexels = ZeroBuffer(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bpp));
        if (!mTexels.data())
            throw std::bad_alloc();
        for (int level = 1; level < mipLevels; ++level)
        {
            const size_t w = static_cast<size_t>((width >> level) > 0 ? width >> level : 1);
            const size_t h = static_cast<size_t>((height >> level) > 0 ? height >> level : 1);
            mLevels.emplace_back(w * h * static_cast<size_t>(bpp));
            if (!mLevels.back().data())
                throw std::bad_alloc();
        }
    }
    catch (...)
    {
        // Out of memory: the texture is marked invalid; its makers check IsValid and drop it.
        mValid = false;
        return;
    }
    if (texels)
        std::memcpy(mTexels.data(), texels, mTexels.size());
}

ASimpleTexture::ZeroBuffer::ZeroBuffer(size_t n)
    : mData(static_cast<uint8_t*>(std::calloc(n ? n : 1, 1))), mSize(mData ? n : 0)
{
}

void ASimpleTexture::ZeroBuffer::Free::operator()(uint8_t* p) const
{
    std::free(p);
}

ASimpleTexture::~ASimpleTexture()
{
    mGpu.Release();
}

Vyx::Objects::UString* ASimpleTexture::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ASimpleTexture");
    return id;
}

void* ASimpleTexture::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderTexture::GetInterface(id);
}

Vyx::Objects::UString* ASimpleTexture::ClassName()
{
    return InterfaceID();
}

bool ASimpleTexture::Update(const void* texels)
{
    if (!mValid || !texels)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    std::memcpy(mTexels.data(), texels, mTexels.size());
    ++mRevision;
    return true;
}

int ASimpleTexture::LevelWidth(int level) const
{
    if (level < 0 || level >= MipLevels())
        return 0;
    const int w = mWidth >> level;
    return w > 0 ? w : 1;
}

int ASimpleTexture::LevelHeight(int level) const
{
    if (level < 0 || level >= MipLevels())
        return 0;
    const int h = mHeight >> level;
    return h > 0 ? h : 1;
}

const uint8_t* ASimpleTexture::LevelTexels(int level) const
{
    if (!mValid || level < 0 || level >= MipLevels())
        return nullptr;
    return level == 0 ? mTexels.data() : mLevels[static_cast<size_t>(level - 1)].data();
}

bool ASimpleTexture::LockLevel(int level, int mode, void** data, int* rowPitch)
{
    if (!mValid || level < 0 || level >= MipLevels() || (mode != 1 && mode != 2))
        return false;
    mLock.lock();
    if (mode == 2)
        ++mWriteLocks;
    if (data)
        *data = const_cast<uint8_t*>(LevelTexels(level));
    if (rowPitch)
        *rowPitch = LevelWidth(level) * mBytesPerPixel;
    return true;
}

void ASimpleTexture::UnlockLevel(int level)
{
    (void)level;
    if (mWriteLocks > 0)
    {
        --mWriteLocks;
        ++mRevision;
    }
    mLock.unlock();
}

bool ASimpleTexture::GenerateMipChain(const void* texels)
{
    if (!mValid || !texels)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    std::memcpy(mTexels.data(), texels, mTexels.size());
    for (int level = 1; level < MipLevels(); ++level)
    {
        const uint8_t* src = LevelTexels(level - 1);
        uint8_t* dst = mLevels[static_cast<size_t>(level - 1)].data();
        const int sw = LevelWidth(level - 1), sh = LevelHeight(level - 1);
        const int w = LevelWidth(level), h = LevelHeight(level);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int b = 0; b < mBytesPerPixel; ++b)
                {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                        {
                            const int sx = (2 * x + dx) < sw ? 2 * x + dx : sw - 1;
                            const int sy = (2 * y + dy) < sh ? 2 * y + dy : sh - 1;
                            sum += src[(static_cast<size_t>(sy) * sw + sx) * mBytesPerPixel + b];
                        }
                    dst[(static_cast<size_t>(y) * w + x) * mBytesPerPixel + b] = static_cast<uint8_t>(sum / 4);
                }
    }
    ++mRevision;
    return true;
}

namespace
{
// The texture file: a magic line, the numbers of levels, array slices and
// cube faces, then per image (levels within slices within faces) its width,
// height, texel format and byte count, and its texels, all little-endian.
// Textures of this device have one image; the reader takes no other.
constexpr char kTextureMagic[8] = {'V', 'Y', 'X', 'T', 'E', 'X', '1', '\n'};
constexpr int32_t kMaxTextureSide = 16384;

struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool WriteU32(FILE* f, uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return std::fwrite(b, 1, 4, f) == 4;
}

bool ReadU32(FILE* f, uint32_t& v)
{
    unsigned char b[4];
    if (std::fread(b, 1, 4, f) != 4)
        return false;
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}
} // namespace

bool ASimpleTexture::WriteToFile(const wchar* path) const
{
    if (!mValid || !path)
        return false;
    File f(Vyx::OS::ufopen(path, "wb"));
    if (!f)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const uint64_t bytes = mTexels.size();
    bool ok = std::fwrite(kTextureMagic, 1, sizeof kTextureMagic, f.get()) == sizeof kTextureMagic &&
              WriteU32(f.get(), 1) && WriteU32(f.get(), 1) && WriteU32(f.get(), 1) &&
              WriteU32(f.get(), static_cast<uint32_t>(mWidth)) &&
              WriteU32(f.get(), static_cast<uint32_t>(mHeight)) &&
              WriteU32(f.get(), static_cast<uint32_t>(mFormat)) &&
              WriteU32(f.get(), static_cast<uint32_t>(bytes)) &&
              WriteU32(f.get(), static_cast<uint32_t>(bytes >> 32)) &&
              std::fwrite(mTexels.data(), 1, mTexels.size(), f.get()) == mTexels.size();
    ok = std::fclose(f.release()) == 0 && ok;
    return ok;
}

bool ASimpleTexture::IsTextureFile(const char* path)
{
    File f(path ? std::fopen(path, "rb") : nullptr);
    char magic[sizeof kTextureMagic];
    return f && std::fread(magic, 1, sizeof magic, f.get()) == sizeof magic &&
           std::memcmp(magic, kTextureMagic, sizeof magic) == 0;
}

ASimpleTexture* ASimpleTexture::ReadFromFile(const char* path)
{
    File f(path ? std::fopen(path, "rb") : nullptr);
    char magic[sizeof kTextureMagic];
    if (!f || std::fread(magic, 1, sizeof magic, f.get()) != sizeof magic ||
        std::memcmp(magic, kTextureMagic, sizeof magic) != 0)
        return nullptr;
    uint32_t levels = 0, slices = 0, faces = 0, width = 0, height = 0, format = 0, low = 0, high = 0;
    if (!ReadU32(f.get(), levels) || !ReadU32(f.get(), slices) || !ReadU32(f.get(), faces) || levels != 1 ||
        slices != 1 || faces != 1 || !ReadU32(f.get(), width) || !ReadU32(f.get(), height) ||
        !ReadU32(f.get(), format) || !ReadU32(f.get(), low) || !ReadU32(f.get(), high))
        return nullptr;
    const auto texelFormat = static_cast<Vyx::Objects::EFormat>(format);
    const int bpp = ATarget::BytesPerPixel(texelFormat);
    const uint64_t bytes = static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32);
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(kMaxTextureSide) ||
        height > static_cast<uint32_t>(kMaxTextureSide) || bpp == 0 ||
        bytes != static_cast<uint64_t>(width) * height * static_cast<uint64_t>(bpp))
        return nullptr;
    // The texels must be in the file before room is made for them: a header
    // alone may not ask for gigabytes.
    const long start = std::ftell(f.get());
    if (start < 0 || std::fseek(f.get(), 0, SEEK_END) != 0)
        return nullptr;
    const long end = std::ftell(f.get());
    if (end < start || static_cast<uint64_t>(end - start) < bytes || std::fseek(f.get(), start, SEEK_SET) != 0)
        return nullptr;
    std::vector<uint8_t> texels;
    try
    {
        texels.resize(static_cast<size_t>(bytes));
    }
    catch (...)
    {
        return nullptr; // out of memory: no texture
    }
    if (std::fread(texels.data(), 1, texels.size(), f.get()) != texels.size())
        return nullptr;
    auto* texture =
        new ASimpleTexture(static_cast<int>(width), static_cast<int>(height), texelFormat, texels.data());
    if (!texture->IsValid())
    {
        delete texture;
        return nullptr;
    }
    return texture;
}

} // namespace Vyx::Devices

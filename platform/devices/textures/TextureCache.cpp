#include "platform/devices/textures/TextureCache.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_WARNINGS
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

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{
namespace
{
// False for a PNG file one of whose chunks claims more bytes than the file
// holds: the decoder makes room for a chunk's claimed length before it reads
// it, so 100 bytes could otherwise ask for 2 GB. Files of other formats pass.
bool PngChunksFitTheFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return true; // the decoder says it cannot be read
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[8];
    bool fits = true;
    if (std::fread(head, 1, 8, f) == 8 && std::memcmp(head, kSignature, 8) == 0 && std::fseek(f, 0, SEEK_END) == 0)
    {
        const long size = std::ftell(f);
        long at = 8;
        unsigned char chunk[8];
        while (fits && at + 12 <= size && std::fseek(f, at, SEEK_SET) == 0 && std::fread(chunk, 1, 8, f) == 8)
        {
            const uint64_t length = (uint64_t(chunk[0]) << 24) | (uint64_t(chunk[1]) << 16) |
                                    (uint64_t(chunk[2]) << 8) | uint64_t(chunk[3]);
            fits = length + 12 <= uint64_t(size - at);
            if (std::memcmp(chunk + 4, "IEND", 4) == 0)
                break;
            at += long(length) + 12;
        }
    }
    std::fclose(f);
    return fits;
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
    if (!PngChunksFitTheFile(file))
    {
        Sys::Warning("The image file is damaged: a PNG chunk reaches beyond the file.", file.c_str());
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!pixels)
    {
        const char* reason = stbi_failure_reason();
        Sys::Warning(
            ("The image file cannot be read: " + std::string(reason ? reason : "unknown format")).c_str(),
            file.c_str());
        return nullptr;
    }
    Vyx::Objects::AutoPtr<ASimpleTexture> texture =
        Vyx::Objects::MakeShared<ASimpleTexture>(w, h, Vyx::Objects::EFORMAT_R8G8B8A8_UNORM, pixels);
    stbi_image_free(pixels);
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

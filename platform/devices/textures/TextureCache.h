#pragma once

#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/os/OS.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{
class ASimpleTexture;

// Textures by interned name: image files (PNG, JPEG, BMP, TGA; found through the
// file handler) and textures made from data. The cache holds a reference on each.
class VYX_DEVICES_API TextureCache
{
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of an image file (format 46, rows top first). A file that cannot be
    // found gives the warning "Could not find specified image file."; one that cannot
    // be read a warning naming the reason. Both give null.
    ASimpleTexture* Acquire(Vyx::Objects::UString* path);
    // A texture made from texels under a name (the one held under it when it exists).
    ASimpleTexture* Acquire(Vyx::Objects::UString* name, int width, int height, Vyx::Objects::EFormat format,
                            const void* texels);
    ASimpleTexture* Find(Vyx::Objects::UString* name) const;
    bool Add(Vyx::Objects::UString* name, ASimpleTexture* texture);
    bool Remove(Vyx::Objects::UString* name);
    int Count() const;

private:
    mutable std::mutex mLock;
    std::vector<std::pair<Vyx::Objects::UString*, ASimpleTexture*>> mTextures;
};

} // namespace Vyx::Devices

#pragma once

#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/textures/TextureAttribute.h"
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
    // A texture of any kind made from data (rows and layers as the attribute's
    // pitches say; null: zeros): eTextureCacheSuccess and the texture, which the
    // cache holds under a name (the one held under it when it exists) and which
    // without a name belongs to the caller (count 0). eTextureCacheFailed and null
    // for a description that makes no valid texture.
    int Acquire(Vyx::Objects::UString* name, const TextureAttribute& attribute, const void* data, int resizeMethod,
                ASimpleTexture*& texture, int flags = eTextureCacheDefault);
    // The environment map of an image file for a map type (1 sphere, 3
    // latitude-longitude, 4 to 6 cube). A sphere or latitude-longitude map is
    // the image itself, as Acquire(path) gives it (a texture file of another
    // kind gives the warning "A sphere or latitude-longitude map is a
    // two-dimensional image." and null). A cube map is a texture file
    // of this library's format that holds a cube, or an image of six square
    // faces, each drawn as seen from inside the cube (CubeFaceDirection): a
    // strip in face order (+x, -x, +y, -y, +z, -z; six faces wide or six
    // high), or a cross four faces wide and three high (-x, +z, +x, -z across
    // the middle, +y above +z, -y below it) or three wide and four high (the
    // same without -z, which hangs below -y upside down). The cube is held
    // under the path with "#cube" appended. An image of another shape gives
    // the warning "A cube map image holds six square faces in a strip or a
    // cross." and null; so does any other type.
    ASimpleTexture* AcquireEnvironmentMap(Vyx::Objects::UString* path, int type);
    ASimpleTexture* Find(Vyx::Objects::UString* name) const;
    bool Add(Vyx::Objects::UString* name, ASimpleTexture* texture);
    bool Remove(Vyx::Objects::UString* name);
    int Count() const;

private:
    mutable std::mutex mLock;
    std::vector<std::pair<Vyx::Objects::UString*, ASimpleTexture*>> mTextures;
};

class AVirtualDevice;
class ARenderTexture;

// The texture of an image file through a device's texture cache (the system's
// without a device): 0 and the texture in `texture` (held by the cache), or 1
// and null when the file cannot be found or read (reported by the cache). The
// resize method, level of detail and mip count are accepted for the callers'
// sake; our textures have one level as the file gives it.
VYX_DEVICES_API int AcquireTexture(ARenderTexture*& texture, AVirtualDevice* device, const wchar* path,
                                   int resize = 0, int lod = -1, int = 0, int mips = 1);
// The environment map of an image file for a map type through a device's
// texture cache (TextureCache::AcquireEnvironmentMap; the system's without a
// device): 0 and the texture, or 1 and null.
VYX_DEVICES_API int AcquireEnvironmentMap(ARenderTexture*& texture, AVirtualDevice* device, const wchar* path,
                                          int type);

} // namespace Vyx::Devices

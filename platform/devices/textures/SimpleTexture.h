#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/devices/gl/GpuHandle.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{

// A two-dimensional texture whose texels stay on the processor; a device uploads
// them when it first samples the texture, and again after an update. It has one
// level unless made with more: level i is the size of level 0 halved i times
// (at least 1), and a device samples the levels as its mip chain.
class VYX_DEVICES_API ASimpleTexture : public ARenderTexture
{
public:
    // Formats with 1 to 16 bytes per texel (see ATarget::BytesPerPixel); `texels` is
    // copied, rows top first, tightly packed (may be null: zeros).
    // `mipLevels` above the full chain of the size is cut to it; below 1 is 1.
    ASimpleTexture(int width, int height, Vyx::Objects::EFormat format, const void* texels = nullptr,
                   int mipLevels = 1);
    ~ASimpleTexture() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool IsValid() const { return mValid; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int SurfaceWidth() const override { return mWidth; }
    int SurfaceHeight() const override { return mHeight; }
    Vyx::Objects::EFormat Format() const { return mFormat; }
    const uint8_t* Texels() const { return mTexels.data(); }
    // Replaces the texels of level 0 (same size and format).
    bool Update(const void* texels);
    uint64_t Revision() const { return mRevision; }
    // Held while a device reads the texels and while a level is locked.
    std::recursive_mutex& Lock() const { return mLock; }

    int MipLevels() const { return static_cast<int>(mLevels.size()) + 1; }
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;
    int BytesPerPixel() const { return mBytesPerPixel; }
    // The texels of a level, rows top first and tightly packed (null out of range).
    const uint8_t* LevelTexels(int level) const;
    // Locks a level for reading (mode 1) or writing (mode 2): its first row and
    // the row pitch in bytes. A thread may hold several levels at once; other
    // threads (a device uploading) wait until the last is unlocked. False for a
    // level out of range or an invalid texture.
    bool LockLevel(int level, int mode, void** data, int* rowPitch);
    // Unlocks a level locked by this thread; after a write lock the texture's
    // revision advances, so devices upload it again.
    void UnlockLevel(int level);
    // Fills every level from level-0 texels by averaging 2 x 2 texels per level.
    bool GenerateMipChain(const void* texels);
    GpuHandle& Gpu() { return mGpu; }

    // The image file the texture was made from (null: made in memory).
    Vyx::Objects::UString* ImageFile() const { return mImageFile; }
    void ImageFile(Vyx::Objects::UString* path) { mImageFile = path; }
    // Writes the texture into a file of this library's texture format
    // (its size, format and texels); false when the file cannot be written.
    bool WriteToFile(const wchar* path) const;
    // Whether a file is of that format, and a new texture read from one
    // (null for another or a damaged file).
    static bool IsTextureFile(const char* path);
    static ASimpleTexture* ReadFromFile(const char* path);

private:
    // Texels of one level, zeroed when made; calloc lets untouched pages of a
    // large texture stay the system's shared zero pages until written.
    struct ZeroBuffer
    {
        struct Free
        {
            void operator()(uint8_t* p) const;
        };
        ZeroBuffer() = default;
        explicit ZeroBuffer(size_t n);
        uint8_t* data() const { return mData.get(); }
        size_t size() const { return mSize; }
        std::unique_ptr<uint8_t, Free> mData;
        size_t mSize = 0;
    };

    int mWidth, mHeight;
    Vyx::Objects::EFormat mFormat;
    ZeroBuffer mTexels;
    std::vector<ZeroBuffer> mLevels; // levels 1 and up
    int mBytesPerPixel = 0;
    int mWriteLocks = 0;
    uint64_t mRevision = 1;
    bool mValid = true;
    Vyx::Objects::UString* mImageFile = nullptr;
    mutable std::recursive_mutex mLock;
    GpuHandle mGpu;
};

} // namespace Vyx::Devices

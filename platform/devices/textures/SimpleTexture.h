#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/devices/gl/GpuHandle.h"
#include "platform/devices/textures/RasterKind.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{
class ATarget;

// A texture whose texels stay on the processor; a device uploads them when it
// first samples the texture, and again after an update. It is two-dimensional,
// a cube map (six square faces, the layers of each level in ECubeFace order)
// or a volume (slices; a level's depth halves with its width and height). It
// has one level unless made with more: level i is the size of level 0 halved i
// times (at least 1), and a device samples the levels as its mip chain.
//
// A face, slice or level can be drawn into through a target of its own
// (`Target`). What the device draws stays on the device until a mappable
// raster of the texture is made (IMappableRaster::Create), which reads it back.
class VYX_DEVICES_API ASimpleTexture : public ARenderTexture
{
public:
    // Formats with 1 to 16 bytes per texel (see ATarget::BytesPerPixel); `texels` is
    // copied, rows top first, tightly packed (may be null: zeros).
    // `mipLevels` above the full chain of the size is cut to it; below 1 is 1.
    ASimpleTexture(int width, int height, Vyx::Objects::EFormat format, const void* texels = nullptr,
                   int mipLevels = 1);
    // A texture of a kind: 2D (depth 1), cube (width equal to height, depth 1)
    // or volume (depth slices). `texels` holds level 0, layers one after the
    // other, rows `rowPitch` bytes apart and layers `slicePitch` apart (0:
    // tightly packed); it may be null (zeros). A depth format is taken only
    // without texels: such a texture is drawn into on the device (a shadow
    // map). Invalid (IsValid false) for a size, kind or format that does not fit.
    ASimpleTexture(ERasterKind kind, int width, int height, int depth, Vyx::Objects::EFormat format,
                   const void* texels = nullptr, int mipLevels = 1, int rowPitch = 0, int slicePitch = 0);
    ~ASimpleTexture() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool IsValid() const { return mValid; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int SurfaceWidth() const override { return mWidth; }
    int SurfaceHeight() const override { return mHeight; }
    // The depth of a volume (1 for the other kinds).
    int Depth() const { return mDepth; }
    ERasterKind RasterKind() const { return mRasterKind; }
    bool IsCube() const { return mRasterKind == eRasterKindCube; }
    bool IsVolume() const { return mRasterKind == eRasterKindVolume; }
    Vyx::Objects::EFormat Format() const { return mFormat; }
    const uint8_t* Texels() const { return mTexels.data(); }
    // Replaces the texels of level 0 (same size and format).
    bool Update(const void* texels);
    uint64_t Revision() const { return mRevision; }
    // Held while a device reads the texels and while a level is locked.
    std::recursive_mutex& Lock() const { return mLock; }

    int MipLevels() const { return static_cast<int>(mLevels.size()) + 1; }
    // Gives the texture `count` levels (cut to the full chain of its size, at
    // least 1): the levels it keeps keep their texels, new ones are zeros
    // until FinishMipLevels fills them. False for an invalid texture or
    // when there is no room for the new levels (the texture is unchanged).
    bool MipLevels(int count);
    // The levels, from the first, whose texels were given (made with the
    // texture, read from its file, generated or written through a lock).
    int LevelsGiven() const { return mLevelsGiven; }
    // The final mip step: fills every level past the given ones from the
    // one above it, as GenerateMipChain does (2D and cube textures); true
    // when every level is then given.
    bool FinishMipLevels();
    // The array slices, environment-map type (0: an ordinary texture),
    // highest level to sample and priority the texture was asked for; the
    // device keeps them with the texture.
    int ArraySlices() const { return mArraySlices; }
    void ArraySlices(int slices) { mArraySlices = slices; }
    int EnvMapType() const { return mEnvMapType; }
    void EnvMapType(int type) { mEnvMapType = type; }
    int MaxAvailableLevel() const { return mMaxAvailableLevel; }
    void MaxAvailableLevel(int level) { mMaxAvailableLevel = level; }
    int Priority() const { return mPriority; }
    void Priority(int priority) { mPriority = priority; }
    // The number of levels of a full chain for a size (a volume's depth
    // counts).
    static int FullChain(int width, int height, int depth = 1);
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;
    // The layers of a level: 6 for a cube, the level's depth for a volume, else 1.
    int LevelLayers(int level) const;
    // Bytes of one layer of a level (its slice pitch), and of the whole level.
    size_t LevelSlicePitch(int level) const;
    size_t LevelBytes(int level) const;
    int BytesPerPixel() const { return mBytesPerPixel; }
    // The texels of a level, layers one after the other, rows top first and
    // tightly packed (null out of range).
    const uint8_t* LevelTexels(int level) const;
    // Locks a level for reading (mode 1) or writing (mode 2): its first row and
    // the row pitch in bytes (and the layer pitch). A thread may hold several levels at once; other
    // threads (a device uploading) wait until the last is unlocked. False for a
    // level out of range or an invalid texture.
    bool LockLevel(int level, int mode, void** data, int* rowPitch, size_t* slicePitch = nullptr);
    // Unlocks a level locked by this thread; after a write lock the texture's
    // revision advances, so devices upload it again.
    void UnlockLevel(int level);
    // Fills every level from level-0 texels by averaging 2 x 2 texels per
    // level and layer (2D and cube textures of 8-bit channels).
    bool GenerateMipChain(const void* texels);
    GpuHandle& Gpu() { return mGpu; }

    // A new target (count 0) that draws into one layer (a cube face or a
    // volume slice; 0 for a 2D texture) of one level; null out of range or
    // for an invalid texture. It holds the texture; it has no target cache
    // and its Release does nothing.
    ATarget* Target(int level = 0, int layer = 0);
    // Levels the device has drawn into since the processor's texels were last
    // read back (bit i: level i); set by devices when a target of the texture
    // is bound, cleared when its texels are read back.
    uint32_t DeviceWrittenLevels() const { return mDeviceWritten.load(); }
    void MarkDeviceWritten(int level);
    void ClearDeviceWritten(int level);

    // The image file the texture was made from (null: made in memory).
    Vyx::Objects::UString* ImageFile() const { return mImageFile; }
    void ImageFile(Vyx::Objects::UString* path) { mImageFile = path; }
    // Writes the texture into a file of this library's texture format (its
    // kind, size, format and the texels of every level and layer); false
    // when the file cannot be written (or for a depth texture).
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

    void Allocate(const void* texels, int mipLevels, int rowPitch, int slicePitch);
    size_t LevelBytesOf(int level) const;
    void AverageLevels(int first);

    int mWidth, mHeight;
    int mDepth = 1;
    ERasterKind mRasterKind = eRasterKind2D;
    Vyx::Objects::EFormat mFormat;
    ZeroBuffer mTexels;
    std::vector<ZeroBuffer> mLevels; // levels 1 and up
    int mBytesPerPixel = 0;
    int mWriteLocks = 0;
    int mLevelsGiven = 1;
    int mArraySlices = 1;
    int mEnvMapType = 0;
    int mMaxAvailableLevel = 0;
    int mPriority = 0;
    std::atomic<uint32_t> mDeviceWritten{0};
    uint64_t mRevision = 1;
    bool mValid = true;
    Vyx::Objects::UString* mImageFile = nullptr;
    mutable std::recursive_mutex mLock;
    GpuHandle mGpu;
};

} // namespace Vyx::Devices

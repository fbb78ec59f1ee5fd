/*
 * Holds a texture's texels in the processor's memory, level by level, and reads and writes them as
 * files. The constructors settle the raster kind and Allocate makes zeroed buffers: level 0 in
 * mTexels, level n in mLevels[n - 1]. Texels then change through Update, a write lock or
 * averaging, which run under one recursive mutex and raise mRevision. mLevelsGiven counts the
 * levels, from 0 on, that already have their texels, and FinishMipLevels averages the rest from
 * them. A failed construction shows only in IsValid, so makers have to check it before use.
 */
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
    if (ATarget::IsDepthFormat(format))
    {
        // Depth textures are drawn on the device: see the constructor with a kind.
        mBytesPerPixel = ATarget::BytesPerPixel(format);
        mValid = false;
        return;
    }
    Allocate(texels, mipLevels, 0, 0);
}

ASimpleTexture::ASimpleTexture(ERasterKind kind, int width, int height, int depth, Vyx::Objects::EFormat format,
                               const void* texels, int mipLevels, int rowPitch, int slicePitch)
    : mWidth(width), mHeight(height), mFormat(format)
{
    // The order of these two steps matters: a request of kind 4 with depth 8 first becomes a cube
    // and then, having slices, a volume of 8.
    if (kind == eRasterKindCubeRequest4 || kind == eRasterKindCubeRequest5)
        kind = eRasterKindCube;
    // A request of the cube kind with slices is a volume.
    if (kind == eRasterKindCube && depth > 1)
        kind = eRasterKindVolume;
    // Kind and depth have to be stored before Allocate, which sizes the buffers by them.
    mRasterKind = kind;
    mDepth = kind == eRasterKindVolume ? depth : 1;
    const bool fits = (kind == eRasterKind2D && depth <= 1) || (kind == eRasterKindCube && width == height) ||
                      (kind == eRasterKindVolume && depth >= 1 && depth <= 16384);
    // A depth format is accepted here for a 2D or cube texture, but without texels, since its
    // content is drawn on the device.
    if (!fits || (ATarget::IsDepthFormat(format) && (texels || kind == eRasterKindVolume)))
    {
        mBytesPerPixel = ATarget::BytesPerPixel(format);
        mValid = false;
        return;
    }
    Allocate(texels, mipLevels, rowPitch, slicePitch);
}

void ASimpleTexture::Allocate(const void* texels, int mipLevels, int rowPitch, int slicePitch)
{
    const int bpp = ATarget::BytesPerPixel(mFormat);
    // Has to be set before the first buffer is made, because LevelBytesOf multiplies by it.
    mBytesPerPixel = bpp;
    if (mWidth <= 0 || mHeight <= 0 || bpp == 0)
    {
        mValid = false;
        return;
    }
    // Only a volume counts its depth towards the chain, as its slices shrink with the levels; the
    // faces of a cube do not.
    const int chain = FullChain(mWidth, mHeight, mRasterKind == eRasterKindVolume ? mDepth : 1);
    if (mipLevels > chain)
        mipLevels = chain;
    if (mipLevels < 1)
        mipLevels = 1;
    try
    {
        mTexels = ZeroBuffer(LevelBytesOf(0));
        // ZeroBuffer reports a lack of memory by a null data pointer; throwing here brings it to
        // the same handler as a failure of the vector.
        if (!mTexels.data())
            throw std::bad_alloc();
        for (int level = 1; level < mipLevels; ++level)
        {
            mLevels.emplace_back(LevelBytesOf(level));
            if (!mLevels.back().data())
                throw std::bad_alloc();
        }
    }
    catch (...)
    {
        // Out of memory: the texture is marked invalid; its makers check IsValid and drop it.
        mValid = false;
        mLevels.clear();
        return;
    }
    if (!texels)
        return;
    const size_t row = static_cast<size_t>(mWidth) * static_cast<size_t>(bpp);
    const size_t slice = row * static_cast<size_t>(mHeight);
    // A pitch smaller than the packed size, 0 included, is ignored and the source is taken as
    // packed. With 3 texels of 4 bytes a row is 12 bytes: a rowPitch of 16 is used, one of 8 is
    // not.
    const size_t srcRow = rowPitch > 0 && static_cast<size_t>(rowPitch) >= row ? static_cast<size_t>(rowPitch) : row;
    const size_t srcSlice = slicePitch > 0 && static_cast<size_t>(slicePitch) >= srcRow * static_cast<size_t>(mHeight)
                                ? static_cast<size_t>(slicePitch)
                                : srcRow * static_cast<size_t>(mHeight);
    // With equal pitches the source has the layout of level 0, so one copy takes all its layers;
    // the caller must supply that many bytes.
    if (srcRow == row && srcSlice == slice)
    {
        std::memcpy(mTexels.data(), texels, mTexels.size());
        return;
    }
    const auto* src = static_cast<const uint8_t*>(texels);
    const int layers = LevelLayers(0);
    // Only the texels of a row are copied, so the source's padding does not get into the packed
    // buffer.
    for (int l = 0; l < layers; ++l)
        for (int y = 0; y < mHeight; ++y)
            std::memcpy(mTexels.data() + slice * static_cast<size_t>(l) + row * static_cast<size_t>(y),
                        src + srcSlice * static_cast<size_t>(l) + srcRow * static_cast<size_t>(y), row);
}

int ASimpleTexture::FullChain(int width, int height, int depth)
{
    int chain = 1;
    int longest = width > height ? width : height;
    if (depth > longest)
        longest = depth;
    // Counts the halvings until the longest side is 1. For 256 by 64 there are 8 of them, so 9
    // levels; for a side of 100 the sides are 100, 50, 25, 12, 6, 3 and 1, so 7.
    for (int side = longest; side > 1; side >>= 1)
        ++chain;
    return chain;
}

// Changes the number of levels and keeps the texels of those that remain. The count is brought
// into the range from 1 to the full chain instead of being refused; false means an invalid texture
// or no memory.
bool ASimpleTexture::MipLevels(int count)
{
    if (!mValid)
        return false;
    const int chain = FullChain(mWidth, mHeight, mRasterKind == eRasterKindVolume ? mDepth : 1);
    count = count < 1 ? 1 : (count > chain ? chain : count);
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (count == MipLevels())
        return true;
    std::vector<ZeroBuffer> levels;
    try
    {
        // Room is made before anything is moved, so the vector does not grow in the loop and a
        // failure here finds the old levels untouched.
        levels.reserve(static_cast<size_t>(count - 1));
        for (int level = 1; level < count; ++level)
        {
            // Existing buffers are moved, not copied; a moved one leaves a null data pointer
            // behind, by which the handler below knows what to put back.
            if (level < MipLevels())
                levels.push_back(std::move(mLevels[static_cast<size_t>(level - 1)]));
            else
            {
                levels.emplace_back(LevelBytesOf(level));
                if (!levels.back().data())
                    throw std::bad_alloc();
            }
        }
    }
    catch (...)
    {
        // Put back what was moved: the texture keeps its levels.
        for (size_t i = 0; i < levels.size() && i < mLevels.size(); ++i)
            if (!mLevels[i].data())
                mLevels[i] = std::move(levels[i]);
        return false;
    }
    mLevels = std::move(levels);
    // Dropped levels no longer count as given, so if the chain grows again FinishMipLevels fills
    // the new ones. Going from 5 given levels to 3 leaves 3 given.
    if (mLevelsGiven > count)
        mLevelsGiven = count;
    if (mMaxAvailableLevel >= count)
        mMaxAvailableLevel = count - 1;
    ++mRevision;
    return true;
}

// Fills the levels whose texels were not supplied. True without any change when all are given;
// false for an invalid texture, and for a volume that still lacks levels, because the averaging
// does not join slices.
bool ASimpleTexture::FinishMipLevels()
{
    if (!mValid)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mLevelsGiven >= MipLevels())
        return true;
    if (mRasterKind == eRasterKindVolume)
        return false;
    // Averaging starts at level 1 at the earliest, since level 0 has no larger level to be made
    // from.
    AverageLevels(mLevelsGiven < 1 ? 1 : mLevelsGiven);
    return true;
}

// A request for 0 bytes still allocates one, so a null data pointer means that memory ran out and
// nothing else. The size is then 0 as well.
ASimpleTexture::ZeroBuffer::ZeroBuffer(size_t n)
    : mData(static_cast<uint8_t*>(std::calloc(n ? n : 1, 1))), mSize(mData ? n : 0)
{
}

void ASimpleTexture::ZeroBuffer::Free::operator()(uint8_t* p) const
{
    // The memory comes from calloc, so it has to go back through free and not delete.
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

// Replaces level 0 in all its layers; texels must hold that many packed bytes. The smaller levels
// keep what they had.
bool ASimpleTexture::Update(const void* texels)
{
    if (!mValid || !texels)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    std::memcpy(mTexels.data(), texels, mTexels.size());
    // Without this, a later IMappableRaster::Create would read the device's older drawing back
    // over the new texels.
    ClearDeviceWritten(0);
    ++mRevision;
    return true;
}

int ASimpleTexture::LevelWidth(int level) const
{
    if (level < 0 || level >= MipLevels())
        return 0;
    // A side stops at 1 while the longer one goes on halving: at 256 by 64, level 7 is 2 by 1,
    // because 64 >> 7 is 0.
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

int ASimpleTexture::LevelLayers(int level) const
{
    if (level < 0 || level >= MipLevels())
        return 0;
    if (mRasterKind == eRasterKindCube)
        return kCubeFaceCount;
    if (mRasterKind == eRasterKindVolume)
    {
        // A volume halves its slices with its sides: 8 slices at level 0 are 2 at level 2.
        const int d = mDepth >> level;
        return d > 0 ? d : 1;
    }
    return 1;
}

size_t ASimpleTexture::LevelSlicePitch(int level) const
{
    // The bytes of one layer, rows packed. A level out of range gives 0, because its width and
    // height are 0.
    return static_cast<size_t>(LevelWidth(level)) * static_cast<size_t>(LevelHeight(level)) *
           static_cast<size_t>(mBytesPerPixel);
}

size_t ASimpleTexture::LevelBytes(int level) const
{
    return LevelSlicePitch(level) * static_cast<size_t>(LevelLayers(level));
}

// Sizes a level from the shifts alone, without a range check, so it also serves MipLevels(int) for
// levels not yet in the list.
size_t ASimpleTexture::LevelBytesOf(int level) const
{
    // While the levels are being made MipLevels() does not yet count them.
    const size_t w = static_cast<size_t>((mWidth >> level) > 0 ? mWidth >> level : 1);
    const size_t h = static_cast<size_t>((mHeight >> level) > 0 ? mHeight >> level : 1);
    size_t layers = 1;
    if (mRasterKind == eRasterKindCube)
        layers = kCubeFaceCount;
    else if (mRasterKind == eRasterKindVolume)
        layers = static_cast<size_t>((mDepth >> level) > 0 ? mDepth >> level : 1);
    return w * h * layers * static_cast<size_t>(mBytesPerPixel);
}

ATarget* ASimpleTexture::Target(int level, int layer)
{
    if (!mValid || level < 0 || level >= MipLevels() || layer < 0 || layer >= LevelLayers(level))
        return nullptr;
    // Null also when memory runs out, so a null answer does not by itself mean a wrong level or
    // layer.
    return new (std::nothrow) ATarget(this, level, layer);
}

// Keeps one bit for a level: level 3 is 8. The range check keeps the shift defined, and 32 bits
// suffice because a chain over int sides has at most 31 levels.
void ASimpleTexture::MarkDeviceWritten(int level)
{
    if (level >= 0 && level < 32)
        mDeviceWritten.fetch_or(1u << level);
}

void ASimpleTexture::ClearDeviceWritten(int level)
{
    if (level >= 0 && level < 32)
        mDeviceWritten.fetch_and(~(1u << level));
}

// Takes no lock. The pointer holds only while the level exists: lowering the number of levels
// frees the buffers of the dropped ones.
const uint8_t* ASimpleTexture::LevelTexels(int level) const
{
    if (!mValid || level < 0 || level >= MipLevels())
        return nullptr;
    return level == 0 ? mTexels.data() : mLevels[static_cast<size_t>(level - 1)].data();
}

// On success the mutex stays locked after the return, so a successful call needs one UnlockLevel
// on the same thread. On failure nothing is locked and the outputs are left alone.
bool ASimpleTexture::LockLevel(int level, int mode, void** data, int* rowPitch, size_t* slicePitch)
{
    if (!mValid || level < 0 || level >= MipLevels() || (mode != 1 && mode != 2))
        return false;
    mLock.lock();
    if (mode == 2)
    {
        ++mWriteLocks;
        // Writing level 2 makes 3 levels given, level 1 among them, so FinishMipLevels then starts
        // at level 3.
        if (mLevelsGiven < level + 1)
            mLevelsGiven = level + 1;
    }
    if (data)
        *data = const_cast<uint8_t*>(LevelTexels(level));
    if (rowPitch)
        *rowPitch = LevelWidth(level) * mBytesPerPixel;
    if (slicePitch)
        *slicePitch = LevelSlicePitch(level);
    return true;
}

void ASimpleTexture::UnlockLevel(int level)
{
    (void)level;
    // The count of write locks tells a write from a read, since the mode is not passed in. The
    // revision goes up before the mutex is released, so the next thread to lock sees the new
    // number together with the new texels.
    if (mWriteLocks > 0)
    {
        --mWriteLocks;
        ++mRevision;
    }
    mLock.unlock();
}

// Takes new texels for level 0, all layers packed, and makes every smaller level from them,
// replacing any that were given.
bool ASimpleTexture::GenerateMipChain(const void* texels)
{
    if (!mValid || !texels || mRasterKind == eRasterKindVolume)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    std::memcpy(mTexels.data(), texels, mTexels.size());
    AverageLevels(1);
    return true;
}

// Makes the levels from first on, one from the other, so an earlier level must be complete before
// the next. The callers hold the mutex, pass a first of at least 1 and keep volumes out, so both
// levels have the same number of layers.
void ASimpleTexture::AverageLevels(int first)
{
    for (int level = first; level < MipLevels(); ++level)
    {
        const int sw = LevelWidth(level - 1), sh = LevelHeight(level - 1);
        const int w = LevelWidth(level), h = LevelHeight(level);
        for (int layer = 0; layer < LevelLayers(level); ++layer)
        {
            const uint8_t* src = LevelTexels(level - 1) + LevelSlicePitch(level - 1) * static_cast<size_t>(layer);
            uint8_t* dst = mLevels[static_cast<size_t>(level - 1)].data() +
                           LevelSlicePitch(level) * static_cast<size_t>(layer);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int b = 0; b < mBytesPerPixel; ++b)
                    {
                        // Averages four texels byte by byte, rounding down: 10, 20, 30 and 41 sum
                        // to 101 and give 25.
                        int sum = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx)
                            {
                                // The clamp matters when a side is already 1. Going from 4 by 1 to
                                // 2 by 1, the second row would be row 1, so row 0 is counted twice
                                // and the sum still has four terms.
                                const int sx = (2 * x + dx) < sw ? 2 * x + dx : sw - 1;
                                const int sy = (2 * y + dy) < sh ? 2 * y + dy : sh - 1;
                                sum += src[(static_cast<size_t>(sy) * sw + sx) * mBytesPerPixel + b];
                            }
                        dst[(static_cast<size_t>(y) * w + x) * mBytesPerPixel + b] =
                            static_cast<uint8_t>(sum / 4);
                    }
        }
    }
    // Every level now has texels, so a later FinishMipLevels returns at once and does not average
    // again.
    mLevelsGiven = MipLevels();
    ++mRevision;
}

namespace
{
// The texture file, all numbers little-endian. The first form: a magic line,
// the numbers of levels, array slices and cube faces (each 1), then the one
// image's width, height, texel format and byte count, and its texels. The
// second form: a magic line, the raster kind, the number of levels, the
// width, height and depth of level 0 and the texel format, then per level its
// byte count (two halves) and its texels (layers one after the other, rows
// top first, tightly packed). Files are written in the second form; both are
// read.
constexpr char kTextureMagic[8] = {'V', 'Y', 'X', 'T', 'E', 'X', '1', '\n'};
// Both magics have the same length, so the readers fetch 8 bytes once and compare them with each.
constexpr char kTextureMagic2[8] = {'V', 'Y', 'X', 'T', 'E', 'X', '2', '\n'};
constexpr int32_t kMaxTextureSide = 16384;

struct FileCloser
{
    // As the deleter of File this closes the file on every early return; unique_ptr does not call
    // it for a null pointer.
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool WriteU32(FILE* f, uint32_t v)
{
    // Shifts fix the byte order whatever the processor's own is: 0x01020304 is written as 04 03 02
    // 01.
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

// The bytes left in the file from where it is read now (-1 when unknown).
long long BytesLeft(FILE* f)
{
    // Measures by seeking to the end and back, so on success reading goes on from the same place.
    // After -1 the position may have moved, and the callers give up.
    const long start = std::ftell(f);
    if (start < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(f);
    if (end < start || std::fseek(f, start, SEEK_SET) != 0)
        return -1;
    return static_cast<long long>(end - start);
}

// The texels of a file of the first form (one 2D image).
ASimpleTexture* ReadFirstForm(FILE* f)
{
    uint32_t levels = 0, slices = 0, faces = 0, width = 0, height = 0, format = 0, low = 0, high = 0;
    // The short-circuit reads the fields in file order and stops at the first short read or
    // unexpected count.
    if (!ReadU32(f, levels) || !ReadU32(f, slices) || !ReadU32(f, faces) || levels != 1 || slices != 1 ||
        faces != 1 || !ReadU32(f, width) || !ReadU32(f, height) || !ReadU32(f, format) || !ReadU32(f, low) ||
        !ReadU32(f, high))
        return nullptr;
    const auto texelFormat = static_cast<Vyx::Objects::EFormat>(format);
    const int bpp = ATarget::BytesPerPixel(texelFormat);
    // The count needs both halves for large images: 16384 by 16384 texels of 16 bytes are 2^32
    // bytes, stored as low 0 and high 1.
    const uint64_t bytes = static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32);
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(kMaxTextureSide) ||
        height > static_cast<uint32_t>(kMaxTextureSide) || bpp == 0 ||
        bytes != static_cast<uint64_t>(width) * height * static_cast<uint64_t>(bpp))
        return nullptr;
    // The texels must be in the file before room is made for them: a header
    // alone may not ask for gigabytes.
    const long long left = BytesLeft(f);
    if (left < 0 || static_cast<uint64_t>(left) < bytes)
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
    if (std::fread(texels.data(), 1, texels.size(), f) != texels.size())
        return nullptr;
    auto* texture =
        new ASimpleTexture(static_cast<int>(width), static_cast<int>(height), texelFormat, texels.data());
    // The constructor leaves the texture invalid for a depth format or when memory runs out.
    if (!texture->IsValid())
    {
        delete texture;
        return nullptr;
    }
    return texture;
}
} // namespace

bool ASimpleTexture::WriteToFile(const wchar* path) const
{
    // Depth textures live on the device: their texels are not the processor's.
    if (!mValid || !path || ATarget::IsDepthFormat(mFormat))
        return false;
    File f(Vyx::OS::ufopen(path, "wb"));
    if (!f)
        return false;
    // Held through all the writing, so that the number of levels in the header matches the levels
    // that follow, and no other thread's Update or write lock comes in between.
    std::lock_guard<std::recursive_mutex> guard(mLock);
    bool ok = std::fwrite(kTextureMagic2, 1, sizeof kTextureMagic2, f.get()) == sizeof kTextureMagic2 &&
              WriteU32(f.get(), static_cast<uint32_t>(mRasterKind)) &&
              WriteU32(f.get(), static_cast<uint32_t>(MipLevels())) &&
              WriteU32(f.get(), static_cast<uint32_t>(mWidth)) && WriteU32(f.get(), static_cast<uint32_t>(mHeight)) &&
              WriteU32(f.get(), static_cast<uint32_t>(mDepth)) && WriteU32(f.get(), static_cast<uint32_t>(mFormat));
    // Stops at the first failed write. The file was emptied when it was opened, so after a false
    // answer it may hold only a part.
    for (int level = 0; ok && level < MipLevels(); ++level)
    {
        const uint64_t bytes = LevelBytes(level);
        ok = WriteU32(f.get(), static_cast<uint32_t>(bytes)) && WriteU32(f.get(), static_cast<uint32_t>(bytes >> 32)) &&
             std::fwrite(LevelTexels(level), 1, static_cast<size_t>(bytes), f.get()) == bytes;
    }
    // Closing writes out what is still buffered and can fail, so it counts towards the result. It
    // stands before ok so that it runs after a failed write too, and release keeps File from
    // closing a second time.
    ok = std::fclose(f.release()) == 0 && ok;
    return ok;
}

bool ASimpleTexture::IsTextureFile(const char* path)
{
    // A null path gives a null file and so false.
    File f(path ? std::fopen(path, "rb") : nullptr);
    char magic[sizeof kTextureMagic];
    return f && std::fread(magic, 1, sizeof magic, f.get()) == sizeof magic &&
           (std::memcmp(magic, kTextureMagic, sizeof magic) == 0 ||
            std::memcmp(magic, kTextureMagic2, sizeof magic) == 0);
}

ASimpleTexture* ASimpleTexture::ReadFromFile(const char* path)
{
    File f(path ? std::fopen(path, "rb") : nullptr);
    char magic[sizeof kTextureMagic];
    if (!f || std::fread(magic, 1, sizeof magic, f.get()) != sizeof magic)
        return nullptr;
    if (std::memcmp(magic, kTextureMagic, sizeof magic) == 0)
        return ReadFirstForm(f.get());
    if (std::memcmp(magic, kTextureMagic2, sizeof magic) != 0)
        return nullptr;
    uint32_t kind = 0, levels = 0, width = 0, height = 0, depth = 0, format = 0;
    if (!ReadU32(f.get(), kind) || !ReadU32(f.get(), levels) || !ReadU32(f.get(), width) ||
        !ReadU32(f.get(), height) || !ReadU32(f.get(), depth) || !ReadU32(f.get(), format))
        return nullptr;
    const auto texelFormat = static_cast<Vyx::Objects::EFormat>(format);
    const uint32_t side = static_cast<uint32_t>(kMaxTextureSide);
    // Files carry the settled kinds only: the cube requests 4 and 5 are refused, and a cube has
    // depth 1 because its faces are not counted as depth.
    const bool kindFits = (kind == eRasterKind2D && depth == 1) || (kind == eRasterKindCube && depth == 1) ||
                          (kind == eRasterKindVolume && depth >= 1);
    // The sides are checked before FullChain is called, so its casts to int cannot overflow.
    // Limiting levels to the chain also bounds the shifts in the loop below.
    if (!kindFits || width == 0 || height == 0 || width > side || height > side || depth > side ||
        ATarget::BytesPerPixel(texelFormat) == 0 || ATarget::IsDepthFormat(texelFormat) || levels < 1 ||
        levels > static_cast<uint32_t>(FullChain(static_cast<int>(width), static_cast<int>(height),
                                                 static_cast<int>(depth))))
        return nullptr;
    // Every level's texels must be in the file before room is made for them.
    const long long left = BytesLeft(f.get());
    {
        uint64_t total = 0;
        const uint64_t bpp = static_cast<uint64_t>(ATarget::BytesPerPixel(texelFormat));
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint64_t w = (width >> level) ? (width >> level) : 1;
            const uint64_t h = (height >> level) ? (height >> level) : 1;
            const uint64_t layers =
                kind == eRasterKindCube ? kCubeFaceCount : (kind == eRasterKindVolume ? ((depth >> level) ? (depth >> level) : 1) : 1);
            // The 8 is the level's byte count in two halves. A 2D texture of 4 by 4 with 3 levels
            // of 4-byte texels needs 64 + 16 + 4 bytes and 24 for the counts, 108 in all.
            total += w * h * layers * bpp + 8;
        }
        if (left < 0 || static_cast<uint64_t>(left) < total)
            return nullptr;
    }
    // Count 0 until the caller holds it; dropped here on any failure.
    std::unique_ptr<ASimpleTexture> texture(new (std::nothrow) ASimpleTexture(
        static_cast<ERasterKind>(kind), static_cast<int>(width), static_cast<int>(height),
        static_cast<int>(depth), texelFormat, nullptr, static_cast<int>(levels)));
    // The constructor may lower a number of levels, so it is compared with the file's before any
    // level is read.
    if (!texture || !texture->IsValid() || texture->MipLevels() != static_cast<int>(levels))
        return nullptr;
    for (int level = 0; level < texture->MipLevels(); ++level)
    {
        uint32_t low = 0, high = 0;
        if (!ReadU32(f.get(), low) || !ReadU32(f.get(), high))
            return nullptr;
        const uint64_t bytes = static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32);
        // The count stored must be exactly what the header implies; otherwise the read below would
        // run past the buffer or lose its place in the file.
        if (bytes != texture->LevelBytes(level))
            return nullptr;
        // Reading straight into the buffers needs no lock, as nobody else has the texture yet.
        auto* data = const_cast<uint8_t*>(texture->LevelTexels(level));
        if (std::fread(data, 1, static_cast<size_t>(bytes), f.get()) != bytes)
            return nullptr;
    }
    // Marks the levels from the file as given, so that FinishMipLevels does not average over them.
    texture->mLevelsGiven = texture->MipLevels();
    return texture.release();
}

} // namespace Vyx::Devices

#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/Formats.h"
#include "platform/objects/containers/HashTable.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"

#include "platform/devices/textures/Target.h"

namespace Vyx
{
namespace Graphics
{
// The pair one pixel of a hardware pick gives: the id drawn there (mKey) and
// the overflow id of the second pass (mValue; -1 without one).
using HWColorPair = Objects::_KeyValue<int, int>;

// Buckets of colour pairs: (overflow id * 37 + id) modulo the bucket count, the
// sum taken on 64 bits and read as unsigned (a negative sum wraps).
struct VYX_GRAPHICS_API HWSelectionHasher
{
    uint64_t Hash(const HWColorPair& pair) const
    {
        return static_cast<uint64_t>(static_cast<int64_t>(pair.mValue) * 37 +
                                     static_cast<int64_t>(pair.mKey));
    }
    bool Equals(const HWColorPair& stored, const HWColorPair& probe) const { return stored == probe; }
};

using HWColorSet = Objects::_HashSet<HWColorPair, HWSelectionHasher>;

// Ids of hardware picking. An id below 0xFFFFFF is drawn with red carrying bits
// 0-7, green bits 8-15 and blue bits 16-23; the pick target is cleared to white,
// so 0xFFFFFF is "no item here". -1 stands for a pixel of a buffer that could
// not be read back.
constexpr int kHWBackgroundID = 0xFFFFFF;
constexpr int kHWMissingID = -1;

// The read-back of one hardware query as the host sees it. The bytes belong to
// the stage that made it and stay valid until its next query; the depth
// target is held by one reference.
class VYX_GRAPHICS_API HWPickBuffer
{
public:
    HWPickBuffer(unsigned char* pickBuffer, int rowPitch, size_t slicePitch, int width, int height,
                 Objects::EFormat format, Devices::ATarget* depthBuffer, unsigned char* overflowPickBuffer);
    HWPickBuffer(const HWPickBuffer& other) = default;
    HWPickBuffer& operator=(const HWPickBuffer& other) = default;
    ~HWPickBuffer();

    unsigned char* PickBuffer() const { return mPickBuffer; }
    unsigned char* OverflowPickBuffer() const { return mOverflowPickBuffer; }
    int PickBufferWidth() const { return mWidth; }
    int PickBufferHeight() const { return mHeight; }
    int PickBufferRowPitch() const { return mRowPitch; }
    size_t PickBufferSlicePitch() const { return mSlicePitch; }
    Objects::EFormat PickBufferFormat() const { return mFormat; }
    Devices::ATarget* DepthBuffer() const { return mDepthBuffer.Get(); }

    // The colour of an id: its three bytes, low byte in red, each over 255.
    static vec3<float> Color(int id);
    // The id of a colour (channels times 255, truncated).
    static int ColorID(const vec3<float>& colour);
    // The id stored at `offset` of read-back bytes: blue, green, red, alpha in
    // memory when `swap` is set (format 52), red, green, blue, alpha otherwise.
    static int DecodeID(const unsigned char* bytes, size_t offset, bool swap)
    {
        const unsigned char* p = bytes + offset;
        return swap ? (p[0] << 16) | (p[1] << 8) | p[2] : (p[2] << 16) | (p[1] << 8) | p[0];
    }
    // Adds the pair of the pixel at `offset` to a colour set. Background pixels
    // add nothing. In overflow mode the pair takes its overflow id from the
    // second buffer (-1 without one); otherwise the overflow id is -1 and a
    // pixel whose id equals `lastId` is not looked up again.
    static void AddPixelColor(const unsigned char* pick, const unsigned char* overflow, size_t offset,
                              bool swap, int& lastId, bool overflowMode, HWColorSet& colours);
    // The pair of one pixel of a read-back: (0xFFFFFF, -1) for the background.
    static void ReadColor(unsigned char* pick, unsigned char* overflow, int offset, bool swap,
                          HWColorPair& result);

private:
    unsigned char* mPickBuffer;
    int mRowPitch;
    size_t mSlicePitch;
    int mWidth;
    int mHeight;
    Objects::EFormat mFormat;
    Objects::AutoPtr<Devices::ATarget> mDepthBuffer;
    unsigned char* mOverflowPickBuffer;
};
} // namespace Graphics
} // namespace Vyx

/*
 * Turns pick ids into draw colours and back, and gathers the ids found in read-back pixels.
 * AddPixelColor decodes a pixel and files its pair in the caller's set once per distinct pair;
 * ReadColor runs the same path for a single pixel. These static methods use no object state, so
 * callers supply buffers, offset and channel order.
 */
#include "picking/hardware/HWPickBuffer.h"

#include "platform/devices/textures/Target.h"

namespace Vyx
{
namespace Graphics
{
HWPickBuffer::HWPickBuffer(unsigned char* pickBuffer, int rowPitch, size_t slicePitch, int width, int height,
                           Objects::EFormat format, Devices::ATarget* depthBuffer,
                           unsigned char* overflowPickBuffer)
    : mPickBuffer(pickBuffer), mRowPitch(rowPitch), mSlicePitch(slicePitch), mWidth(width), mHeight(height),
      mFormat(format), mDepthBuffer(depthBuffer), mOverflowPickBuffer(overflowPickBuffer)
{
}

HWPickBuffer::~HWPickBuffer() = default;

vec3<float> HWPickBuffer::Color(int id)
{
    // Id 66051 (0x010203) gives red 3/255, green 2/255 and blue 1/255; bits above 23 are dropped.
    return {static_cast<float>(id & 255) / 255.0f, static_cast<float>((id >> 8) & 255) / 255.0f,
            static_cast<float>((id >> 16) & 255) / 255.0f};
}

int HWPickBuffer::ColorID(const vec3<float>& colour)
{
    const int r = static_cast<int>(colour.x * 255.0f);
    const int g = static_cast<int>(colour.y * 255.0f);
    const int b = static_cast<int>(colour.z * 255.0f);
    return r + 256 * g + 65536 * b;
}

void HWPickBuffer::AddPixelColor(const unsigned char* pick, const unsigned char* overflow, size_t offset,
                                 bool swap, int& lastId, bool overflowMode, HWColorSet& colours)
{
    // Without a pick buffer the id stays -1, which is not the background, so a pair is still
    // added.
    int id = kHWMissingID;
    if (pick)
    {
        id = DecodeID(pick, offset, swap);
        if (id == kHWBackgroundID)
            return;
    }
    // Pixels with equal ids can differ in overflow id, so lastId is neither tested nor updated
    // here.
    if (overflowMode)
    {
        const HWColorPair pair(id, overflow ? DecodeID(overflow, offset, swap) : kHWMissingID);
        if (!colours.Contains(pair))
            colours.Add(pair, pair);
        return;
    }
    if (id == lastId)
        return;
    const HWColorPair pair(id, kHWMissingID);
    if (!colours.Contains(pair))
        colours.Add(pair, pair);
    lastId = id;
}

void HWPickBuffer::ReadColor(unsigned char* pick, unsigned char* overflow, int offset, bool swap,
                             HWColorPair& result)
{
    HWColorSet one(1);
    // The background returns before the lastId test, so this start value cannot suppress the
    // pixel.
    int last = kHWBackgroundID;
    AddPixelColor(pick, overflow, static_cast<size_t>(offset), swap, last, overflow != nullptr, one);
    if (one.Count() == 0)
        result = HWColorPair(kHWBackgroundID, kHWMissingID);
    else
        result = *one.ValueAt(0);
}
} // namespace Graphics
} // namespace Vyx

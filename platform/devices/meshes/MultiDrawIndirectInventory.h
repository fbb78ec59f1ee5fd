#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// One indexed draw of an indirect multi-draw, laid out as the GPU reads it.
struct IndexedDraw
{
    uint32_t indexCount = 0;
    uint32_t instanceCount = 0;
    uint32_t startIndex = 0;
    int32_t baseVertex = 0;
    uint32_t startInstance = 0;
};
static_assert(sizeof(IndexedDraw) == 20, "indexed draws are five 32-bit words");

// The indexed draws that one indirect multi-draw issues, in order. Copies are
// independent lists.
class VYX_DEVICES_API AMultiDrawIndirectInventory
{
public:
    AMultiDrawIndirectInventory(AVirtualDevice* device, bool indexed);

    AVirtualDevice* Device() const { return mDevice; }
    bool Indexed() const { return mIndexed; }
    int Count() const { return static_cast<int>(mDraws.size()); }
    const IndexedDraw* Draws() const { return mDraws.data(); }

    // Appends a draw and answers its index, or -1 when the list cannot grow.
    int AddIndexedDraw(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex, int32_t baseVertex,
                       uint32_t startInstance);
    // False (and `draw` untouched) for an index outside the list.
    bool GetIndexedDraw(int index, IndexedDraw& draw) const;
    bool SetIndexedDraw(int index, const IndexedDraw& draw);
    // Moves a draw by `vertices` in the vertex buffer and `indices` in the index
    // buffer; false when the index is outside the list or a start would fall
    // below zero.
    bool OffsetIndexedDraw(int index, int vertices, int indices);
    void Clear() { mDraws.clear(); }

private:
    AVirtualDevice* mDevice;
    bool mIndexed;
    std::vector<IndexedDraw> mDraws;
};

} // namespace Vyx::Devices

#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/spatial/IIndexBufferBuilder.h"

namespace Vyx::Devices
{
class AIndexBuffer;
class AVirtualDevice;

// Collects 32-bit indices and a primitive type and makes index buffers from them.
class VYX_DEVICES_API IndexBufferBuilder : public IIndexBufferBuilder
{
public:
    explicit IndexBufferBuilder(int capacity = 64, bool dynamic = false);
    IndexBufferBuilder(const IndexBufferBuilder&) = delete;
    IndexBufferBuilder& operator=(const IndexBufferBuilder&) = delete;

    void Clear() override;
    EPrimitiveType PrimitiveType() const override { return mType; }
    void SetPrimitiveType(EPrimitiveType type) override { mType = type; }
    int Count() const override { return static_cast<int>(mIndices.size()); }
    bool SetCount(int count) override;
    int Capacity() const override { return mCapacity; }
    bool SetCapacity(int capacity) override;

    bool AddIndex(uint32_t index) override;
    bool AddTriangle(uint32_t a, uint32_t b, uint32_t c) override;
    bool AddIndices(int count, const uint32_t* indices, uint32_t baseVertex) override;
    virtual bool AddIndices16(int count, const uint16_t* indices, uint32_t baseVertex);
    virtual bool AppendIndexBufferBuilder(const IndexBufferBuilder& other, uint32_t baseVertex = 0);
    // Inserts the indices of a builder before index `at` (0 to Count()); the
    // later indices move up and are not renumbered. False (nothing changed)
    // for a position outside the builder or want of memory.
    virtual bool InsertIndexBufferBuilder(const IndexBufferBuilder& other, int at);

    const uint32_t* Indices() const { return mIndices.data(); }
    uint32_t* Indices() { return mIndices.data(); }

    // An index buffer of the indices: 16-bit when asked and every index fits,
    // else 32-bit. Null when empty or out of memory.
    virtual AIndexBuffer* ToIndexBuffer(AVirtualDevice* device = nullptr, bool sixteenBit = true,
                                        int usage = 0, int access = 3, int state = 2, bool keepData = true);

private:
    std::vector<uint32_t> mIndices;
    int mCapacity;
    EPrimitiveType mType = Vyx::Objects::EPRIMITIVE_TRIANGLELIST;
    bool mDynamic;
};

} // namespace Vyx::Devices

#pragma once

#include "platform/devices/buffers/IndexBufferBuilder.h"

namespace Vyx::Graphics
{
// An index builder that only counts (the engine's sizing pass).
class IndexBufferCounter : public Devices::IndexBufferBuilder
{
public:
    // Nothing is stored: no capacity is reserved.
    IndexBufferCounter() : Devices::IndexBufferBuilder(0, false) {}

    void Clear() override { mCount = 0; }
    int Count() const override { return mCount; }
    bool SetCount(int count) override { return mCount = count, true; }
    bool AddIndex(uint32_t) override { return ++mCount, true; }
    bool AddTriangle(uint32_t, uint32_t, uint32_t) override { return mCount += 3, true; }
    bool AddIndices(int count, const uint32_t*, uint32_t) override { return mCount += count, true; }
    bool AddIndices16(int count, const uint16_t*, uint32_t) override { return mCount += count, true; }

private:
    int mCount = 0;
};
} // namespace Vyx::Graphics

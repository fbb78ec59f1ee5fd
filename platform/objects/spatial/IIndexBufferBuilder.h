#pragma once

#include <cstdint>

#include "platform/objects/Formats.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Devices
{

// The index side. Indices are 32-bit here; the device decides how it stores
// them.
class VYX_OBJECTS_API IIndexBufferBuilder
{
public:
    virtual ~IIndexBufferBuilder() = default;

    virtual void Clear() = 0;
    virtual Vyx::Objects::EPrimitiveType PrimitiveType() const = 0;
    virtual void SetPrimitiveType(Vyx::Objects::EPrimitiveType type) = 0;
    virtual int Count() const = 0;
    virtual bool SetCount(int count) = 0;
    virtual int Capacity() const = 0;
    virtual bool SetCapacity(int capacity) = 0;

    // Each returns false when the builder could not grow (nothing is added).
    virtual bool AddIndex(uint32_t index) = 0;
    virtual bool AddTriangle(uint32_t a, uint32_t b, uint32_t c) = 0;
    // Adds `count` indices, each plus `baseVertex`.
    virtual bool AddIndices(int count, const uint32_t* indices, uint32_t baseVertex) = 0;
};

} // namespace Vyx::Devices

#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Objects
{
class UString;
class ARefCounted;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class AVirtualDevice;
class AVertexFormat;
class AVertexBuffer;
class AIndexBuffer;

// Shared buffers by interned name. The cache holds a reference on each.
class VYX_DEVICES_API BufferCache
{
public:
    BufferCache() = default;
    ~BufferCache();
    BufferCache(const BufferCache&) = delete;
    BufferCache& operator=(const BufferCache&) = delete;

    // The buffer under the name, or null.
    Vyx::Objects::ARefCounted* Acquire(Vyx::Objects::UString* name) const;
    Vyx::Objects::ARefCounted* GetResource(Vyx::Objects::UString* name) const { return Acquire(name); }
    // Adds a buffer under a name (replacing the buffer held under it).
    bool Add(Vyx::Objects::UString* name, Vyx::Objects::ARefCounted* buffer);
    // Removes the buffer wherever it is held; false when it is not.
    bool Remove(Vyx::Objects::ARefCounted* buffer);
    void Clear();
    int Count() const;

    // New buffers (count 0; not added): vertices of a format from data (count
    // vertices, stream after stream; may be null), 16-bit (elementFormat 0) or 32-bit
    // (1) indices, and a position-only buffer from a list of positions.
    static AVertexBuffer* CreateVertexBuffer(AVertexFormat* format, int count, const void* data,
                                             int usage = 0, int access = 3, int state = 2,
                                             AVirtualDevice* device = nullptr);
    static AIndexBuffer* CreateIndexBuffer(int count, int elementFormat, const void* data, int usage = 0,
                                           int access = 3, int state = 2, AVirtualDevice* device = nullptr);
    static AVertexBuffer* CreatePositionBuffer(int count, const float* xyz, AVirtualDevice* device = nullptr);
    // A new structured buffer (no vertex format: `format` must be null) of
    // `count` elements and `bytes` bytes, not added to the cache; null when
    // the bytes cannot be held or a format is given.
    Vyx::Objects::ARefCounted* Acquire(AVertexFormat* format, int count, size_t bytes, const void* data,
                                       int usage, int access, int state, bool);

private:
    mutable std::mutex mLock;
    std::vector<std::pair<Vyx::Objects::UString*, Vyx::Objects::ARefCounted*>> mBuffers;
};

} // namespace Vyx::Devices

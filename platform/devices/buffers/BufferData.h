#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
// The bytes of a vertex or an index buffer with their element count and
// their revision, in one block after this header.
//
// Small data is shared: a buffer made from the same bytes, for the same key
// (its vertex format, or none for indices) and element count as a live
// buffer takes a reference on that buffer's record instead of a block of its
// own, so a scene of many equal small meshes holds their data once. A shared
// record is never written: a holder that maps it for writing first takes a
// record of its own (`ForWriting`), so the others keep what they had.
class VYX_DEVICES_API BufferData
{
public:
    // Data of at most this many bytes, given when the buffer is made, is
    // shared with equal data; larger data, or data made cleared (to be
    // filled through a mapping), has a record of its own.
    static constexpr size_t kSharedBytes = 256;

    // A record for `count` elements of `bytes` bytes under `key`, copied from
    // `data` (cleared without data), with one reference for the caller; null
    // when out of memory.
    static BufferData* Make(const void* key, int count, size_t bytes, const void* data);
    // Gives the caller's reference back; the last one frees the record.
    static void Release(BufferData* data);
    // The record the caller may write through in place of `data`: `data`
    // itself when the caller is its only holder (then no longer shared), or
    // else a copy of its own, for which the reference on `data` is given
    // back. Null when out of memory: `data` then stays held as it was.
    static BufferData* ForWriting(BufferData* data);
    // Records shared at present, over the process.
    static int SharedCount();

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    size_t Size() const { return mBytes; }
    int Count() const { return mCount; }
    bool IsShared() const { return mShared; }
    // 1 for new data, one more after each write.
    uint64_t Revision() const { return mRevision; }
    // Counts a write (the caller holds the record through ForWriting).
    void Written();

    // A value worked out from the bytes (an index buffer's largest index),
    // kept until the next write; false when none is kept. Holders on several
    // threads may keep the same value at once.
    bool KeptDerived(uint32_t& value) const;
    void KeepDerived(uint32_t value) const;

    BufferData(const BufferData&) = delete;
    BufferData& operator=(const BufferData&) = delete;

private:
    BufferData(const void* key, int count, size_t bytes, uint64_t hash);
    ~BufferData() = default;
    static BufferData* Allocate(const void* key, int count, size_t bytes, uint64_t hash);
    static void Free(BufferData* data);
    bool Matches(const void* key, int count, size_t bytes, const void* data) const;

    // 16-aligned, so that the bytes after the header are too.
    alignas(16) std::atomic<int> mRefs{1};
    int mCount;
    size_t mBytes;
    uint64_t mRevision = 1;
    uint64_t mHash;
    const void* mKey;
    mutable std::atomic<uint64_t> mDerived{0};
    bool mShared = false;
};

} // namespace Vyx::Devices

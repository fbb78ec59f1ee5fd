#include "platform/devices/buffers/BufferData.h"

#include <cassert>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace Vyx::Devices
{
namespace
{
// The shared records by hash of their key, count and bytes. Made once and
// never destroyed, so that buffers released while the process ends still
// find it.
struct SharedTable
{
    std::mutex lock;
    std::unordered_multimap<uint64_t, BufferData*> records;
};

SharedTable& Table()
{
    static SharedTable* table = new SharedTable();
    return *table;
}

uint64_t Hash(const void* key, int count, size_t bytes, const void* data)
{
    // FNV-1a over the bytes, mixed with the key and the count.
    uint64_t h = 0xcbf29ce484222325ull ^ reinterpret_cast<uintptr_t>(key);
    h = (h ^ static_cast<uint32_t>(count)) * 0x100000001b3ull;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

constexpr uint64_t kDerivedSet = uint64_t(1) << 32;
} // namespace

BufferData::BufferData(const void* key, int count, size_t bytes, uint64_t hash)
    : mCount(count), mBytes(bytes), mHash(hash), mKey(key)
{
}

BufferData* BufferData::Allocate(const void* key, int count, size_t bytes, uint64_t hash)
{
    void* block = ::operator new(sizeof(BufferData) + bytes, std::nothrow);
    return block ? new (block) BufferData(key, count, bytes, hash) : nullptr;
}

void BufferData::Free(BufferData* data)
{
    data->~BufferData();
    ::operator delete(data);
}

bool BufferData::Matches(const void* key, int count, size_t bytes, const void* data) const
{
    return mKey == key && mCount == count && mBytes == bytes && std::memcmp(Bytes(), data, bytes) == 0;
}

BufferData* BufferData::Make(const void* key, int count, size_t bytes, const void* data)
{
    if (data && bytes <= kSharedBytes)
    {
        const uint64_t hash = Hash(key, count, bytes, data);
        SharedTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto [at, end] = table.records.equal_range(hash);
        for (; at != end; ++at)
            if (at->second->Matches(key, count, bytes, data))
            {
                // References are only taken here, under the lock, so a
                // record found here is not being freed.
                at->second->mRefs.fetch_add(1, std::memory_order_relaxed);
                return at->second;
            }
        BufferData* made = Allocate(key, count, bytes, hash);
        if (!made)
            return nullptr;
        std::memcpy(made->Bytes(), data, bytes);
        try
        {
            table.records.emplace(hash, made);
            made->mShared = true;
        }
        catch (const std::bad_alloc&)
        {
            // No room in the table: the record stays the caller's own.
            made->mShared = false;
        }
        return made;
    }
    BufferData* made = Allocate(key, count, bytes, 0);
    if (!made)
        return nullptr;
    if (data)
        std::memcpy(made->Bytes(), data, bytes);
    else
        std::memset(made->Bytes(), 0, bytes);
    return made;
}

void BufferData::Release(BufferData* data)
{
    if (!data)
        return;
    // While other holders remain, the count only goes down; the release that
    // may free a shared record takes the table's lock, so that no lookup
    // finds it in between.
    int refs = data->mRefs.load(std::memory_order_relaxed);
    while (refs > 1)
        if (data->mRefs.compare_exchange_weak(refs, refs - 1, std::memory_order_acq_rel))
            return;
    if (!data->mShared)
    {
        assert(refs == 1);
        Free(data);
        return;
    }
    SharedTable& table = Table();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        if (data->mRefs.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        auto [at, end] = table.records.equal_range(data->mHash);
        for (; at != end; ++at)
            if (at->second == data)
            {
                table.records.erase(at);
                break;
            }
    }
    Free(data);
}

BufferData* BufferData::ForWriting(BufferData* data)
{
    if (!data->mShared)
        return data;
    {
        SharedTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        if (data->mRefs.load(std::memory_order_acquire) == 1)
        {
            // The caller is the only holder: the record leaves the table and
            // is written in place.
            auto [at, end] = table.records.equal_range(data->mHash);
            for (; at != end; ++at)
                if (at->second == data)
                {
                    table.records.erase(at);
                    break;
                }
            data->mShared = false;
            return data;
        }
    }
    BufferData* own = Allocate(data->mKey, data->mCount, data->mBytes, 0);
    if (!own)
        return nullptr;
    std::memcpy(own->Bytes(), data->Bytes(), data->mBytes);
    own->mRevision = data->mRevision;
    own->mDerived.store(data->mDerived.load(std::memory_order_relaxed), std::memory_order_relaxed);
    Release(data);
    return own;
}

int BufferData::SharedCount()
{
    SharedTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return static_cast<int>(table.records.size());
}

void BufferData::Written()
{
    assert(!mShared);
    ++mRevision;
    mDerived.store(0, std::memory_order_relaxed);
}

bool BufferData::KeptDerived(uint32_t& value) const
{
    const uint64_t d = mDerived.load(std::memory_order_relaxed);
    if (!(d & kDerivedSet))
        return false;
    value = static_cast<uint32_t>(d);
    return true;
}

void BufferData::KeepDerived(uint32_t value) const
{
    mDerived.store(kDerivedSet | value, std::memory_order_relaxed);
}

} // namespace Vyx::Devices

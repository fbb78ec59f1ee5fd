/*
 * Keeps buffers under names and creates vertex and index buffers. The list owns one reference per
 * entry and is guarded by mLock, while the Create methods use neither and leave the new buffer to
 * the caller, who may pass it to Add. Names are compared as pointers, so a lookup needs the same
 * string object that was added.
 */
#include "platform/devices/system/BufferCache.h"

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

BufferCache::~BufferCache()
{
    Clear();
}

// The result carries no new reference; it stays valid only as long as the entry or another holder
// keeps the buffer.
Vyx::Objects::ARefCounted* BufferCache::Acquire(Vyx::Objects::UString* name) const
{
    std::lock_guard<std::mutex> guard(mLock);
    for (const auto& b : mBuffers)
        if (b.first == name)
            return b.second;
    return nullptr;
}

bool BufferCache::Add(Vyx::Objects::UString* name, Vyx::Objects::ARefCounted* buffer)
{
    if (!name || !buffer)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    // Taken before the old entry is released, so adding the same buffer again under its name is
    // harmless: a count of 1 goes to 2 and back, never to 0.
    buffer->AddRef();
    for (auto& b : mBuffers)
        if (b.first == name)
        {
            b.second->ReleaseRef();
            b.second = buffer;
            return true;
        }
    try
    {
        mBuffers.emplace_back(name, buffer);
    }
    catch (...)
    {
        // Out of memory: the buffer is not added, its reference goes back and the caller hears false.
        buffer->ReleaseRef();
        return false;
    }
    return true;
}

// Takes out the first entry with this buffer; one added under two names needs two calls.
bool BufferCache::Remove(Vyx::Objects::ARefCounted* buffer)
{
    Vyx::Objects::ARefCounted* removed = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (size_t i = 0; i < mBuffers.size(); ++i)
            if (mBuffers[i].second == buffer)
            {
                removed = buffer;
                mBuffers.erase(mBuffers.begin() + static_cast<long>(i));
                break;
            }
    }
    // Released after the lock is gone, because the last release may run a destructor, and one that
    // came back to this cache would block on the mutex.
    if (removed)
        removed->ReleaseRef();
    return removed != nullptr;
}

void BufferCache::Clear()
{
    std::vector<std::pair<Vyx::Objects::UString*, Vyx::Objects::ARefCounted*>> all;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Swapping empties the list under the lock, and the releases follow outside it.
        all.swap(mBuffers);
    }
    for (auto& b : all)
        b.second->ReleaseRef();
}

AVertexBuffer* BufferCache::CreateVertexBuffer(AVertexFormat* format, int count, const void* data, int usage,
                                               int access, int state, AVirtualDevice* device)
{
    if (!format || count <= 0)
        return nullptr;
    AVertexBuffer* vb = new AVertexBuffer(format, count, data, usage, access, state, device);
    if (vb && !vb->IsValid())
    {
        // No reference has been handed out yet, so a plain delete is enough.
        delete vb;
        return nullptr;
    }
    return vb;
}

AIndexBuffer* BufferCache::CreateIndexBuffer(int count, int elementFormat, const void* data, int usage,
                                             int access, int state, AVirtualDevice* device)
{
    if (count <= 0)
        return nullptr;
    // Format 0 is passed on as 2, every other value as 4.
    AIndexBuffer* ib =
        new AIndexBuffer(count, elementFormat == 0 ? 2 : 4, data, usage, access, state, device);
    if (ib && !ib->IsValid())
    {
        delete ib;
        return nullptr;
    }
    return ib;
}

AVertexBuffer* BufferCache::CreatePositionBuffer(int count, const float* xyz, AVirtualDevice* device)
{
    // If no format is found, CreateVertexBuffer's own check returns null.
    return xyz ? CreateVertexBuffer(FormatCache::Acquire(eVFPosition), count, xyz, 0, 3, 2, device) : nullptr;
}

int BufferCache::Count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mBuffers.size());
}

} // namespace Vyx::Devices

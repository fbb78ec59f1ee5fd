#include "text/styles/TextStyleCache.h"

#include <atomic>
#include <mutex>
#include <new>

#include "platform/objects/model/ObjModel.h"
#include "text/styles/TextStatus.h"

namespace Vyx::Text
{
namespace
{
std::atomic<TextStyleCache*> gInstance{nullptr};
// Serializes creation and destruction of the cache, not its use.
std::mutex& LifetimeMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

TextStyleCache* TextStyleCache::Instance()
{
    TextStyleCache* cache = gInstance.load(std::memory_order_acquire);
    if (cache)
        return cache;
    std::lock_guard<std::mutex> lock(LifetimeMutex());
    cache = gInstance.load(std::memory_order_acquire);
    if (!cache)
    {
        cache = new (std::nothrow) TextStyleCache();
        gInstance.store(cache, std::memory_order_release);
    }
    return cache;
}

void TextStyleCache::Release()
{
    std::lock_guard<std::mutex> lock(LifetimeMutex());
    TextStyleCache* cache = gInstance.exchange(nullptr, std::memory_order_acq_rel);
    delete cache;
}

TextStyleCache::~TextStyleCache()
{
    for (int i = 0; i < Count(); ++i)
        mData[i]->Delete();
    Clear();
}

uint32_t TextStyleCache::Key(const TextStyle& style)
{
    std::lock_guard<Objects::Threads::SpinMutex> lock(mMutex);
    for (int i = 0; i < mCount; ++i)
        if (*mData[i] == style)
            return uint32_t(i);
    TextStyle* copy = style.Clone();
    if (copy && mCount >= mCapacity && !SetCapacity(mCount * 2 + 2))
    {
        copy->Delete();
        copy = nullptr;
    }
    if (!copy)
    {
        Objects::ObjModel::Error(u"Error in TextStyleCache::Key: out of memory.");
        return kInvalidStyleKey;
    }
    mData[mCount] = copy;
    return uint32_t(mCount++);
}

const TextStyle& TextStyleCache::Value(uint32_t key)
{
    {
        std::lock_guard<Objects::Threads::SpinMutex> lock(mMutex);
        if (key < uint32_t(mCount))
            return *mData[key];
    }
    Objects::ObjModel::Error(u"Error in TextStyleCache::Value: invalid style key.");
    static const TextStyle fallback;
    return fallback;
}

bool TextStyleCache::IsValidKey(uint32_t key)
{
    std::lock_guard<Objects::Threads::SpinMutex> lock(mMutex);
    return key < uint32_t(mCount);
}

bool TextStyleCache::Find(uint32_t key, TextStyle& out)
{
    std::lock_guard<Objects::Threads::SpinMutex> lock(mMutex);
    if (key >= uint32_t(mCount))
        return false;
    out = *mData[key];
    return true;
}

} // namespace Vyx::Text

#include "text/styles/TextStyleCache.h"

#include <atomic>
#include <bit>
#include <cmath>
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
// Below this size two different floats can lie within the style's equality
// tolerance (1e-10); from it up they never do: the smallest step between floats
// there, 2^-33 next to 2^-9, is already wider than the tolerance. So a float
// field enters the hash by its bits from this size up and as one value below
// it (NaN too, which equals nothing), and styles that compare equal hash
// equal.
constexpr float kExactFrom = 0x1p-9f;

uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t FloatBits(float f)
{
    return std::fabs(f) >= kExactFrom ? std::bit_cast<uint32_t>(f) : 0u;
}

uint64_t VectorBits(const vec4<float>& v)
{
    return FloatBits(v.x) ^ (FloatBits(v.y) << 32) ^ (FloatBits(v.z) << 13) ^ (FloatBits(v.w) << 45);
}

// A hash of the fields TextStyle::operator== compares, that styles comparing
// equal share (ObliqueAngle is compared exactly, and 0 equals -0).
uint64_t IndexHash(const TextStyle& s)
{
    uint64_t h = 0;
    for (int i = 0; i < s.Typeface.Length(); ++i)
        h = Mix(h, uint64_t(s.Typeface.TextData()[i]));
    h = Mix(h, uint64_t(uint32_t(s.Charset)) | uint64_t(uint32_t(s.Pitch)) << 32);
    h = Mix(h, uint64_t(uint32_t(s.Family)) | uint64_t(s.Weight) << 32);
    h = Mix(h, uint64_t(s.IsSHX) | uint64_t(s.UseExtraColor) << 1 | uint64_t(s.Italic) << 2 |
                   uint64_t(s.Underline) << 3 | uint64_t(s.Strikethrough) << 4 | uint64_t(s.Overline) << 5);
    h = Mix(h, s.ObliqueAngle == 0.0f ? 0u : std::bit_cast<uint32_t>(s.ObliqueAngle));
    h = Mix(h, FloatBits(s.Height) | FloatBits(s.Width) << 32);
    h = Mix(h, FloatBits(s.CharacterSpace) | FloatBits(s.BaselineOffset) << 32);
    h = Mix(h, FloatBits(s.Orientation) | FloatBits(s.Escapement) << 32);
    h = Mix(h, VectorBits(s.Color));
    return Mix(h, VectorBits(s.BackgroundColor));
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
    const uint64_t hash = IndexHash(style);
    const auto found = mIndex.find(hash);
    if (found != mIndex.end())
        for (const uint32_t key : found->second)
        {
            ++mComparisons;
            if (*mData[key] == style)
                return key;
        }
    TextStyle* copy = style.Clone();
    if (copy && mCount >= mCapacity && !SetCapacity(mCount * 2 + 2))
    {
        copy->Delete();
        copy = nullptr;
    }
    if (copy)
    {
        try
        {
            mIndex[hash].push_back(uint32_t(mCount));
        }
        catch (const std::bad_alloc&)
        {
            copy->Delete();
            copy = nullptr;
        }
    }
    if (!copy)
    {
        Objects::ObjModel::Error(u"Error in TextStyleCache::Key: out of memory.");
        return kInvalidStyleKey;
    }
    mData[mCount] = copy;
    return uint32_t(mCount++);
}

uint64_t TextStyleCache::ComparisonsMade()
{
    std::lock_guard<Objects::Threads::SpinMutex> lock(mMutex);
    return mComparisons;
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

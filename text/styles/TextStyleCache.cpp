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
// How a style is found in the index. Equal styles must land in one bucket,
// though floats compare within a tolerance (1e-10), which no single rounding
// of a value respects. Each tolerant float field therefore enters the hash as
// a cell:
// - from 2^-9 up in size (and at the infinities) its bits: there the
//   smallest step between floats, 2^-33 next to 2^-9, is already wider than
//   the tolerance, so a value equals only itself, and no value below 2^-9
//   equals one above;
// - below it, the nearest multiple of 1e-9 (ten tolerances): a value equal
//   to another lies in the other's cell or, within a tolerance of the cell's
//   edge, in the neighbour on that side;
// - NaN, which equals NaN only, one cell of its own.
// A style is filed under its own cells; a lookup also probes the neighbours
// of the fields that lie near an edge (one probe in nearly every case, as 0
// and 1 sit in mid-cell), and past kMaxNearFields such fields walks the whole
// table instead.
constexpr float kExactFrom = 0x1p-9f;
constexpr double kCellsPerUnit = 1e9;
// A cell is ten tolerances wide: a value more than this far from its cell's
// middle may equal one in the neighbouring cell (with room for rounding).
constexpr double kNearEdge = 0.375;
constexpr uint64_t kSmallCell = 1ull << 40;
constexpr uint64_t kNaNCell = 1ull << 41;
constexpr int kFloatFields = 14;
constexpr int kMaxNearFields = 6;

uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

struct FieldCell
{
    uint64_t own = 0;
    uint64_t neighbour = 0;
    bool nearEdge = false;
};

FieldCell CellOf(float f)
{
    if (std::isnan(f))
        return {kNaNCell, 0, false};
    if (!(std::fabs(f) < kExactFrom))
        return {std::bit_cast<uint32_t>(f), 0, false};
    const double x = double(f) * kCellsPerUnit;
    const double n = std::nearbyint(x);
    const auto cell = [](double c) { return (uint64_t(int64_t(c)) & 0xFFFFFFFFu) | kSmallCell; };
    const double offset = x - n;
    if (std::fabs(offset) > kNearEdge)
        return {cell(n), cell(offset > 0.0 ? n + 1.0 : n - 1.0), true};
    return {cell(n), 0, false};
}

// The parts of a style's hash: the fields compared exactly, mixed once, and
// the cells of the tolerant floats.
struct StyleCells
{
    uint64_t exact = 0;
    FieldCell cells[kFloatFields];
    int near[kFloatFields] = {};
    int nearCount = 0;

    explicit StyleCells(const TextStyle& s)
    {
        uint64_t h = 0;
        for (int i = 0; i < s.Typeface.Length(); ++i)
            h = Mix(h, uint64_t(s.Typeface.TextData()[i]));
        h = Mix(h, uint64_t(uint32_t(s.Charset)) | uint64_t(uint32_t(s.Pitch)) << 32);
        h = Mix(h, uint64_t(uint32_t(s.Family)) | uint64_t(s.Weight) << 32);
        h = Mix(h, uint64_t(s.IsSHX) | uint64_t(s.UseExtraColor) << 1 | uint64_t(s.Italic) << 2 |
                       uint64_t(s.Underline) << 3 | uint64_t(s.Strikethrough) << 4 | uint64_t(s.Overline) << 5);
        // ObliqueAngle is compared exactly: 0 and -0 alike, NaN equal to NaN.
        const float oblique = s.ObliqueAngle;
        exact = Mix(h, std::isnan(oblique) ? kNaNCell : oblique == 0.0f ? 0u : std::bit_cast<uint32_t>(oblique));
        const float floats[kFloatFields] = {s.Height,
                                            s.Width,
                                            s.CharacterSpace,
                                            s.BaselineOffset,
                                            s.Orientation,
                                            s.Escapement,
                                            s.Color.x,
                                            s.Color.y,
                                            s.Color.z,
                                            s.Color.w,
                                            s.BackgroundColor.x,
                                            s.BackgroundColor.y,
                                            s.BackgroundColor.z,
                                            s.BackgroundColor.w};
        for (int i = 0; i < kFloatFields; ++i)
        {
            cells[i] = CellOf(floats[i]);
            if (cells[i].nearEdge)
                near[nearCount++] = i;
        }
    }

    // The hash with the fields near an edge whose bit in `neighbours` is set
    // taken in their neighbouring cell (0: the style's own cells).
    uint64_t Hash(unsigned neighbours) const
    {
        uint64_t h = exact;
        int next = 0;
        for (int i = 0; i < kFloatFields; ++i)
        {
            bool neighbour = false;
            if (next < nearCount && near[next] == i)
                neighbour = (neighbours >> next++) & 1u;
            h = Mix(h, neighbour ? cells[i].neighbour : cells[i].own);
        }
        return h;
    }
};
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
    const StyleCells cells(style);
    if (cells.nearCount > kMaxNearFields)
    {
        for (int i = 0; i < mCount; ++i)
        {
            ++mComparisons;
            if (*mData[i] == style)
                return uint32_t(i);
        }
    }
    else
    {
        // The lowest equal key over every bucket an equal style can be in;
        // each bucket lists its keys in ascending order.
        uint32_t found = kInvalidStyleKey;
        for (unsigned neighbours = 0; neighbours < (1u << cells.nearCount); ++neighbours)
        {
            const auto bucket = mIndex.find(cells.Hash(neighbours));
            if (bucket == mIndex.end())
                continue;
            for (const uint32_t key : bucket->second)
            {
                if (key >= found)
                    break;
                ++mComparisons;
                if (*mData[key] == style)
                {
                    found = key;
                    break;
                }
            }
        }
        if (found != kInvalidStyleKey)
            return found;
    }
    const uint64_t hash = cells.Hash(0);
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

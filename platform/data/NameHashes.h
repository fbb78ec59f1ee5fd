#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvan::platform::data::structure
{

// A set of 64-bit name hashes in one open-addressing table (at most half
// full, so about 16 bytes a name): the names a container has handed over,
// the names met while a text is checked. The hash 0 is held apart.
class NameHashes
{
public:
    bool contains(uint64_t hash) const
    {
        if (hash == 0)
            return mZero;
        if (mSlots.empty())
            return false;
        const size_t mask = mSlots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask)
        {
            if (mSlots[i] == hash)
                return true;
            if (mSlots[i] == 0)
                return false;
        }
    }
    // Asks for the slot where `hash` is looked for to be brought into the
    // cache: a set of many names is met at random places, so that a caller
    // with many names to insert asks for their slots first.
    void prefetch(uint64_t hash) const
    {
        if (!mSlots.empty())
            __builtin_prefetch(&mSlots[size_t(hash) & (mSlots.size() - 1)]);
    }
    // False when the hash was held already; throws when out of memory.
    bool insert(uint64_t hash)
    {
        if (hash == 0)
        {
            const bool fresh = !mZero;
            mZero = true;
            return fresh;
        }
        if ((mCount + 1) * 2 > mSlots.size())
            Grow();
        const size_t mask = mSlots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask)
        {
            if (mSlots[i] == hash)
                return false;
            if (mSlots[i] == 0)
            {
                mSlots[i] = hash;
                ++mCount;
                return true;
            }
        }
    }
    // Empties the set: a small table is kept for the next names, a large
    // one let go.
    void clear()
    {
        if (mSlots.size() > 64)
            std::vector<uint64_t>().swap(mSlots);
        else
            std::fill(mSlots.begin(), mSlots.end(), 0);
        mCount = 0;
        mZero = false;
    }
    bool empty() const { return mCount == 0 && !mZero; }
    // Each hash held, in no order.
    template <class F> void forEach(F f) const
    {
        if (mZero)
            f(uint64_t(0));
        for (uint64_t h : mSlots)
            if (h != 0)
                f(h);
    }

private:
    void Grow()
    {
        std::vector<uint64_t> slots(mSlots.empty() ? 16 : mSlots.size() * 2, 0);
        const size_t mask = slots.size() - 1;
        for (uint64_t h : mSlots)
            if (h != 0)
            {
                size_t i = size_t(h) & mask;
                while (slots[i] != 0)
                    i = (i + 1) & mask;
                slots[i] = h;
            }
        mSlots.swap(slots);
    }

    std::vector<uint64_t> mSlots;
    size_t mCount = 0;
    bool mZero = false;
};

} // namespace quorvan::platform::data::structure

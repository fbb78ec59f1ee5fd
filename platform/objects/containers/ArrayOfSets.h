#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace Vyx::Objects
{
// A fixed number of sets of ints, stored one after the other: set i holds the
// values of the pairs (i, value) it was built from, in the pairs' order.
class ArrayOfSets
{
public:
    // False (and no sets) when memory runs out; pairs naming a set outside
    // [0, setCount) are left out.
    bool AssignFromPairs(const std::vector<std::pair<int, int>>& pairs, int setCount)
    {
        try
        {
            mStart.assign(std::size_t(setCount > 0 ? setCount : 0) + 1, 0);
            for (const auto& p : pairs)
                if (p.first >= 0 && p.first < setCount)
                    ++mStart[std::size_t(p.first) + 1];
            for (std::size_t i = 1; i < mStart.size(); ++i)
                mStart[i] += mStart[i - 1];
            mValues.resize(std::size_t(mStart.back()));
            std::vector<int> fill(mStart.begin(), mStart.end() - 1);
            for (const auto& p : pairs)
                if (p.first >= 0 && p.first < setCount)
                    mValues[std::size_t(fill[std::size_t(p.first)]++)] = p.second;
        }
        catch (const std::bad_alloc&)
        {
            mStart.assign(1, 0);
            mValues.clear();
            return false;
        }
        return true;
    }
    // The same from a generator: each(emit) calls emit(set, value) for every
    // pair, in order, and is called twice (once to count, once to fill).
    template <class Each> bool Assign(int setCount, const Each& each)
    {
        try
        {
            mStart.assign(std::size_t(setCount > 0 ? setCount : 0) + 1, 0);
            each([&](int set, int) {
                if (set >= 0 && set < setCount)
                    ++mStart[std::size_t(set) + 1];
            });
            for (std::size_t i = 1; i < mStart.size(); ++i)
                mStart[i] += mStart[i - 1];
            mValues.resize(std::size_t(mStart.back()));
            std::vector<int> fill(mStart.begin(), mStart.end() - 1);
            each([&](int set, int value) {
                if (set >= 0 && set < setCount)
                    mValues[std::size_t(fill[std::size_t(set)]++)] = value;
            });
        }
        catch (const std::bad_alloc&)
        {
            mStart.assign(1, 0);
            mValues.clear();
            return false;
        }
        return true;
    }
    int SetCount() const { return mStart.empty() ? 0 : int(mStart.size()) - 1; }
    const int* Set(int i, int& count) const
    {
        count = mStart[std::size_t(i) + 1] - mStart[std::size_t(i)];
        return mValues.data() + mStart[std::size_t(i)];
    }
    void Clear()
    {
        mStart.clear();
        mValues.clear();
    }

private:
    std::vector<int> mStart;
    std::vector<int> mValues;
};
} // namespace Vyx::Objects

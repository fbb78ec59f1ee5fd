/*
 * Manages the settings and the raw-to-schema array that the LOD strategies share. The object owns
 * the array and frees it on replacement and destruction. Changing a pressure, or whether it is
 * used, drops the cached combined pressure. The threshold setters only store their value, so the
 * map keeps its old entries until it is filled again.
 */
#include "pipeline/culling/ALODStrategy.h"

#include <cmath>
#include <new>

namespace Vyx
{
namespace Graphics
{
ALODStrategy::ALODStrategy()
{
    mMap = new (std::nothrow) int[size_t(mMaxLODCount)]();
    // A failed allocation is tolerated: FillBaseMap does nothing on a null map, and MapLODToSchema
    // returns 0.
    FillBaseMap();
}

ALODStrategy::ALODStrategy(const ALODStrategy& other)
    : ILODStrategy(other), IClone(), NetObjectCountImpl(other)
{
    // Must come before the allocation, because it sets the count that sizes the array. The copy's
    // map is then filled from the thresholds, not from the source's entries.
    CopySettings(other);
    mMap = new (std::nothrow) int[size_t(mMaxLODCount > 0 ? mMaxLODCount : 1)]();
    FillBaseMap();
}

ALODStrategy& ALODStrategy::operator=(const ALODStrategy& other)
{
    if (this == &other)
        return *this;
    CopySettings(other);
    // A map of our own, a copy of the source's.
    int* map = new (std::nothrow) int[size_t(mMaxLODCount > 0 ? mMaxLODCount : 1)]();
    if (map && other.mMap)
        for (int i = 0; i < mMaxLODCount; ++i)
            map[i] = other.mMap[i];
    // The old array is freed only after the entries are copied. If the allocation failed, the map
    // is now null and levels map to 0.
    delete[] mMap;
    mMap = map;
    return *this;
}

ALODStrategy::~ALODStrategy()
{
    delete[] mMap;
}

void ALODStrategy::CopySettings(const ALODStrategy& other)
{
    mTimePressure = other.mTimePressure;
    mCachePressure = other.mCachePressure;
    mCombined.store(other.mCombined.load());
    mCombinedValid.store(other.mCombinedValid.load());
    mUseCachePressure = other.mUseCachePressure;
    mUseTimePressure = other.mUseTimePressure;
    mTimeWeight = other.mTimeWeight;
    mCacheWeight = other.mCacheWeight;
    mComplexityWeight = other.mComplexityWeight;
    mFixedLOD = other.mFixedLOD;
    mMinObjectComplexity = other.mMinObjectComplexity;
    mInvisibleThreshold = other.mInvisibleThreshold;
    mImposterThreshold = other.mImposterThreshold;
    mLowResThreshold = other.mLowResThreshold;
    mMidResThreshold = other.mMidResThreshold;
    mDrawImpostorsForCells = other.mDrawImpostorsForCells;
    mMaxLODCount = other.mMaxLODCount;
}

void ALODStrategy::TimePressure(float p)
{
    // The new value is stored before the flag is cleared, so that a recomputation triggered by the
    // flag finds it.
    mTimePressure = p;
    mCombinedValid.store(false);
}

void ALODStrategy::CachePressure(float p)
{
    mCachePressure = p;
    mCombinedValid.store(false);
}

void ALODStrategy::UseCachePressure(bool on)
{
    mUseCachePressure = on;
    mCombinedValid.store(false);
}

void ALODStrategy::UseTimePressure(bool on)
{
    mUseTimePressure = on;
    mCombinedValid.store(false);
}

void ALODStrategy::FillBaseMap()
{
    if (!mMap)
        return;
    for (int i = 0; i < mMaxLODCount; ++i)
    {
        // The first two thresholds are exclusive, the last two inclusive. With the defaults, level
        // 3 is no longer below the imposter threshold and gives 2, while level 10 still gives 3.
        if (i < mInvisibleThreshold)
            mMap[i] = 0;
        else if (i < mImposterThreshold)
            mMap[i] = 1;
        else if (i <= mLowResThreshold)
            mMap[i] = 2;
        else if (i <= mMidResThreshold)
            mMap[i] = 3;
        else
            mMap[i] = 4;
    }
}

void ALODStrategy::BuildLODToSchemaMap()
{
    FillBaseMap();
}

void ALODStrategy::RawToSchemaMap(int* map, int count)
{
    // The old array is freed first, so the one passed in must not be the one already held. It
    // needs at least count entries, since lookups go up to count - 1.
    delete[] mMap;
    mMap = map;
    mMaxLODCount = count;
}

} // namespace Graphics
} // namespace Vyx

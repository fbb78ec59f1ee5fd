/*
 * Holds the state behind level-of-detail decisions and the two inline steps that use it.
 * CombinedPressure folds the cache and time pressures into one factor and caches it until a
 * pressure or its switch changes. MapLODToSchema turns a raw level into an entry of the owned map.
 * ComputeLOD is empty here, so a derived strategy has to supply the decision that links the two.
 */
#pragma once

#include <atomic>
#include <cmath>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "pipeline/culling/ILODStrategy.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The settings and the raw-to-schema map shared by the strategies.
class VYX_GRAPHICS_API ALODStrategy : public ILODStrategy,
                                      public Objects::IClone,
                                      public Objects::NetObjectCountImpl<ALODStrategy>
{
public:
    ALODStrategy();
    // Copies every setting; the copy builds a map of its own.
    ALODStrategy(const ALODStrategy& other);
    ALODStrategy& operator=(const ALODStrategy& other);
    ~ALODStrategy() override;

    VYX_CLASS_IDENTITY(ALODStrategy, u"Vyx.Gfx.ALODStrategy", Objects::ARefCounted, ILODStrategy)
    VYX_CLONE_COPY(ALODStrategy)

    int CurObjectCount() override { return NetObjectCount(); }
    void TimeWeight(float w) override { mTimeWeight = w; }
    float TimeWeight() override { return mTimeWeight; }
    void CacheWeight(float w) override { mCacheWeight = w; }
    float CacheWeight() override { return mCacheWeight; }
    void TimePressure(float p) override;
    float TimePressure() override { return mTimePressure; }
    void CachePressure(float p) override;
    float CachePressure() override { return mCachePressure; }
    float CombinedPressure() override;
    bool UseCachePressure() const { return mUseCachePressure; }
    void UseCachePressure(bool on);
    bool UseTimePressure() const { return mUseTimePressure; }
    void UseTimePressure(bool on);
    void ComplexityWeight(float w) override { mComplexityWeight = w; }
    float ComplexityWeight() override { return mComplexityWeight; }
    void MinObjectComplexity(int c) override { mMinObjectComplexity = c; }
    int MinObjectComplexity() override { return mMinObjectComplexity; }
    void FixedLOD(int lod) override { mFixedLOD = lod; }
    int FixedLOD() override { return mFixedLOD; }
    void ImposterThreshold(int t) override { mImposterThreshold = t; }
    int ImposterThreshold() override { return mImposterThreshold; }
    void LowResThreshold(int t) override { mLowResThreshold = t; }
    int LowResThreshold() override { return mLowResThreshold; }
    void MidResThreshold(int t) override { mMidResThreshold = t; }
    int MidResThreshold() override { return mMidResThreshold; }
    void InvisibleThreshold(int t) override { mInvisibleThreshold = t; }
    int InvisibleThreshold() override { return mInvisibleThreshold; }
    // Rebuilds the map from the thresholds: 0, 1, then 2, 3 and 4 per band.
    void BuildLODToSchemaMap() override;
    // Takes ownership of the array (allocated with new[]) and its count.
    void RawToSchemaMap(int* map, int count) override;
    // Hands out the owned array itself, not a copy. Callers must not free it, and the pointer goes
    // stale once the map is replaced or the strategy is assigned to or destroyed.
    int* RawToSchemaMap() override { return mMap; }
    int MaxLODCount() override { return mMaxLODCount; }
    void DrawImpostorsForCells(bool on) override { mDrawImpostorsForCells = on; }
    bool DrawImpostorsForCells() override { return mDrawImpostorsForCells; }
    int MapLODToSchema(float raw) override;
    void ComputeLOD(TraversalState*, int) override {}

protected:
    // Fills the map with the base rule.
    void FillBaseMap();
    void CopySettings(const ALODStrategy& other);

    // A pressure counts only while its switch below is on; otherwise CombinedPressure takes it as
    // 0.
    float mTimePressure = 0.0f;
    float mCachePressure = 0.0f;
    std::atomic<float> mCombined{0.0f};
    // Starts false, so the first CombinedPressure call computes the value and does not return the
    // initial 0.
    std::atomic<bool> mCombinedValid{false};
    bool mUseCachePressure = false;
    bool mUseTimePressure = false;
    float mTimeWeight = 1.0f;
    float mCacheWeight = 1.0f;
    float mComplexityWeight = 1.0f;
    int mFixedLOD = -1;
    int mMinObjectComplexity = 64;
    // The four thresholds cut the raw levels into bands. With these defaults they are 0, 1 to 2, 3
    // to 6, 7 to 10, and 11 to 15.
    int mInvisibleThreshold = 1;
    int mImposterThreshold = 3;
    int mLowResThreshold = 6;
    int mMidResThreshold = 10;
    bool mDrawImpostorsForCells = true;
    // The number of entries in mMap. The two must change together, because lookups are clamped to
    // this count and not to the real array size.
    int mMaxLODCount = 16;
    int* mMap = nullptr;

    VYX_NET_OBJECT_COUNT(ALODStrategy);
};

// Inline: the level of every visited node passes through these, and the
// strategies' ComputeLOD sit in sources of their own.
inline float ALODStrategy::CombinedPressure()
{
    // The acquire load pairs with the release store below, so a reader that sees the flag set also
    // sees the cached value, although that value is read relaxed.
    if (mCombinedValid.load(std::memory_order_acquire))
        return mCombined.load(std::memory_order_relaxed);
    const float c = mUseCachePressure ? mCachePressure : 0.0f;
    const float t = mUseTimePressure ? mTimePressure : 0.0f;
    // With both weights at 1, a cache pressure of 0.5 and a time pressure of 0.2 give 0.5 * 0.8 =
    // 0.4. With both switches off the result is 1. A weighted pressure above 1 makes its factor
    // negative: 1.5 gives -0.5.
    const float value = (1.0f - c * mCacheWeight) * (1.0f - t * mTimeWeight);
    mCombined.store(value, std::memory_order_relaxed);
    mCombinedValid.store(true, std::memory_order_release);
    return value;
}

inline int ALODStrategy::MapLODToSchema(float raw)
{
    // A level of 0 or more is truncated to its floor without a call.
    int i = raw >= 0.0f ? static_cast<int>(raw) : static_cast<int>(floorf(raw));
    if (i < 0)
        i = 0;
    const int last = MaxLODCount() - 1;
    if (i > last)
        i = last;
    // The index can be negative again here: with a count of 0, last is -1 and the clamp above
    // takes i down to it.
    if (!mMap || i < 0)
        return 0;
    return mMap[i];
}
} // namespace Graphics
} // namespace Vyx

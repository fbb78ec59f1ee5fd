#pragma once

#include <atomic>
#include <mutex>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "pipeline/culling/LODMapSchema.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// Decides the level of detail of a visited node from its projected size and
// the system pressure: a raw level between 0 and MaxLODCount, mapped to the
// schema level that realized data is keyed by.
class VYX_GRAPHICS_API ILODStrategy : public Objects::ARefCounted
{
public:
    static Objects::UString* InterfaceID();

    virtual int CurObjectCount() = 0;
    virtual void TimeWeight(float w) = 0;
    virtual float TimeWeight() = 0;
    virtual void CacheWeight(float w) = 0;
    virtual float CacheWeight() = 0;
    virtual void TimePressure(float p) = 0;
    virtual float TimePressure() = 0;
    virtual void CachePressure(float p) = 0;
    virtual float CachePressure() = 0;
    virtual float CombinedPressure() = 0;
    virtual void ComplexityWeight(float w) = 0;
    virtual float ComplexityWeight() = 0;
    virtual void MinObjectComplexity(int c) = 0;
    virtual int MinObjectComplexity() = 0;
    virtual void FixedLOD(int lod) = 0;
    virtual int FixedLOD() = 0;
    virtual void ImposterThreshold(int t) = 0;
    virtual int ImposterThreshold() = 0;
    virtual void LowResThreshold(int t) = 0;
    virtual int LowResThreshold() = 0;
    virtual void MidResThreshold(int t) = 0;
    virtual int MidResThreshold() = 0;
    virtual void InvisibleThreshold(int t) = 0;
    virtual int InvisibleThreshold() = 0;
    virtual void BuildLODToSchemaMap() = 0;
    virtual void RawToSchemaMap(int* map, int count) = 0;
    virtual int* RawToSchemaMap() = 0;
    virtual int MaxLODCount() = 0;
    virtual void DrawImpostorsForCells(bool on) = 0;
    virtual bool DrawImpostorsForCells() = 0;
    virtual int MapLODToSchema(float raw) = 0;
    virtual void ComputeLOD(TraversalState* state, int) = 0;
};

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

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;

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

    float mTimePressure = 0.0f;
    float mCachePressure = 0.0f;
    std::atomic<float> mCombined{0.0f};
    std::atomic<bool> mCombinedValid{false};
    bool mUseCachePressure = false;
    bool mUseTimePressure = false;
    float mTimeWeight = 1.0f;
    float mCacheWeight = 1.0f;
    float mComplexityWeight = 1.0f;
    int mFixedLOD = -1;
    int mMinObjectComplexity = 64;
    int mInvisibleThreshold = 1;
    int mImposterThreshold = 3;
    int mLowResThreshold = 6;
    int mMidResThreshold = 10;
    bool mDrawImpostorsForCells = true;
    int mMaxLODCount = 16;
    int* mMap = nullptr;

    VYX_NET_OBJECT_COUNT(ALODStrategy);
};

// The strategies that map the three resolution bands through schemas and
// build their map lazily. The map is filled completely, under a lock, before
// it is marked built, so that concurrent ComputeLOD calls never read a
// half-built map.
class VYX_GRAPHICS_API ABandLODStrategy : public ALODStrategy
{
public:
    void BuildLODToSchemaMap() override;
    void LowResLOD(ILODMapSchema* schema);
    void MidResLOD(ILODMapSchema* schema);
    void HighResLOD(ILODMapSchema* schema);
    ILODMapSchema* LowResLOD() const { return mLow.Get(); }
    ILODMapSchema* MidResLOD() const { return mMid.Get(); }
    ILODMapSchema* HighResLOD() const { return mHigh.Get(); }
    bool IsMapBuilt() const { return mMapBuilt.load(std::memory_order_acquire); }

protected:
    ABandLODStrategy(int highSchema, float scale);
    ABandLODStrategy(const ABandLODStrategy& other);
    ABandLODStrategy& operator=(const ABandLODStrategy& other);
    ~ABandLODStrategy() override = default;

    void MarkUnbuilt() { mMapBuilt.store(false, std::memory_order_release); }
    // Steps 4 and 5 shared by both strategies: the schema level and the four
    // LOD fields of the state.
    void ApplyRaw(TraversalState* state, float raw);

    float mScale;
    float mReciprocal;
    int mHighDefault;
    Objects::AutoPtr<ILODMapSchema> mHigh;
    Objects::AutoPtr<ILODMapSchema> mMid;
    Objects::AutoPtr<ILODMapSchema> mLow;
    std::atomic<bool> mMapBuilt{false};
    std::mutex mMapLock;
};

// Levels by the node's share of the screen area.
class VYX_GRAPHICS_API ScreenWidthLODStrategy : public ABandLODStrategy
{
public:
    ScreenWidthLODStrategy();
    ScreenWidthLODStrategy(const ScreenWidthLODStrategy& other);
    ScreenWidthLODStrategy& operator=(const ScreenWidthLODStrategy& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;

    // 0 stores 0.0005.
    void FullResArea(float area);
    float FullResArea() const { return mScale; }
    float FullResAreaReciprocal() const { return mReciprocal; }
    void ComputeLOD(TraversalState* state, int) override;

protected:
    ~ScreenWidthLODStrategy() override = default;
};

// Levels by the node's projected diameter in pixels.
class VYX_GRAPHICS_API PixelBasedLODStrategy : public ABandLODStrategy
{
public:
    PixelBasedLODStrategy();
    PixelBasedLODStrategy(const PixelBasedLODStrategy& other);
    PixelBasedLODStrategy& operator=(const PixelBasedLODStrategy& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;

    void PixelScale(float scale);
    float PixelScale() const { return mScale; }
    float PixelScaleReciprocal() const { return mReciprocal; }
    void ComputeLOD(TraversalState* state, int) override;

protected:
    ~PixelBasedLODStrategy() override = default;
};
} // namespace Graphics
} // namespace Vyx

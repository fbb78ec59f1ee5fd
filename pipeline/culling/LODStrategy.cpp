/*
 * Computes levels of detail from a node's projected size and the system pressure. A strategy's
 * ComputeLOD scales the size logarithmically, multiplies it by CombinedPressure and passes the raw
 * level to ApplyRaw, which maps it and writes the state's four level fields. The mapping comes
 * from the node's own schema or else from an array indexed by whole raw level, filled from the
 * thresholds. Both the combined pressure and the band map are cached behind atomic flags, so a
 * change to their inputs has to clear the flag before the next visit can see it.
 */
#include "pipeline/culling/LODStrategy.h"

#include <cmath>
#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// 1 / ln(32768), computed once at load.
const float kInvLog32768 = 1.0f / logf(32768.0f);
} // namespace

// The interned string is kept in a static because GetInterface compares ids by pointer, not by
// content.
Objects::UString* ILODStrategy::InterfaceID()
{
    static Objects::UString* const id = Intern(u"Vyx.Gfx.ILODStrategy");
    return id;
}

// --- ALODStrategy -------------------------------------------------------------

ALODStrategy::ALODStrategy()
{
    // The default member initializers have run by now, so the count is 16. A failed allocation
    // leaves the map null, which FillBaseMap and MapLODToSchema both check for.
    mMap = new (std::nothrow) int[size_t(mMaxLODCount)]();
    FillBaseMap();
}

ALODStrategy::ALODStrategy(const ALODStrategy& other)
    : ILODStrategy(other), IClone(), NetObjectCountImpl(other)
{
    // Must come before the allocation, since it sets the count that sizes the array.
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
    // The old array is freed only after the new one is filled. If the allocation failed, the map
    // becomes null and every raw level maps to 0.
    delete[] mMap;
    mMap = map;
    return *this;
}

ALODStrategy::~ALODStrategy()
{
    delete[] mMap;
}

// Copies everything but the map, which each caller allocates afterwards from the copied count. The
// cached pressure travels with its valid flag, through load and store because atomics cannot be
// assigned from one another.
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

Objects::UString* ALODStrategy::InterfaceID()
{
    static Objects::UString* const id = Intern(u"Vyx.Gfx.ALODStrategy");
    return id;
}

// Several bases make up the object and the caller gets a bare void pointer, so each id must return
// the address of exactly the type it names.
void* ALODStrategy::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return static_cast<ALODStrategy*>(this);
    if (id == ILODStrategy::InterfaceID())
        return static_cast<ILODStrategy*>(this);
    return ARefCounted::GetInterface(id);
}

Objects::UString* ALODStrategy::ClassName()
{
    return InterfaceID();
}

// Gives null when the memory for the copy cannot be had.
Objects::IClone* ALODStrategy::Clone()
{
    return new (std::nothrow) ALODStrategy(*this);
}

void ALODStrategy::TimePressure(float p)
{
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

// Each enabled pressure takes its weighted share off a factor that starts at 1; a disabled one
// counts as 0. With weights of 1, a cache pressure of 0.5 and a time pressure of 0.2 give 0.5 *
// 0.8 = 0.4. A weighted pressure above 1 makes its factor negative, which ApplyRaw clamps.
float ALODStrategy::CombinedPressure()
{
    // Pairs with the release store below: a thread that sees the flag set also sees the value
    // stored before it. Threads that find it clear each compute the value for themselves.
    if (mCombinedValid.load(std::memory_order_acquire))
        return mCombined.load(std::memory_order_relaxed);
    const float c = mUseCachePressure ? mCachePressure : 0.0f;
    const float t = mUseTimePressure ? mTimePressure : 0.0f;
    const float value = (1.0f - c * mCacheWeight) * (1.0f - t * mTimeWeight);
    mCombined.store(value, std::memory_order_relaxed);
    mCombinedValid.store(true, std::memory_order_release);
    return value;
}

// The first two thresholds are exclusive and the last two inclusive. With the defaults 1, 3, 6 and
// 10, raw level 0 gives 0, 1 and 2 give 1, 3 to 6 give 2, 7 to 10 give 3, and 11 to 15 give 4.
void ALODStrategy::FillBaseMap()
{
    if (!mMap)
        return;
    for (int i = 0; i < mMaxLODCount; ++i)
    {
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

// The array must hold at least count entries and must not be the one already held, which is freed
// first.
void ALODStrategy::RawToSchemaMap(int* map, int count)
{
    delete[] mMap;
    mMap = map;
    mMaxLODCount = count;
}

// Rounds down and clamps to the map's ends, so with 16 entries 6.7 reads entry 6 and 20.0 reads
// entry 15.
int ALODStrategy::MapLODToSchema(float raw)
{
    int i = static_cast<int>(floorf(raw));
    if (i < 0)
        i = 0;
    const int last = MaxLODCount() - 1;
    if (i > last)
        i = last;
    // An empty map makes the last index -1, which the clamp above passes on to i; that case and a
    // missing array both answer 0.
    if (!mMap || i < 0)
        return 0;
    return mMap[i];
}

// --- ABandLODStrategy ---------------------------------------------------------

ABandLODStrategy::ABandLODStrategy(int highSchema, float scale)
    : mScale(scale), mReciprocal(1.0f / scale), mHighDefault(highSchema),
      mHigh(new DefaultLODMapSchema(highSchema)), mMid(new DefaultLODMapSchema(8)),
      mLow(new DefaultLODMapSchema(4))
{
    // The base constructor has filled the map with 0 to 4; this replaces the three upper bands
    // with the schemas' levels. During construction the call resolves to this class's version.
    BuildLODToSchemaMap();
}

// Starts with fresh default schemas instead of sharing the source's, as assignment does. The built
// flag starts out false here, so the map is rebuilt from the copied thresholds and these schemas.
ABandLODStrategy::ABandLODStrategy(const ABandLODStrategy& other)
    : ALODStrategy(other), mScale(other.mScale), mReciprocal(other.mReciprocal),
      mHighDefault(other.mHighDefault), mHigh(new DefaultLODMapSchema(other.mHighDefault)),
      mMid(new DefaultLODMapSchema(8)), mLow(new DefaultLODMapSchema(4))
{
    BuildLODToSchemaMap();
}

ABandLODStrategy& ABandLODStrategy::operator=(const ABandLODStrategy& other)
{
    if (this == &other)
        return *this;
    ALODStrategy::operator=(other);
    mScale = other.mScale;
    mReciprocal = other.mReciprocal;
    mHighDefault = other.mHighDefault;
    // References of our own to the source's schemas; the copied map stays
    // valid for them.
    mHigh = other.mHigh.Get();
    mMid = other.mMid.Get();
    mLow = other.mLow.Get();
    // The flag must match the copied contents: a map taken from an unbuilt source stays unbuilt
    // and is filled at the next ApplyRaw that needs it.
    mMapBuilt.store(other.mMapBuilt.load());
    return *this;
}

// Cheap once built, as only the flag is read, so ApplyRaw can call it for every node. With default
// thresholds and schemas, raw levels 3 to 6 map to 4, 7 to 10 to 8, and 11 to 15 to the high
// schema's level.
void ABandLODStrategy::BuildLODToSchemaMap()
{
    if (mMapBuilt.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mMapLock);
    // Another thread may have finished the map while this one waited for the lock.
    if (mMapBuilt.load(std::memory_order_relaxed) || !mMap)
        return;
    for (int i = 0; i < mMaxLODCount; ++i)
    {
        int v;
        if (i < mInvisibleThreshold)
            v = 0;
        else if (i < mImposterThreshold)
            v = 1;
        else if (i <= mLowResThreshold)
            v = mLow ? (*mLow)(i) : 2;
        else if (i <= mMidResThreshold)
            v = mMid ? (*mMid)(i) : 3;
        else
            v = mHigh ? (*mHigh)(i) : 4;
        mMap[i] = v;
    }
    // Set last, so that a reader who finds the flag set through its acquire load also sees every
    // entry.
    mMapBuilt.store(true, std::memory_order_release);
}

// Null is ignored, so the band keeps the schema it has. The new one reaches the map at the next
// build, which ApplyRaw triggers.
void ABandLODStrategy::LowResLOD(ILODMapSchema* schema)
{
    if (!schema)
        return;
    mLow = schema;
    MarkUnbuilt();
}

void ABandLODStrategy::MidResLOD(ILODMapSchema* schema)
{
    if (!schema)
        return;
    mMid = schema;
    MarkUnbuilt();
}

void ABandLODStrategy::HighResLOD(ILODMapSchema* schema)
{
    if (!schema)
        return;
    mHigh = schema;
    MarkUnbuilt();
}

// A node's own schema takes precedence over the strategy's map. Geometry and texture get the
// mapped level, while the general and shader levels get the whole raw level: with the default map,
// a raw 6.7 stores 4 for the first pair and 6 for the second. The clamp's negated test also turns
// NaN into 0.
void ABandLODStrategy::ApplyRaw(TraversalState* state, float raw)
{
    // An over-pressure (combined pressure below 0) gives a negative raw level;
    // it is clamped here so that no negative level reaches the draw context.
    if (!(raw >= 0.0f))
        raw = 0.0f;
    int lod;
    Objects::ISpatialNode* spatial = state->SpatialNode();
    ARenderNode* node = state->RenderNode();
    ILODMapSchema* schema = (spatial && node) ? node->LODMapSchema() : nullptr;
    if (schema)
        lod = (*schema)(static_cast<int>(floorf(raw)));
    else
    {
        BuildLODToSchemaMap();
        lod = MapLODToSchema(raw);
    }
    state->GeomLOD(lod);
    state->TextureLOD(lod);
    state->LOD(static_cast<int>(raw));
    state->ShaderLOD(static_cast<int>(raw));
}

// --- ScreenWidthLODStrategy ---------------------------------------------------

ScreenWidthLODStrategy::ScreenWidthLODStrategy() : ABandLODStrategy(10, 0.1f) {}

ScreenWidthLODStrategy::ScreenWidthLODStrategy(const ScreenWidthLODStrategy& other) : ABandLODStrategy(other)
{
}

Objects::UString* ScreenWidthLODStrategy::InterfaceID()
{
    static Objects::UString* const id = Intern(u"Vyx.Gfx.ScreenWidthLODStrategy");
    return id;
}

void* ScreenWidthLODStrategy::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ALODStrategy::GetInterface(id);
}

Objects::UString* ScreenWidthLODStrategy::ClassName()
{
    return InterfaceID();
}

Objects::IClone* ScreenWidthLODStrategy::Clone()
{
    return new (std::nothrow) ScreenWidthLODStrategy(*this);
}

// Sets the screen area from which a node gets full detail. Zero is replaced before the reciprocal
// is taken, which would otherwise be infinite.
void ScreenWidthLODStrategy::FullResArea(float area)
{
    mScale = area == 0.0f ? 0.0005f : area;
    mReciprocal = 1.0f / mScale;
    MarkUnbuilt();
}

void ScreenWidthLODStrategy::ComputeLOD(TraversalState* state, int)
{
    if (!state)
        return;
    const float a = state->ScreenArea();
    float t;
    if (!(mScale > a))
        t = 1.0f;
    else
    {
        t = logf(a * 32768.0f * mReciprocal) * kInvLog32768;
        if (!(t > 0.0f))
            t = 0.0f;
    }
    // Taking off 0.01 keeps full detail just below the count, so truncation gives the last level,
    // 15 of 16, when the pressure factor is 1.
    const float raw = (static_cast<float>(mMaxLODCount) - 0.01f) * t * CombinedPressure();
    ApplyRaw(state, raw);
}

// --- PixelBasedLODStrategy ----------------------------------------------------

PixelBasedLODStrategy::PixelBasedLODStrategy() : ABandLODStrategy(12, 0.5f) {}

PixelBasedLODStrategy::PixelBasedLODStrategy(const PixelBasedLODStrategy& other) : ABandLODStrategy(other) {}

Objects::UString* PixelBasedLODStrategy::InterfaceID()
{
    static Objects::UString* const id = Intern(u"Vyx.Gfx.PixelBasedLODStrategy");
    return id;
}

void* PixelBasedLODStrategy::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ALODStrategy::GetInterface(id);
}

Objects::UString* PixelBasedLODStrategy::ClassName()
{
    return InterfaceID();
}

Objects::IClone* PixelBasedLODStrategy::Clone()
{
    return new (std::nothrow) PixelBasedLODStrategy(*this);
}

// The scale must be above 0, since ComputeLOD takes the logarithm of the size divided by it.
// Halving it raises the unpressured level by one.
void PixelBasedLODStrategy::PixelScale(float scale)
{
    mScale = scale;
    mReciprocal = 1.0f / scale;
    MarkUnbuilt();
}

// The raw level is log2(PixelSize / mScale) times the pressure factor. At the default scale of
// 0.5, 100 pixels give log2(200) = 7.64, level 7; a pressure factor of 0.5 lowers that to 3.82,
// level 3.
void PixelBasedLODStrategy::ComputeLOD(TraversalState* state, int)
{
    if (!state)
        return;
    const float x = mReciprocal * state->PixelSize();
    const float p = CombinedPressure();
    // The factor is 1 / ln 2 and turns the natural logarithm into base 2. A size of 0 gives minus
    // infinity, which ends up as raw level 0, as does a NaN, because it fails both comparisons
    // below.
    const float l = static_cast<float>(log(static_cast<double>(x))) * 1.442695f;
    const float v = p * l;
    float raw;
    if (v >= 16.0f)
        raw = 15.99999f;
    else
        raw = v > 0.0f ? v : 0.0f;
    ApplyRaw(state, raw);
}
} // namespace Graphics
} // namespace Vyx

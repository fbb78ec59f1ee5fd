/*
 * Turns a raw level into the LOD fields of a traversal state. A node's own schema decides first;
 * otherwise the level is looked up in a map that combines the thresholds with one schema per
 * resolution band. Replacing a band's schema only marks the map unbuilt, and the next ApplyRaw or
 * ApplyLevel that needs it builds it again. The geometry and texture fields get the mapped level,
 * the other two the raw one.
 */
#include "pipeline/culling/ABandLODStrategy.h"

#include <cmath>
#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "pipeline/culling/DefaultLODMapSchema.h"

namespace Vyx
{
namespace Graphics
{
ABandLODStrategy::ABandLODStrategy(int highSchema, float scale)
    : mScale(scale), mReciprocal(1.0f / scale), mHighDefault(highSchema),
      mHigh(new DefaultLODMapSchema(highSchema)), mMid(new DefaultLODMapSchema(8)),
      mLow(new DefaultLODMapSchema(4))
{
    BuildLODToSchemaMap();
}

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
    mMapBuilt.store(other.mMapBuilt.load());
    return *this;
}

void ABandLODStrategy::BuildLODToSchemaMap()
{
    if (mMapBuilt.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mMapLock);
    // Tested again under the lock, since another thread may have built the map while this one
    // waited. Without an array the flag stays false, and MapLODToSchema answers 0.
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
    // The release store pairs with the acquire load in IsMapBuilt: a thread that sees true also
    // sees every entry written above.
    mMapBuilt.store(true, std::memory_order_release);
}

void ABandLODStrategy::LowResLOD(ILODMapSchema* schema)
{
    // Null is ignored and the band keeps its present schema; the other two setters do the same.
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
    // The raw level is not negative: its whole part is its floor.
    if (schema)
        lod = (*schema)(static_cast<int>(raw));
    else
    {
        if (!IsMapBuilt())
            BuildLODToSchemaMap();
        // A raw level of 6.7 reads entry 6 of the map, and 6 is also what LOD and ShaderLOD get.
        lod = MapLODToSchema(raw);
    }
    state->GeomLOD(lod);
    state->TextureLOD(lod);
    state->LOD(static_cast<int>(raw));
    state->ShaderLOD(static_cast<int>(raw));
}

// Unlike ApplyRaw this does not clamp: a negative level would go unchanged to the node's schema
// and into the state.
void ABandLODStrategy::ApplyLevel(TraversalState* state, int level)
{
    Objects::ISpatialNode* spatial = state->SpatialNode();
    ARenderNode* node = state->RenderNode();
    ILODMapSchema* schema = (spatial && node) ? node->LODMapSchema() : nullptr;
    int lod;
    if (schema)
        lod = (*schema)(level);
    else
    {
        if (!IsMapBuilt())
            BuildLODToSchemaMap();
        lod = MapLODToSchema(static_cast<float>(level));
    }
    state->GeomLOD(lod);
    state->TextureLOD(lod);
    state->LOD(level);
    state->ShaderLOD(level);
}
} // namespace Graphics
} // namespace Vyx

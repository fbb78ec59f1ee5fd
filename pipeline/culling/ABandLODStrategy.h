#pragma once

#include <atomic>
#include <mutex>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "pipeline/culling/ALODStrategy.h"
#include "pipeline/culling/ILODMapSchema.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;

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
    // The same for a whole raw level of 0 to 15.
    void ApplyLevel(TraversalState* state, int level);

    float mScale;
    float mReciprocal;
    int mHighDefault;
    Objects::AutoPtr<ILODMapSchema> mHigh;
    Objects::AutoPtr<ILODMapSchema> mMid;
    Objects::AutoPtr<ILODMapSchema> mLow;
    std::atomic<bool> mMapBuilt{false};
    std::mutex mMapLock;
};
} // namespace Graphics
} // namespace Vyx

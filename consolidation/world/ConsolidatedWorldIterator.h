#pragma once

#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
class ConsolidatedWorld;

// Walks a consolidated world: with the buckets flag, every bucket's filter
// node in map order and then the non-consolidated filter (and, when the world
// merges per LOD, the LOD buckets' filters and the raw LOD filter); with the
// main flag, the main scene filter; then the no-culling nodes.
class VYX_GRAPHICS_API ConsolidatedWorldIterator : public Objects::IWorldIterator
{
public:
    ConsolidatedWorldIterator(ConsolidatedWorld* world, int filter);

    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override { delete this; }

private:
    ConsolidatedWorld* mWorld;
    bool mVisitMain = false;
    bool mVisitBuckets = false;
    bool mMainDone = false;
    bool mBucketsDone = false;
    int mBucketIndex = -1;
    int mNoCullingIndex = -1;
    vec3<float> mEye{};
};
} // namespace Graphics
} // namespace Vyx

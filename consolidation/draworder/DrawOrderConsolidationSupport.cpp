/*
 * Connects the draw-order worlds to the consolidation layer through one constant table of four
 * functions. Install registers the table and then runs its start-up entry, which wraps the cached
 * instance builder; Uninstall undoes both. The other two entries make a world's consolidation data
 * and, out of that data, the own worlds of its segments.
 */
#include "consolidation/draworder/DrawOrderConsolidationSupport.h"

#include <new>

#include "consolidation/draworder/DrawOrderInstanceBufferBuilder.h"
#include "consolidation/draworder/DrawOrderLODConsolidation.h"
#include "consolidation/draworder/DrawOrderWorldConsolidation.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawOrderConsolidationAccess.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
DrawOrderConsolidationData* NewWorldData(BaseDrawOrderWorld& world, BaseBucketKey* key, bool consolidated)
{
    auto* data = new (std::nothrow) DrawOrderWorldConsolidation(world, key, consolidated);
    // The constructor takes the key over, so a failed allocation has to free it here; either way
    // the caller no longer owns the key.
    if (!data && key)
        key->Delete();
    return data;
}

Objects::IWorld* NewSegmentWorld(BaseDrawOrderWorld& world)
{
    auto* data = dynamic_cast<DrawOrderWorldConsolidation*>(world.ConsolidationData());
    return data ? data->NewSegmentWorld(world) : nullptr;
}

void Startup()
{
    DrawOrderInstanceBufferBuilder::Install();
}

void Shutdown()
{
    DrawOrderInstanceBufferBuilder::Uninstall();
}

const DrawOrderConsolidationAccess kAccess{&NewWorldData, &NewSegmentWorld, &Startup, &Shutdown};
} // namespace

namespace DrawOrderConsolidationSupport
{
void Install()
{
    DrawOrderConsolidation(&kAccess);
    // The draw-order worlds started before this layer: what their start-up
    // takes from it runs now.
    kAccess.startup();
}

void Uninstall()
{
    // When a different table is registered, neither that table nor the builder cache is touched.
    if (DrawOrderConsolidation() != &kAccess)
        return;
    kAccess.shutdown();
    DrawOrderConsolidation(nullptr);
}
} // namespace DrawOrderConsolidationSupport
} // namespace Graphics
} // namespace Vyx

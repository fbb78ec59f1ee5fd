#include "consolidation/draworder/DrawOrderConsolidationSupport.h"

#include <new>

#include "consolidation/draworder/DrawOrderInstanceBufferBuilder.h"
#include "consolidation/draworder/DrawOrderLODConsolidation.h"
#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawOrderConsolidationAccess.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::IWorld* NewSegmentWorld(BaseDrawOrderWorld& world)
{
    auto* own = new (std::nothrow) DrawOrderLODConsolidation(nullptr);
    if (!own)
        return nullptr;
    own->HandleImpostorsSpecially(true);
    own->DrawOrderWorld(&world);
    return own;
}

void Startup()
{
    DrawOrderInstanceBufferBuilder::Install();
}

void Shutdown()
{
    DrawOrderInstanceBufferBuilder::Uninstall();
}

const DrawOrderConsolidationAccess kAccess{&NewSegmentWorld, &Startup, &Shutdown};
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
    if (DrawOrderConsolidation() != &kAccess)
        return;
    kAccess.shutdown();
    DrawOrderConsolidation(nullptr);
}
} // namespace DrawOrderConsolidationSupport
} // namespace Graphics
} // namespace Vyx

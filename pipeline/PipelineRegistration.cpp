/*
 * Supplies the table from which agents and lists are made by name, together with the pair of
 * functions that start and stop the pipeline layer. Start puts the draw-order support in place and
 * then starts the draw-order worlds. Stop takes these two steps back in reverse and terminates the
 * pipeline last. One registration object ties the table and both functions together, and whoever
 * receives it decides when they run.
 */
#include "pipeline/PipelineRegistration.h"

#include "core/drawOrder/DrawOrderWorld.h"
#include "pipeline/agents/CellAgent.h"
#include "pipeline/agents/DebugRangeAgent.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/GatherAgent.h"
#include "pipeline/agents/OutputAgent.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/agents/TextAgent.h"
#include "pipeline/agents/TextureAgent.h"
#include "pipeline/agents/TransparencyAgent.h"
#include "pipeline/agents/drawOrder/DrawOrderPipelineSupport.h"
#include "pipeline/agents/drawOrder/DrawOrderZAgent.h"
#include "pipeline/culling/DrawFilterAgent.h"
#include "pipeline/culling/FrustumAgent.h"
#include "pipeline/culling/ImposterAgent.h"
#include "pipeline/culling/LODAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/culling/ShadowCastingFilterAgent.h"
#include "pipeline/lights/LightFrustumAgent.h"
#include "pipeline/lights/LightOcclusionAgent.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/occlusion/OcclusionAgent.h"
#include "pipeline/occlusion/SymbolOcclusionAgent.h"
#include "pipeline/occlusion/raster/RasterOcclusionAgent.h"
#include "pipeline/occlusion/raster/RasterOcclusionCullAgent.h"
#include "pipeline/traversal/APipeline.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The null pair ends the table, so a new entry must stand before it. The key need not match the
// class: "RenderList" makes an ARenderList. The entries are not in strict character order
// ("TextureAgent" stands before "TextAgent"), so a lookup must not rely on a binary search.
const PrototypeEntry kPrototypes[] = {
    {u"CellAgent", &MakePrototype<CellAgent>},
    {u"DebugRangeAgent", &MakePrototype<DebugRangeAgent>},
    {u"DrawAgent", &MakePrototype<DrawAgent>},
    {u"DrawFilterAgent", &MakePrototype<DrawFilterAgent>},
    {u"DrawOrderZAgent", &MakePrototype<DrawOrderZAgent>},
    {u"FrustumAgent", &MakePrototype<FrustumAgent>},
    {u"GatherAgent", &MakePrototype<GatherAgent>},
    {u"ImposterAgent", &MakePrototype<ImposterAgent>},
    {u"LODAgent", &MakePrototype<LODAgent>},
    {u"LightFrustumAgent", &MakePrototype<LightFrustumAgent>},
    {u"LightOcclusionAgent", &MakePrototype<LightOcclusionAgent>},
    {u"OcclusionAgent", &MakePrototype<OcclusionAgent>},
    {u"OutputAgent", &MakePrototype<OutputAgent>},
    {u"RasterOcclusionAgent", &MakePrototype<RasterOcclusionAgent>},
    {u"RasterOcclusionCullAgent", &MakePrototype<RasterOcclusionCullAgent>},
    {u"RealizeBoxAgent", &MakePrototype<RealizeBoxAgent>},
    {u"RenderList", &MakePrototype<ARenderList>}, // no owner, acceleration type 0
    {u"ShadowCastingFilterAgent", &MakePrototype<ShadowCastingFilterAgent>},
    {u"SwapAgent", &MakePrototype<SwapAgent>},
    {u"SymbolOcclusionAgent", &MakePrototype<SymbolOcclusionAgent>},
    {u"TextureAgent", &MakePrototype<TextureAgent>},
    {u"TextAgent", &MakePrototype<TextAgent>},
    {u"TransparencyAgent", &MakePrototype<TransparencyAgent>},
    {u"TraversalStateList", &MakePrototype<TraversalStateList>},
    {nullptr, nullptr}, // end of the table
};

// The draw-order worlds of the core get their segments' worlds and agents
// from this layer.
void Start()
{
    // Must come before Startup, so that the support is there when the worlds start.
    DrawOrderPipelineSupport::Install();
    DrawOrderWorld::Startup();
}

void Stop()
{
    // The worlds go down while their support is still installed; uninstalling first would leave
    // them without it during their own shut-down.
    DrawOrderWorld::Shutdown();
    DrawOrderPipelineSupport::Uninstall();
    APipeline::Terminate();
}
} // namespace

const SubsystemRegistration& PipelineRegistration()
{
    // Built on the first call and kept, so each caller gets a reference to the same object.
    static const SubsystemRegistration registration{kPrototypes, &Start, &Stop};
    return registration;
}
} // namespace Graphics
} // namespace Vyx

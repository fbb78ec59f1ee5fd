/*
 * Registers the consolidation agents with the rest of the program: a table pairs each agent's name
 * with a function that makes its prototype, and a start and stop function bracket the shared
 * services the agents rely on. Start creates the instance-buffer builder cache, installs the
 * draw-order support over it and hands the culling code a callback that picks out certain LOD
 * cells. Stop undoes these three steps in reverse order. The accessor at the end bundles the table
 * and both functions into one object.
 */
#include "consolidation/ConsolidationRegistration.h"

#include "consolidation/agents/ConsolidationAgent.h"
#include "consolidation/agents/ConsolidationFilterAgent.h"
#include "consolidation/agents/LODConsolidationAgent.h"
#include "consolidation/agents/OccurrenceAgent.h"
#include "consolidation/agents/OccurrenceCreationFilterAgent.h"
#include "consolidation/agents/PreConsolidationAgent.h"
#include "consolidation/draworder/DrawOrderConsolidationSupport.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/images/ImageInstanceAgent.h"
#include "consolidation/instancing/agents/OccurrenceAgent.h"
#include "consolidation/instancing/agents/OccurrenceCreationFilterAgent.h"
#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "pipeline/culling/RealizeBoxAgent.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Two classes named OccurrenceAgent and two named OccurrenceCreationFilterAgent exist; the prefix
// in the string and the Instancing qualifier keep them apart. The strings are the names agents are
// created by, so changing a spelling here also changes what callers must ask for.
const PrototypeEntry kPrototypes[] = {
    {u"ConsolidationAgent", &MakePrototype<ConsolidationAgent>},
    {u"ConsolidationFilterAgent", &MakePrototype<ConsolidationFilterAgent>},
    {u"LODConsolidation.OccurrenceCreationFilterAgent", &MakePrototype<OccurrenceCreationFilterAgent>},
    {u"LODConsolidation.OccurrenceAgent", &MakePrototype<OccurrenceAgent>},
    {u"LODConsolidation.PreConsolidationAgent", &MakePrototype<PreConsolidationAgent>},
    {u"LODConsolidation.LODConsoildationAgent", &MakePrototype<LODConsolidationAgent>},
    {u"Instancing.OccurrenceAgent", &MakePrototype<Instancing::OccurrenceAgent>},
    {u"Instancing.OccurrenceCreationFilterAgent", &MakePrototype<Instancing::OccurrenceCreationFilterAgent>},
    {u"ImageInstanceAgent", &MakePrototype<ImageInstanceAgent>},
    {nullptr, nullptr}, // end of the table
};

// A cell of a LOD-consolidated world that supports one projected size per
// cell takes that size from its largest member.
bool WantsLargestPixelSize(Objects::ISpatialNode* node)
{
    static Objects::UString* const id = LODConsolidationCell::InterfaceID();
    auto* cell = static_cast<LODConsolidationCell*>(node->GetInterface(id));
    // A node that is no such cell, or a cell without a world, answers false.
    return cell && cell->ConsolidatedWorld() && cell->ConsolidatedWorld()->SupportLargestPixelSize();
}

// The instance-buffer builders live from start-up to shut-down; the
// draw-order worlds' wrapper of the solid builder goes in after them.
void Start()
{
    (void)Instancing::InstanceBufferBuilderCache::Instance();
    DrawOrderConsolidationSupport::Install();
    RealizeBoxAgent::LargestPixelSizeCells(&WantsLargestPixelSize);
}

void Stop()
{
    // Clearing the callback first means no size query reaches this code while the rest is taken
    // down.
    RealizeBoxAgent::LargestPixelSizeCells(nullptr);
    DrawOrderConsolidationSupport::Uninstall();
    // The cache goes last because the draw-order wrapper was installed over one of its builders.
    Instancing::InstanceBufferBuilderCache::Destroy();
}
} // namespace

const SubsystemRegistration& ConsolidationRegistration()
{
    // Built on the first call and kept until exit, so callers may hold the reference.
    static const SubsystemRegistration registration{kPrototypes, &Start, &Stop};
    return registration;
}
} // namespace Graphics
} // namespace Vyx

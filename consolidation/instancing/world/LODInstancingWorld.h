#pragma once

#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/occurrences/AOccurrenceWorld.h"
#include "core/bsp/CellSettling.h"
#include "core/nodes/FilterNode.h"
#include "core/worlds/SingleNodeWorld.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "pipeline/agents/ListOfAgents.h"
#include "platform/devices/drawing/DrawContext.h"

#include <atomic>

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
class InstancingBinKey;
class LODInstancingCell;

// The world that draws repeated geometry of a host's scene as hardware
// instances. It does not hold the host's nodes: while a source world is
// traversed, its occurrence agent turns every qualifying leaf into an
// occurrence node and files it into the world's tree of LOD instancing
// cells; when the world itself is traversed, each cell's instancing node
// realizes its occurrences into instancing bins and yields the instanced and
// the non-instanced nodes. A notifier on each source node withdraws its
// occurrence when the node changes in a way that affects instancing.
class VYX_GRAPHICS_API LODInstancingWorld : public Occurrences::AOccurrenceWorld,
                                            public Objects::NetObjectCountImpl<LODInstancingWorld>
{
    VYX_NET_OBJECT_COUNT(LODInstancingWorld);

public:
    static constexpr int kDefaultMaxInstancingSize = 6000;

    LODInstancingWorld();
    // A world owns its cells, agents and key and names itself in the
    // notifiers of its occurrences: copies are not made.
    LODInstancingWorld(const LODInstancingWorld&) = delete;
    LODInstancingWorld& operator=(const LODInstancingWorld&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int CurObjectCount() override { return NetObjectCount(); }

    // The root node, once, whatever the filter. Several passes may iterate
    // the world at once, on any threads, while no occurrence is filed or
    // withdrawn: the first pass after such a change splits every cell that
    // has a split pending, while passes starting with it wait, and no pass
    // changes a cell after that.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    // Replaces the cell tree with an empty root cell; the notifiers of the
    // occurrences it held are completed.
    void Clear() override;
    AAgent* AcquireOccurrenceCreationAgent() override;
    AAgent* AcquireOccurrenceRemovalAgent() override;
    void AddOccurrenceNode(Occurrences::AOccurrenceNode* node) override;

    // The number of instance records above which an instancing bin starts a
    // new instancing node; one value for the process. Values below 1 are
    // ignored.
    static int MaxInstancingSize();
    static void MaxInstancingSize(int size);

    // The id of the consolidation mappings that the world's occurrences
    // carry: the address of the world seen as an occurrence world, as the
    // bins look it up.
    static unsigned long long MappingID(LODInstancingWorld* world)
    {
        return ConsolidationMapping::IdOf(static_cast<Occurrences::AOccurrenceWorld*>(world));
    }

    ListOfAgents& RealizeAgents() { return mRealizeAgents; }
    LODInstancingCell* RootCell() const { return mRootCell; }
    FilterNode* RootNode() const { return mRootNode.Get(); }
    // The key asked for the key of every item (owned by the world).
    InstancingBinKey* PrototypeKey() const { return mPrototypeKey; }
    Devices::ADrawContext* DrawContext() const { return mDrawContext.Get(); }
    SingleNodeWorld* SingleWorld() const { return mSingleNodeWorld.Get(); }
    // Whether the cells are settled: until the next change of their members
    // they do not split when iterated.
    bool CellsSettled() const { return mSettling.Settled(); }
    // A cell's members changed: the next pass settles the cells again.
    void CellsChanged() { mSettling.Changed(); }

protected:
    ~LODInstancingWorld() override;
    void Initialize();

private:
    void InitializeInternalScenes();
    // Completes the notifiers that stand for the occurrences of the tree.
    void CompleteNotifiers();

    InstancingBinKey* mPrototypeKey = nullptr;
    LODInstancingCell* mRootCell = nullptr;
    Objects::AutoPtr<FilterNode> mRootNode;
    ListOfAgents mRealizeAgents;
    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
    Objects::AutoPtr<SingleNodeWorld> mSingleNodeWorld;
    CellSettling mSettling;

    static std::atomic<int> msMaxInstancingSize;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx

/*
 * Test doubles and a fixture for the LOD instancing world. RecordingNode replaces the bins that an
 * instancing node creates with RecordingBin, which notes what is filed, removed and consolidated
 * instead of building buffers. The fixture makes leaves and occurrences, and its Realize call
 * drives a node at a chosen geometry LOD, which is where bins come into play. Bins are counted as
 * they are destroyed, so tests can tell when a cell or node has let go of them.
 */
#pragma once

#include "tests/consolidation/lod/LODWorldTestSupport.h"

#include "consolidation/instancing/cells/LODInstancingCell.h"
#include "consolidation/instancing/items/InstancingSegment.h"
#include "consolidation/instancing/nodes/LODInstancingNode.h"
#include "consolidation/instancing/nodes/OccurrenceNode.h"
#include "consolidation/instancing/world/InstancingNotifier.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "consolidation/keys/BaseBucketKey.h"

#include <functional>
#include <vector>

namespace InstancingWorldTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using namespace Vyx::Graphics::Instancing;
using LODWorldTests::CollectMembers;
using LODWorldTests::NotifierCount;
using LODWorldTests::Yield;
using Objects::AutoPtr;
using Vyx::Graphics::Instancing::OccurrenceNode;

// Walks a list of nodes.
class NodeListIterator : public Objects::IWorldIterator
{
public:
    explicit NodeListIterator(std::vector<Objects::ISpatialNode*> nodes) : mNodes(std::move(nodes)) {}
    // Starts over from the first node; the eye position is ignored, so the order is that of the
    // list.
    void MoveFirst(vec3<float>) override { mNext = 0; }
    Objects::ISpatialNode* MoveNext() override { return mNext < mNodes.size() ? mNodes[mNext++] : nullptr; }

private:
    // Bare pointers: the nodes have to outlive the iterator.
    std::vector<Objects::ISpatialNode*> mNodes;
    size_t mNext = 0;
};

// A bin that records what is filed into it and yields its unconsolidated
// items; Consolidate runs a hook when one is set.
class RecordingBin : public AOccurrenceItemBin
{
public:
    void AddUnconsolidatedItem(ARenderNode* node) override { mItems.Add(node); }
    void RemoveUnconsolidatedItem(ARenderNode* node) override { mItems.Remove(node); }
    UnorderedListOfNodes& UnconsolidatedItems() override { return mItems; }
    Objects::IWorldIterator* GetIterator(const Devices::ADrawContext&, bool) override
    {
        // Copies the items as they are now, so later changes to the bin do not disturb a walk in
        // progress. The caller deletes the iterator.
        std::vector<Objects::ISpatialNode*> nodes;
        for (int i = 0; i < mItems.Count(); ++i)
            nodes.push_back(mItems.Data()[i]);
        return new NodeListIterator(nodes);
    }
    // Takes over the state and deletes it, so the caller must not touch it afterwards. The node is
    // noted in added but not put among the unconsolidated items, so IsEmpty and GetIterator do not
    // see it.
    bool Add(Devices::ADrawContext&, TraversalState* state, ConsolidationMapping*) override
    {
        added.push_back(state->RenderNode());
        state->Delete();
        return true;
    }
    using AOccurrenceItemBin::Add;
    // Notes the node even when it is not among the unconsolidated items.
    void Remove(ARenderNode* node) override
    {
        removed.push_back(node);
        mItems.Remove(node);
    }
    bool Consolidate(Devices::ADrawContext&, Devices::VertexBufferBuilder&,
                     Devices::IndexBufferBuilder&) override
    {
        // Counted before the hook runs, so a hook that reads the count sees the current call
        // included.
        ++consolidations;
        if (onConsolidate)
            onConsolidate();
        return true;
    }
    // The bin owns its key. A different key replaces and deletes the old one; setting the same key
    // again must not delete it, or mKey would be left dangling.
    void Key(BaseBucketKey* key) override
    {
        if (mKey && mKey != key)
            mKey->Delete();
        mKey = key;
    }
    BaseBucketKey* Key() override { return mKey; }
    const UnorderedListOfNodes* Consolidations() override { return nullptr; }
    bool UpdateConsolidation() override
    {
        ++updates;
        return false;
    }
    bool IsEmpty() override { return mItems.Count() == 0; }
    void MakeEmpty() override { mItems.Clear(); }
    uint64_t SizeofConsolidatedItems(Devices::EMemoryScope) override { return 0; }

    std::vector<ARenderNode*> added;
    std::vector<ARenderNode*> removed;
    int consolidations = 0;
    int updates = 0;
    std::function<void()> onConsolidate;

protected:
    // Protected, so a test cannot delete a bin directly or put one on the stack; its end is seen
    // through sDestroyed.
    ~RecordingBin() override
    {
        if (mKey)
            mKey->Delete();
        ++sDestroyed;
    }

private:
    UnorderedListOfNodes mItems;
    BaseBucketKey* mKey = nullptr;

public:
    // Runs on across bins and tests and is not reset, so compare it with a value taken beforehand.
    static inline int sDestroyed = 0;
};

// A LOD instancing node whose bins record.
class RecordingNode : public LODInstancingNode
{
public:
    explicit RecordingNode(LODInstancingCell* cell) : LODInstancingNode(cell) {}
    // Bins in the order they were made, not owned. An entry dangles once its bin is destroyed, so
    // clear the list before a step that releases bins.
    std::vector<RecordingBin*> bins;
    std::function<void()> onConsolidate;
    // No bin is made while set.
    bool refuse = false;
    using LODInstancingNode::ClearAllLODs;

protected:
    AOccurrenceItemBin* NewBin(int) override
    {
        if (refuse)
            return nullptr;
        auto* bin = new RecordingBin();
        // The bin gets a copy of the hook as it stands now; a hook set on the node later does not
        // reach bins already made.
        bin->onConsolidate = onConsolidate;
        bins.push_back(bin);
        return bin;
    }
};

class InstancingWorldTest : public LODWorldTests::LODWorldTest
{
public:
    void SetUp() override
    {
        LODWorldTest::SetUp();
        // Built after the base fixture's set-up, which provides the device, and dropped before its
        // tear-down.
        dc = new Devices::ADrawContext(device);
    }
    void TearDown() override
    {
        dc = nullptr;
        LODWorldTest::TearDown();
    }

    // A leaf that the instancing world takes: it shares its vertex buffers.
    GeometryNode* InstancedLeaf(float x, Devices::EffectInstance* effect = nullptr)
    {
        GeometryNode* leaf = Leaf(x, effect);
        leaf->SetFlags(ItemFlag::SharedVertexBuffers, true);
        return leaf;
    }

    // An occurrence of the node seen on its own.
    static AutoPtr<OccurrenceNode> MakeOccurrence(ARenderNode* node)
    {
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        // The occurrence is built from a state that holds just this node, with no groups above it,
        // and the state is released once the occurrence exists.
        state->SpatialNode(node);
        AutoPtr<OccurrenceNode> occurrence = new OccurrenceNode(*state);
        state->Delete();
        return occurrence;
    }

    static std::vector<ARenderNode*> Members(LODInstancingWorld& world)
    {
        std::vector<ARenderNode*> out;
        CollectMembers(world.RootCell(), out);
        return out;
    }

    // Realizes the node at the geometry LOD; what it hands out.
    Objects::IWorldIterator* Realize(LODInstancingNode* node, int lod)
    {
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        state->GeomLOD(lod);
        // Stays null when the node hands out nothing, so callers can test for that; otherwise the
        // iterator is theirs to dispose of.
        Objects::IWorldIterator* out = nullptr;
        node->RealizeNode(*dc, *state, &out);
        state->Delete();
        return out;
    }

    static bool IsMemberIterator(Objects::IWorldIterator* it)
    {
        // False for a null iterator too, as dynamic_cast of null gives null.
        return dynamic_cast<CellMemberIterator*>(it);
    }

    AutoPtr<Devices::ADrawContext> dc;
};
} // namespace InstancingWorldTests

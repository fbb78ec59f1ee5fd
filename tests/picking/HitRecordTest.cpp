/*
 * Checks the hit records that the intersection creator hands out and the selection records that
 * traversal states carry. The record tests look at the ids of the four kinds, the references they
 * hold on nodes and the pools they are allocated from. The selection tests attach a client state
 * by its interned name and read it back through the traversal state, and they delete their
 * traversal states before GFXToolkit::Shutdown. The pool test changes the process-wide allocator
 * creator and release count and puts both back, because later tests share them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "picking/GFXEdgeIntersection.h"
#include "picking/GFXFacetIntersection.h"
#include "picking/GFXIntersectionCreator.h"
#include "picking/GFXItemIntersection.h"
#include "picking/GFXVertexIntersection.h"
#include "picking/SelectionState.h"
#include "platform/objects/IFixedBlockAllocatorCreator.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/model/ObjModel.h"
#include "primitives/curves/CircleNode.h"

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Each call makes a separate node, so two results differ in address and keep reference counts of
// their own.
Objects::AutoPtr<CircleNode<float>> NewNode()
{
    return Objects::AutoPtr<CircleNode<float>>(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 1, {0, 0, 1})));
}
} // namespace

TEST(HitRecords, TheCreatorMakesEachKindWithNothingSet)
{
    GFXIntersectionCreator creator;
    // The three arrays run in step: item, vertex, facet, edge. Index k picks a record, the id of
    // its concrete class and the id of its device base, so another kind has to go to the same
    // place in each array, and the loop bound has to grow with them.
    Objects::AutoPtr<Devices::IIntersection> records[] = {
        creator.NewItemIntersection(), creator.NewVertexIntersection(), creator.NewFacetIntersection(),
        creator.NewEdgeIntersection()};
    Objects::UString* ids[] = {GFXItemIntersection::InterfaceID(), GFXVertexIntersection::InterfaceID(),
                               GFXFacetIntersection::InterfaceID(), GFXEdgeIntersection::InterfaceID()};
    Objects::UString* bases[] = {
        Devices::ItemIntersection::InterfaceID(), Devices::VertexIntersection::InterfaceID(),
        Devices::FacetIntersection::InterfaceID(), Devices::EdgeIntersection::InterfaceID()};
    for (int k = 0; k < 4; ++k)
    {
        // Fatal on purpose, since the lines after it dereference the record.
        ASSERT_NE(records[k].Get(), nullptr);
        EXPECT_EQ(records[k]->ClassName(), ids[k]);
        EXPECT_NE(records[k]->GetInterface(bases[k]), nullptr) << "the device base answers its own id";
        EXPECT_EQ(records[k]->HitNode(), nullptr);
        EXPECT_EQ(records[k]->HitPath(), nullptr);
        EXPECT_EQ(records[k]->WorldMatrix(), nullptr);
    }
}

TEST(HitRecords, NodesAreHeldByOneReferenceAndMarkItemRecords)
{
    Objects::AutoPtr<CircleNode<float>> a = NewNode(), b = NewNode();
    // The starting count is read instead of assumed, so the checks below state differences and
    // hold whatever NewNode leaves.
    const int start = a->RefCount();
    {
        GFXItemIntersection item;
        item.HitNode(static_cast<Objects::ARefCounted*>(a.Get()));
        EXPECT_EQ(a->RefCount(), start + 1);
        item.HitNode(static_cast<Objects::ARefCounted*>(a.Get()));
        EXPECT_EQ(a->RefCount(), start + 1) << "the same node again keeps one reference";
        EXPECT_EQ(item.Flags() & 1u, 1u);
        item.HitNode(static_cast<Objects::ARefCounted*>(b.Get()));
        EXPECT_EQ(a->RefCount(), start) << "the previous node is let go once";
        item.HitNode(nullptr);
        EXPECT_EQ(item.Flags() & 1u, 1u) << "setting null does not clear the mark";
        // A fresh record shows the other half of the rule: null alone does not set bit 0. The bit
        // therefore tells that a node was set at some time, not that one is held now.
        GFXItemIntersection unnamed;
        unnamed.HitNode(nullptr);
        EXPECT_EQ(unnamed.Flags() & 1u, 0u);

        GFXVertexIntersection vertex;
        vertex.HitNode(static_cast<Objects::ARefCounted*>(a.Get()));
        EXPECT_EQ(vertex.Flags() & 1u, 0u) << "only item records mark";
        Objects::AutoPtr<Objects::SharedMatrix> m(new Objects::SharedMatrix());
        vertex.WorldMatrix(m.Get());
        // The copy has to take a reference of its own on the node. If it let go of one it never
        // took, the count of a would end below start at the last check.
        GFXVertexIntersection copy(vertex);
        EXPECT_EQ(copy.HitRenderNode(), a.Get());
        EXPECT_EQ(copy.WorldMatrix(), m.Get());
    }
    // The records of the inner block are destroyed by now, so the count is back at start only if
    // references taken and released balance.
    EXPECT_EQ(a->RefCount(), start);
}

TEST(SelectionState, StartUpRegistersThePrototypeThatStatesAttach)
{
    ASSERT_TRUE(GFXToolkit::Initialize());
    Objects::ListOfPUStrings names;
    names.Add(Objects::Intern(u"Vyx::Graphics::SelectionState"));
    TraversalState* state = TraversalState::NewTraversalState(&names);
    ASSERT_NE(state, nullptr);
    Devices::NodeState* record = state->SelectionState();
    ASSERT_NE(record, nullptr);
    record->SelectionLevel(Devices::eLevelEdge);
    state->Delete();
    // The cast picks the overload that takes a list of names. There is also one that takes a
    // parent state, so a bare nullptr would be ambiguous.
    TraversalState* plain =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    EXPECT_EQ(plain->SelectionState(), nullptr);
    plain->Delete();
    GFXToolkit::Shutdown();

    // From here the record is used by itself, after Shutdown and without a traversal state around
    // it.
    SelectionState source;
    source.SelectionLevel(Devices::eLevelVertex);
    // Clone and Acquire are told apart by the level: the source was set to eLevelVertex, which
    // reads back as 8 from the clone, while Acquire on the same source gives 1. The caller owns
    // both results.
    std::unique_ptr<SelectionState> cloned(static_cast<SelectionState*>(source.Clone()));
    EXPECT_EQ(cloned->SelectionLevel(), 8) << "a clone keeps the level";
    std::unique_ptr<ClientTraversalState> fresh(source.Acquire());
    EXPECT_EQ(static_cast<SelectionState*>(fresh.get())->SelectionLevel(), 1) << "a new record is default";
}

TEST(SelectionState, AStatesSelectionRecordFollowsItsChain)
{
    ASSERT_TRUE(GFXToolkit::Initialize());
    Objects::UString* name = Objects::Intern(u"Vyx::Graphics::SelectionState");
    auto* none = static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr);
    TraversalState* state = TraversalState::NewTraversalState(none);
    ASSERT_NE(state, nullptr);
    // Asked before Attach on purpose: a state that remembered this first empty answer would fail
    // the look-up after it.
    EXPECT_EQ(state->SelectionState(), nullptr);
    ASSERT_NE(state->Attach(name), nullptr);
    Devices::NodeState* record = state->SelectionState();
    ASSERT_NE(record, nullptr) << "attached after a look-up that found none";
    // Clearing makes the client state inactive but does not destroy it, which is why attaching the
    // name again gives back the same address.
    state->ClearStateObjects();
    EXPECT_EQ(state->SelectionState(), nullptr) << "an inactive selection state has no record";
    state->Attach(name);
    EXPECT_EQ(state->SelectionState(), record) << "the same client state, active again";

    // A state made from a parent gets a selection record of its own because the parent has an
    // active one, so writing to the child's record does not touch the parent's.
    TraversalState* child = TraversalState::NewTraversalState(state);
    ASSERT_NE(child, nullptr);
    Devices::NodeState* childRecord = child->SelectionState();
    EXPECT_NE(childRecord, nullptr);
    EXPECT_NE(childRecord, record);
    TraversalState* plain = TraversalState::NewTraversalState(none);
    // Reset follows whichever parent it is given. A parent without a selection state hides the
    // child's record, and a parent with one brings back childRecord itself, not a new object.
    child->Reset(plain);
    EXPECT_EQ(child->SelectionState(), nullptr) << "reset from a parent without one";
    child->Reset(state);
    EXPECT_EQ(child->SelectionState(), childRecord);
    *plain = *child;
    // Assignment between states moves the chain. Code that assigns a state must not go on
    // expecting a selection record in the source.
    EXPECT_EQ(plain->SelectionState(), childRecord) << "a copy takes the chain over";
    EXPECT_EQ(child->SelectionState(), nullptr) << "and leaves its source without";
    plain->Delete();
    child->Delete();
    state->Delete();
    GFXToolkit::Shutdown();
}

namespace
{
// Stands in for the foundation's pool creator, noting each pool asked for.
class NotingPoolCreator final : public Objects::IFixedBlockAllocatorCreator
{
public:
    // The creator in place is remembered before this object takes its position, and the destructor
    // puts it back. Such objects must therefore end in the reverse order of their making.
    NotingPoolCreator() : mReal(Objects::ObjModel::mConcurrentFixedBlockAllocatorCreator)
    {
        Objects::ObjModel::mConcurrentFixedBlockAllocatorCreator = this;
    }
    ~NotingPoolCreator() override { Objects::ObjModel::mConcurrentFixedBlockAllocatorCreator = mReal; }
    // The real creator still makes the pool, so records allocated while this object is installed
    // are ordinary ones. Only block size and block count are noted.
    Objects::IFixedBlockAllocator* Create(void* heap, size_t blockSize, int blocks, int maxChunks) override
    {
        made.emplace_back(blockSize, blocks);
        return mReal->Create(heap, blockSize, blocks, maxChunks);
    }
    // Pairs of block size and block count, in the order the pools were asked for.
    std::vector<std::pair<size_t, int>> made;

private:
    Objects::IFixedBlockAllocatorCreator* mReal;
};
} // namespace

TEST(HitRecords, RecordsComeFromPoolsOfTheirOwnSizeMadeAgainAfterARelease)
{
    GFXIntersectionCreator creator;
    // Pools are never destroyed: those replaced here stay reachable (from
    // storage that outlives the leak check at exit).
    [[maybe_unused]] static Objects::IFixedBlockAllocator* replaced[8] = {};
    // Static like the array, so the index goes on from one call to the next. Two calls with four
    // pools each fill the 8 places.
    static int kept = 0;
    auto keepPools = []
    {
        for (Objects::IFixedBlockAllocator* pool : {GFXItemIntersection::mpDefaultAllocator.load(),
                                                    GFXVertexIntersection::mpDefaultAllocator.load(),
                                                    GFXFacetIntersection::mpDefaultAllocator.load(),
                                                    GFXEdgeIntersection::mpDefaultAllocator.load()})
            if (kept < 8)
                replaced[kept++] = pool;
    };
    // Must run before the release count changes, since the next allocation of each class replaces
    // the pointer read here.
    keepPools();
    const int saved = Objects::ObjModel::mReleaseCount.load();
    // Installed before the first record is made, so that the requests for new pools pass through
    // it.
    NotingPoolCreator pools;
    // A changed release count makes every record class make its pool again.
    Objects::ObjModel::mReleaseCount.store(saved + 1);
    {
        // The records go back at the end of this block, while the raised release count is still in
        // force.
        Objects::AutoPtr<Devices::IIntersection> made[] = {
            creator.NewItemIntersection(), creator.NewVertexIntersection(), creator.NewFacetIntersection(),
            creator.NewEdgeIntersection(), creator.NewItemIntersection()};
        for (auto& record : made)
            ASSERT_NE(record.Get(), nullptr);
    }
    // The initializer list above is evaluated left to right, so the requests come as item, vertex,
    // facet, edge. The fifth record, a second item, adds no entry.
    const std::vector<std::pair<size_t, int>> expected = {{sizeof(GFXItemIntersection), 20},
                                                          {sizeof(GFXVertexIntersection), 20},
                                                          {sizeof(GFXFacetIntersection), 20},
                                                          {sizeof(GFXEdgeIntersection), 20}};
    EXPECT_EQ(pools.made, expected) << "one pool per class, the second item record from the same pool";
    // Putting the count back is a change as well, so the pools just made may be replaced in their
    // turn and are kept reachable too.
    keepPools();
    Objects::ObjModel::mReleaseCount.store(saved);
}

/*
 * Stores the results of occurrence pairs through IEAttribute::StoreResults and checks the entries,
 * links and deletions that follow, then which effect a result node is drawn with. Scene builds
 * tree nodes over two geometry nodes, and EntryOf leads from such a tree node back to its stored
 * entry. Results travel as raw pointers in the pair lists, which hold one reference to each, so a
 * result can still be questioned after it is deleted and must be released at the end of the test.
 * The effect test needs no scene.
 */
#include "hiddenline/intersection/IEAttribute.h"

#include <gtest/gtest.h>

#include <memory>

#include "MeshFixtures.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/ItemFlags.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using namespace Vyx::Graphics::IntersectionEdges;
using OccurrenceData = OccurrenceNode::OccurrenceData;

namespace
{
// A render node with a realized-data cache, and tree nodes for
// occurrences of it.
struct Scene
{
    Objects::AutoPtr<GeometryNode> first = Objects::MakeShared<GeometryNode>();
    Objects::AutoPtr<GeometryNode> second = Objects::MakeShared<GeometryNode>();
    // Held by pointer, so the addresses Add returns, and those kept in mData, stay valid while the
    // vectors grow.
    std::vector<std::unique_ptr<OccurrenceNode>> nodes;
    std::vector<std::unique_ptr<OccurrenceData>> data;

    Scene()
    {
        // Each node has a cache of its own, so dropping one node's results leaves the other's
        // attribute in place.
        first->Attributes(AttributeCache::New());
        second->Attributes(AttributeCache::New());
    }
    // A destructor's body runs before the members are destroyed, so `data` is still alive while
    // the caches go.
    ~Scene()
    {
        // The results go before the occurrences' records.
        first->Attributes(nullptr);
        second->Attributes(nullptr);
    }
    // The n-th call fills data[n], which is how tests reach an occurrence to pass as a later
    // parent. A null parent gives a top-level path; the same node may be added many times.
    OccurrenceNode* Add(GeometryNode* node, Occurrence* parent = nullptr)
    {
        data.push_back(std::make_unique<OccurrenceData>());
        data.back()->mRenderNode = node;
        data.back()->mOccurrence = Objects::MakeShared<Occurrence>(parent, node);
        nodes.push_back(std::make_unique<OccurrenceNode>());
        nodes.back()->mData = data.back().get();
        return nodes.back().get();
    }
};

// Detach leaves the caller with the one reference, to be given back with ReleaseRef.
IERenderNode* NewResult() { return Objects::MakeShared<IERenderNode>().Detach(); }

// Looks up in two steps: the attribute by render node and LOD, then the entry by render node and
// occurrence. Null means nothing is stored, as for an occurrence whose node has lost its cache.
IERenderNode::OccurrenceMapEntry* EntryOf(OccurrenceNode* n)
{
    OccurrenceData* d = n->mData.load();
    return IEAttribute::FindOccurrenceEntry(IEAttribute::FindIEAttribute(d->mRenderNode.Get(), d->mLOD),
                                            d->mRenderNode.Get(), d->mOccurrence.Get());
}
} // namespace

TEST(IEAttribute, StoredPairsLeaveEntriesAndLinkTheirResultsBothWays)
{
    Scene scene;
    OccurrenceNode* a = scene.Add(scene.first.Get());
    OccurrenceNode* b = scene.Add(scene.second.Get());
    OccurrenceNode* c = scene.Add(scene.first.Get(), scene.data[0]->mOccurrence.Get()); // a deeper path
    // Three kinds of pair: two occurrences, one occurrence with itself, and one without a result.
    // So a should end with two edges, b with one and c with none.
    ListOfOccurrencePairs pairs{{a, b, NewResult()}, {a, a, NewResult()}, {b, c, nullptr}};
    IEAttribute::StoreResults(pairs);

    // Every occurrence has its entry, also the one whose pair gave nothing.
    for (OccurrenceNode* n : {a, b, c})
        ASSERT_NE(EntryOf(n), nullptr);
    // The self pair counts once: a has the edge to b and one to itself, not three.
    EXPECT_EQ(EntryOf(a)->mEdges.size(), 2u);
    EXPECT_EQ(EntryOf(b)->mEdges.size(), 1u);
    EXPECT_TRUE(EntryOf(c)->mEdges.empty());
    // `first` carries the entries of both a and c, so there is an order to check.
    EXPECT_TRUE(IEAttribute::FindIEAttribute(scene.first.Get(), 15)->Sorted());

    IERenderNode* pairNode = pairs[0].mResult;
    IERenderNode* selfNode = pairs[1].mResult;
    ARenderNode* node = nullptr;
    Occurrence* occurrence = nullptr;
    // Side 1 is the pair's second occurrence, here b.
    ASSERT_TRUE(pairNode->GetNodeOccurrence(1, node, occurrence));
    EXPECT_EQ(node, scene.second.Get());
    EXPECT_EQ(occurrence, scene.data[1]->mOccurrence.Get());
    EXPECT_TRUE(selfNode->IsSelfIntersection());
    // A self result has no second side. The outputs still hold b's values from the call above, so
    // the null checks show that a failed call clears them.
    for (int side : {1, 2, -1})
    {
        EXPECT_FALSE(selfNode->GetNodeOccurrence(side, node, occurrence)) << side;
        EXPECT_EQ(node, nullptr);
        EXPECT_EQ(occurrence, nullptr);
    }
    for (OccurrencePair& p : pairs)
        if (p.mResult)
            p.mResult->ReleaseRef();
}

TEST(IEAttribute, DiscardingOneSidesDataDeletesItsResultsForTheOther)
{
    Scene scene;
    OccurrenceNode* a = scene.Add(scene.first.Get());
    OccurrenceNode* b = scene.Add(scene.second.Get());
    OccurrenceNode* c = scene.Add(scene.second.Get(), scene.data[1]->mOccurrence.Get());
    // b's first and last edge records go to `first`'s occurrence a.
    ListOfOccurrencePairs pairs{{a, b, NewResult()}, {b, c, NewResult()}, {b, b, NewResult()}};
    IEAttribute::StoreResults(pairs);
    // The same two occurrences the other way round, so that a is once the first and once the
    // second side of a result that must go.
    ListOfOccurrencePairs more{{b, a, NewResult()}};
    IEAttribute::StoreResults(more);
    ASSERT_EQ(EntryOf(b)->mEdges.size(), 4u);

    scene.first->Attributes(nullptr); // its realized data is discarded
    EXPECT_TRUE(pairs[0].mResult->Deleted());
    EXPECT_TRUE(more[0].mResult->Deleted());
    EXPECT_FALSE(pairs[1].mResult->Deleted());
    // Of b's four records the first and last point to deleted results; compacting leaves those of
    // the pairs (b, c) and (b, b).
    IEAttribute::CompactEdges(*EntryOf(b));
    ASSERT_EQ(EntryOf(b)->mEdges.size(), 2u);
    for (const auto& edge : EntryOf(b)->mEdges)
        EXPECT_FALSE(edge.mNode->Deleted());
    EXPECT_EQ(EntryOf(a), nullptr); // dirty again
    for (auto* list : {&pairs, &more})
        for (OccurrencePair& p : *list)
            p.mResult->ReleaseRef();
}

TEST(IEAttribute, LaterRunsAddEntriesThatAreFoundWithTheOldOnes)
{
    Scene scene;
    std::vector<OccurrenceNode*> occ;
    Occurrence* parent = nullptr;
    // Builds a chain in which each occurrence is the parent of the next, all on one render node
    // and so under one attribute.
    for (int i = 0; i < 6; ++i)
    {
        occ.push_back(scene.Add(scene.first.Get(), parent));
        parent = scene.data.back()->mOccurrence.Get();
    }
    // Stores one occurrence per run, deepest first, and after each run looks up all stored so far:
    // one at i = 5, six at i = 0.
    for (int i = 5; i >= 0; --i)
    {
        ListOfOccurrencePairs pairs{{occ[static_cast<size_t>(i)], occ[static_cast<size_t>(i)], nullptr}};
        IEAttribute::StoreResults(pairs);
        for (int j = 5; j >= i; --j)
            EXPECT_NE(EntryOf(occ[static_cast<size_t>(j)]), nullptr) << i << " " << j;
    }
    EXPECT_EQ(IEAttribute::FindIEAttribute(scene.first.Get(), 15)->Entries().size(), 6u);
}

TEST(IERenderNode, SelectedEffectOverridesTheOwnOneOnlyWhenForcedOrMissing)
{
    Objects::AutoPtr<Devices::SolidEffectInstance> own = Objects::MakeShared<Devices::SolidEffectInstance>(nullptr);
    Objects::AutoPtr<Devices::SolidEffectInstance> given = Objects::MakeShared<Devices::SolidEffectInstance>(nullptr);
    Objects::AutoPtr<IERenderNode> node(NewResult());
    // The holder has a reference of its own, so the one from NewResult is dropped here.
    node->ReleaseRef();
    Objects::AutoPtr<Devices::RenderItem> item = Objects::MakeShared<Devices::RenderItem>(nullptr, nullptr);
    node->RenderItem(item.Get());
    auto drawn = [&] { return node->RenderItem()->EffectInst(); };

    node->SelectEffectInst(given.Get(), false); // no own effect: the given one
    EXPECT_EQ(drawn(), given.Get());
    node->EffectInst(own.Get());
    EXPECT_EQ(node->EffectInst(), own.Get());
    const struct
    {
        Devices::EffectInstance* effect;
        bool force;
        Devices::EffectInstance* expected;
    } cases[] = {{nullptr, true, own.Get()}, {given.Get(), false, own.Get()}, {given.Get(), true, given.Get()}};
    // The rows run on one node, each starting from the effect the row before left on the item.
    for (const auto& c : cases)
    {
        node->SelectEffectInst(c.effect, c.force);
        EXPECT_EQ(drawn(), c.expected);
        EXPECT_EQ(node->EffectInst(), own.Get()); // the own effect stays
    }
    EXPECT_TRUE(node->Test(ItemFlag::NoCulling));
    EXPECT_EQ(node->GetInterface(IERenderNode::InterfaceID()), node.Get());
    EXPECT_NE(node->GetInterface(GeometryNode::InterfaceID()), nullptr);
    EXPECT_TRUE(node->WorldBox().IsEmpty());
}

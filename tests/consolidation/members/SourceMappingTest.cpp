/*
 * Checks the bookkeeping a mapping does for a merged node: consolidation sources that belong to
 * one node each, and multi-draw sources that collect pieces of several nodes under one effect.
 * Most tests fill a mapping through Add, then remove nodes, look draws up by effect, or copy and
 * move it, and compare counts, totals, flags and node references. The prototype test goes through
 * ConsolidatedNode instead and changes a setting shared by the whole class, which it resets with
 * null before it ends. The last test works on MultiDrawSource alone, where Merge appends pieces
 * and Remove takes them out again.
 */
#include "tests/consolidation/ConsolidationTestSupport.h"

#include "consolidation/members/ConsolidatedNode.h"
#include "consolidation/members/SourceMapping.h"

namespace ConsolidationTests
{
using SourceMappingTest = ConsolidationTest;

namespace
{
// The record holds a reference to the node as long as it lives, which the RefCount checks below
// rely on.
ConsolidationSource Source(ARenderNode* node, int first, int count)
{
    ConsolidationSource s;
    s.indexStart = first;
    s.indexCount = count;
    s.node = node;
    return s;
}

// Start and vertex fields keep their defaults, since removal goes by node and index count; the
// merge test fills them in itself.
MeshDesc Piece(ARenderNode* node, int indices)
{
    MeshDesc m;
    m.indexCount = indices;
    m.node = node;
    return m;
}

// A host mapping class whose objects the prototype makes.
class HostMapping : public SourceMapping
{
public:
    SourceMapping* GenerateMapping() override { return new HostMapping(); }
    // A plain mapping reports 0 here, so 77 shows which class an object was made from.
    int OriginalPrimitiveCount() override { return 77; }
};
} // namespace

TEST_F(SourceMappingTest, RemovingANodeDropsItsRecordsAndCountsAndClearsValid)
{
    AutoPtr<GeometryNode> a = Objects::MakeShared<GeometryNode>();
    AutoPtr<GeometryNode> b = Objects::MakeShared<GeometryNode>();
    AutoPtr<GeometryNode> stranger = Objects::MakeShared<GeometryNode>();
    SourceMapping mapping;
    EXPECT_TRUE(mapping.IsConsolidationValid());
    EXPECT_FALSE(mapping.IsVertexBufferDirty());
    EXPECT_FALSE(mapping.IsConsolidationUpdated());
    mapping.Add(Source(a.Get(), 0, 6));
    mapping.Add(Source(b.Get(), 6, 3));
    // a has records on both sides of b's. A removal that stopped at the first match would leave 21
    // - 6 = 15 indices, not 3.
    mapping.Add(Source(a.Get(), 9, 12));
    EXPECT_EQ(mapping.TotalIndexCount(), 21);
    EXPECT_EQ(mapping.SourceCount(), 0) << "counts multi-draw sources, not consolidation sources";

    EXPECT_FALSE(mapping.Remove(stranger.Get()));
    EXPECT_TRUE(mapping.IsConsolidationValid()) << "nothing removed leaves the flags";
    // Read after the Adds, so it includes the mapping's two references. The local AutoPtr keeps a
    // alive for the check after the removal.
    const int refs = a->RefCount();
    EXPECT_TRUE(mapping.Remove(a.Get()));
    EXPECT_EQ(a->RefCount(), refs - 2) << "both records of a released their reference";
    ASSERT_EQ(mapping.Sources().size(), 1u);
    EXPECT_EQ(mapping.Sources()[0].node.Get(), b.Get());
    EXPECT_EQ(mapping.TotalIndexCount(), 3);
    EXPECT_FALSE(mapping.IsConsolidationValid());

    EXPECT_TRUE(mapping.Remove(b.Get()));
    EXPECT_TRUE(mapping.Sources().empty());
    EXPECT_EQ(mapping.TotalIndexCount(), 0);
}

TEST_F(SourceMappingTest, MultiDrawPiecesOfARemovedNodeGoAndEmptyDrawsWithThem)
{
    AutoPtr<GeometryNode> a = Objects::MakeShared<GeometryNode>();
    AutoPtr<GeometryNode> b = Objects::MakeShared<GeometryNode>();
    // These hold the effects for the whole test, so the raw pointers taken from them stay valid
    // for the comparisons.
    AutoPtr<Devices::SolidEffectInstance> holdRed = Solid(1, 0, 0);
    AutoPtr<Devices::SolidEffectInstance> holdBlue = Solid(0, 0, 1);
    Devices::SolidEffectInstance* red = holdRed.Get();
    Devices::SolidEffectInstance* blue = holdBlue.Get();
    SourceMapping mapping;
    MultiDrawSource first;
    first.effect = red;
    // b's piece lies between the two of a. Removing a takes 6 + 3 of the 12 indices and leaves b's
    // 3.
    first.meshes = {Piece(a.Get(), 6), Piece(b.Get(), 3), Piece(a.Get(), 3)};
    first.indexCount = 12;
    // Set by hand so that the test can see Remove clear it: with a's pieces gone, what is left
    // need not lie back to back.
    first.contiguous = true;
    MultiDrawSource second;
    second.effect = blue;
    // a is the only node in this draw, so its removal brings the count to 0 and the draw is
    // erased.
    second.meshes = {Piece(a.Get(), 9)};
    second.indexCount = 9;
    mapping.Add(first);
    mapping.Add(second);

    EXPECT_TRUE(mapping.Remove(a.Get()));
    ASSERT_EQ(mapping.SourceCount(), 1) << "the draw left without indices is erased";
    MultiDrawSource& left = mapping.GetAt(0);
    EXPECT_EQ(left.effect, red);
    ASSERT_EQ(left.meshes.size(), 1u);
    EXPECT_EQ(left.meshes[0].node.Get(), b.Get());
    EXPECT_EQ(left.indexCount, 3u);
    EXPECT_FALSE(left.contiguous);
    EXPECT_FALSE(mapping.IsConsolidationValid());

    // A draw already at 0 indices counts as a removal even for a stranger.
    SourceMapping other;
    MultiDrawSource empty;
    empty.effect = red;
    other.Add(empty);
    AutoPtr<GeometryNode> stranger = Objects::MakeShared<GeometryNode>();
    EXPECT_TRUE(other.Remove(stranger.Get()));
    EXPECT_EQ(other.SourceCount(), 0);
    // Remove returned true although no piece of a node went, so its result alone does not mean
    // that the mapping became invalid.
    EXPECT_TRUE(other.IsConsolidationValid());
}

TEST_F(SourceMappingTest, DrawsAreFoundAndPlacedByEffect)
{
    AutoPtr<Devices::SolidEffectInstance> holdRed = Solid(1, 0, 0);
    AutoPtr<Devices::SolidEffectInstance> holdBlue = Solid(0, 0, 1);
    Devices::SolidEffectInstance* red = holdRed.Get();
    Devices::SolidEffectInstance* blue = holdBlue.Get();
    SourceMapping mapping;
    EXPECT_EQ(mapping.GetPos(red), -1);
    EXPECT_EQ(mapping.Get(red), nullptr);
    // The 5s are markers: they tell an output that was written from one that was left alone.
    int vertexEnd = 5, indexEnd = 5, vertexCount = 5;
    mapping.FindInsertionPos(red, vertexEnd, indexEnd, vertexCount);
    EXPECT_EQ(vertexEnd, -1);
    EXPECT_EQ(indexEnd, -1);
    EXPECT_EQ(vertexCount, 5) << "the third output is untouched";

    MultiDrawSource d;
    d.effect = blue;
    d.baseVertex = 10;
    d.vertexCount = 4;
    d.startIndex = 30;
    d.indexCount = 6;
    mapping.Add(d);
    // The same local is reused, so the red draw also has 4 vertices, start index 30 and 6 indices;
    // only effect and base vertex differ.
    d.effect = red;
    d.baseVertex = 100;
    mapping.Add(d);
    EXPECT_EQ(mapping.GetPos(red), 1);
    EXPECT_EQ(mapping.Get(red), &mapping.GetAt(1));
    // The ends lie one past the draw's own range: 100 + 4 = 104 for vertices and 30 + 6 = 36 for
    // indices.
    mapping.FindInsertionPos(red, vertexEnd, indexEnd, vertexCount);
    EXPECT_EQ(vertexEnd, 104);
    EXPECT_EQ(indexEnd, 36);
    EXPECT_EQ(vertexCount, 4);

    // The vertex offset comes before the index offset: 100 + 5 = 105 and 30 + 7 = 37.
    mapping.OffsetMultiDrawSource(1, 5, 7u);
    EXPECT_EQ(mapping.GetAt(1).baseVertex, 105);
    EXPECT_EQ(mapping.GetAt(1).startIndex, 37u);
    MultiDrawSource replacement;
    replacement.effect = red;
    replacement.drawIndex = 3;
    replacement.Show(false);
    mapping.Set(red, replacement);
    EXPECT_EQ(mapping.GetAt(1).drawIndex, 3);
    EXPECT_FALSE(mapping.GetAt(1).Show());
    EXPECT_EQ(mapping.GetAt(0).drawIndex, -1) << "draws of other effects keep their values";
}

TEST_F(SourceMappingTest, CopiesShareRecordsAndMovesTakeTheDraws)
{
    AutoPtr<GeometryNode> a = Objects::MakeShared<GeometryNode>();
    SourceMapping mapping;
    mapping.Add(Source(a.Get(), 0, 6));
    // Moves the flags off their initial state, so that equal flags in the copy show they were
    // copied and not just initialised alike.
    mapping.IsVertexBufferDirty(true);
    MultiDrawSource d;
    d.indexCount = 3;
    mapping.Add(d);
    const int refs = a->RefCount();

    SourceMapping copy(mapping);
    EXPECT_EQ(a->RefCount(), refs + 1) << "the copied record holds a reference of its own";
    EXPECT_EQ(copy.TotalIndexCount(), 6);
    EXPECT_EQ(copy.Flags(), mapping.Flags());
    EXPECT_EQ(copy.SourceCount(), 1);

    SourceMapping moved(std::move(copy));
    EXPECT_EQ(moved.SourceCount(), 1);
    // Only the draws of the moved-from mapping are checked; nothing here says what becomes of its
    // consolidation sources.
    EXPECT_EQ(copy.SourceCount(), 0) << "a move leaves the draws empty";
    EXPECT_EQ(moved.Sources().size(), 1u);
}

TEST_F(SourceMappingTest, NewMappingsComeFromTheInstalledPrototype)
{
    AutoPtr<ConsolidatedNode> plain = new ConsolidatedNode(nullptr);
    // With false, Get only looks up and gives null for a node without a mapping; with true it
    // makes one and attaches it.
    EXPECT_EQ(SourceMapping::Get(plain.Get(), false), nullptr);
    SourceMapping* made = SourceMapping::Get(plain.Get(), true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->OriginalPrimitiveCount(), 0);
    EXPECT_EQ(SourceMapping::Get(plain.Get(), false), made) << "the node keeps it as its entity";

    SourceMapping::CustomSourceMapping(new HostMapping());
    // A new node is needed, because plain keeps the mapping it already has whatever prototype is
    // installed later.
    AutoPtr<ConsolidatedNode> hosted = new ConsolidatedNode(nullptr);
    SourceMapping* custom = SourceMapping::Get(hosted.Get(), true);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->OriginalPrimitiveCount(), 77);

    // Null brings back the built-in class. Without this step, mappings made by later tests in the
    // same process would still be HostMapping objects.
    SourceMapping::CustomSourceMapping(nullptr);
    AutoPtr<ConsolidatedNode> again = new ConsolidatedNode(nullptr);
    SourceMapping* back = SourceMapping::Get(again.Get(), true);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->OriginalPrimitiveCount(), 0);
    // A null node gives null even when creation is asked for.
    EXPECT_EQ(SourceMapping::Get(nullptr, true), nullptr);
}
} // namespace ConsolidationTests

namespace ConsolidationTests
{
// Merged pieces start behind the last piece of the draw they join.
TEST_F(SourceMappingTest, MergedPiecesFollowTheLastPieceOfTheDraw)
{
    AutoPtr<GeometryNode> a = Objects::MakeShared<GeometryNode>();
    AutoPtr<GeometryNode> b = Objects::MakeShared<GeometryNode>();
    MultiDrawSource draw;
    // Despite its name this becomes the last piece of the draw. It ends at vertex 100 + 50 = 150
    // and index 300 + 90 = 390.
    MeshDesc first = Piece(a.Get(), 90);
    first.indexStart = 300;
    first.vertexStart = 100;
    first.vertexCount = 50;
    draw.meshes = {Piece(a.Get(), 30), first};
    // The total of 120 differs from the last piece's end at 390, so a merge that placed pieces by
    // the total would be caught.
    draw.indexCount = 120;
    draw.vertexCount = 150;
    MultiDrawSource joining;
    for (int k = 0; k < 3; ++k)
    {
        MeshDesc m = Piece(b.Get(), 6);
        // Starts count from the joining draw's own zero: indices 0, 6, 12 and vertices 0, 4, 8.
        // Merge has to shift them.
        m.indexStart = 6 * k;
        m.vertexStart = 4 * k;
        m.vertexCount = 4;
        joining.meshes.push_back(m);
    }
    joining.indexCount = 18;
    joining.vertexCount = 12;
    ASSERT_TRUE(draw.Merge(joining));
    ASSERT_EQ(draw.meshes.size(), 5u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(draw.meshes[2 + k].vertexStart, 150 + 4 * k);
        // For k = 2 the piece lands at index 390 + 12 = 402 and vertex 150 + 8 = 158.
        EXPECT_EQ(draw.meshes[2 + k].indexStart, 390 + 6 * k);
        EXPECT_EQ(draw.meshes[2 + k].node.Get(), b.Get());
    }
    EXPECT_EQ(draw.indexCount, 138u);
    EXPECT_EQ(draw.vertexCount, 162u);

    // Removing one node keeps the draw with the other's indices only.
    EXPECT_TRUE(draw.Remove(b.Get()));
    EXPECT_EQ(draw.meshes.size(), 2u);
    EXPECT_EQ(draw.indexCount, 120u);
    // No piece of b is left and the draw still has indices, so there is nothing to remove.
    EXPECT_FALSE(draw.Remove(b.Get()));
}
} // namespace ConsolidationTests

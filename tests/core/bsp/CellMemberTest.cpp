#include "core/bsp/BSPWorld.h"
#include "core/bsp/CellEntries.h"
#include "core/nodes/GeometryNode.h"

#include "tests/core/SpatialFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

using namespace SpatialFixtures;

namespace
{
struct World
{
    BSPWorld* w = new BSPWorld();
    World() { w->AddRef(); }
    ~World() { w->ReleaseRef(); }
    BSPWorld* operator->() const { return w; }
};

// Walks the tree below `cell` with its iterators, as a traversal does, so
// that pending splits and entries still to be made are made.
void Iterate(BSPCell* cell)
{
    Objects::IWorldIterator* it = cell->GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst({0, 0, 0});
    while (Objects::ISpatialNode* n = it->MoveNext())
        if (n->IsCell())
            Iterate(static_cast<BSPCell*>(n));
    it->Delete();
}

// Whether `m` holds `b` on a grid of `step` per axis, rounded outwards by
// less than one step on each side.
::testing::AssertionResult HoldsTightly(const CellMember& m, const SBox3& b, const float step[3])
{
    if (!m.IsBounded())
        return ::testing::AssertionFailure() << "no box";
    for (int a = 0; a < 3; ++a)
    {
        const double lo = m.mMin[a], hi = m.mMax[a];
        if (!(lo <= b.mMin[a] && lo + step[a] > b.mMin[a] && hi >= b.mMax[a] && hi - step[a] < b.mMax[a]))
            return ::testing::AssertionFailure() << "axis " << a << ": [" << lo << ", " << hi << "] for ["
                                                 << b.mMin[a] << ", " << b.mMax[a] << "], step " << step[a];
    }
    return ::testing::AssertionSuccess();
}

// Every entry a cell below `cell` offers is that of the member in its place:
// the member's box rounded outwards to the cell's grid, by less than a step.
// With `required`, every cell must offer entries.
void ExpectEntriesInStep(BSPCell* cell, bool required, int& members)
{
    const CellEntries* e = cell->MemberEntries();
    if (required)
    {
        ASSERT_TRUE(e || cell->MemberCount() == 0) << "cell at level " << cell->Level();
    }
    if (e)
    {
        const float step[3] = {e->Step(0), e->Step(1), e->Step(2)};
        for (int i = 0; i < cell->MemberCount(); ++i)
            ASSERT_TRUE(HoldsTightly(e->At(i), cell->Member(i)->WorldBox(), step)) << "member " << i;
    }
    members += cell->MemberCount();
    if (!cell->IsLeaf())
        for (int c = 0; c < 2; ++c)
            ExpectEntriesInStep(static_cast<BSPCell*>(cell->Child(c)), required, members);
}

// Checks the entries kept as the members changed, then those a traversal has.
void ExpectTreeInStep(BSPWorld* world, int count)
{
    int members = 0;
    ExpectEntriesInStep(world->Root(), false, members);
    Iterate(world->Root());
    members = 0;
    ExpectEntriesInStep(world->Root(), true, members);
    EXPECT_EQ(members, count);
}

// Mostly small boxes; one in eight is large enough to straddle the split
// planes of the upper cells, so that splits keep members.
SBox3 RandomBox(std::mt19937& rng)
{
    std::uniform_real_distribution<double> at(-100.0, 100.0);
    std::uniform_real_distribution<double> size(0.01, 3.0);
    const double x = at(rng), y = at(rng), z = at(rng);
    const double s = rng() % 8 == 0 ? 80.0 : size(rng);
    return Box(x, y, z, x + s, y + s * 0.7, z + s * 1.3);
}
} // namespace

TEST(CellMember, BoundsAreTheNearestFloatsOutside)
{
    const double values[] = {0.1, -0.1, 3.0, -7.25, 1e-50, -1e-50, 16777217.0, 123456.789012345, 1e300, -1e300};
    for (double v : values)
    {
        const float lo = CellMember::Down(v);
        const float hi = CellMember::Up(v);
        EXPECT_LE(double(lo), v) << v;
        EXPECT_GE(double(hi), v) << v;
        // No float lies between the bound and the value.
        if (lo != FLT_MAX && lo != -INFINITY)
        {
            EXPECT_GT(double(std::nextafter(lo, INFINITY)), v) << v;
        }
        if (hi != -FLT_MAX && hi != INFINITY)
        {
            EXPECT_LT(double(std::nextafter(hi, -INFINITY)), v) << v;
        }
        if (double(float(v)) == v)
        {
            EXPECT_EQ(lo, float(v));
            EXPECT_EQ(hi, float(v));
        }
    }
}

TEST(CellMember, OnlyBoundedPlainGeometryNodesAreMarkedPlain)
{
    Objects::AutoPtr<GeometryNode> geometry = Objects::MakeShared<GeometryNode>();
    Nodes nodes;
    BoxNode* other = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    const SBox3 bounded = Box(0, 0, 0, 1, 1, 1);
    const SBox3 notANumber = Box(0, 0, 0, NAN, 1, 1);

    const CellMember plain = CellMember::Of(geometry.Get(), bounded);
    EXPECT_TRUE(plain.IsPlainGeometry());
    EXPECT_FALSE(plain.IsPointLike());
    EXPECT_TRUE(CellMember::Of(geometry.Get(), Box(1, 2, 3, 1, 2, 3)).IsPointLike());

    EXPECT_FALSE(CellMember::Of(other, bounded).IsPlainGeometry());
    EXPECT_FALSE(CellMember::Of(geometry.Get(), SBox3()).IsPlainGeometry()) << "the empty (infinite) box";
    EXPECT_FALSE(CellMember::Of(geometry.Get(), notANumber).IsPlainGeometry());
    for (unsigned int bit : {ItemFlag::NoCulling, ItemFlag::HasStyle, ItemFlag::Billboard})
    {
        geometry->SetFlags(bit, true);
        EXPECT_FALSE(CellMember::Of(geometry.Get(), bounded).IsPlainGeometry()) << bit;
        geometry->SetFlags(bit, false);
    }
}

TEST(CellMember, EntriesFollowTheMembersThroughEveryChange)
{
    World world;
    Nodes nodes;
    std::mt19937 rng(7);
    for (int i = 0; i < 600; ++i)
        world->Add(nodes.Add(RandomBox(rng)));
    ExpectTreeInStep(world.w, 600);
    ASSERT_FALSE(world->Root()->IsLeaf());

    // Removals from the middle of cells.
    for (int i = 0; i < 600; i += 3)
        ASSERT_TRUE(world->Remove(nodes[size_t(i)]));
    ExpectTreeInStep(world.w, 400);

    // Nodes added to a split tree go down to its cells.
    for (int i = 0; i < 300; ++i)
        world->Add(nodes.Add(RandomBox(rng)));
    ExpectTreeInStep(world.w, 700);

    // Boxes changed through the world's sync.
    constexpr unsigned int kBoxChange = 0x2;
    for (int i = 1; i < 600; i += 3)
    {
        world->NodeAboutToChange(nodes[size_t(i)], kBoxChange);
        nodes[size_t(i)]->mBox = RandomBox(rng);
        world->NodeChanged(nodes[size_t(i)], kBoxChange);
    }
    ExpectTreeInStep(world.w, 700);

    // A copy keeps entries of its own members.
    World copy;
    *copy.w = *world.w;
    ASSERT_FALSE(copy->CopyFailed());
    ExpectTreeInStep(copy.w, 700);

    world->Clear();
    ExpectTreeInStep(world.w, 0);
}

TEST(CellMember, ARunHandsOutTheEntriesOfItsNodes)
{
    BSPCell* cell = new BSPCell(0);
    Nodes nodes;
    std::mt19937 rng(3);
    // The runs hand out the members the cell keeps after its split.
    for (int i = 0; i < 70; ++i)
        cell->AddMember(nodes.Add(RandomBox(rng)));
    cell->RemoveMember(nodes[5]);
    auto* it = static_cast<BSPCellIterator*>(cell->GetIterator(Objects::eSceneFilterOriginal));
    it->MoveFirst({0, 0, 0});
    int seen = 0;
    Objects::ISpatialNode* run[32];
    CellMember unpacked[32];
    const CellMember* entries = nullptr;
    const CellEntries* kept = nullptr;
    while (const int n = it->MoveNextRun(run, 32, unpacked, entries))
    {
        ASSERT_EQ(entries, unpacked);
        kept = cell->MemberEntries();
        ASSERT_NE(kept, nullptr);
        const float step[3] = {kept->Step(0), kept->Step(1), kept->Step(2)};
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(HoldsTightly(entries[i], static_cast<ARenderNode*>(run[i])->WorldBox(), step)) << i;
        seen += n;
    }
    EXPECT_EQ(seen, cell->MemberCount());
    it->Delete();
    delete cell;
}

TEST(CellMember, CellsOfDerivedClassesKeepNoEntries)
{
    OpenCell cell(0);
    Nodes nodes;
    for (int i = 0; i < 10; ++i)
        cell.AddMember(nodes.Add(Box(i, 0, 0, i + 1, 1, 1)));
    Iterate(&cell);
    EXPECT_EQ(cell.MemberEntries(), nullptr);
}

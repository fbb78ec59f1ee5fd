/*
 * Checks that a FilterNode presents a cell as a render node and settles when that cell is deleted.
 * The cells count their destructions in an int of the test, which shows the exact moment: when the
 * last filter sharing the cell goes, or when the only one takes another cell. Box and iterator are
 * answered from the cell, and both also have to work with no cell at all.
 */
#include "core/nodes/FilterNode.h"

#include "platform/objects/model/AutoPtr.h"
#include "tests/core/SpatialFixtures.h"

#include <gtest/gtest.h>

using namespace SpatialFixtures;
using Objects::ISpatialNode;

namespace
{
// A cell that counts its destructions.
class TrackedCell : public BSPCell
{
public:
    // The counter is held by reference and written in the destructor, so it has to be declared
    // before whatever ends up deleting the cell.
    explicit TrackedCell(int& deaths) : BSPCell(0), mDeaths(deaths) {}
    ~TrackedCell() override { ++mDeaths; }
    int& mDeaths;
};

// Holds one reference for the length of a scope; the release at its end is what deletes the filter
// in these tests.
struct Held
{
    FilterNode* node;
    explicit Held(FilterNode* n) : node(n) { node->AddRef(); }
    ~Held() { node->ReleaseRef(); }
    FilterNode* operator->() const { return node; }
};
} // namespace

TEST(FilterNode, WrapsItsCellAsANodeThatIsNeverCulled)
{
    int deaths = 0;
    TrackedCell* cell = new TrackedCell(deaths);
    Nodes nodes;
    cell->AddMember(nodes.Add(Box(0, 0, 0, 2, 3, 4)));
    {
        Held filter(new FilterNode(cell));
        EXPECT_TRUE(filter->TestAll(0x4000));
        EXPECT_TRUE(filter->HasChildren());
        EXPECT_FALSE(filter->IsOriginal());
        EXPECT_FALSE(filter->IsCell());
        EXPECT_EQ(filter->WorldMatrix(), nullptr);
        EXPECT_EQ(filter->WorldBox(), Box(0, 0, 0, 2, 3, 4));
        EXPECT_EQ(filter->GetInterface(FilterNode::InterfaceID()), filter.node);
        EXPECT_NE(filter->GetInterface(ARenderNode::InterfaceID()), nullptr);

        Objects::IWorldIterator* it = filter->GetIterator(Objects::eSceneFilterNoSpatial);
        it->MoveFirst({0, 0, 0});
        // The iterator gives the cell itself as the single child, not the cell's members.
        EXPECT_EQ(it->MoveNext(), static_cast<ISpatialNode*>(cell));
        EXPECT_EQ(it->MoveNext(), nullptr);
        it->Delete();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
    // The cell took a reference to its member and gave it back when it was destroyed, leaving the
    // one held by the fixture.
    EXPECT_EQ(nodes[0]->RefCount(), 1);
}

TEST(FilterNode, ReplacingTheCellDeletesTheOldOneButNeverTheOneItKeeps)
{
    int firstDeaths = 0, secondDeaths = 0;
    TrackedCell* first = new TrackedCell(firstDeaths);
    Held filter(new FilterNode(first));

    // Handing over the cell already held must not delete it, or the filter would keep a dangling
    // pointer.
    filter->ChildNode(first);
    EXPECT_EQ(firstDeaths, 0);
    EXPECT_EQ(filter->ChildNode(), first);

    TrackedCell* second = new TrackedCell(secondDeaths);
    filter->ChildNode(second);
    EXPECT_EQ(firstDeaths, 1);
    EXPECT_EQ(filter->ChildNode(), second);

    filter->ChildNode(nullptr);
    EXPECT_EQ(secondDeaths, 1);
    EXPECT_EQ(filter->ChildNode(), nullptr);
    EXPECT_TRUE(filter->WorldBox().IsEmpty());
    // A filter without a cell still says it has children; its iterator then simply ends at once.
    EXPECT_TRUE(filter->HasChildren());
    Objects::IWorldIterator* it = filter->GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), nullptr);
    it->Delete();
}

TEST(FilterNode, CopiesShareTheCellAndTheLastOneDeletesIt)
{
    int deaths = 0;
    TrackedCell* cell = new TrackedCell(deaths);
    Objects::AutoPtr<FilterNode> original = Objects::MakeShared<FilterNode>(cell);
    Objects::AutoPtr<FilterNode> copy = Objects::MakeShared<FilterNode>(*original);
    EXPECT_EQ(copy->ChildNode(), cell);

    Objects::AutoPtr<FilterNode> assigned = Objects::MakeShared<FilterNode>();
    *assigned = *copy;
    *assigned = *assigned;
    // The self-assignment above must not release the cell before taking it again.
    EXPECT_EQ(assigned->ChildNode(), cell);

    original = nullptr;
    copy = nullptr;
    // Two of the three sharers are gone; the third still keeps the cell alive.
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(assigned->WorldBox(), cell->WorldBox());
    assigned = nullptr;
    EXPECT_EQ(deaths, 1);
}

/*
 * Checks the defaults of a spatial node, the iterators over one node and over none, and the
 * lifetime of the objects that synchronize a traversal. Iterators follow one pattern: MoveFirst
 * starts, MoveNext returns nodes until it returns null, and Delete gives back an iterator made
 * with new. Sync objects are counted, and a child linked to a parent keeps that parent alive, so
 * they can outlast the iterators that supplied them.
 */
#include <gtest/gtest.h>

#include "platform/objects/Memory.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/spatial/ASynchronizedWorldIterator.h"
#include "platform/objects/spatial/EmptyIterator.h"
#include "platform/objects/spatial/ISpatialNode.h"
#include "platform/objects/spatial/ITraversalSyncObject.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "platform/objects/spatial/SingletonIterator.h"
#include "platform/objects/strings/UString.h"

using namespace Vyx;
using namespace Vyx::Objects;

namespace
{
struct Leaf : ISpatialNode
{
    bool IsCell() override { return false; }
    SBox3 WorldBox() override { return SBox3({0, 0, 0}, {1, 1, 1}); }
    IWorldIterator* GetIterator(ESceneFilter) override { return new SingletonIterator(this); }
    using ISpatialNode::GetIterator;
    bool HasChildren() override { return false; }
};
} // namespace

TEST(SpatialNode, DefaultsAndIterators)
{
    Leaf leaf;
    EXPECT_TRUE(leaf.IsOriginal());
    EXPECT_EQ(leaf.SpatialCell(), nullptr);
    EXPECT_EQ(leaf.GetInterface(Intern(u"anything")), nullptr);

    IWorldIterator* it = leaf.GetIterator(); // the default asks for the original scene
    ASSERT_NE(it, nullptr);
    it->MoveFirst({0, 0, 0});
    EXPECT_FALSE(it->IsNextDeferred());
    EXPECT_EQ(it->SyncObject(), nullptr);
    EXPECT_EQ(it->MoveNext(), &leaf);
    // The single node is handed out once and then the walk ends, until MoveFirst starts it over.
    EXPECT_EQ(it->MoveNext(), nullptr);
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), &leaf);
    it->Delete();

    SingletonIterator overNull(nullptr);
    // With no node to hand out, the walk ends at once instead of returning null as if it were a
    // node.
    EXPECT_EQ(overNull.MoveNext(), nullptr);
    IWorldIterator* empty = new EmptyIterator;
    EXPECT_EQ(empty->MoveNext(), nullptr);
    empty->Delete();
}

namespace
{
// Yields no nodes; it is here for the sync object that its base class supplies.
struct LocaleIterator : ASynchronizedWorldIterator
{
    void MoveFirst(vec3<float>) override {}
    ISpatialNode* MoveNext() override { return nullptr; }
};
} // namespace

TEST(SpatialNode, SyncObjectOutlivesItsIteratorWhileAcquired)
{
    IWorldIterator* parentIt = new LocaleIterator;
    IWorldIterator* childIt = new LocaleIterator;
    auto* parent = static_cast<TraversalSyncObject*>(parentIt->SyncObject());
    auto* child = static_cast<TraversalSyncObject*>(childIt->SyncObject());
    ASSERT_NE(child, nullptr);
    child->ParentSync(parent);
    EXPECT_EQ(parent->AcquireCount(), 2); // its iterator and the link
    child->Acquire();                     // a traversal state takes it
    // Acquiring the child also acquires its parent, so the parent's count goes from 2 to 3.
    EXPECT_EQ(parent->AcquireCount(), 3);
    childIt->Delete();
    parentIt->Delete();
    // Both objects are still alive for the state that holds the child.
    EXPECT_EQ(child->AcquireCount(), 1);
    // The parent's count fell from 3 to 1: one went with its own iterator, the other was passed on
    // when the child's iterator released the child.
    EXPECT_EQ(parent->AcquireCount(), 1);
    EXPECT_EQ(child->ParentSync(), parent);
    child->Release(); // the last release destroys both
}

TEST(SpatialNode, ASyncObjectSaysOnceWhenNothingHoldsItAnyMore)
{
    int ended = 0;
    // The creator holds the first reference, and the callback receives the pointer given as second
    // argument. Two Acquire calls make three holders, so only the third Release runs the callback.
    auto* sync = new TraversalSyncObject([](void* count) { ++*static_cast<int*>(count); }, &ended);
    sync->Acquire(); // two states of the traversal
    sync->Acquire();
    sync->Release(); // the creator's
    sync->Release();
    EXPECT_EQ(ended, 0) << "a state still holds it";
    sync->Release();
    EXPECT_EQ(ended, 1);
}

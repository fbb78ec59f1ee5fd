#include "tests/core/nodes/GeometryTestSupport.h"
#include "tests/platform/objects/TestSupport.h"

#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "platform/objects/model/AutoPtr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Fixtures;

namespace
{
bool Inside(const void* p, const void* object, size_t size)
{
    const auto* b = static_cast<const char*>(object);
    const auto* q = static_cast<const char*>(p);
    return q >= b && q < b + size;
}

const Objects::Box3 kUnit({0, 0, 0}, {1, 1, 1});
} // namespace

// A node, its first item and its cache are one block. The item keeps its
// own count: held past its node it keeps its geometry, and the block goes
// back with whichever of the two goes last, once.
TEST(GeometryNodeStorage, TheBlockGoesBackWithTheLastOfNodeAndItem)
{
    Ref<BoxMesh> mesh(kUnit);
    for (bool itemLast : {false, true})
    {
        SCOPED_TRACE(itemLast ? "item last" : "node last");
        VyxTest::CountingAllocator alloc;
        auto* node = new GeometryNode();
        node->AddRef();
        EXPECT_TRUE(Inside(node->RenderItem(), node, sizeof(GeometryNode)));
        EXPECT_TRUE(Inside(node->Attributes(), node, sizeof(GeometryNode)));
        EXPECT_NE(dynamic_cast<Devices::RenderItem*>(node->RenderItem()), nullptr);
        node->RenderGeometry(mesh);
        const int meshRefs = mesh->RefCount();
        Objects::AutoPtr<Devices::IRenderItem> item;
        if (itemLast)
            item = node->RenderItem();
        const int frees = alloc.Frees();
        node->ReleaseRef();
        if (itemLast)
        {
            EXPECT_EQ(alloc.Frees(), frees);
            EXPECT_EQ(item->RefCount(), 1);
            EXPECT_EQ(item->RenderGeometry(), mesh.get());
            item = nullptr;
        }
        EXPECT_EQ(alloc.Frees(), frees + 1);
        EXPECT_EQ(mesh->RefCount(), meshRefs - 1);
    }
}

// A node that takes another item destroys its own in place (the geometry it
// held is let go) and keeps its block until it goes itself.
TEST(GeometryNodeStorage, AReplacedOwnItemIsDestroyedInPlace)
{
    Ref<BoxMesh> mesh(kUnit);
    Objects::AutoPtr<Devices::IRenderItem> other(new Devices::RenderItem());
    VyxTest::CountingAllocator alloc;
    Ref<GeometryNode> node;
    node->RenderGeometry(mesh);
    const int meshRefs = mesh->RefCount();
    const int frees = alloc.Frees();
    ASSERT_TRUE(node->RenderItem(other));
    EXPECT_EQ(mesh->RefCount(), meshRefs - 1);
    EXPECT_EQ(alloc.Frees(), frees);
    CacheContainer c;
    ASSERT_TRUE(node->Attributes()->GetCacheContainer(c, AttributeLODList::BaseDataID(),
                                                      AttributeLODList::UnstylizedID(), 15, 1));
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c[0], static_cast<Objects::ARefCounted*>(other.Get()));
}

// A copy shares the item and takes over the cache's entries into a cache of
// its own: both outlive the node copied.
TEST(GeometryNodeStorage, ACopyOutlivesTheNodeItCopies)
{
    Ref<BoxMesh> mesh(kUnit);
    auto* node = new GeometryNode();
    node->AddRef();
    node->RenderGeometry(mesh);
    Devices::IRenderItem* item = node->RenderItem();
    auto* copy = new GeometryNode(*node);
    copy->AddRef();
    EXPECT_EQ(copy->RenderItem(), item);
    EXPECT_EQ(node->Attributes(), nullptr);
    ASSERT_NE(copy->Attributes(), nullptr);
    EXPECT_FALSE(Inside(copy->Attributes(), node, sizeof(GeometryNode)));
    node->ReleaseRef();

    EXPECT_EQ(copy->RenderGeometry(), mesh.get());
    CacheContainer c;
    ASSERT_TRUE(copy->Attributes()->GetCacheContainer(c, AttributeLODList::BaseDataID(),
                                                      AttributeLODList::UnstylizedID(), 15, 1));
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c[0], static_cast<Objects::ARefCounted*>(item));
    copy->ReleaseRef();
}

// Nodes and their items let go on two threads at once: every block goes
// back exactly once.
TEST(GeometryNodeStorage, NodeAndItemReleasedOnTwoThreads)
{
    constexpr int kNodes = 2000;
    std::vector<GeometryNode*> nodes;
    std::vector<Devices::IRenderItem*> items;
    for (int i = 0; i < kNodes; ++i)
    {
        nodes.push_back(new GeometryNode());
        nodes.back()->AddRef();
        items.push_back(nodes.back()->RenderItem());
        items.back()->AddRef();
    }
    VyxTest::CountingAllocator alloc;
    // What two threads free of their own, counted apart.
    {
        std::thread x([] {}), y([] {});
        x.join();
        y.join();
    }
    const int threadFrees = alloc.Frees();
    std::thread a([&] {
        for (GeometryNode* n : nodes)
            n->ReleaseRef();
    });
    std::thread b([&] {
        for (Devices::IRenderItem* i : items)
            i->ReleaseRef();
    });
    a.join();
    b.join();
    EXPECT_EQ(alloc.Frees() - 2 * threadFrees, kNodes);
}

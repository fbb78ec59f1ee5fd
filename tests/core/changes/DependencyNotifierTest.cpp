/*
 * Checks that a notifier works out what kind of source it was built from and passes node changes
 * on to a world, holding a reference to it from NodeAboutToChange until the matching NodeChanged.
 */
#include "tests/core/SceneFixtures.h"

#include "core/changes/DependencyNotifier.h"

#include <gtest/gtest.h>

using namespace Fixtures;

TEST(DependencyNotifier, KindsAndWorlds)
{
    Ref<TestNode> node;
    Ref<RecordingWorld> world;
    DependencyNotifier ofWorld(static_cast<Objects::IWorld*>(world));
    DependencyNotifier ofNode(static_cast<ARenderNode*>(node));
    // The static type says only that the object is reference counted, so the notifier must find
    // out for itself that it is a world.
    DependencyNotifier ofCounted(static_cast<Objects::ARefCounted*>(static_cast<Objects::IWorld*>(world)));
    EXPECT_EQ(ofWorld.SourceKind(), DependencyNotifier::eWorld);
    EXPECT_EQ(ofNode.SourceKind(), DependencyNotifier::eRenderNode);
    EXPECT_EQ(ofCounted.SourceKind(), DependencyNotifier::eWorld);
    EXPECT_EQ(ofNode.World(), nullptr);
    EXPECT_EQ(ofNode.RenderNode(), static_cast<ARenderNode*>(node));
    EXPECT_TRUE(ofWorld.IsOwner(static_cast<Objects::IWorld*>(world)));

    // About-to-change and changed come in pairs and keep the source alive between them.
    int refs = world->RefCount();
    ofWorld.NodeAboutToChange(node, 0x2);
    EXPECT_EQ(world->RefCount(), refs + 1);
    ofWorld.NodeChanged(node, 0x2);
    EXPECT_EQ(world->RefCount(), refs);
    // The recording world must have seen one call of each half of the pair.
    EXPECT_EQ(world->CountOf('a'), 1);
    EXPECT_EQ(world->CountOf('c'), 1);
}

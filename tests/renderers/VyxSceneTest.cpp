/*
 * Checks what a VyxScene builds, holds and gives up, using a recording device as its target. The
 * tests cover the parts of a new scene, the way nodes reach its world through the object manager,
 * the holding and clearing of lights, and moves. Ownership is judged from reference counts and
 * from raw pointers taken before an operation and compared after it.
 */
#include <gtest/gtest.h>

#include <utility>

#include "consolidation/world/ConsolidatedWorld.h"
#include "core/changes/StandardObjectManager.h"
#include "core/nodes/GeometryNode.h"
#include "library/GFXToolkit.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/scene/VyxScene.h"

namespace RendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

class VyxSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    // Googletest makes a new fixture object for each test, so each test gets its own device,
    // released before the suite shuts the toolkit down.
    AutoPtr<Devices::RecordingDevice> device =
        new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
};

TEST_F(VyxSceneTest, BuildsAndOwnsItsParts)
{
    VyxScene scene(device.Get());
    ASSERT_NE(scene.ObjectManager(), nullptr);
    Objects::IWorld* world = scene.World();
    ASSERT_NE(world, nullptr);
    EXPECT_NE(world->GetInterface(ConsolidatedWorld::InterfaceID()), nullptr);
    EXPECT_TRUE(world->SupportsNotification());
    EXPECT_EQ(world->RefCount(), 1) << "the manager holds the world's only reference";
    EXPECT_EQ(scene.LightCount(), 0);
    ASSERT_NE(scene.SunSky(), nullptr);
    EXPECT_FALSE(scene.SunSky()->IsYUp());
    EXPECT_FLOAT_EQ(scene.SunSky()->Parameters().multiplier, 0.025f);
    ASSERT_NE(scene.Ground(), nullptr);
    EXPECT_EQ(scene.Ground()->GroundLevel(), 0.0f);
    EXPECT_TRUE(scene.Ground()->EnableShadow());
    ASSERT_NE(scene.Camera(), nullptr);
    // 1.0471976 is pi / 3, or 60 degrees in radians.
    const Objects::ADevMatrix expected =
        Objects::ADevMatrix::ComputeFOVProjection(1.0471976f, 0.75f, 1.0f, 1000.0f, false);
    ASSERT_NE(scene.Camera()->ProjectionMatrix(), nullptr);
    EXPECT_TRUE(scene.Camera()->ProjectionMatrix()->Equals(expected));

    // Nodes reach the world through the manager.
    AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
    scene.ObjectManager()->AddNode(node.Get());
    // The world's count is read only after this call; adding the node alone is not assumed to
    // change it.
    scene.ObjectManager()->SyncChanges();
    EXPECT_EQ(world->Count(), 1);
    scene.ClearAll();
    EXPECT_EQ(world->Count(), 0);
}

TEST_F(VyxSceneTest, LightsAreHeldAndCleared)
{
    VyxScene scene(device.Get());
    // Null light data still makes a light: it is on, and its LightData is null. Two such calls
    // give two lights, not one shared entry.
    EXPECT_TRUE(scene.AddLight(nullptr));
    EXPECT_TRUE(scene.AddLight(nullptr));
    ASSERT_EQ(scene.LightCount(), 2);
    ASSERT_NE(scene.Light(1), nullptr);
    EXPECT_TRUE(scene.Light(1)->On());
    EXPECT_EQ(scene.Light(1)->LightData(), nullptr);
    EXPECT_EQ(scene.Light(2), nullptr);
    EXPECT_EQ(scene.Light(-1), nullptr);
    // One reference belongs to the scene and one to this pointer, so the count is 2. Clearing the
    // scene must drop its own and leave the light alive with 1.
    AutoPtr<LightObject> held = scene.Light(0);
    EXPECT_EQ(held->RefCount(), 2);
    scene.ClearLight();
    EXPECT_EQ(scene.LightCount(), 0);
    EXPECT_EQ(held->RefCount(), 1);
}

TEST_F(VyxSceneTest, AManagerWithoutWorldClearsOnlyTheLights)
{
    // This constructor takes a manager instead of a device. With no world behind it, ClearAll has
    // to skip the world and still empty the lights.
    VyxScene scene(new StandardObjectManager(nullptr));
    EXPECT_EQ(scene.World(), nullptr);
    scene.AddLight(nullptr);
    scene.ClearAll();
    EXPECT_EQ(scene.LightCount(), 0);
}

// A scene moves; the one moved from keeps nothing and answers null.
TEST_F(VyxSceneTest, MovesTakeEverythingOver)
{
    VyxScene a(device.Get());
    a.AddLight(nullptr);
    // Raw pointers taken before the move show that the same objects change hands and are not built
    // anew.
    IObjectManager* manager = a.ObjectManager();
    Devices::ARenderCamera* camera = a.Camera();
    VyxScene b(std::move(a));
    EXPECT_EQ(b.ObjectManager(), manager);
    EXPECT_EQ(b.Camera(), camera);
    EXPECT_EQ(b.LightCount(), 1);
    EXPECT_EQ(a.ObjectManager(), nullptr);
    EXPECT_EQ(a.World(), nullptr);
    EXPECT_EQ(a.LightCount(), 0);
    a.ClearAll(); // safe on a scene moved from

    VyxScene c(device.Get());
    // The scene assigned to already has parts of its own, so this covers replacement, unlike the
    // move construction above.
    c = std::move(b);
    EXPECT_EQ(c.ObjectManager(), manager);
    EXPECT_EQ(b.SunSky(), nullptr);
    static_assert(!std::is_copy_constructible_v<VyxScene>);
    static_assert(!std::is_copy_assignable_v<VyxScene>);
}
} // namespace RendererTests

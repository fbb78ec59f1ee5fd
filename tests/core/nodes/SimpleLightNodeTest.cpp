/*
 * Checks that a SimpleLightNode shares its light instance by reference and takes its culling state
 * along when copied or moved. The light's reference count is read after each step, so a reference
 * leaked or released twice shows up where it happens.
 */
#include "core/nodes/SimpleLightNode.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Owns one reference while in scope, which keeps a node alive even after it has been moved from.
template <class T> struct Held
{
    T* p;
    explicit Held(T* object) : p(object) { p->AddRef(); }
    ~Held() { p->ReleaseRef(); }
    T* operator->() const { return p; }
};
} // namespace

TEST(SimpleLightNode, CarriesItsLightAndCullingStateThroughCopiesAndMoves)
{
    Held<Devices::LightInstance> light(new Devices::LightInstance());
    Held<SimpleLightNode> node(new SimpleLightNode());
    EXPECT_EQ(node->GetLightInstance(), nullptr);
    EXPECT_EQ(node->GetCullingState(), 0u);
    // Its own interface must give back the very same pointer; for the two below, any non-null
    // answer will do.
    EXPECT_EQ(node->GetInterface(SimpleLightNode::InterfaceID()), node.p);
    EXPECT_NE(node->GetInterface(GeometryNode::InterfaceID()), nullptr);
    EXPECT_NE(node->GetInterface(ARenderNode::InterfaceID()), nullptr);
    EXPECT_EQ(node->ClassName(), SimpleLightNode::InterfaceID());

    node->SetLightInstance(light.p);
    // Differs from the initial 0, so a copy that forgot the culling state would be noticed.
    node->SetCullingState(0x100);
    EXPECT_EQ(light->RefCount(), 2);

    Held<SimpleLightNode> copy(new SimpleLightNode(*node.p));
    EXPECT_EQ(copy->GetLightInstance(), light.p);
    EXPECT_EQ(copy->GetCullingState(), 0x100u);
    // Held by light, node and copy.
    EXPECT_EQ(light->RefCount(), 3);

    Held<SimpleLightNode> moved(new SimpleLightNode(std::move(*copy.p)));
    EXPECT_EQ(moved->GetLightInstance(), light.p);
    EXPECT_EQ(copy->GetLightInstance(), nullptr);
    EXPECT_EQ(light->RefCount(), 3);

    Held<SimpleLightNode> target(new SimpleLightNode());
    *target.p = std::move(*moved.p);
    EXPECT_EQ(target->GetLightInstance(), light.p);
    EXPECT_EQ(moved->GetLightInstance(), nullptr);
    EXPECT_EQ(target->GetCullingState(), 0x100u);
    // Two moves have passed one reference from copy to moved to target, so there are still three
    // holders: light, node and target.
    EXPECT_EQ(light->RefCount(), 3);

    node->SetLightInstance(nullptr);
    target->SetLightInstance(nullptr);
    EXPECT_EQ(light->RefCount(), 1);
}

/*
 * Follows reference counts to show who owns the light data that light nodes and light objects
 * point to. Each test keeps one reference of its own, then copies, moves and clears the holders
 * and checks the count after each step: a copy adds a reference, a move hands one over, and
 * clearing or destroying a holder gives it back.
 */
#include "core/nodes/LightNode.h"
#include "core/nodes/LightObject.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Keeps one reference for the length of a scope. A Held is not copied here: the implicit copy
// would release without a matching AddRef.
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
    EXPECT_EQ(node->GetInterface(SimpleLightNode::InterfaceID()), node.p);
    EXPECT_NE(node->GetInterface(GeometryNode::InterfaceID()), nullptr);
    EXPECT_NE(node->GetInterface(ARenderNode::InterfaceID()), nullptr);
    EXPECT_EQ(node->ClassName(), SimpleLightNode::InterfaceID());

    node->SetLightInstance(light.p);
    node->SetCullingState(0x100);
    // One reference from the Held above and one from the node.
    EXPECT_EQ(light->RefCount(), 2);

    Held<SimpleLightNode> copy(new SimpleLightNode(*node.p));
    EXPECT_EQ(copy->GetLightInstance(), light.p);
    EXPECT_EQ(copy->GetCullingState(), 0x100u);
    EXPECT_EQ(light->RefCount(), 3);

    Held<SimpleLightNode> moved(new SimpleLightNode(std::move(*copy.p)));
    EXPECT_EQ(moved->GetLightInstance(), light.p);
    EXPECT_EQ(copy->GetLightInstance(), nullptr);
    // The move empties its source and takes over that reference, so the count stays at 3.
    EXPECT_EQ(light->RefCount(), 3);

    Held<SimpleLightNode> target(new SimpleLightNode());
    *target.p = std::move(*moved.p);
    EXPECT_EQ(target->GetLightInstance(), light.p);
    EXPECT_EQ(moved->GetLightInstance(), nullptr);
    EXPECT_EQ(target->GetCullingState(), 0x100u);
    EXPECT_EQ(light->RefCount(), 3);

    node->SetLightInstance(nullptr);
    target->SetLightInstance(nullptr);
    // The copy and moved nodes were emptied by the moves, so clearing these two leaves just the
    // test's own reference.
    EXPECT_EQ(light->RefCount(), 1);
}

TEST(LightObject, IsOnAndHoldsItsFragmentInstance)
{
    Held<Devices::AFragmentInstance> data(new Devices::AFragmentInstance());
    {
        Held<LightObject> light(new LightObject(data.p));
        EXPECT_TRUE(light->On());
        EXPECT_EQ(light->LightData(), data.p);
        EXPECT_EQ(data->RefCount(), 2);
        // A new object starts on, so only an off state can show that the copy carries it over.
        light->On(false);

        Held<LightObject> copy(new LightObject(*light.p));
        EXPECT_FALSE(copy->On());
        EXPECT_EQ(data->RefCount(), 3);
        Held<LightObject> moved(new LightObject(std::move(*copy.p)));
        EXPECT_EQ(copy->LightData(), nullptr);
        EXPECT_EQ(moved->LightData(), data.p);
        EXPECT_EQ(data->RefCount(), 3);
        *copy.p = *moved.p;
        // The earlier move left this copy empty; assigning to it makes a fourth holder beside
        // data, light and moved.
        EXPECT_EQ(data->RefCount(), 4);
    }
    EXPECT_EQ(data->RefCount(), 1);
}

/*
 * Checks how culling results reach a light. The frustum agent copies a light node's stored culling
 * code to the traversal state and passes or prunes by it. The occlusion agent turns the outcome of
 * a test into an entry in a cache: a visible light goes on at once, a hidden one is recorded and
 * waits. The waiting records are applied together, some of them switched on to bring the number of
 * lit lights up to a multiple.
 */
#include "core/nodes/SimpleLightNode.h"
#include "pipeline/lights/LightCullingCache.h"
#include "pipeline/lights/LightFrustumAgent.h"
#include "pipeline/lights/LightOcclusionAgent.h"
#include "pipeline/occlusion/OcclusionRenderItem.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentRigTestSupport.h"

namespace PipelineTests
{
namespace
{
Objects::AutoPtr<Devices::LightInstance> Light(bool enabled = true)
{
    Objects::AutoPtr<Devices::LightInstance> light = Objects::MakeShared<Devices::LightInstance>();
    light->Enabled(enabled);
    return light;
}

Objects::AutoPtr<SimpleLightNode> LightNode(Devices::LightInstance* light, ECullState code = 0)
{
    Objects::AutoPtr<SimpleLightNode> node = Objects::MakeShared<SimpleLightNode>();
    node->SetLightInstance(light);
    node->SetCullingState(code);
    return node;
}

// Makes deleted agents from the class's Clone (their destructors are protected).
template <class A> struct Agent
{
    A* agent = new A();
    // Runs also when an ASSERT leaves the test early.
    ~Agent() { agent->Delete(); }
    A* operator->() { return agent; }
};
} // namespace

TEST(LightFrustumAgentTest, PassesAndPrunesByTheStoredCullingState)
{
    Agent<LightFrustumAgent> agent;
    // Bit 0 prunes: 0x3D is 111101 and has it, 0x3E is 111110 and passes. 0x100 lies above the low
    // six bits and is pruned although its bit 0 is clear.
    const struct
    {
        ECullState code;
        EAgentControl expected;
    } cases[] = {
        {0x00, eContinue}, {0x3E, eContinue}, {0x02, eContinue}, {0x20, eContinue}, {0x3F, ePrune},
        {0x100, ePrune},   {0x01, ePrune},    {0x03, ePrune},    {0x3D, ePrune},
    };
    AgentRig rig;
    for (const auto& c : cases)
    {
        Objects::AutoPtr<SimpleLightNode> node = LightNode(nullptr, c.code);
        rig.state->SpatialNode(node);
        // No row uses 0x7F, so finding c.code afterwards proves that Visit stored it, on pruned
        // nodes too.
        rig.state->CullingState(0x7F);
        EXPECT_EQ(agent->Visit(rig.dc, rig.state, nullptr), c.expected) << std::hex << c.code;
        EXPECT_EQ(rig.state->CullingState(), c.code) << std::hex << c.code;
    }
    // A render node that is no light volume is pruned, its state untouched.
    rig.state->SpatialNode(rig.node);
    rig.state->CullingState(0x7F);
    EXPECT_EQ(agent->Visit(rig.dc, rig.state, nullptr), ePrune);
    EXPECT_EQ(rig.state->CullingState(), 0x7Fu);
    EXPECT_EQ(agent->GetDeferred(rig.dc), nullptr);
    Objects::IClone* clone = agent->Clone();
    EXPECT_NE(dynamic_cast<LightFrustumAgent*>(clone), nullptr);
    dynamic_cast<AAgent*>(clone)->Delete();
}

TEST(LightCullingCacheTest, RecordsCountAndPadToTheModulo)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    LightCullingCache cache;
    cache.Reset(2, device);
    std::vector<Objects::AutoPtr<Devices::LightInstance>> lights;
    // The 13 lights to be found visible start off and the 7 occluded ones on, so any switch shows.
    for (int i = 0; i < 20; ++i)
        lights.push_back(Light(i < 13 ? false : true));
    for (int i = 0; i < 13; ++i)
        cache.AddRecord(lights[i], true); // on at once, stamped
    // These are stored and stay on until the records are applied; Count covers them, not the 13
    // switched on at once.
    for (int i = 13; i < 20; ++i)
        cache.AddRecord(lights[i], false);
    EXPECT_EQ(cache.VisibleCount(), 13);
    EXPECT_EQ(cache.OccludedCount(), 7);
    EXPECT_EQ(cache.Count(), 7) << "storage grows past the reserved size";
    EXPECT_EQ(lights[13]->RefCount(), 2) << "a record holds its light";
    EXPECT_TRUE(lights[0]->Enabled());
    cache.AddRecord(nullptr, false);
    EXPECT_EQ(cache.OccludedCount(), 7);

    // 13 lit lights leave 13 % 8 = 5, so 3 of the 7 records are switched on to reach 16. The other
    // 4 go off; the first record is among them, while the last stays lit.
    cache.ApplyPadded(8); // r 5, pad 3, keep 4
    int on = 0;
    for (auto& l : lights)
        on += l->Enabled() ? 1 : 0;
    EXPECT_EQ(on, 16);
    EXPECT_FALSE(lights[13]->Enabled());
    EXPECT_TRUE(lights[19]->Enabled());
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(lights[13]->RefCount(), 1) << "cleared records let their lights go";

    // A padding beyond the records applies nothing and keeps them.
    cache.Reset(4, device);
    // 12 lit lights leave a remainder of 4 and need 4 more, but there is just one record.
    for (int i = 0; i < 12; ++i)
        cache.SwitchOn(lights[i]);
    cache.AddRecord(lights[12], false);
    cache.ApplyPadded(8);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_TRUE(lights[12]->Enabled());
    // With modulo 1 nothing has to be padded, so the kept record switches its light off.
    cache.ApplyPadded(0); // below 1 counts as 1
    EXPECT_FALSE(lights[12]->Enabled());
}

TEST(LightOcclusionAgentTest, AnswersSwitchLightsThroughTheCache)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    LightCullingCache cache;
    cache.Reset(8, device);
    // Declared after the cache, so it is destroyed first: its input is given a bare pointer to the
    // cache.
    Agent<LightOcclusionAgent> agent;
    Devices::AParameter* input = agent->Inputs()[LightOcclusionAgent::CacheInputName()];
    ASSERT_NE(input, nullptr);
    input->AsPointer(&cache);

    auto off = Light(false);
    auto node = LightNode(off);
    auto* monitor = new OcclusionMonitor();
    node->AddIDeleteAttachment(OcclusionMonitor::AttachmentKey(), monitor);
    agent->OnVisible(node);
    EXPECT_TRUE(off->Enabled());
    EXPECT_EQ(cache.VisibleCount(), 1);
    EXPECT_EQ(monitor->testInterval.load(), 4) << "a visible light is tested every fourth visit";

    auto notTested = Light(false);
    auto other = LightNode(notTested);
    // With no test result the light is treated as visible.
    agent->OnNotTested(other);
    EXPECT_TRUE(notTested->Enabled());
    EXPECT_EQ(cache.VisibleCount(), 2);

    auto hidden = Light(true);
    auto hiddenNode = LightNode(hidden);
    agent->OnOccluded(hiddenNode);
    EXPECT_EQ(cache.OccludedCount(), 1);
    ASSERT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache[0].light, hidden.Get());
    EXPECT_TRUE(hidden->Enabled()) << "recorded, switched only when the run applies the records";

    // Nodes that are no light volume, or carry no light, change nothing.
    AgentRig rig;
    auto empty = LightNode(nullptr);
    Objects::ISpatialNode* nodes[] = {rig.node.Get(), empty.Get(), nullptr};
    for (Objects::ISpatialNode* n : nodes)
    {
        agent->OnVisible(n);
        agent->OnNotTested(n);
        agent->OnOccluded(n);
    }
    EXPECT_EQ(cache.VisibleCount(), 2);
    EXPECT_EQ(cache.OccludedCount(), 1);
}

TEST(LightOcclusionAgentTest, VolumesClearOfPlaneZeroAreTestedAgainstTheStencil)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    ADrawContext* dc = NewContext(device);
    Agent<LightOcclusionAgent> agent;
    ASSERT_NE(agent->StencilState(), nullptr);
    // Equality with reference 1 on both faces passes just the pixels marked 1 in the stencil, and
    // depth writes are off, so drawing the volume leaves the depth buffer as it was.
    const Devices::ADepthStencilState& s = agent->StencilState()->DepthStencilState();
    EXPECT_TRUE(s.stencilEnable);
    EXPECT_EQ(s.front.func, Devices::eCompareEqual);
    EXPECT_EQ(s.back.func, Devices::eCompareEqual);
    EXPECT_EQ(s.reference, 1);
    EXPECT_FALSE(s.depthWrite);

    for (ECullState code : {ECullState(0x02), ECullState(0x01)})
    {
        TraversalState* state = NewRootState();
        auto node = LightNode(nullptr, code);
        state->SpatialNode(node);
        // Set by hand because no frustum agent runs here to copy the code from the node.
        state->CullingState(code);
        agent->IssueQuery(*dc, state);
        ASSERT_EQ(state->RenderItems().Count(), 1);
        auto* item = dynamic_cast<OcclusionRenderItem*>(state->RenderItems()[0]);
        ASSERT_NE(item, nullptr);
        // Bit 0 set, as in 0x01, selects the device's ZLessNoW state; with it clear, as in 0x02,
        // the agent's own stencil state is used.
        if (code & 1)
            EXPECT_EQ(item->DepthState(), Devices::AcquireRenderState(device, Objects::Intern(u"ZLessNoW")));
        else
            EXPECT_EQ(item->DepthState(), agent->StencilState());
        state->Delete();
    }
    dc->ReleaseRef();
}
} // namespace PipelineTests

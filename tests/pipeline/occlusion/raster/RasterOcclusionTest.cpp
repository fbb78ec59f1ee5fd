/*
 * Tests the raster occlusion and the two agents built on it against a recording device that plays
 * the GPU's part: its instanced draws write 1 into the bound slot buffer for boxes whose centre a
 * test has listed as visible. Boxes are queued through the traversal state's current box, Flush
 * draws them and reads the slots back, and the answers arrive by key through callbacks. The later
 * tests run the occlusion inside a pipeline pass over geometry nodes, where one OcclusionStatus
 * shared by both agents carries the results from one pass to the next.
 */
#include <functional>
#include <mutex>
#include <set>

#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/occlusion/OcclusionStatus.h"
#include "pipeline/occlusion/raster/GPURasterOcclusion.h"
#include "pipeline/occlusion/raster/RasterOcclusionAgent.h"
#include "pipeline/occlusion/raster/RasterOcclusionCullAgent.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace PipelineTests
{
namespace
{
// The shader writes no slots itself, as the marking is done in DrawMesh. The gIDOffset parameter
// still matters, because DrawMesh looks it up by this name to find the slot of its first instance.
const char* kRasterEffect = R"(@effect RasterOcclusion
@parameter int gIDOffset 0

@common
uniform mat4 WorldViewProjection;
uniform int gIDOffset;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }
@fragment
out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// A recording device of feature level 50 under another class name than the
// OpenGL-core one. Its instanced draws mark, in the bound slot buffer, the
// slot of every box whose centre the test chose as visible.
class MarkingDevice : public Devices::RecordingDevice
{
public:
    explicit MarkingDevice(const Vyx::wchar* className = u"MarkingDevice", int level = 50)
        : RecordingDevice(className, false, 64, 64), mLevel(level)
    {
        // The effect is acquired under its name while the device is being built, so this is done
        // before a test constructs an occlusion on the device.
        Caches().Effects().Acquire(kRasterEffect, std::strlen(kRasterEffect),
                                   Objects::Intern(u"RasterOcclusion"), nullptr, 0, this);
    }
    int FeatureLevel() const override { return mLevel; }
    // Records the draw as usual, then marks slots the way the GPU would: instance i belongs to
    // slot gIDOffset + i, so with an offset of 4 the first box of the draw marks slot 4. Slots are
    // set to 1 and never cleared here, so an unmarked slot keeps whatever the buffer held before.
    void DrawMesh(ADrawContext& dc, Vyx::Objects::EPrimitiveType type, Devices::AVertexBuffer* vertices,
                  Devices::AIndexBuffer* indices, Devices::AVertexBuffer* instances) override
    {
        RecordingDevice::DrawMesh(dc, type, vertices, indices, instances);
        const Devices::EffectInstance* effect = ActiveInstance();
        Devices::AParameter* offset = effect ? effect->Parameter(Objects::Intern(u"gIDOffset")) : nullptr;
        auto* slots = BoundUnorderedAccessViewCount() > 0
                          ? dynamic_cast<Devices::AStructuredBuffer*>(BoundUnorderedAccessView(0))
                          : nullptr;
        // Draws without instances, without the offset parameter or without a structured buffer as
        // the first unordered access view are recorded but neither counted nor marked.
        if (!instances || !offset || !slots)
            return;
        ++instancedDraws;
        const auto* data = static_cast<const float*>(instances->Map(0, 1));
        // Held while the slots are written through the raw pointer that Data() gives.
        std::lock_guard<std::mutex> lock(slots->Lock());
        auto* values = reinterpret_cast<uint32_t*>(slots->Data());
        for (int i = 0; data && i < instances->VertexCount(); ++i)
        {
            // Each instance takes six floats, the first being the centre's x. The exact lookup in
            // a set of floats works because BoxAt uses quarters around whole numbers, which have
            // no rounding error: for x = 4 the bounds 3.75 and 4.25 have their middle at exactly
            // 4.
            const float x = data[i * 6];
            const int slot = offset->AsInt() + i;
            // The upper bound keeps a draw with more instances than remaining slots from writing
            // past the end of the buffer.
            if (visibleCentres.count(x) && slot < slots->Count())
                values[slot] = 1;
        }
        instances->UnMap(0);
    }
    std::set<float> visibleCentres;
    int instancedDraws = 0;

private:
    int mLevel;
};

// The answers the raster occlusion gave, by key.
struct Answers
{
    // Guards the writes made by the callbacks. The tests read the map without it, after the call
    // that delivers the answers has returned.
    std::mutex lock;
    std::map<void*, bool> visible;
    // Static so that it can be registered as a plain callback; self is the Answers pointer handed
    // over at registration.
    static void Visible(void* self, void* key) { static_cast<Answers*>(self)->Set(key, true); }
    static void Occluded(void* self, void* key) { static_cast<Answers*>(self)->Set(key, false); }
    // A second answer for the same key overwrites the first, so the size of the map counts
    // distinct keys, not callbacks.
    void Set(void* key, bool v)
    {
        std::lock_guard<std::mutex> guard(lock);
        visible[key] = v;
    }
};

// Unit boxes centred at x = 0, 1, 2, ... on the z = 0 plane (the camera looks
// at the origin from z = -10).
Objects::SBox3 BoxAt(float x)
{
    // Each side is 0.5 long, so boxes at neighbouring whole numbers do not touch: the one at 0
    // ends at 0.25 and the one at 1 begins at 0.75.
    return Objects::SBox3(vec3<double>{x - 0.25, -0.25, -0.25}, vec3<double>{x + 0.25, 0.25, 0.25});
}

class RasterOcclusionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = Objects::MakeShared<MarkingDevice>();
        dc = NewContext(device);
        LookAtOrigin(*dc);
        state = NewRootState();
    }
    void TearDown() override
    {
        // The state and the context are raw pointers and are given up by hand. The device sits in
        // an AutoPtr member, which is destroyed only after TearDown, so it is still held here.
        state->Delete();
        dc->ReleaseRef();
    }
    // Makes an occlusion with the given batch size and slots per buffer. Each one made by a test
    // reports into the same answers map, so a test that makes several has to clear the map in
    // between.
    Objects::AutoPtr<GPURasterOcclusion> Occlusion(int batch, int buffer)
    {
        Objects::AutoPtr<GPURasterOcclusion> o =
            Objects::MakeShared<GPURasterOcclusion>(*device, batch, buffer);
        o->OnVisibleCallBacks().Add(&Answers::Visible, &answers);
        o->OnOccludedCallBacks().Add(&Answers::Occluded, &answers);
        return o;
    }
    EOcclusionTestResult Request(GPURasterOcclusion& o, const Objects::SBox3& box, void* key)
    {
        // The box travels in the state, not as an argument, so it has to be set before the
        // request. BoxAgent does the same job in a pipeline pass.
        state->CurrentBox(box);
        return o.RequireOcclusionTest(*dc, *state, key);
    }
    Objects::AutoPtr<MarkingDevice> device;
    ADrawContext* dc = nullptr;
    TraversalState* state = nullptr;
    Answers answers;
    // Only the addresses serve as keys; the values are never read.
    int keys[16] = {};
};
} // namespace

TEST_F(RasterOcclusionTest, TheOpenGLDeviceAndLowFeatureLevelsAreRefused)
{
    EXPECT_TRUE(Occlusion(4, 6)->Enabled());
    // Each entry differs from the accepted device in one respect only: the first in its class
    // name, the second in its feature level. A refusal can therefore be put down to that one
    // difference.
    const struct
    {
        const Vyx::wchar* name;
        int level;
    } refused[] = {{u"VirtualDeviceGLCore", 50}, {u"MarkingDevice", 45}};
    for (const auto& r : refused)
    {
        Objects::AutoPtr<MarkingDevice> other = Objects::MakeShared<MarkingDevice>(r.name, r.level);
        Objects::AutoPtr<GPURasterOcclusion> o = Objects::MakeShared<GPURasterOcclusion>(*other, 4, 6);
        EXPECT_FALSE(o->Enabled()) << r.level;
        o->Enabled(true);
        EXPECT_FALSE(o->Enabled()) << "cannot be enabled on a refused device";
    }
}

TEST_F(RasterOcclusionTest, BatchesShareBuffersAndMarkedSlotsAnswerVisible)
{
    // Centre 1 falls in the middle of the first batch and centre 4 is the only box of the second,
    // so the marks reach the right keys only if the second batch's slot offset is applied as well.
    device->visibleCentres = {1.0f, 4.0f};
    // Five boxes in batches of 4 give one batch of 4 and one of 1. Six slots hold both, since 4 +
    // 1 = 5, so one buffer is drawn. Four slots are filled by the first batch, so the second needs
    // a buffer of its own.
    for (int bufferCapacity : {6, 4})
    {
        answers.visible.clear();
        Objects::AutoPtr<GPURasterOcclusion> o = Occlusion(4, bufferCapacity);
        o->Begin();
        EXPECT_TRUE(o->Flush(*dc)) << "nothing requested: nothing to do";
        EXPECT_EQ(o->DrawnBufferCount(), 0);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(Request(*o, BoxAt(float(i)), &keys[i]), eOcclusionQueued);
        EXPECT_EQ(o->PendingBatchCount(), 2) << "4 and 1 boxes";
        // Cleared after the requests, so that the lines counted below come from the flush alone.
        device->ClearLog();
        ASSERT_TRUE(o->Flush(*dc));
        EXPECT_EQ(o->DrawnBufferCount(), bufferCapacity == 6 ? 1 : 2);
        EXPECT_EQ(o->PendingBatchCount(), 0);
        ASSERT_EQ(answers.visible.size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(answers.visible[&keys[i]], i == 1 || i == 4)
                << i << " with buffers of " << bufferCapacity;
        int readBacks = 0;
        for (const std::string& line : device->Log())
            readBacks += line.find("CommandMode 2") != std::string::npos ? 1 : 0;
        EXPECT_EQ(readBacks, o->DrawnBufferCount()) << "the command-mode call before each read-back";
        o->End();
    }
}

TEST_F(RasterOcclusionTest, FlatBoxesAndBoxesAroundTheEyeAreNotTested)
{
    Objects::AutoPtr<GPURasterOcclusion> o = Occlusion(4, 8);
    o->Begin();
    // This box has no extent along z, while the next one spans z from -11 to -9 and so encloses
    // the eye at z = -10.
    const Objects::SBox3 flat(vec3<double>{0, 0, 0}, vec3<double>{1, 1, 0});
    const Objects::SBox3 aroundEye(vec3<double>{-1, -1, -11}, vec3<double>{1, 1, -9});
    EXPECT_EQ(Request(*o, flat, &keys[0]), eOcclusionNotTested);
    EXPECT_EQ(Request(*o, aroundEye, &keys[1]), eOcclusionNotTested);
    // A box that is not tested gets no callback either, so the return value of the request is all
    // the caller learns about it. The flush still succeeds with nothing queued.
    EXPECT_TRUE(o->Flush(*dc));
    EXPECT_TRUE(answers.visible.empty());
    EXPECT_EQ(device->instancedDraws, 0);
}

TEST_F(RasterOcclusionTest, ABatchLargerThanABufferIsAnsweredVisible)
{
    // Six boxes fit in one batch of up to 8 but not in a buffer of 4 slots. No centre is listed as
    // visible and nothing is drawn, so the visible answers cannot come from marked slots; they are
    // the fallback that hides nothing by mistake.
    Objects::AutoPtr<GPURasterOcclusion> o = Occlusion(8, 4);
    o->Begin();
    for (int i = 0; i < 6; ++i)
        Request(*o, BoxAt(float(i)), &keys[i]);
    ASSERT_TRUE(o->Flush(*dc));
    ASSERT_EQ(answers.visible.size(), 6u) << "every key is answered, none is lost";
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(answers.visible[&keys[i]]);
    EXPECT_EQ(device->instancedDraws, 0);
}

TEST_F(RasterOcclusionTest, TheDeviceGetsItsTargetsAndViewportBack)
{
    Objects::AutoPtr<GPURasterOcclusion> o = Occlusion(4, 8);
    // Four different numbers, and below an enabled blend target, so that a state left behind by
    // the flush would show in the comparisons.
    const float viewport[4] = {2, 3, 40, 50};
    device->Viewport(viewport);
    Devices::ABlendState blend;
    blend.targets[0].enable = true;
    device->SetBlendState(blend);
    Devices::ATarget* target = device->BoundTarget(0);
    o->Begin();
    Request(*o, BoxAt(0), &keys[0]);
    ASSERT_TRUE(o->Flush(*dc));
    float now[4];
    device->GetViewport(now);
    EXPECT_EQ(std::vector<float>(now, now + 4), std::vector<float>(viewport, viewport + 4));
    EXPECT_EQ(device->BoundTarget(0), target);
    // A slot buffer left bound would stay within reach of later draws; this device itself looks at
    // the first view on each draw.
    EXPECT_EQ(device->BoundUnorderedAccessViewCount(), 0);
    EXPECT_TRUE(device->BlendState() == blend);
}

// A pass over geometry nodes: the cull agent, a box agent (the boxes the
// raster occlusion measures), the test agent and a probe that records the
// nodes drawn.
namespace
{
class BoxAgent : public AAgent
{
public:
    Objects::IClone* Clone() override { return new BoxAgent(); }
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        // A state without a render node keeps the current box it had.
        if (ARenderNode* node = state->RenderNode())
            state->CurrentBox(node->WorldBox());
        return eContinue;
    }
};

class DrawnProbe : public AAgent
{
public:
    // The copy starts with an empty list, so visits made on a clone would not show in the probe
    // that RasterPass reads.
    Objects::IClone* Clone() override { return new DrawnProbe(); }
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        drawn.push_back(state->RenderNode());
        return eContinue;
    }
    std::vector<ARenderNode*> drawn;
};

// Wires one pipeline and keeps raw pointers to three of its agents, so that a test can change
// their inputs and read the probe between passes.
struct RasterPass
{
    APipeline pipeline;
    RasterOcclusionCullAgent* cull = new RasterOcclusionCullAgent();
    RasterOcclusionAgent* test = new RasterOcclusionAgent();
    DrawnProbe* probe = new DrawnProbe();

    RasterPass(ARasterOcclusion* occlusion, OcclusionStatus* status)
    {
        auto* agents = new ListOfAgents();
        // The order matters: the cull agent can drop a node before any work is done on it, the box
        // has to be set before the test agent uses it, and the probe comes last so that it sees
        // only what the others let through.
        agents->Add(cull);
        agents->Add(new BoxAgent());
        agents->Add(test);
        agents->Add(probe);
        pipeline.Agents(agents);
        pipeline.MultiThreaded(false);
        // Both agents get the same status object. This is how a result found by the test agent in
        // one pass reaches the cull agent in the next.
        cull->Inputs()[Objects::Intern(u"OcclusionCullStatus")]->AsCountedObject(status);
        test->Inputs()[Objects::Intern(u"OcclusionTestStatus")]->AsCountedObject(status);
        test->Inputs()[Objects::Intern(u"RasterOcclusion")]->AsCountedObject(occlusion);
    }
    void Set(AAgent* agent, const Vyx::wchar* name, bool value)
    {
        agent->Inputs()[Objects::Intern(name)]->AsBool(value);
    }
    // Clears the probe first, so the returned copy covers this pass alone. Each pass gets a new
    // root state; what is remembered between passes lives in the status and the occlusion.
    std::vector<ARenderNode*> Run(ADrawContext& dc, Objects::IWorld* world)
    {
        probe->drawn.clear();
        pipeline.Run(dc, NewRootState(), world);
        return probe->drawn;
    }
};

struct Nodes
{
    std::vector<ARenderNode*> nodes;
    explicit Nodes(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            auto* node = new GeometryNode();
            // Holds a reference for as long as the scene lives, given back in the destructor, so
            // the raw node pointers in the tests stay valid across passes.
            node->AddRef();
            Objects::SBox3 box = BoxAt(float(i));
            node->WorldBox(box);
            nodes.push_back(node);
        }
    }
    ~Nodes()
    {
        for (ARenderNode* n : nodes)
            n->ReleaseRef();
    }
    ListWorld World() { return ListWorld(nodes.data(), 0, int(nodes.size())); }
};

bool Has(const std::vector<ARenderNode*>& drawn, ARenderNode* node)
{
    return std::count(drawn.begin(), drawn.end(), node) > 0;
}
} // namespace

TEST_F(RasterOcclusionTest, AgentsCullByTheSharedHistoryAndDrawNewVisiblesLate)
{
    Nodes scene(3);
    ARenderNode* a = scene.nodes[0];
    ARenderNode* b = scene.nodes[1];
    ARenderNode* c = scene.nodes[2];
    c->SetFlags(ItemFlag::NoRasterOcclusion, true);
    ListWorld world = scene.World();
    Objects::AutoPtr<GPURasterOcclusion> occlusion = Occlusion(8, 16);
    Objects::AutoPtr<OcclusionStatus> status = Objects::MakeShared<OcclusionStatus>();
    RasterPass pass(occlusion, status);

    // Pass 1: every node is seen for the first time, drawn and tested; b is
    // found occluded; c is never tested.
    device->visibleCentres = {0.0f};
    auto drawn = pass.Run(*dc, &world);
    EXPECT_TRUE(Has(drawn, a) && Has(drawn, b) && Has(drawn, c));
    EXPECT_TRUE(status->IsVisible(a, 0));
    EXPECT_FALSE(status->IsVisible(b, 0));
    EXPECT_TRUE(status->IsVisible(c, 0)) << "kept out of raster occlusion";
    // Only b counts: a was marked visible and c was never asked about.
    EXPECT_EQ(occlusion->InvisibleNodeCount(), 1u);

    // Pass 2: the cull agent drops b; the test agent never sees it.
    drawn = pass.Run(*dc, &world);
    EXPECT_FALSE(Has(drawn, b));
    // No test ran for b in this pass, so its history is still what pass 1 left. That is why the
    // next pass defers invisible nodes instead of dropping them.
    EXPECT_FALSE(status->IsVisible(b, 0));

    // Pass 3, deferring invisibles: b comes back after the rest, is tested,
    // found visible now and drawn late in the same pass.
    pass.Set(pass.cull, u"DeferInvisibles", true);
    device->visibleCentres = {0.0f, 1.0f};
    drawn = pass.Run(*dc, &world);
    ASSERT_TRUE(Has(drawn, b));
    // Being last in the list shows that b was drawn late, after the nodes that were visible all
    // along.
    EXPECT_EQ(drawn.back(), b);
    EXPECT_TRUE(status->IsVisible(b, 0));

    // Without drawing new visibles, a node occluded before and visible now is
    // drawn only from the next pass on.
    pass.Set(pass.cull, u"DeferInvisibles", true);
    pass.Set(pass.test, u"DrawNewVisibles", false);
    device->visibleCentres = {0.0f};
    // Pass 3 left b visible, so this run is needed to turn its history back to occluded before the
    // run under test begins.
    pass.Run(*dc, &world); // b occluded again
    device->visibleCentres = {0.0f, 1.0f};
    drawn = pass.Run(*dc, &world);
    EXPECT_FALSE(Has(drawn, b));
    EXPECT_TRUE(status->IsVisible(b, 0));
    drawn = pass.Run(*dc, &world);
    EXPECT_TRUE(Has(drawn, b));
}

namespace
{
// A raster occlusion whose flushes fail, answering nothing.
class FailingOcclusion : public ARasterOcclusion
{
public:
    EOcclusionTestResult RequireOcclusionTest(ADrawContext&, TraversalState&, void* key) override
    {
        keys.push_back(key);
        return eOcclusionQueued;
    }
    bool Flush(ADrawContext&) override { return Answer(); }
    bool Flush(ADrawContext&, DrawContextPool&, bool) override { return Answer(); }
    // Reports each queued key as visible before it returns false, so no key is left waiting
    // although the flush fails, and the list is empty afterwards.
    bool Answer()
    {
        for (void* key : keys)
            OnVisible(key);
        keys.clear();
        return false;
    }
    std::vector<void*> keys;
};
} // namespace

TEST_F(RasterOcclusionTest, AFailedFlushSwitchesRasterOcclusionOffAfterThePass)
{
    Nodes scene(2);
    ListWorld world = scene.World();
    Objects::AutoPtr<FailingOcclusion> occlusion = Objects::MakeShared<FailingOcclusion>();
    Objects::AutoPtr<OcclusionStatus> status = Objects::MakeShared<OcclusionStatus>();
    RasterPass pass(occlusion, status);
    pass.Run(*dc, &world);
    EXPECT_FALSE(occlusion->Enabled());
    EXPECT_EQ(occlusion->OnVisibleCallBacks().Count(), 0) << "the agent's callbacks are taken out";
    // The next pass tests nothing; the cull agent keeps culling by the flags.
    bool* flag = nullptr;
    // The first pass answered visible for both nodes, so one flag is set to occluded by hand
    // through the pointer that Find hands out. If the node is then missing from the next pass,
    // only the cull agent can have dropped it.
    status->Find(flag, scene.nodes[1], 0);
    *flag = false;
    auto drawn = pass.Run(*dc, &world);
    EXPECT_FALSE(pass.test->Enabled());
    EXPECT_TRUE(occlusion->keys.empty());
    EXPECT_FALSE(Has(drawn, scene.nodes[1]));
    EXPECT_TRUE(Has(drawn, scene.nodes[0]));
}

} // namespace PipelineTests

#include <map>
#include <mutex>

#include "platform/devices/buffers/VertexBuffer.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"

namespace PipelineTests
{
namespace
{
// Records what reaches it: per node, the culling state, the geometry level
// and the number of render items.
class ProbeAgent : public AAgent
{
public:
    struct Seen
    {
        unsigned cull;
        int geomLOD;
        int items;
    };
    Objects::IClone* Clone() override { return new ProbeAgent(); }
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        seen[state->RenderNode()] = {state->CullingState(), state->GeomLOD(), state->RenderItems().Count()};
        return eContinue;
    }
    std::map<ARenderNode*, Seen> seen;

private:
    std::mutex mLock;
};

const std::string kProbedList =
    "DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,SwapAgent,"
    "TextureAgent,TextAgent,ProbeAgent,DrawAgent";

void RegisterProbe()
{
    if (!Objects::ObjModel::Factory()->Find(Objects::Intern(u"ProbeAgent")))
        Objects::ObjModel::Factory()->AddObject(Objects::Intern(u"ProbeAgent"), new ProbeAgent());
}

// A recording device with the test camera (256 x 256 pixels).
struct RecordingRig
{
    Devices::RecordingDevice* device;
    ADrawContext* dc;
    RecordingRig()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>().Detach();
        dc = NewContext(device);
        LookAtOrigin(*dc);
        dc->ViewportSize(256, 256);
    }
    ~RecordingRig()
    {
        dc->ReleaseRef();
        device->ReleaseRef();
        Devices::Sys::Shutdown();
    }
};
} // namespace

TEST(StandardAgentList, PrunesChoosesLevelsSwapsInCachedItemsAndDraws)
{
    RecordingRig rig;
    RegisterProbe();
    Devices::EffectInstance* red = SolidOn(*rig.device, 1, 0, 0);
    QuadScene scene;
    GeometryNode* visible = scene.Add(-2, -2, 2, 2, 0, red);
    GeometryNode* second = scene.Add(3, 3, 4, 4, 5, red);
    GeometryNode* outside = scene.Add(100, -1, 101, 1, 0, red);
    GeometryNode* hidden = scene.Add(-1, -1, 1, 1, 0, red);
    hidden->SetFlags(ItemFlag::NotDrawn, true);
    GeometryNode* tiny = scene.Add(-0.01f, -0.01f, 0.01f, 0.01f, 30, red); // invisible band
    GeometryNode* imposter = scene.Add(-0.2f, -0.2f, 0.2f, 0.2f, 30, red); // imposter band
    ListWorld world = scene.World();

    NamedPipeline p(kProbedList);
    p.Run(*rig.dc, &world);
    auto* probe = p.Find<ProbeAgent>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->seen.size(), 2u);
    ASSERT_TRUE(probe->seen.count(visible));
    ASSERT_TRUE(probe->seen.count(second));
    EXPECT_EQ(probe->seen[visible].cull, 0x80u);
    EXPECT_EQ(probe->seen[visible].geomLOD, 8) << "pixel size 72: raw 7.2 in the mid band";
    EXPECT_EQ(probe->seen[visible].items, 1) << "the node's cached item at LOD 15";
    for (ARenderNode* gone : {static_cast<ARenderNode*>(outside), static_cast<ARenderNode*>(hidden),
                              static_cast<ARenderNode*>(tiny), static_cast<ARenderNode*>(imposter)})
        EXPECT_FALSE(probe->seen.count(gone));
    EXPECT_EQ(rig.dc->SceneFilter(), int(Objects::eSceneFilterDrawing));

    // Two quads and one instanced draw of the imposter boxes.
    EXPECT_EQ(DrawLines(*rig.device).size(), 3u);
    auto* imposters = p.Find<ImposterAgent>();
    ASSERT_NE(imposters->LastInstanceBuffer(), nullptr);
    EXPECT_EQ(imposters->LastInstanceBuffer()->VertexCount(), 1);
    EXPECT_EQ(imposters->DrawnBoxCount(), 1);
    EXPECT_EQ(imposters->CollectedCount(), 0);
}

TEST(StandardAgentList, LODsFollowTheStrategyInTheAgentsInput)
{
    RecordingRig rig;
    RegisterProbe();
    Devices::EffectInstance* red = SolidOn(*rig.device, 1, 0, 0);
    QuadScene scene;
    GeometryNode* visible = scene.Add(-2, -2, 2, 2, 0, red);
    SchemaNode* own = Objects::MakeShared<SchemaNode>(5).Detach(); // the scene holds its reference
    scene.Add(-1, -1, 1, 1, 1, red, own);
    ListWorld world = scene.World();
    NamedPipeline p(kProbedList);
    auto* width = new ScreenWidthLODStrategy();
    p.Find<LODAgent>()->Inputs()[LODAgent::StrategyInputName()]->AsCountedObject(width);
    p.Run(*rig.dc, &world);
    auto* probe = p.Find<ProbeAgent>();
    // Screen size 2 * 0.5 * sqrt(8) / 10: area 0.0628 below the full area
    // 0.1, so 16 * ln(0.0628 * 327680) / ln 32768 = 14.7 (the high band).
    EXPECT_EQ(probe->seen[visible].geomLOD, 10);
    EXPECT_EQ(probe->seen[own].geomLOD, 5);
    EXPECT_EQ(probe->seen[own].items, 1);
}

TEST(StandardAgentList, HostNodesThatAreNeverCulledPassTheCullingAgents)
{
    RecordingRig rig;
    RegisterProbe();
    QuadScene scene;
    GeometryNode* far = scene.Add(100, -1, 101, 1, 0, SolidOn(*rig.device, 0, 1, 0));
    far->SetFlags(ItemFlag::NoCulling, true);
    ListWorld world = scene.World();
    NamedPipeline p(kProbedList);
    p.Run(*rig.dc, &world);
    ASSERT_TRUE(p.Find<ProbeAgent>()->seen.count(far));
    EXPECT_EQ(DrawLines(*rig.device).size(), 1u);
}

class StandardAgentListGL : public DeviceTests::GLDeviceTest
{
};

TEST_F(StandardAgentListGL, DrawsTheVisibleNodesOnly)
{
    ADrawContext* dc = NewContext(&Device());
    LookAtOrigin(*dc);
    QuadScene scene;
    scene.Add(-2, -2, 2, 2, 0, SolidOn(Device(), 1, 0, 0));
    // Beside the view: pruned, although its quad would cover the left edge.
    scene.Add(-40, -1, -11, 1, 0, SolidOn(Device(), 0, 1, 0));
    ListWorld world = scene.World();
    NamedPipeline p(kStandardList);
    p.Run(*dc, &world);
    // The quad covers +-0.2 of the view around the centre (pixels 26 to 38).
    EXPECT_TRUE(DeviceTests::IsColour(At(32, 32), 255, 0, 0));
    EXPECT_TRUE(DeviceTests::IsColour(At(1, 32), 0, 0, 255)) << "the pruned node left the clear colour";
    EXPECT_TRUE(DeviceTests::IsColour(At(20, 32), 0, 0, 255));
    dc->ReleaseRef();
}

TEST_F(StandardAgentListGL, ImposterBandIsDrawnAsOneInstancedBoxDraw)
{
    ADrawContext* dc = NewContext(&Device());
    LookAtOrigin(*dc);
    QuadScene scene;
    NamedPipeline p(kStandardList);
    // Far small quads: pixel sizes 1 to 4 (64 pixels wide): the imposter band.
    for (int i = 0; i < 3; ++i)
        scene.Add(-12.0f + 10.0f * float(i), -1.0f, -10.0f + 10.0f * float(i), 1.0f, 30,
                  SolidOn(Device(), 1, 0, 0));
    ListWorld world = scene.World();
    p.Run(*dc, &world);
    auto* imposters = p.Find<ImposterAgent>();
    EXPECT_EQ(imposters->DrawnBoxCount(), 3);
    // The boxes are drawn in the basic material's grey, not the quads' red:
    // the one left of the centre covers pixels 30 and 31.
    const DeviceTests::Pixel box = At(31, 32);
    EXPECT_GT(box.g, 0);
    EXPECT_EQ(box.r, box.g);
    EXPECT_TRUE(DeviceTests::IsColour(At(36, 32), 0, 0, 255));
    dc->ReleaseRef();
}
} // namespace PipelineTests

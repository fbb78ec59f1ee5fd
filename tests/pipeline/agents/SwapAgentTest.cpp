#include "core/nodes/AttributeCache.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"

namespace PipelineTests
{
namespace
{
class InvisibleEffect : public Devices::EffectInstance
{
public:
    InvisibleEffect() : EffectInstance(nullptr) {}
    bool IsInvisible() const override { return true; }
};

// A swap agent visiting one geometry node's state on a recording device.
struct SwapRig
{
    Devices::RecordingDevice* device;
    ADrawContext* dc;
    SwapAgent* agent = new SwapAgent();
    QuadScene scene;
    GeometryNode* node;
    TraversalState* state = NewRootState();

    SwapRig()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>().Detach();
        dc = NewContext(device);
        node = scene.Add(-1, -1, 1, 1, 0, SolidOn(*device, 1, 0, 0));
        state->SpatialNode(node);
    }
    ~SwapRig()
    {
        state->Delete();
        agent->Delete();
        dc->ReleaseRef();
        device->ReleaseRef();
        Devices::Sys::Shutdown();
    }
    EAgentControl Visit()
    {
        state->RenderItems().Clear();
        agent->BeginPass(*dc, nullptr, false);
        EAgentControl r = agent->Visit(*dc, state, nullptr);
        agent->EndPass(*dc, nullptr);
        return r;
    }
};
} // namespace

TEST(SwapAgent, LooksUpTheChosenLevelOnlyForNodesWithLevels)
{
    SwapRig rig;
    auto* coarse = new Devices::RenderItem(SolidOn(*rig.device, 0, 1, 0), nullptr);
    rig.node->Attributes()->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(), coarse,
                                     3, false, 1);
    rig.state->GeomLOD(3);
    EXPECT_EQ(rig.Visit(), eContinue);
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    EXPECT_EQ(rig.state->RenderItems()[0], rig.node->RenderItem()) << "no levels: LOD 15";
    rig.node->HasLODs(true);
    rig.Visit();
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    EXPECT_EQ(rig.state->RenderItems()[0], coarse);

    rig.state->CullingState(0x200);
    rig.Visit();
    EXPECT_EQ(rig.state->RenderItems().Count(), 0) << "a held-back node is not realized";
}

TEST(SwapAgent, CopiesTheNodesDrawingAttributes)
{
    SwapRig rig;
    rig.node->Priority(4);
    rig.node->SetFlags(ItemFlag::NoReceiveShadow | ItemFlag::PreserveDrawOrder, true);
    rig.Visit();
    EXPECT_EQ(rig.state->DepthPriority(), 4);
    EXPECT_FALSE(rig.state->ReceiveShadow());
    EXPECT_TRUE(rig.state->PreserveDrawOrder());
}

TEST(SwapAgent, InvisibleItemsAreNulledOnlyInDrawingPasses)
{
    SwapRig rig;
    rig.node->RenderItem()->EffectInst(new InvisibleEffect());
    rig.dc->IsDrawing(false);
    rig.Visit();
    EXPECT_NE(rig.state->RenderItems()[0], nullptr);
    rig.dc->IsDrawing(true);
    rig.Visit();
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    EXPECT_EQ(rig.state->RenderItems()[0], nullptr);
}

TEST(SwapAgent, OverrideEffectDecidesTheChannelsToComplete)
{
    SwapRig rig;
    Devices::ARenderEffect* basic =
        rig.device->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
    ASSERT_NE(basic, nullptr);
    Objects::AutoPtr<Devices::EffectInstance> lit(basic->NewInstance());
    Devices::IRenderGeom* mesh = rig.node->RenderGeometry();
    ASSERT_FALSE(mesh->VertexFormat()->Contains(Devices::eUsageNormal));
    rig.dc->OverrideEffectInstance(lit.Get());
    rig.Visit();
    EXPECT_TRUE(mesh->VertexFormat()->Contains(Devices::eUsageNormal));

    // Switched off, nothing is completed.
    SwapRig off;
    off.agent->Inputs()[SwapAgent::EnableComputeMissingChannelName()]->AsBool(false);
    off.dc->OverrideEffectInstance(lit.Get());
    off.Visit();
    EXPECT_FALSE(off.node->RenderGeometry()->VertexFormat()->Contains(Devices::eUsageNormal));
}

TEST(SwapAgent, ClonesTakeThePrototypesInputValues)
{
    SwapRig rig;
    rig.agent->Inputs()[SwapAgent::UseStyleGraphName()]->AsBool(false);
    rig.agent->Inputs()[SwapAgent::EnableComputeMissingChannelName()]->AsBool(false);
    auto* clone = static_cast<SwapAgent*>(rig.agent->Clone());
    EXPECT_FALSE(clone->UseStyleGraph());
    EXPECT_FALSE(clone->EnableComputeMissingChannel());
    EXPECT_NE(&clone->Inputs(), &rig.agent->Inputs());
    EXPECT_EQ(clone->Inputs().Count(), 3);
    EXPECT_FALSE(clone->BeginPass(*rig.dc, nullptr, false));
    clone->Delete();
}
} // namespace PipelineTests

#include "tests/platform/devices/DeviceTestSupport.h"

#include <vector>

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/system/Sys.h"

namespace LODWorldTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// Boxes with several effects under shared groups in a LOD-consolidated
// world, drawn on the OpenGL-core device merged (scene filter 1) and as
// added (filter 0).
class GLLODConsolidationTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        DeviceTests::GLDeviceTest::SetUpTestSuite();
        GFXToolkit::Initialize();
    }
    static void TearDownTestSuite()
    {
        GFXToolkit::Shutdown();
        DeviceTests::GLDeviceTest::TearDownTestSuite();
    }
    void TearDown() override { APipeline::Terminate(); }

    static Devices::IRenderGeom* Box(const vec3<float>& lo, const vec3<float>& hi)
    {
        std::vector<float> xyz;
        for (int i = 0; i < 8; ++i)
        {
            xyz.push_back((i & 1) ? hi.x : lo.x);
            xyz.push_back((i & 2) ? hi.y : lo.y);
            xyz.push_back((i & 4) ? hi.z : lo.z);
        }
        const std::vector<uint32_t> indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        return DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, xyz, indices);
    }

    std::vector<uint8_t> Draw(LODConsolidatedWorld& world, bool merged)
    {
        auto* list = new ListOfAgents();
        for (const wchar* name : {merged ? u"DrawFilterAgent" : u"ConsolidationFilterAgent",
                                  u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
            list->AddAgent(Objects::Intern(name));
        APipeline pipeline;
        pipeline.Agents(list);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
        Devices::Sys::NextFrameStamp();
        pipeline.Run(
            *dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            &world);
        Devices::ATarget* target = Device().RenderTarget(0);
        std::vector<uint8_t> pixels(static_cast<size_t>(target->Width()) * target->Height() * 4);
        EXPECT_TRUE(Device().ReadPixels(target, 0, 0, target->Width(), target->Height(), pixels.data(),
                                        static_cast<size_t>(target->Width()) * 4));
        return pixels;
    }
};

TEST_F(GLLODConsolidationTest, MergedBoxesUnderSharedGroupsGiveTheImageOfTheBoxesAsAdded)
{
    DeviceTests::ReportCapture reports;
    AutoPtr<LODConsolidatedWorld> world = new LODConsolidatedWorld();
    Devices::EffectInstance* effects[3] = {DeviceTests::Solid(Device(), 1, 0, 0),
                                           DeviceTests::Solid(Device(), 0, 1, 0),
                                           DeviceTests::Solid(Device(), 0, 0, 1)};
    // One row of three boxes in a shared group, seen through two paths, and
    // three boxes of their own.
    auto group = []
    {
        AutoPtr<GroupNode> g = Objects::MakeShared<GroupNode>();
        g->World(new ARenderList(nullptr, false));
        return g;
    };
    AutoPtr<GroupNode> row = group();
    std::vector<AutoPtr<GeometryNode>> nodes;
    auto box = [&](int effect, float x, float y)
    {
        AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
        node->RenderItem(
            new Devices::RenderItem(effects[effect], Box({-0.25f, -0.25f, 0.1f}, {0.25f, 0.25f, 0.5f})));
        node->WorldMatrix(new Objects::SharedMatrix(
                              Objects::ADevMatrix::Translation({x, y, 0.05f * static_cast<float>(effect)})),
                          true);
        nodes.push_back(node);
        return node.Get();
    };
    for (int x = 0; x < 3; ++x)
        row->AddChild(box(x, -0.6f + 0.6f * x, -0.6f), false);
    AutoPtr<GroupNode> left = group();
    AutoPtr<GroupNode> right = group();
    left->AddChild(row.Get(), false);
    right->AddChild(row.Get(), false);
    right->AddChild(box(2, 0.6f, 0.6f), false);
    world->Add(left.Get());
    world->Add(right.Get());
    for (int x = 0; x < 2; ++x)
        world->Add(box(x, -0.6f + 0.6f * x, 0.6f));

    const std::vector<uint8_t> asAdded = Draw(*world, false);
    const std::vector<uint8_t> merged = Draw(*world, true);
    ASSERT_EQ(asAdded.size(), merged.size());
    int coloured = 0, differing = 0;
    for (size_t i = 0; i < asAdded.size(); i += 4)
    {
        const bool background = asAdded[i] == 0 && asAdded[i + 1] == 0 && asAdded[i + 2] == 0;
        coloured += background ? 0 : 1;
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(asAdded[i + c]) - int(merged[i + c])) > 2)
            {
                ++differing;
                break;
            }
    }
    EXPECT_GT(coloured, 1000) << "the boxes cover much of the target";
    // Vertices moved on the processor may round differently from the same
    // move on the device: a few edge pixels may differ.
    EXPECT_LE(differing, 40) << differing << " pixels differ";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace LODWorldTests

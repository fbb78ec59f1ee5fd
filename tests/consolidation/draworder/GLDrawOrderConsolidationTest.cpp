/*
 * Draws four overlapping quads through a draw-order world and reads pixels back to learn which
 * quad ended up in front. The fixture builds the quads and keeps them alive, then runs a fixed
 * chain of agents whose first entry alone varies and picks the plain or the merged view. The test
 * repeats the same scene over grouping, segment kind and filter, so one expected picture holds for
 * eight rounds. Besides the colours it checks that nothing was reported and that the world's count
 * of merged items agrees with the sum over its segments.
 */
#include "tests/platform/devices/DeviceTestSupport.h"

#include <string>
#include <vector>

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "core/drawOrder/DrawOrderWorld.h"
#include "core/drawOrder/DrawZDepthSegment.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/Sys.h"

namespace DrawOrderConsolidationTests
{
namespace
{
using namespace Vyx;
using namespace Vyx::Graphics;
using DeviceTests::IsColour;
using Objects::AutoPtr;

// A draw-order world of overlapping quads drawn on the OpenGL-core device
// with plain segments and with consolidated ones, as added (scene filter 0)
// and merged (filter 1). Merged, the quads stand at the far plane unless the
// merged vertices carry their nodes' depths in the draw-order channel.
class GLDrawOrderConsolidationTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        // The toolkit is initialised on top of the device suite, so teardown runs in the opposite
        // order and shuts the toolkit down first.
        DeviceTests::GLDeviceTest::SetUpTestSuite();
        GFXToolkit::Initialize();
    }
    static void TearDownTestSuite()
    {
        GFXToolkit::Shutdown();
        DeviceTests::GLDeviceTest::TearDownTestSuite();
    }
    void TearDown() override { APipeline::Terminate(); }

    // A quad over the whole height between two x values, its draw-order
    // channel at 1, solid and drawn at its draw-order depth.
    GeometryNode* Quad(float x0, float x1, float r, float g, float b)
    {
        Devices::SolidEffectInstance* effect = DeviceTests::Solid(Device(), r, g, b);
        effect->UseDrawOrderZ(true);
        Devices::VertexBufferBuilder vb(
            Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFDrawOrder));
        // The corners run bottom left, top left, top right, bottom right; the triangles 0-1-2 and
        // 0-2-3 below share the diagonal from corner 0 to corner 2.
        const float corners[4][2] = {{x0, -1}, {x0, 1}, {x1, 1}, {x1, -1}};
        for (const auto& c : corners)
        {
            vb.AddPosition(c[0], c[1], 0.5f);
            // Each vertex of each quad gets the same value here and the same z above, so the
            // stacking seen in the picture can't come from the meshes themselves.
            vb.DrawOrderZ(1.0f);
        }
        Devices::IndexBufferBuilder ib(8, false);
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            ib.AddIndex(i);
        AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
        node->RenderItem(new Devices::RenderItem(
            effect, new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(),
                                            ib.ToIndexBuffer(nullptr, false))));
        // The local pointer lets go on return, so this list is what keeps the returned raw pointer
        // valid for the caller.
        mNodes.push_back(node);
        return node.Get();
    }

    // Renders one frame of the world. An agent name that can't be added is reported by name, but
    // the run still goes ahead with the remaining agents.
    void Draw(Objects::IWorld* world, const char16_t* filterAgent)
    {
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Black is none of the four quad colours, so a quad that fails to draw can't pass for a
        // drawn one.
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
        APipeline pipeline;
        auto* list = new ListOfAgents();
        for (const char16_t* name :
             {filterAgent, u"DrawOrderWorldParentAgent", u"RealizeBoxAgent", u"SwapAgent",
              u"DrawOrderWorldSetZAgent", u"DrawOrderWorldTransparencyAgent", u"DrawAgent"})
            EXPECT_TRUE(list->AddAgent(Objects::Intern(name))) << OS::Utf16ToUtf8(name);
        pipeline.Agents(list);
        Devices::Sys::NextFrameStamp();
        pipeline.Run(
            *dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            world);
    }

    std::vector<AutoPtr<GeometryNode>> mNodes;
    std::vector<AutoPtr<GroupNode>> mGroups;
};

TEST_F(GLDrawOrderConsolidationTest, ConsolidatedSegmentsKeepTheHostsOrder)
{
    // Each quad added itself, or under a group of its own (merged as an
    // occurrence at its group's depth).
    for (bool grouped : {false, true})
        for (bool consolidated : {false, true})
            for (const char16_t* filter : {u"ConsolidationFilterAgent", u"DrawFilterAgent"})
            {
                // Hides the fixture's method of the same name, hence the explicit this-> inside.
                // The return type is spelled out because the two branches return pointers to
                // different node classes.
                auto Quad = [&](float x0, float x1, float r, float g, float b) -> ARenderNode*
                {
                    GeometryNode* quad = this->Quad(x0, x1, r, g, b);
                    if (!grouped)
                        return quad;
                    AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();
                    group->World(new ARenderList(nullptr, false));
                    group->AddChild(quad, true);
                    mGroups.push_back(group);
                    return group.Get();
                };
                // Declared before the world, so reports raised while the world is built are caught
                // too.
                DeviceTests::ReportCapture reports;
                AutoPtr<DrawOrderWorld> world(
                    new DrawOrderWorld(&Device(), 0, consolidated, 1048576, 1.0f / 8388608));
                ASSERT_EQ(world->IsConsolidated(), consolidated);
                // Left pair: the node added later, at the front, covers. Right
                // pair: the node added later goes to the back and is covered.
                ASSERT_TRUE(world->AddAtFront(Quad(-1.0f, -0.25f, 1, 1, 0)));
                ASSERT_TRUE(world->AddAtFront(Quad(-0.75f, 0.0f, 0, 1, 1)));
                ASSERT_TRUE(world->AddAtFront(Quad(0.0f, 0.75f, 1, 0, 1)));
                ASSERT_TRUE(world->AddAtBack(Quad(0.25f, 1.0f, 1, 1, 1)));
                Draw(world.Get(), filter);
                const std::string what = std::string(grouped ? "grouped, " : "") +
                                         (consolidated ? "consolidated" : "plain") + " segments, " +
                                         OS::Utf16ToUtf8(filter);
                // On a target 64 pixels wide, columns 4 and 60 fall near x = -0.86 and 0.89, where
                // one quad stands alone. Columns 16 and 48 fall near -0.48 and 0.52, inside the
                // overlaps -0.75 to -0.25 and 0.25 to 0.75, where the draw order decides.
                EXPECT_TRUE(IsColour(At(4, 32), 255, 255, 0)) << what;
                EXPECT_TRUE(IsColour(At(16, 32), 0, 255, 255))
                    << what << ": the later node covers the earlier";
                EXPECT_TRUE(IsColour(At(48, 32), 255, 0, 255)) << what << ": the node behind is covered";
                EXPECT_TRUE(IsColour(At(60, 32), 255, 255, 255)) << what;
                EXPECT_TRUE(reports.reports.empty()) << what << ": " << reports.Joined();
                // The world counts what its segments merged.
                uint64_t segments = 0;
                // A segment that is null, has no world or has a world of another kind adds
                // nothing, so plain segments leave the sum at zero.
                for (int i = 0; i < world->SegmentCount(); ++i)
                    if (Objects::IWorld* own = world->Segment(i) ? world->Segment(i)->World() : nullptr)
                        if (auto* lod = static_cast<LODConsolidatedWorld*>(
                                own->GetInterface(LODConsolidatedWorld::InterfaceID())))
                            segments += lod->SizeofConsolidatedItems(Devices::eMemoryScopeSystem);
                EXPECT_EQ(world->SizeofConsolidatedItems(Devices::eMemoryScopeSystem), segments) << what;
                const bool merged = consolidated && std::u16string(filter) == u"DrawFilterAgent"; // filter 1: merged
                // Just two of the eight rounds, consolidated with the draw filter, grouped or not,
                // may have merged anything; a matching picture alone wouldn't show that merging
                // took place.
                EXPECT_EQ(segments > 0, merged) << what;
            }
}
} // namespace
} // namespace DrawOrderConsolidationTests

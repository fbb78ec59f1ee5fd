#include <gtest/gtest.h>

#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/SwapAgent.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"
#include "symbolization/fragments/LineWeightFragment.h"
#include "symbolization/fragments/SymbolizationFragment.h"
#include "symbolization/resources/LineStroke.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/stylization/lines/LineTestSupport.h"
#include "tests/symbolization/SymbolizationTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
Devices::OutParameter* CacheOut(StyleFragment& f)
{
    return static_cast<Devices::OutParameter*>(
        f.Output(StyleFragment::OutputCacheID())->GetInterface(Devices::OutParameter::InterfaceID()));
}

void Connect(StyleFragment& from, StyleFragment& to)
{
    Devices::FragmentGraph::Connect(CacheOut(from), static_cast<Devices::InParameter*>(to.Input(
                                                        StyleFragment::InputCacheID())
                                                        ->GetInterface(Devices::InParameter::InterfaceID())));
}

class SymbolizedSwapTest : public LibraryTest
{
protected:
    // The graph that strokes a node's lines with `stroke` and widens them,
    // in pixels (taken to the screen first, m2s set to that step) or in
    // model space (m2s null).
    static Objects::AutoPtr<StyleGraph> StrokeGraph(LineStroke* stroke, ModelToScreenLineFragment** m2sOut)
    {
        Objects::AutoPtr<StyleGraph> graph(new StyleGraph());
        auto* to = new ToStylizationDataTypeFragment();
        auto* symbolize = new SymbolizationFragment();
        auto* weight = new LineWeightFragment();
        symbolize->Input(SymbolizationFragment::LineStrokeName())->AsCountedObject(stroke);
        ModelToScreenLineFragment* m2s = m2sOut ? new ModelToScreenLineFragment() : nullptr;
        if (m2s)
        {
            Connect(*to, *m2s);
            Connect(*m2s, *symbolize);
        }
        else
            Connect(*to, *symbolize);
        Connect(*symbolize, *weight);
        graph->AddGraph(CacheOut(*weight), false);
        EXPECT_TRUE(StyleFragment::BuildCacheDependency(graph.Get()));
        if (m2sOut)
            *m2sOut = m2s;
        return graph;
    }
};

// A line node whose style graph takes its lines to the screen, lays a
// stroke on them and widens them: the swap agent binds the system's engine
// to the graph and records the screen-space result.
TEST_F(SymbolizedSwapTest, TheSwapBindsTheEngineAndWidensTheNodesLines)
{
    Objects::AutoPtr<Devices::RecordingDevice> device(new Devices::RecordingDevice(u"RecordingDevice", false, 200, 100));
    Objects::AutoPtr<Devices::ADrawContext> dc(Objects::MakeShared<Devices::ADrawContext>(device.Get()));
    Objects::AutoPtr<Objects::SharedMatrix> view(new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
        vec3<float>(0.5f, 0.5f, 5), vec3<float>(0.5f, 0.5f, 0), vec3<float>(0, 1, 0))));
    Objects::AutoPtr<Objects::SharedMatrix> projection(
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(0.8f, 2.0f, 0.5f, 50.0f, true)));
    dc->ViewMatrix(view.Get());
    dc->ProjMatrix(projection.Get());
    Objects::AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
    Objects::AutoPtr<GeometryNode> node(Objects::MakeShared<GeometryNode>());
    auto mesh = Testing::LineMesh(Testing::Square(), {0, 1, 1, 2, 2, 3, 3, 0});
    node->RenderItem(new Devices::RenderItem(effect.Get(), mesh.Get()));

    Objects::AutoPtr<LineStroke> stroke(new LineStroke());
    stroke->LineWeightInDeviceUnits(6.0);
    ModelToScreenLineFragment* m2s = nullptr;
    Objects::AutoPtr<StyleGraph> graph = StrokeGraph(stroke.Get(), &m2s);
    node->Style(graph.Get());

    SwapAgent* agent = new SwapAgent();
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    state->SpatialNode(node.Get());
    agent->BeginPass(*dc, nullptr, false);
    agent->Visit(*dc, state, nullptr);
    agent->EndPass(*dc, nullptr);

    Devices::AParameter* bound = graph->Input(SymbolizationFragment::SymbolEngineName());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->AsPointer(), static_cast<void*>(Devices::Sys::StyleEngine()));
    EXPECT_EQ(graph->ResultSpace(), StyleGraph::eResultScreenSpace);
    EXPECT_TRUE(m2s->ForceRegenerate());
    // The square's four sides, widened with round joins: one triangle item.
    ASSERT_EQ(state->RenderItems().Count(), 1);
    Devices::IRenderItem* item = state->RenderItems()[0];
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(static_cast<int>(item->RenderGeometry()->PrimitiveType()) & 0xfff, Objects::EPRIMITIVE_TRIANGLELIST);
    EXPECT_GT(item->RenderGeometry()->VertexCount(), 16);

    // An engine that does not regenerate leaves the must-recompute answer false.
    Engine().RegenerateStylization(false);
    EXPECT_FALSE(m2s->ForceRegenerate());
    Engine().RegenerateStylization(true);
    state->Delete();
    agent->Delete();
}

// A thick line whose centre line lies just outside the view while its stroke
// reaches in is drawn: the stroke's weight, which the symbolization gives the
// graph's bounds modifier, widens the node's box for the culling. The lines
// are stroked in model space: a stroke 2 units wide.
TEST_F(SymbolizedSwapTest, AThickLineIsNotCulledWhileItsStrokeReachesIntoTheView)
{
    Objects::AutoPtr<Devices::RecordingDevice> device(
        new Devices::RecordingDevice(u"RecordingDevice", false, 256, 256));
    Objects::AutoPtr<Devices::ADrawContext> dc(Objects::MakeShared<Devices::ADrawContext>(device.Get()));
    dc->ViewportSize(256, 256);
    Objects::AutoPtr<Devices::EffectInstance> red(PipelineTests::SolidOn(*device, 1, 0, 0));
    Objects::AutoPtr<GeometryNode> node(Objects::MakeShared<GeometryNode>());
    auto mesh = Testing::LineMesh({-5, 0, 0, 5, 0, 0}, {0, 1});
    node->RenderItem(new Devices::RenderItem(red.Get(), mesh.Get()));
    Objects::AutoPtr<LineStroke> stroke(new LineStroke());
    stroke->LineWeightInDeviceUnits(2.0);
    Objects::AutoPtr<StyleGraph> graph = StrokeGraph(stroke.Get(), nullptr);
    node->Style(graph.Get());
    ARenderNode* nodes[] = {node.Get()};
    ListWorld world(nodes, 0, 1);
    PipelineTests::NamedPipeline pipeline("RealizeBoxAgent,FrustumAgent,SwapAgent,DrawAgent");
    // An orthographic view 20 units (256 pixels) square centred on (0, y).
    auto drawnFrom = [&](float y)
    {
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, y, -10.0f}, {0.0f, y, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection =
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(20.0f, 20.0f, 1.0f, 50.0f, true));
        Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(view, projection);
        camera->Activate(*dc);
        device->ClearLog();
        pipeline.Run(*dc, &world);
        return !PipelineTests::DrawLines(*device).empty();
    };
    EXPECT_TRUE(drawnFrom(0.0f)); // in the middle: the graph runs and learns its stroke
    EXPECT_EQ(graph->BoundsModifier(), 2.0);
    EXPECT_EQ(graph->ResultSpace(), StyleGraph::eResultModelSpace);
    // The view's edge at y = -0.5: the centre line 0.5 beyond it, the stroke
    // 1 to either side.
    EXPECT_TRUE(drawnFrom(-10.5f));
    // 2 units beyond the edge: culled.
    EXPECT_FALSE(drawnFrom(-12.0f));
}
} // namespace
} // namespace Vyx::Graphics

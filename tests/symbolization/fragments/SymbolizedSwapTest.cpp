#include <gtest/gtest.h>

#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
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

    Objects::AutoPtr<StyleGraph> graph(new StyleGraph());
    auto* to = new ToStylizationDataTypeFragment();
    auto* m2s = new ModelToScreenLineFragment();
    auto* symbolize = new SymbolizationFragment();
    auto* weight = new LineWeightFragment();
    Objects::AutoPtr<LineStroke> stroke(new LineStroke());
    stroke->LineWeightInDeviceUnits(6.0);
    symbolize->Input(SymbolizationFragment::LineStrokeName())->AsCountedObject(stroke.Get());
    Connect(*to, *m2s);
    Connect(*m2s, *symbolize);
    Connect(*symbolize, *weight);
    graph->AddGraph(CacheOut(*weight), false);
    ASSERT_TRUE(StyleFragment::BuildCacheDependency(graph.Get()));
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
} // namespace
} // namespace Vyx::Graphics

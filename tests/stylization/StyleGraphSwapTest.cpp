/*
 * Sends one line node through the swap agent on a recording device and checks which render items
 * end up in the traversal state and which step results stay in the node's attribute cache. A small
 * rig owns the device, camera, node and agent and runs one pass per visit. The tests set a style
 * graph on the node or on the agent, change it through change packets, or write it to XML and read
 * it back. Cached results are looked up by an ID made of the fragment's name, a dot and its class
 * name.
 */
#include <gtest/gtest.h>

#include "core/changes/ChangePacket.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/ItemFlags.h"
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
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/StringBuilder.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ScreenToModelLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"
#include "stylization/items/StylizedLineItem.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Objects::Intern;

// This output carries the cache IDs of the step's results as a string array, which the XML test
// reads directly.
Devices::OutParameter* CacheOut(StyleFragment& f)
{
    return static_cast<Devices::OutParameter*>(
        f.Output(StyleFragment::OutputCacheID())->GetInterface(Devices::OutParameter::InterfaceID()));
}

// The output of the first fragment feeds the input of the second, so a chain is built by calling
// this once for each neighbouring pair.
void Connect(StyleFragment& from, StyleFragment& to)
{
    Devices::FragmentGraph::Connect(CacheOut(from), static_cast<Devices::InParameter*>(to.Input(
                                                        StyleFragment::InputCacheID())
                                                        ->GetInterface(Devices::InParameter::InterfaceID())));
}

// One line node visited by a swap agent on a recording device.
struct SwapRig
{
    Objects::AutoPtr<Devices::RecordingDevice> device;
    Objects::AutoPtr<Devices::ADrawContext> dc;
    Objects::AutoPtr<Devices::EffectInstance> effect{new Devices::EffectInstance(nullptr)};
    Objects::AutoPtr<GeometryNode> node;
    // The agent and the state are plain pointers; the destructor gives both back through Delete.
    SwapAgent* agent = new SwapAgent();
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));

    SwapRig()
    {
        Devices::Sys::Initialize();
        // The 200 by 100 size matches the aspect ratio of 2.0 given to the projection below.
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 200, 100);
        // Detach leaves one counted reference and the smart pointer adds its own; the ReleaseRef
        // that follows drops the extra one.
        dc = Objects::MakeShared<Devices::ADrawContext>(device.Get()).Detach();
        dc->ReleaseRef();
        Objects::AutoPtr<Objects::SharedMatrix> view(new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix(vec3<float>(0.5f, 0.5f, 5), vec3<float>(0.5f, 0.5f, 0), vec3<float>(0, 1, 0))));
        Objects::AutoPtr<Objects::SharedMatrix> projection(
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(0.8f, 2.0f, 0.5f, 50.0f, true)));
        dc->ViewMatrix(view.Get());
        dc->ProjMatrix(projection.Get());
        node = Objects::MakeShared<GeometryNode>().Detach();
        node->ReleaseRef();
        auto mesh = Testing::LineMesh(Testing::Square(), {0, 1, 1, 2, 2, 3, 3, 0});
        node->RenderItem(new Devices::RenderItem(effect.Get(), mesh.Get()));
        // Visit is passed no node, so the state is where the agent finds the one to process.
        state->SpatialNode(node.Get());
    }
    ~SwapRig()
    {
        state->Delete();
        agent->Delete();
        node = nullptr;
        Devices::Sys::Shutdown();
    }
    void Visit()
    {
        // Cleared first, so that the counts the tests check cover this visit alone.
        state->RenderItems().Clear();
        // The agent takes up its style graph input in BeginPass, so an input changed after this
        // point is not seen until the next pass.
        agent->BeginPass(*dc, nullptr, false);
        agent->Visit(*dc, state, nullptr);
        agent->EndPass(*dc, nullptr);
    }
    // Null for an empty slot; otherwise the item is asked for its stylized line interface. The
    // index must lie within the state's list.
    StylizedLineItem<float>* Drawn(int i)
    {
        Devices::IRenderItem* item = state->RenderItems()[i];
        return item ? static_cast<StylizedLineItem<float>*>(item->GetInterface(StylizedLineItem<float>::InterfaceID()))
                    : nullptr;
    }
    // Returns -1 when the cache has no container for the ID, which is different from 0 for a
    // container that is there but empty.
    int Cached(const char16_t* id, unsigned styleLOD = 1)
    {
        CacheContainer c;
        return node->Attributes()->GetCacheContainer(c, state->InputType(), Intern(id), 15, styleLOD) ? c.Count()
                                                                                                    : -1;
    }
};

// A counting to-stylization step, to see when the cache serves it.
class CountingTo : public ToStylizationDataTypeFragment
{
public:
    VYX_CLONE_COPY(CountingTo)
    int calls = 0;

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override
    {
        ++calls;
        return ToStylizationDataTypeFragment::ProcessAttribute(context, item, output);
    }
};

TEST(StyleGraphSwapTest, ANodesGraphRunsInTheSwapAndLeavesItsOutputItems)
{
    SwapRig rig;
    Objects::AutoPtr<StyleGraph> graph(new StyleGraph());
    auto* to = new CountingTo();
    auto* m2s = new ModelToScreenLineFragment();
    auto* s2m = new ScreenToModelLineFragment();
    Connect(*to, *m2s);
    Connect(*m2s, *s2m);
    graph->AddGraph(CacheOut(*s2m), false);
    ASSERT_TRUE(StyleFragment::BuildCacheDependency(graph.Get()));
    // The middle and last steps need the camera, and that makes the graph as a whole view
    // dependent.
    EXPECT_TRUE(graph->IsViewDependent());
    rig.node->Style(graph.Get());

    rig.Visit();
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    StylizedLineItem<float>* drawn = rig.Drawn(0);
    ASSERT_TRUE(drawn);
    const EditableLineBuffer& b = drawn->GetEditableLineBuffer();
    // The last step has taken the lines back from the screen, so the buffer must be in model space
    // again.
    EXPECT_FALSE(b.PositionInScreenSpace());
    ASSERT_EQ(b.VertexCount(), 4);
    // The square holds three floats per vertex, so vertex 2 has its x at index 6 and its y at 7.
    // The tolerance allows for rounding in the projection and its inverse.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(Testing::PositionOf(b, i).x, Testing::Square()[size_t(3 * i)], 1e-4f);
        EXPECT_NEAR(Testing::PositionOf(b, i).y, Testing::Square()[size_t(3 * i + 1)], 1e-4f);
    }
    EXPECT_EQ(to->calls, 1);
    // Only the first step's result outlives the visit, as it does not depend on the view. The
    // final items are handed over in the state's list, not left in the cache.
    EXPECT_EQ(rig.Cached(u"ToStylizationDataTypeFragment.ToStylizationDataTypeFragment"), 1);
    EXPECT_EQ(rig.Cached(u"ModelToScreenLineFragment.ModelToScreenLineFragment"), -1) << "temporary: gone";
    EXPECT_EQ(rig.Cached(u"ScreenToModelLineFragment.ScreenToModelLineFragment"), -1);
    EXPECT_EQ(rig.Cached(u"Attached"), -1);

    // Next frame: the persistent step is served from the cache, the rest is remade.
    rig.Visit();
    EXPECT_EQ(to->calls, 1);
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    EXPECT_TRUE(rig.Drawn(0));

    // The agent's own graph wins over the node's; replacing it drops the
    // stylized data of the one held before.
    Objects::AutoPtr<StyleGraph> plain(new StyleGraph());
    auto* only = new ToStylizationDataTypeFragment();
    plain->AddGraph(CacheOut(*only), false);
    StyleFragment::BuildCacheDependency(plain.Get());
    rig.agent->Inputs()[SwapAgent::StyleGraphName()]->AsCountedObject(graph.Get());
    // This pass only makes the agent hold the first graph. The next BeginPass then sees a
    // different graph and drops the old one's data.
    rig.agent->BeginPass(*rig.dc, nullptr, false);
    rig.agent->Inputs()[SwapAgent::StyleGraphName()]->AsCountedObject(plain.Get());
    rig.agent->BeginPass(*rig.dc, nullptr, false);
    // Has to be checked before the visit. The fragment in the new graph has the same name and
    // class and so the same cache ID, and visiting would fill that entry again.
    EXPECT_EQ(rig.Cached(u"ToStylizationDataTypeFragment.ToStylizationDataTypeFragment"), -1);
    // Done by hand because the rig's Visit would start another pass with BeginPass.
    rig.state->RenderItems().Clear();
    rig.agent->Visit(*rig.dc, rig.state, nullptr);
    rig.agent->EndPass(*rig.dc, nullptr);
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    EXPECT_TRUE(rig.Drawn(0)) << "the one-fragment graph's stylized item";

    // Without style graphs the node's own items are drawn.
    rig.agent->Inputs()[SwapAgent::StyleGraphName()]->AsCountedObject(nullptr);
    // Clearing the agent's graph alone would not be enough, because the node still has its own;
    // this switch turns style graphs off altogether.
    rig.agent->Inputs()[SwapAgent::UseStyleGraphName()]->AsBool(false);
    rig.Visit();
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    // The same item object as the node's, not a stylized copy of it.
    EXPECT_EQ(rig.state->RenderItems()[0], rig.node->RenderItem());
}

TEST(StyleGraphSwapTest, ChangePacketsReplaceTheGraphAndDropItsStaleData)
{
    SwapRig rig;
    Objects::AutoPtr<StyleGraph> graph(new StyleGraph());
    auto* to = new ToStylizationDataTypeFragment();
    graph->AddGraph(CacheOut(*to), false);
    StyleFragment::BuildCacheDependency(graph.Get());
    rig.node->Style(graph.Get());
    rig.Visit();
    const char16_t* id = u"ToStylizationDataTypeFragment.ToStylizationDataTypeFragment";
    // The entry must exist first, or its absence after the update would prove nothing.
    ASSERT_EQ(rig.Cached(id), 1);

    // Only the changed fragment's data goes, and the graph stays.
    Objects::AutoPtr<ChangePacket> one(new ChangePacket(rig.node.Get()));
    one->ChangeType(ChangeFlag::NewStyle);
    // The packet names the graph the node already has, so what the update changes is the cached
    // data of the one named fragment.
    one->NewStyleGraph(graph.Get());
    one->ChangedFragment(to);
    one->UpdateNode();
    EXPECT_EQ(rig.Cached(id), -1);
    EXPECT_EQ(rig.node->Style(), graph.Get());
    // Fills the cache again, so that the merged packet below has something to drop.
    rig.Visit();
    ASSERT_EQ(rig.Cached(id), 1);

    // Two packets naming different fragments merge into one that drops all.
    Objects::AutoPtr<ChangePacket> first(new ChangePacket(rig.node.Get()));
    first->ChangeType(ChangeFlag::NewStyle);
    first->ChangedFragment(to);
    // This packet names no fragment, which already differs from the first one's. The merge settles
    // on null, meaning that no single fragment is singled out.
    Objects::AutoPtr<ChangePacket> later(new ChangePacket(rig.node.Get()));
    later->ChangeType(ChangeFlag::NewStyle);
    first->MergeChanges(*later);
    EXPECT_EQ(first->ChangedFragment(), nullptr);
    EXPECT_EQ(first->NewStyleGraph(), nullptr);
    // Neither packet was given a graph, so applying the merged one also removes the node's style
    // and its flag.
    first->UpdateNode();
    EXPECT_EQ(rig.Cached(id), -1);
    EXPECT_EQ(rig.node->Style(), nullptr);
    EXPECT_FALSE(rig.node->Test(ItemFlag::HasStyle));
}

TEST(StyleGraphSwapTest, GraphsReadFromXMLBehaveLikeGraphsBuiltInCode)
{
    Devices::Sys::Initialize();
    // The factory owns its prototypes.
    Objects::ObjModel::Factory()->AddObject(new ToStylizationDataTypeFragment());
    Objects::ObjModel::Factory()->AddObject(new ModelToScreenLineFragment());

    Objects::AutoPtr<StyleGraph> graph(new StyleGraph());
    auto* to = new ToStylizationDataTypeFragment();
    auto* m2s = new ModelToScreenLineFragment();
    // A name other than the class name shows that both survive the round trip on their own.
    m2s->Name(Intern(u"Projection"));
    Connect(*to, *m2s);
    graph->AddGraph(CacheOut(*m2s), false);
    graph->Name(Intern(u"Stored"));
    Objects::StringBuilderA text;
    graph->ToXML(text);

    Objects::AutoPtr<StyleGraph> read(new StyleGraph());
    // BuildCacheDependency is not called for this graph; the view dependence and the dependent IDs
    // checked below are there after FromXML alone.
    ASSERT_TRUE(read->FromXML(text));
    ASSERT_EQ(read->FragmentCount(), 2);
    EXPECT_EQ(read->Fragment(1)->Name(), Intern(u"Projection"));
    // The first half of the cache ID follows the stored name, so Projection takes the place of the
    // class name there.
    EXPECT_EQ(read->Fragment(1)->Output(StyleFragment::OutputCacheID())->AsUStringArray()[0],
              Intern(u"Projection.ModelToScreenLineFragment"));
    EXPECT_EQ(read->ResultFragment(), read->Fragment(1));
    EXPECT_TRUE(read->IsViewDependent());
    EXPECT_EQ(StyleFragment::Of(read->Fragment(0))->GetDependentCacheIDs().size(), 4u);

    Objects::StringBuilderA broken;
    // Well-formed XML, but no fragment is registered under this name.
    broken.Append("<fragment name=\"x\"><graph><node fragment=\"NoSuchFragment\" /></graph></fragment>");
    Objects::AutoPtr<StyleGraph> bad(new StyleGraph());
    EXPECT_FALSE(bad->FromXML(broken));
    // A failed read leaves no half-built graph behind.
    EXPECT_EQ(bad->FragmentCount(), 0);
    Objects::StringBuilderA malformed;
    // Breaks off inside the node tag, so this read fails in the parser and not in the lookup of a
    // fragment.
    malformed.Append("<fragment name=\"x\"><graph><node ");
    EXPECT_FALSE(bad->FromXML(malformed));

    // The prototypes were added without a name, so they are removed by their class IDs, and before
    // the system shuts down.
    Objects::ObjModel::Factory()->RemoveObject(ToStylizationDataTypeFragment::InterfaceID());
    Objects::ObjModel::Factory()->RemoveObject(ModelToScreenLineFragment::InterfaceID());
    Devices::Sys::Shutdown();
}
} // namespace
} // namespace Vyx::Graphics

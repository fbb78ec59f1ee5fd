/*
 * Checks that toolkit start-up registers the system fragments together with a ready-built viewport
 * render graph, and that copies of this graph made by the factory are wired correctly and
 * independent. The lifecycle tests call Initialize and Shutdown themselves, while the copy tests
 * rely on the ScriptTest fixture for the device and the interpreter. A copy is inspected by
 * finding a node by name, taking one of its inputs, and following the connection back to the node
 * that feeds it.
 */
#include <algorithm>

#include "foundation/RetainedVisualEffects.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "script/system/viewport/ViewportRenderGraph.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
namespace
{
const wchar* const kSystemNames[] = {
    u"FrameRatePressure",         u"LODSelector",         u"LODAdjustor",
    u"SceneEffectScheme",         u"LightingScheme",      u"ShadowScheme",
    u"ShadowMapRendererFragment", u"ViewportFragment",    u"LightCullingFragment",
    u"VE_BackingStore",           u"VE_EvaluateFragment", u"ViewportRenderGraph",
};

bool Registered(const wchar* name)
{
    return Objects::ObjModel::Factory()->Contains(Objects::Intern(name));
}

// Gives null when the name is not registered or the object made is not a graph, so callers assert
// on the result before using it.
Objects::AutoPtr<Devices::FragmentGraph> CreateGraph()
{
    Objects::IClone* clone = Objects::ObjModel::Factory()->Create(Objects::Intern(u"ViewportRenderGraph"));
    return dynamic_cast<Devices::FragmentGraph*>(clone);
}

// Returns the first match and passes over empty slots; a name that is not in the graph gives null.
Devices::AFragment* NodeNamed(Devices::FragmentGraph& graph, const char* name)
{
    for (int i = 0; i < graph.FragmentCount(); ++i)
        if (graph.Fragment(i) && Utf8(graph.Fragment(i)->Name()) == name)
            return graph.Fragment(i);
    return nullptr;
}

// Accepts a null fragment so that the result of NodeNamed can be passed straight in. An unknown
// node and an unknown input both come out as null, which the caller's assertion then reports.
Devices::InParameter* InputOf(Devices::AFragment* f, const wchar* name)
{
    Devices::AParameter* p = f ? f->Input(Objects::Intern(name)) : nullptr;
    return p ? static_cast<Devices::InParameter*>(p->GetInterface(Devices::InParameter::InterfaceID()))
             : nullptr;
}
} // namespace

TEST(ViewportRenderGraphLifecycleTest, StartUpRegistersTheSystemFragmentsAndShutDownRemovesThem)
{
    ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
    for (const wchar* name : kSystemNames)
        EXPECT_TRUE(Registered(name)) << Utf8(name);
    ASSERT_TRUE(Graphics::GFXToolkit::Shutdown());
    for (const wchar* name : kSystemNames)
        EXPECT_FALSE(Registered(name)) << Utf8(name);
}

TEST(ViewportRenderGraphLifecycleTest, AGraphThatCannotBeBuiltIsReportedAndNotRegistered)
{
    ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
    // Start-up has already registered the graph, so its entry must go first; otherwise the final
    // check would find the old one. Removing LODAdjustor then takes away a fragment the build
    // needs, and the report has to name it.
    Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(u"ViewportRenderGraph"));
    Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(u"LODAdjustor"));
    {
        Reports reports;
        EXPECT_FALSE(BuildViewportRenderGraph());
        EXPECT_TRUE(reports.Has("viewport render graph could not be built")) << reports.Joined();
        EXPECT_TRUE(reports.Has("LODAdjustor")) << reports.Joined();
    }
    EXPECT_FALSE(Registered(u"ViewportRenderGraph"));
    // Shutdown has to succeed even though two of the entries made at start-up are already gone
    // from the factory.
    ASSERT_TRUE(Graphics::GFXToolkit::Shutdown());
}

using ViewportRenderGraphTest = ScriptTest;

TEST_F(ViewportRenderGraphTest, ACopyIsWiredWithinItselfInTheOrderOfItsChain)
{
    Objects::AutoPtr<Devices::FragmentGraph> graph = CreateGraph();
    ASSERT_NE(graph.Get(), nullptr);
    EXPECT_EQ(Utf8(graph->Name()), "ViewportRenderGraph");
    ASSERT_EQ(graph->KeywordCount(), 1);
    EXPECT_EQ(Utf8(graph->Keyword(0)), "SceneDraw");
    // This agrees with the twelve registered names less the graph itself and the two VE_
    // fragments, which the next checks show to be absent.
    ASSERT_EQ(graph->FragmentCount(), 9);
    EXPECT_EQ(NodeNamed(*graph, "VE_BackingStore"), nullptr);
    EXPECT_EQ(NodeNamed(*graph, "VE_EvaluateFragment"), nullptr);

    // Each fragment comes after the fragments it reads from.
    auto position = [&](const char* name)
    {
        for (int i = 0; i < graph->FragmentCount(); ++i)
            if (Utf8(graph->Fragment(i)->Name()) == name)
                return i;
        return -1;
    };
    // Comparing neighbours is enough: five comparisons in a row fix the order of all six names.
    const char* chain[] = {"FrameRatePressure",         "LightingScheme",
                           "LightCullingFragment",      "ShadowScheme",
                           "ShadowMapRendererFragment", "ViewportFragment"};
    for (size_t i = 1; i < std::size(chain); ++i)
        EXPECT_LT(position(chain[i - 1]), position(chain[i])) << chain[i];

    // The connections of the copy run between its own fragments.
    struct Wire
    {
        const char* to;
        const wchar* input;
        const char* from;
        const char* output;
    };
    // Each row reads backwards along the data flow: the input of "to" is fed by the named output
    // of "from". The names at the two ends may differ, as where culledGraphicScheme feeds the
    // activeGraphicScheme input of ShadowScheme.
    const Wire wires[] = {
        {"LightCullingFragment", u"cullingGraphicScheme", "LightingScheme", "activeGraphicScheme"},
        {"ShadowScheme", u"activeGraphicScheme", "LightCullingFragment", "culledGraphicScheme"},
        {"ShadowScheme", u"framePressure", "FrameRatePressure", "framePressure"},
        {"ViewportFragment", u"activeGraphicScheme", "ShadowMapRendererFragment", "activeGraphicScheme"},
        {"ViewportFragment", u"lodAdjustorDone", "LODAdjustor", "lodAdjustorDone"},
        {"ViewportFragment", u"lodStrategy", "LODSelector", "lodStrategy"},
    };
    for (const Wire& w : wires)
    {
        Devices::InParameter* in = InputOf(NodeNamed(*graph, w.to), w.input);
        ASSERT_NE(in, nullptr) << w.to;
        ASSERT_NE(in->Connection(), nullptr) << w.to << "." << Utf8(w.input);
        // The feeding node is compared by address with the node of this same copy. A connection
        // still leading into the registered prototype would have the right names but would fail
        // here.
        EXPECT_EQ(in->Connection()->Parent(), NodeNamed(*graph, w.from)) << w.to << "." << Utf8(w.input);
        EXPECT_EQ(Utf8(in->Connection()->Name()), w.output);
    }
    Devices::AFragment* viewport = NodeNamed(*graph, "ViewportFragment");
    EXPECT_EQ(InputOf(viewport, u"effect")->Connection(), nullptr) << "the effect input stays open";
    // An input left unconnected inside the graph appears among the inputs of the graph itself,
    // which is how a caller supplies the effect target from outside.
    EXPECT_TRUE(graph->Inputs().Contains(viewport->Input(Objects::Intern(u"effect"))));
    ASSERT_EQ(graph->OutputCount(), 2);
    // The graph exposes the viewport's own output parameters, not duplicates, so a value written
    // by ViewportFragment can be read from the graph directly.
    EXPECT_EQ(graph->Output(0), viewport->Output(Objects::Intern(u"effectOutput")));
    EXPECT_EQ(graph->Output(1), viewport->Output(Objects::Intern(u"completed")));
}

TEST_F(ViewportRenderGraphTest, InterpretingACopyPassesTheEffectTargetToItsOutput)
{
    Objects::AutoPtr<Devices::FragmentGraph> graph = CreateGraph();
    ASSERT_NE(graph.Get(), nullptr);
    Devices::ATarget* target = device->RenderTarget(0);
    graph->Input(Objects::Intern(u"effect"))->AsTarget(target);
    graph->Interpret(interpreter);
    EXPECT_EQ(graph->Output(Objects::Intern(u"effectOutput"))->AsTarget(), target);
    EXPECT_TRUE(graph->Output(Objects::Intern(u"completed"))->IsSet());

    // A second copy is independent of the first.
    Objects::AutoPtr<Devices::FragmentGraph> second = CreateGraph();
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(second->Output(Objects::Intern(u"effectOutput"))->AsTarget(), nullptr);
}
} // namespace ScriptTests

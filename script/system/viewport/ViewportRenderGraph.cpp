/*
 * Assembles the viewport graph from two tables, one naming the fragments and one listing the links
 * between them. BuildViewportRenderGraph creates the nodes, connects them, hands the viewport's
 * output to the graph, checks the result and registers it last, so a failure on the way leaves
 * nothing registered. Each failing step goes through Fail, which reports the name of the fragment,
 * input or output concerned.
 */
#include "script/system/viewport/ViewportRenderGraph.h"

#include "foundation/RetainedVisualEffects.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AFragment;
using Devices::FragmentGraph;
using Devices::InParameter;
using Devices::OutParameter;

namespace
{
// The values index both kNodeNames and the node array of the build, so a new node needs its name
// at the same position in kNodeNames and must stand before eNodeCount.
enum ENode
{
    eFrameRatePressure,
    eLODSelector,
    eLODAdjustor,
    eSceneEffectScheme,
    eLightingScheme,
    eLightCulling,
    eShadowScheme,
    eShadowMapRenderer,
    eViewport,
    eNodeCount
};

const wchar* const kNodeNames[eNodeCount] = {
    u"FrameRatePressure", u"LODSelector",          u"LODAdjustor",  u"SceneEffectScheme",
    u"LightingScheme",    u"LightCullingFragment", u"ShadowScheme", u"ShadowMapRendererFragment",
    u"ViewportFragment",
};

// One connection, from a named output of one node to a named input of another. The two names may
// differ.
struct Link
{
    ENode from;
    const wchar* output;
    ENode to;
    const wchar* input;
};

// The scheme changes its parameter name on the way: it enters light culling as
// "cullingGraphicScheme", leaves as "culledGraphicScheme" and is "activeGraphicScheme" again from
// the shadow scheme on.
const Link kLinks[] = {
    {eFrameRatePressure, u"framePressure", eLODSelector, u"framePressure"},
    {eFrameRatePressure, u"framePressure", eLODAdjustor, u"framePressure"},
    {eFrameRatePressure, u"framePressure", eLightingScheme, u"framePressure"},
    {eFrameRatePressure, u"framePressure", eSceneEffectScheme, u"framePressure"},
    {eFrameRatePressure, u"framePressure", eShadowScheme, u"framePressure"},
    {eLODSelector, u"lodStrategy", eViewport, u"lodStrategy"},
    {eSceneEffectScheme, u"sceneEffectDone", eViewport, u"sceneEffectDone"},
    {eLightingScheme, u"activeGraphicScheme", eLightCulling, u"cullingGraphicScheme"},
    {eLightCulling, u"culledGraphicScheme", eShadowScheme, u"activeGraphicScheme"},
    {eShadowScheme, u"activeGraphicScheme", eShadowMapRenderer, u"activeGraphicScheme"},
    {eShadowMapRenderer, u"activeGraphicScheme", eViewport, u"activeGraphicScheme"},
    {eLODAdjustor, u"lodAdjustorDone", eViewport, u"lodAdjustorDone"},
};

// Looks the parameter up by its interned name and asks it for the OutParameter interface; a name
// the fragment does not have gives null.
OutParameter* OutputOf(AFragment* fragment, const wchar* name)
{
    Devices::AParameter* p = fragment->Output(Objects::Intern(name));
    return p ? static_cast<OutParameter*>(p->GetInterface(OutParameter::InterfaceID())) : nullptr;
}

InParameter* InputOf(AFragment* fragment, const wchar* name)
{
    Devices::AParameter* p = fragment->Input(Objects::Intern(name));
    return p ? static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID())) : nullptr;
}

bool Fail(const wchar* what)
{
    Devices::Sys::Error(u"The viewport render graph could not be built.", what);
    return false;
}
} // namespace

bool BuildViewportRenderGraph()
{
    static Objects::UString* const graphName = Objects::Intern(u"ViewportRenderGraph");
    // The holder releases the graph on each early return below.
    Objects::AutoPtr<FragmentGraph> graph = new (std::nothrow) FragmentGraph();
    if (!graph)
        return Fail(u"ViewportRenderGraph");
    graph->Name(graphName);
    graph->AddKeyword(Objects::Intern(u"SceneDraw"));

    Objects::AutoPtr<Devices::AProcFragment> nodes[eNodeCount];
    for (int i = 0; i < eNodeCount; ++i)
    {
        // Create yields a general clone, and only an AProcFragment can serve as a node. A clone of
        // another type has no holder yet, so it is deleted here; when nothing was created the
        // delete acts on null and does nothing.
        Objects::IClone* clone = Objects::ObjModel::Factory()->Create(Objects::Intern(kNodeNames[i]));
        auto* fragment = dynamic_cast<Devices::AProcFragment*>(clone);
        if (!fragment)
        {
            delete clone;
            return Fail(kNodeNames[i]);
        }
        nodes[i] = fragment;
    }
    for (const Link& link : kLinks)
        if (!FragmentGraph::Connect(OutputOf(nodes[link.from].Get(), link.output),
                                    InputOf(nodes[link.to].Get(), link.input)))
            return Fail(link.input);

    OutParameter* effectOutput = OutputOf(nodes[eViewport].Get(), u"effectOutput");
    OutParameter* completed = OutputOf(nodes[eViewport].Get(), u"completed");
    // The graph must now hold exactly nine fragments, one for each entry of kNodeNames; any other
    // count fails the build.
    if (!graph->AddGraph(effectOutput, false) || graph->FragmentCount() != eNodeCount)
        return Fail(u"effectOutput");
    // AddGraph was given "effectOutput" alone, so the second output is added to the graph's
    // outputs by hand.
    if (!completed || !graph->Outputs().Add(completed))
        return Fail(u"completed");
    // The class factory takes its own reference (or refuses the name, and
    // the graph goes with this holder).
    RegisterRetainedVisualEffect(graphName, graph.Get());
    return true;
}
} // namespace Graphics
} // namespace Vyx

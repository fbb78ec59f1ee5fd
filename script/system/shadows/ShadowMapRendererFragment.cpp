/*
 * Has the shadow map graphs of a scheme's lights interpreted before the scheme is passed on. Run
 * walks the lights, fetches the graph attached to each light's shadower under
 * ShadowMapRendererKey, and interprets it with the context it was given. The output is set only
 * after the whole walk has succeeded.
 */
#include "script/system/shadows/ShadowMapRendererFragment.h"

#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/Shadower.h"
#include "script/system/SystemFragmentSupport.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::FragmentGraph;
using Devices::GraphicScheme;
using namespace SystemFragments;

ShadowMapRendererFragment::ShadowMapRendererFragment()
{
    Name(Objects::Intern(u"ShadowMapRendererFragment"));
    FragmentType(kProceduralFragmentType);
    AddInput(*this, u"activeGraphicScheme", AParameter::eLighting);
    AddInput(*this, u"ShadowMapRenderer", AParameter::eCountedObject);
    AddOutput(*this, u"activeGraphicScheme", AParameter::eLighting);
}

Objects::UString* ShadowMapRendererFragment::ShadowMapRendererKey()
{
    static Objects::UString* const key = Objects::Intern(u"shadowMapRenderer");
    return key;
}

bool ShadowMapRendererFragment::Run(void* context)
{
    AParameter* input = Effective(*this, u"activeGraphicScheme");
    // The counted reference keeps the scheme alive through the loop, even if an interpreted graph
    // changes the input's value.
    Objects::AutoPtr<GraphicScheme> scheme = input ? input->AsLighting() : nullptr;
    if (!scheme)
        return false;
    for (int i = 0; i < scheme->LightCount(); ++i)
    {
        Devices::LightInstance* light = scheme->Light(i);
        Devices::AShadower* shadower = light ? light->Shadower() : nullptr;
        if (!shadower)
            continue;
        Objects::ARefCounted* attached = shadower->GetAttachmentRefCountedData(ShadowMapRendererKey());
        Objects::AutoPtr<FragmentGraph> graph =
            attached ? static_cast<FragmentGraph*>(attached->GetInterface(FragmentGraph::InterfaceID()))
                     : nullptr;
        // A shadower without a graph ends the run: graphs of earlier lights have been interpreted
        // by then, but the output is not written.
        if (!graph)
            return false;
        // The graph stays with the shadower, so it is only lent this fragment's parent while it is
        // interpreted and detached afterwards.
        graph->Parent(Parent());
        graph->Interpret(context);
        graph->Parent(nullptr);
    }
    if (AParameter* output = Output(0))
        output->AsLighting(scheme.Get());
    return true;
}
} // namespace Graphics
} // namespace Vyx

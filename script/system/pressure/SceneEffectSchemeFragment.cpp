/*
 * Turns one decision of the frame pressure into on and off flags. Run negates SkipEffect and
 * writes the result to this fragment's effective "EnableSSAO" input and to the parent graph's
 * inputs "EnableReflection" and "EnableNPR", then sets the done flag.
 */
#include "script/system/pressure/SceneEffectSchemeFragment.h"

#include "platform/devices/fragments/FragmentGraph.h"
#include "script/system/SystemFragmentSupport.h"
#include "script/system/pressure/FramePressure.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using namespace SystemFragments;

SceneEffectSchemeFragment::SceneEffectSchemeFragment()
{
    Name(Objects::Intern(u"SceneEffectScheme"));
    FragmentType(kProceduralFragmentType);
    AddInput(*this, u"framePressure", AParameter::eCountedObject);
    // The flags start as true, so the effects count as enabled until a run finds a frame pressure
    // that says otherwise.
    for (const wchar* name : {u"EnableSSAO", u"EnableReflection", u"EnableNPR"})
        if (AParameter* p = AddInput(*this, name, AParameter::eBool))
            p->AsBool(true);
    AddOutput(*this, u"sceneEffectDone", AParameter::eBool);
}

bool SceneEffectSchemeFragment::Run(void*)
{
    Devices::FragmentGraph* graph = Parent();
    Objects::AutoPtr<FramePressure> fp = ReadObject<FramePressure>(*this, u"framePressure");
    if (!graph || !fp)
        return true;
    const bool on = !fp->SkipEffect();
    if (AParameter* p = Effective(*this, u"EnableSSAO"))
        p->AsBool(on);
    for (const wchar* name : {u"EnableReflection", u"EnableNPR"})
        if (AParameter* p = graph->Input(Objects::Intern(name)))
            p->AsBool(on);
    if (AParameter* out = Output(0))
        out->AsBool(true);
    return true;
}
} // namespace Graphics
} // namespace Vyx

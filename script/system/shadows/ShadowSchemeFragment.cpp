/*
 * Matches shadow quality to the frame rate by giving the scheme's lights shadowers from one of
 * three lists. The constructor declares the parameters that Run later looks up, inputs by name and
 * outputs by index. Run resolves its inputs first, picks a list by render mode, then changes the
 * lights in place, so the scheme that goes out is the object that came in.
 */
#include "script/system/shadows/ShadowSchemeFragment.h"

#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/LightInstance.h"
#include "script/lists/ListOfShadower.h"
#include "script/system/SystemFragmentSupport.h"
#include "script/system/pressure/FramePressure.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::GraphicScheme;
using namespace SystemFragments;

ShadowSchemeFragment::ShadowSchemeFragment()
{
    Name(Objects::Intern(u"ShadowScheme"));
    FragmentType(kProceduralFragmentType);
    AddInput(*this, u"framePressure", AParameter::eCountedObject);
    AddInput(*this, u"activeGraphicScheme", AParameter::eLighting);
    AddInput(*this, u"lowShadowerList", AParameter::eCountedObject);
    AddInput(*this, u"mediumShadowerList", AParameter::eCountedObject);
    AddInput(*this, u"highShadowerList", AParameter::eCountedObject);
    // Run fetches the outputs as Output(0) and Output(1), so the scheme has to be declared before
    // the list.
    AddOutput(*this, u"activeGraphicScheme", AParameter::eLighting);
    AddOutput(*this, u"shadowerList", AParameter::eCountedObject);
}

bool ShadowSchemeFragment::Run(void*)
{
    AParameter* schemeInput = Effective(*this, u"activeGraphicScheme");
    Objects::AutoPtr<GraphicScheme> scheme = schemeInput ? schemeInput->AsLighting() : nullptr;
    Objects::AutoPtr<FramePressure> pressure = ReadObject<FramePressure>(*this, u"framePressure");
    Objects::AutoPtr<ListOfShadower> low = ReadObject<ListOfShadower>(*this, u"lowShadowerList");
    Objects::AutoPtr<ListOfShadower> medium = ReadObject<ListOfShadower>(*this, u"mediumShadowerList");
    Objects::AutoPtr<ListOfShadower> high = ReadObject<ListOfShadower>(*this, u"highShadowerList");

    AParameter* schemeOutput = Output(0);
    if (!low || !medium || !high || !pressure || !scheme)
    {
        // With an input missing, no light is touched and "shadowerList" is not written; the
        // scheme, which may itself be null, is still passed on.
        if (schemeOutput)
            schemeOutput->AsLighting(scheme.Get());
        return true;
    }

    ListOfShadower* chosen;
    switch (pressure->RenderMode())
    {
    case eAdaptiveInteractive:
    {
        const double average = pressure->AverageFrameRate() < 0.0 ? 0.0 : pressure->AverageFrameRate();
        const double desired = pressure->DesiredFrameRate();
        const double delta = static_cast<double>(pressure->FrameRateDelta(eAdaptiveInteractive));
        // With a desired rate of 60 and a delta of 0.25 the limits are 45 and 75: 44 selects low,
        // 45 selects medium, 75 selects high.
        if (desired - delta * desired > average)
            chosen = low.Get();
        else if (desired + delta * desired > average)
            chosen = medium.Get();
        else
            chosen = high.Get();
        break;
    }
    case eAdaptiveProgressive:
        chosen = medium.Get();
        break;
    default:
        chosen = high.Get();
        break;
    }

    // A null light is skipped but still uses up its index. Lights past the end of the list are
    // given null, which replaces a shadower left from an earlier run.
    for (int i = 0; i < scheme->LightCount(); ++i)
        if (Devices::LightInstance* light = scheme->Light(i))
            light->Shadower(i < chosen->Count() ? chosen->GetAt(i).Get() : nullptr);

    if (schemeOutput)
        schemeOutput->AsLighting(scheme.Get());
    if (AParameter* listOutput = Output(1))
        listOutput->AsCountedObject(chosen);
    return true;
}
} // namespace Graphics
} // namespace Vyx

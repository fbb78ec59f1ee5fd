/*
 * Picks a low, medium or high lighting scheme from the render mode and, during interaction, from
 * how far the measured frame rate falls short of the desired one. The choice is installed in the
 * draw context as its global scheme and also published on the output. Both a draw context and a
 * frame pressure are needed; without either, the scheme and the output stay as they were.
 */
#include "script/system/pressure/LightingSchemeFragment.h"

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/system/SystemFragmentSupport.h"
#include "script/system/pressure/FramePressure.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::GraphicScheme;
using namespace SystemFragments;

LightingSchemeFragment::LightingSchemeFragment()
{
    Name(Objects::Intern(u"LightingScheme"));
    FragmentType(kProceduralFragmentType);
    AddInput(*this, u"framePressure", AParameter::eCountedObject);
    AddInput(*this, u"lowGraphicScheme", AParameter::eLighting);
    AddInput(*this, u"mediumGraphicScheme", AParameter::eLighting);
    AddInput(*this, u"highGraphicScheme", AParameter::eLighting);
    AddOutput(*this, u"activeGraphicScheme", AParameter::eLighting);
}

bool LightingSchemeFragment::Run(void* context)
{
    auto* interpreter = static_cast<ScriptInterpreter*>(context);
    Devices::ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
    Objects::AutoPtr<FramePressure> fp = ReadObject<FramePressure>(*this, u"framePressure");
    if (!dc || !fp)
        return true;
    // Inputs that give no scheme fall back to this one, which may be the scheme an earlier run
    // installed. Such an input therefore means "leave the lighting as it is now".
    GraphicScheme* current = dc->GlobalGraphicScheme();
    auto scheme = [&](const wchar* name)
    {
        AParameter* p = Effective(*this, name);
        GraphicScheme* s = p ? p->AsLighting() : nullptr;
        return s ? s : current;
    };
    // The references keep the chosen scheme alive while the draw context exchanges its own and
    // until the output has been written.
    Objects::AutoPtr<GraphicScheme> low = scheme(u"lowGraphicScheme");
    Objects::AutoPtr<GraphicScheme> medium = scheme(u"mediumGraphicScheme");
    Objects::AutoPtr<GraphicScheme> high = scheme(u"highGraphicScheme");

    GraphicScheme* choice;
    switch (fp->RenderMode())
    {
    case eAdaptiveInteractive:
    {
        const double avg = fp->AverageFrameRate();
        const double desired = fp->DesiredFrameRate();
        // The tolerance is a share of the desired rate here. With 0.1 and 20 desired, d is about
        // 2: below 16 frames per second selects low, from 16 to just under 20 medium, and 20 or
        // more high.
        const double d = static_cast<double>(fp->FrameRateDelta(eAdaptiveInteractive)) * desired;
        if (avg < desired - 2.0 * d)
            choice = low.Get();
        else if (avg < desired)
            choice = medium.Get();
        else
            choice = high.Get();
        break;
    }
    // At rest the frame rate plays no part: refinement uses the medium scheme, and the high one
    // follows when the mode becomes eAdaptiveNone.
    case eAdaptiveProgressive:
        choice = medium.Get();
        break;
    default:
        choice = high.Get();
        break;
    }
    // Pointers are compared, so the draw context is written only when a different scheme object
    // was chosen.
    if (choice != current)
        dc->GlobalGraphicScheme(choice);
    if (AParameter* out = Output(0))
        out->AsLighting(choice);
    return true;
}
} // namespace Graphics
} // namespace Vyx

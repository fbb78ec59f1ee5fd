/*
 * Copies seven script inputs into one FramePressure object held by the output, creating that
 * object when the output has none of that kind. Since the object is reused, a skip-effect flag set
 * downstream survives into the next run, whereas the render mode is written anew each time. A mode
 * of eAdaptiveNone set by LODAdjustorFragment therefore lasts only until this fragment runs again.
 */
#include "script/system/pressure/FrameRatePressureFragment.h"

#include "script/system/SystemFragmentSupport.h"
#include "script/system/pressure/FramePressure.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using namespace SystemFragments;

FrameRatePressureFragment::FrameRatePressureFragment()
{
    Name(Objects::Intern(u"FrameRatePressure"));
    FragmentType(kProceduralFragmentType);
    // The default values set here are repeated as fallbacks in Run, so change both together.
    if (AParameter* p = AddInput(*this, u"desiredFrameRate", AParameter::eFloat))
        p->AsFloat(20.0f);
    if (AParameter* p = AddInput(*this, u"averageFrameRate", AParameter::eFloat))
        p->AsFloat(0.0f);
    if (AParameter* p = AddInput(*this, u"isInteractive", AParameter::eBool))
        p->AsBool(false);
    if (AParameter* p = AddInput(*this, u"progressiveFrameRateDelta", AParameter::eFloat))
        p->AsFloat(2.0f);
    if (AParameter* p = AddInput(*this, u"interactiveFrameRateDelta", AParameter::eFloat))
        p->AsFloat(0.1f);
    if (AParameter* p = AddInput(*this, u"useEffectsWhileInteractive", AParameter::eBool))
        p->AsBool(true);
    if (AParameter* p = AddInput(*this, u"progressiveEffectsDelta", AParameter::eFloat))
        p->AsFloat(2.0f);
    AddOutput(*this, u"framePressure", AParameter::eCountedObject);
}

bool FrameRatePressureFragment::Run(void*)
{
    AParameter* output = EffectiveOutput(0);
    if (!output)
        return true;
    Objects::ARefCounted* held = output->AsCountedObject();
    // The interface lookup decides whether the held object is a FramePressure; a null result leads
    // to the replacement below.
    Objects::AutoPtr<FramePressure> pressure =
        held ? static_cast<FramePressure*>(held->GetInterface(FramePressure::InterfaceID())) : nullptr;
    if (!pressure)
    {
        // Nothing held yet, or an object of another kind: a frame pressure
        // takes its place, so that the consumers always find one.
        pressure = new (std::nothrow) FramePressure();
        // The nothrow form yields null when memory runs out; the output then keeps what it held
        // and the run still reports true.
        if (!pressure)
            return true;
        output->AsCountedObject(pressure.Get());
    }
    pressure->DesiredFrameRate(ReadFloat(*this, u"desiredFrameRate", 20.0f));
    pressure->RenderMode(ReadBool(*this, u"isInteractive", false) ? eAdaptiveInteractive
                                                                  : eAdaptiveProgressive);
    pressure->FrameRateDelta(eAdaptiveProgressive, ReadFloat(*this, u"progressiveFrameRateDelta", 2.0f));
    // LightingSchemeFragment uses this value as a share of the desired rate: 0.1 at 20 frames per
    // second is a margin of 2.
    pressure->FrameRateDelta(eAdaptiveInteractive, ReadFloat(*this, u"interactiveFrameRateDelta", 0.1f));
    pressure->ProgressiveEffectDelta(ReadFloat(*this, u"progressiveEffectsDelta", 2.0f));
    pressure->AverageFrameRate(ReadFloat(*this, u"averageFrameRate", 0.0f));
    pressure->UseEffectsWhileInteractive(ReadBool(*this, u"useEffectsWhileInteractive", true));
    output->AsCountedObject(pressure.Get());
    return true;
}
} // namespace Graphics
} // namespace Vyx

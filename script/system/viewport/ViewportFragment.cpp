/*
 * Ends the viewport graph by copying two of its five inputs to its outputs. Run does not read the
 * other three, which the constructor declares so that links can attach to them.
 */
#include "script/system/viewport/ViewportFragment.h"

#include "platform/devices/textures/Target.h"
#include "script/system/SystemFragmentSupport.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using namespace SystemFragments;

ViewportFragment::ViewportFragment()
{
    Name(Objects::Intern(u"ViewportFragment"));
    FragmentType(kProceduralFragmentType);
    AddInput(*this, u"lodStrategy", AParameter::eCountedObject);
    AddInput(*this, u"sceneEffectDone", AParameter::eBool);
    AddInput(*this, u"activeGraphicScheme", AParameter::eLighting);
    AddInput(*this, u"effect", AParameter::eTarget);
    AddInput(*this, u"lodAdjustorDone", AParameter::eBool);
    AddOutput(*this, u"effectOutput", AParameter::eTarget);
    AddOutput(*this, u"completed", AParameter::eBool);
}

bool ViewportFragment::Run(void*)
{
    AParameter* effect = Effective(*this, u"effect");
    // The target output is written even without an effect, and then with null, so that no target
    // of an earlier run stays behind.
    if (AParameter* output = Output(0))
        output->AsTarget(effect ? effect->AsTarget() : nullptr);
    if (AParameter* completed = Output(1))
    {
        // False is the value handed to ReadBool to fall back on.
        completed->AsBool(ReadBool(*this, u"lodAdjustorDone", false));
        completed->MarkSet();
    }
    return true;
}
} // namespace Graphics
} // namespace Vyx

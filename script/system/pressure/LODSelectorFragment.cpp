/*
 * Maps the frame pressure's render mode to one of three level-of-detail strategies and publishes
 * the same pointer on the output and in a script global. The mode is read as it stands at that
 * moment, so a change that LODAdjustorFragment makes to it counts only if that fragment has run
 * first. The checks at the start of Run return before anything is written, so an earlier selection
 * stays in place.
 */
#include "script/system/pressure/LODSelectorFragment.h"

#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/system/SystemFragmentSupport.h"
#include "script/system/pressure/FramePressure.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using namespace SystemFragments;

namespace
{
Objects::UString* GlobalName()
{
    // The name is interned on the first call, and the same string pointer then serves as the key
    // for every later lookup.
    static Objects::UString* const name = Objects::Intern(u"::gLODStrategy");
    return name;
}
} // namespace

LODSelectorFragment::LODSelectorFragment()
{
    Name(Objects::Intern(u"LODSelector"));
    FragmentType(kProceduralFragmentType);
    AddInput(*this, u"framePressure", AParameter::eCountedObject);
    AddInput(*this, u"standardLODStrategy", AParameter::eCountedObject);
    AddInput(*this, u"optimizedLODStrategy", AParameter::eCountedObject);
    AddInput(*this, u"progressiveLODStrategy", AParameter::eCountedObject);
    AddOutput(*this, u"lodStrategy", AParameter::eCountedObject);
}

bool LODSelectorFragment::Run(void* context)
{
    Objects::AutoPtr<FramePressure> fp = ReadObject<FramePressure>(*this, u"framePressure");
    if (!fp)
        return true; // no render mode to select by: the output and the global stay
    // This tests only that objects are present. One of another kind passes here but reads as null
    // below, and null is what gets published if the mode selects it.
    if (!HoldsObject(*this, u"standardLODStrategy") || !HoldsObject(*this, u"optimizedLODStrategy") ||
        !HoldsObject(*this, u"progressiveLODStrategy"))
        return true;
    // An object that is not pixel-based counts as none.
    Objects::AutoPtr<PixelBasedLODStrategy> standard =
        ReadObject<PixelBasedLODStrategy>(*this, u"standardLODStrategy");
    Objects::AutoPtr<PixelBasedLODStrategy> optimized =
        ReadObject<PixelBasedLODStrategy>(*this, u"optimizedLODStrategy");
    Objects::AutoPtr<PixelBasedLODStrategy> progressive =
        ReadObject<PixelBasedLODStrategy>(*this, u"progressiveLODStrategy");
    // A plain pointer is enough, since the three AutoPtr variables hold the strategies until Run
    // returns.
    PixelBasedLODStrategy* selected;
    switch (fp->RenderMode())
    {
    case eAdaptiveInteractive:
        selected = optimized.Get();
        break;
    case eAdaptiveProgressive:
        selected = progressive.Get();
        break;
    // Besides eAdaptiveNone, this takes any value outside the enum, so the selection is never left
    // unset.
    default:
        selected = standard.Get();
        break;
    }
    if (AParameter* out = Output(0))
        out->AsCountedObject(selected);
    // The cast from void* checks nothing: a caller must pass a ScriptInterpreter or null. With
    // null, only the output is written.
    if (auto* interpreter = static_cast<ScriptInterpreter*>(context))
        if (AParameter* global = interpreter->Globals()[GlobalName()])
            global->AsCountedObject(selected);
    return true;
}
} // namespace Graphics
} // namespace Vyx

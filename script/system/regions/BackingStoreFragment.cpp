/*
 * Holds one evaluated target across runs. While the effective "IsValid" is true, Run passes on the
 * target already kept in "Output"; otherwise it lets go of that target, evaluates "Source" and
 * raises the flag only after the new target is stored. "Source" is marked as evaluated by its
 * owner, so asking for it is left to Run.
 */
#include "script/system/regions/BackingStoreFragment.h"

#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/textures/Target.h"
#include "script/system/SystemFragmentSupport.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using namespace SystemFragments;

namespace
{
// Interned once, on first use, so that Run can look the parameter up without interning the text
// again.
Objects::UString* IsValidName()
{
    static Objects::UString* const name = Objects::Intern(u"IsValid");
    return name;
}
Objects::UString* SourceName()
{
    static Objects::UString* const name = Objects::Intern(u"Source");
    return name;
}
Objects::UString* OutputName()
{
    static Objects::UString* const name = Objects::Intern(u"Output");
    return name;
}
} // namespace

BackingStoreFragment::BackingStoreFragment()
{
    Name(Objects::Intern(u"VE_BackingStore"));
    FragmentType(kProceduralFragmentType);
    Description(Objects::Intern(u"Generic Backing Store Fragment"));
    if (AParameter* p = AddInput(*this, u"IsValid", AParameter::eBool))
        p->AsBool(false);
    if (Devices::InParameter* p = AddInput(*this, u"Source", AParameter::eTarget))
        p->EvaluatedByOwner(true);
    AddOutput(*this, u"Output", AParameter::eTarget);
}

bool BackingStoreFragment::Run(void* context)
{
    AParameter* validInput = EffectiveInput(IsValidName());
    AParameter* output = FindOutputFromName(OutputName());
    if (!output)
        return false;
    if (!validInput || !validInput->AsBool())
    {
        if (Devices::ATarget* old = output->AsTarget())
        {
            old->Release();
            output->AsTarget(nullptr); // released: never handed out again
        }
        // Forced, so that an invalidated store really evaluates its source again.
        auto* source = dynamic_cast<Devices::InParameter*>(FindInputFromName(SourceName()));
        if (!source || !Devices::FragmentGraph::EvaluateParameter(source, context, true))
            return false;
        // The result is read from the effective input, which can be another parameter than the
        // fragment's own "Source".
        AParameter* evaluated = EffectiveInput(source);
        Devices::ATarget* target = evaluated ? evaluated->AsTarget() : nullptr;
        if (!target)
            return false;
        output->AsTarget(target);
        if (AParameter* valid = FindInputFromName(IsValidName()))
            valid->AsBool(true);
    }
    // The store is the fragment's own output; a different effective output is handed the target
    // too, also on runs that evaluated nothing.
    if (AParameter* out = EffectiveOutput(0); out && out != output)
        out->AsTarget(output->AsTarget());
    return true;
}
} // namespace Graphics
} // namespace Vyx

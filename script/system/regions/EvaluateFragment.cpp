/*
 * Selects one of several graph branches at run time. The constructor marks the target inputs as
 * evaluated by their owner, which leaves it to Run to evaluate the chosen one and pass its target
 * on. The order of the inputs matters, because Run finds them by position and not by name.
 */
#include "script/system/regions/EvaluateFragment.h"

#include <string>

#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "script/system/SystemFragmentSupport.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using namespace SystemFragments;

EvaluateFragment::EvaluateFragment()
{
    Name(Objects::Intern(u"VE_EvaluateFragment"));
    FragmentType(kProceduralFragmentType);
    FeatureLevel(20);
    Description(Objects::Intern(u"Evaluate one fragment from the input fragments. Max inputs count is 8."));
    if (AParameter* p = AddInput(*this, u"evaluateIndex", AParameter::eInt))
        p->AsInt(1);
    // The index was added first and is input 0, so "evaluate3" is input 3 and Run can use the
    // index directly as a position. The name is built from a single digit, which limits the count
    // to 9.
    for (int i = 1; i <= kInputCount; ++i)
    {
        const std::u16string name = u"evaluate" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        if (Devices::InParameter* p = AddInput(*this, name.c_str(), AParameter::eTarget))
            p->EvaluatedByOwner(true);
    }
    AddOutput(*this, u"evaluateOutput", AParameter::eTarget);
}

bool EvaluateFragment::Run(void* context)
{
    AParameter* indexInput = EffectiveInput(0);
    // A missing index reads as 0, which the range check below rejects.
    const int index = indexInput ? indexInput->AsInt() : 0;
    if (index < 1 || index > kInputCount)
        return false;
    auto* input = dynamic_cast<Devices::InParameter*>(Input(index));
    if (!input)
        return false;
    if (!Devices::FragmentGraph::EvaluateParameter(input, context, true))
    {
        Devices::Sys::Warning(u"Evaluation failed!", nullptr);
        return false;
    }
    AParameter* evaluated = EffectiveInput(input);
    Devices::ATarget* target = evaluated ? evaluated->AsTarget() : nullptr;
    if (!target)
    {
        Devices::Sys::Warning(u"The specified evaluate target is NULL, please check fragment connections.",
                              nullptr);
        return false;
    }
    if (AParameter* out = EffectiveOutput(0))
        out->AsTarget(target);
    return true;
}
} // namespace Graphics
} // namespace Vyx

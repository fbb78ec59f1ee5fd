// The ports, keywords and copies of fragments.

#include <algorithm>

#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

// Replaces the whole list rather than merging. If the copy fails, the list is emptied, so the
// fragment has either all of the other's keywords or none.
void AFragment::CopyKeywords(const AFragment& other)
{
    try
    {
        mKeywords = other.mKeywords;
    }
    catch (...)
    {
        mKeywords.clear();
        Sys::Error("Out of memory: the keywords of a fragment were not copied.");
    }
}

// Null and a keyword already present are ignored, so the list holds no duplicates. A failed
// insertion is reported but not returned to the caller.
void AFragment::AddKeyword(Vyx::Objects::UString* keyword)
{
    if (!keyword || ContainsKeyword(keyword))
        return;
    try
    {
        mKeywords.push_back(keyword);
    }
    catch (...)
    {
        Sys::Error("Out of memory: a keyword was not added to a fragment.");
    }
}

// Compares pointers, not characters, so a keyword has to be the same interned string that was
// added.
bool AFragment::ContainsKeyword(Vyx::Objects::UString* keyword) const
{
    return std::find(mKeywords.begin(), mKeywords.end(), keyword) != mKeywords.end();
}

Vyx::Objects::UString* AFragment::Keyword(int index) const
{
    return index >= 0 && index < KeywordCount() ? mKeywords[size_t(index)] : nullptr;
}

// Later keywords move down by one place, so indices used with Keyword change after a removal.
bool AFragment::RemoveKeyword(Vyx::Objects::UString* keyword)
{
    auto it = std::find(mKeywords.begin(), mKeywords.end(), keyword);
    if (it == mKeywords.end())
        return false;
    mKeywords.erase(it);
    return true;
}

// Finds the parameter that really supplies an input's value: first the connected output, or the
// input itself when unconnected, then one step through an alias. An alias without a target stands
// for itself.
AParameter* AFragment::EffectiveInput(AParameter* input) const
{
    if (!input)
        return nullptr;
    auto* in = static_cast<InParameter*>(input->GetInterface(InParameter::InterfaceID()));
    AParameter* source = in && in->Connection() ? in->Connection() : input;
    if (auto* alias = static_cast<AliasParameter*>(source->GetInterface(AliasParameter::InterfaceID())))
        return alias->Aliased() ? alias->Aliased() : source;
    return source;
}

// The same alias step as in EffectiveInput, for an output; an empty slot gives null.
AParameter* AFragment::EffectiveOutput(int index) const
{
    AParameter* output = mOutputs[index];
    if (!output)
        return nullptr;
    if (auto* alias = static_cast<AliasParameter*>(output->GetInterface(AliasParameter::InterfaceID())))
        return alias->Aliased() ? alias->Aliased() : output;
    return output;
}

ResourceFileIterator* AFragment::GetResourceFiles()
{
    return nullptr;
}

bool AFragment::PostRun(void*)
{
    return true;
}

// The copied parameters belong to this fragment, and a copied alias stands
// for this fragment's parameter at the place the original's aliased one had.
void AFragment::AdoptParameters(const AFragment& other)
{
    // Expects both sets to be filled with the copies already, in the original's order, since the
    // aliases below are matched by position.
    for (AParameterSet* set : {&mInputs, &mOutputs})
        for (int i = 0; i < set->Count(); ++i)
            if (auto* fp = static_cast<AFragmentParameter*>(
                    (*set)[i]->GetInterface(AFragmentParameter::InterfaceID())))
                fp->Parent(this);
    for (int i = 0; i < mOutputs.Count(); ++i)
    {
        auto* alias = static_cast<AliasParameter*>(mOutputs[i]->GetInterface(AliasParameter::InterfaceID()));
        // A copied alias still points at a parameter of the original here; that pointer is what
        // the two searches below look for.
        if (!alias || !alias->Aliased())
            continue;
        // If the original's alias stood for its input 2, the copy's alias is set to this
        // fragment's input 2. The bound on k skips a place that this fragment does not have.
        for (int k = 0; k < other.mInputs.Count(); ++k)
            if (other.mInputs[k] == alias->Aliased() && k < mInputs.Count())
                alias->Aliased(mInputs[k]);
        for (int k = 0; k < other.mOutputs.Count(); ++k)
            if (other.mOutputs[k] == alias->Aliased() && k < mOutputs.Count())
                alias->Aliased(mOutputs[k]);
    }
}

} // namespace Vyx::Devices

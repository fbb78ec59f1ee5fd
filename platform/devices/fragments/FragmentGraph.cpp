#include "platform/devices/fragments/FragmentGraph.h"

#include "platform/devices/fragments/AFragmentParameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"

#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace Vyx::Devices
{

FragmentGraph::FragmentGraph()
{
    FragmentType(6);
}

FragmentGraph::FragmentGraph(const FragmentGraph& other) : AFragment(other)
{
    // A copy holds its own clones, so that its fragments can be edited
    // independently. It stops at the first fragment it cannot copy or hold:
    // Clone then sees that the copy is short and gives it back.
    for (AFragment* f : other.mFragments)
    {
        AFragment* copy = f ? dynamic_cast<AFragment*>(f->Clone()) : nullptr;
        if (f && !copy)
            break;
        if (!AddFragment(copy))
        {
            if (copy)
                copy->Delete();
            break;
        }
    }
    if (FragmentCount() == other.FragmentCount())
    {
        try
        {
            mCopyIncomplete = !MapParameters(other);
        }
        catch (...)
        {
            // Out of memory while wiring: Clone gives the copy back.
            mCopyIncomplete = true;
        }
    }
}

namespace
{
InParameter* AsInput(AParameter* parameter)
{
    return parameter ? static_cast<InParameter*>(parameter->GetInterface(InParameter::InterfaceID()))
                     : nullptr;
}
OutParameter* AsOutput(AParameter* parameter)
{
    return parameter ? static_cast<OutParameter*>(parameter->GetInterface(OutParameter::InterfaceID()))
                     : nullptr;
}

// Puts `mapped` parameters in place of the set's entries whose originals
// (same position in `original`) belong to the copied fragments.
bool MapSet(AParameterSet& set, const AParameterSet& original,
            const std::unordered_map<const AParameter*, AParameter*>& map)
{
    if (set.Count() != original.Count())
        return true;
    bool any = false;
    std::vector<Vyx::Objects::AutoPtr<AParameter>> items;
    for (int i = 0; i < set.Count(); ++i)
    {
        auto found = map.find(original[i]);
        any = any || found != map.end();
        items.emplace_back(found != map.end() ? found->second : set[i]);
    }
    if (!any)
        return true;
    set.Clear();
    bool result = true;
    for (auto& item : items)
        result = set.Add(item.Get()) && result;
    return result;
}
} // namespace

bool FragmentGraph::MapParameters(const FragmentGraph& other)
{
    // The copies' connections would otherwise be lost (a copied input keeps
    // no connection), and the graph's own parameters would be loose copies.
    std::unordered_map<const AParameter*, AParameter*> map;
    for (int f = 0; f < FragmentCount(); ++f)
    {
        AFragment* original = other.Fragment(f);
        AFragment* copy = Fragment(f);
        if (!original || !copy || original->InputCount() != copy->InputCount() ||
            original->OutputCount() != copy->OutputCount())
            continue;
        for (int k = 0; k < original->InputCount(); ++k)
            map[original->Input(k)] = copy->Input(k);
        for (int k = 0; k < original->OutputCount(); ++k)
            map[original->Output(k)] = copy->Output(k);
    }
    for (int f = 0; f < FragmentCount(); ++f)
    {
        AFragment* original = other.Fragment(f);
        AFragment* copy = Fragment(f);
        if (!original || !copy || original->InputCount() != copy->InputCount())
            continue;
        for (int k = 0; k < original->InputCount(); ++k)
        {
            InParameter* from = AsInput(original->Input(k));
            InParameter* to = AsInput(copy->Input(k));
            if (!from || !to || !from->Connection())
                continue;
            auto found = map.find(from->Connection());
            // A connection to a fragment outside the graph stays with that fragment.
            OutParameter* source = found != map.end() ? AsOutput(found->second) : from->Connection();
            to->Connection(source);
        }
    }
    if (other.mResultOutput)
    {
        auto found = map.find(other.mResultOutput);
        mResultOutput = found != map.end() ? AsOutput(found->second) : nullptr;
    }
    const bool inputs = MapSet(Inputs(), other.Inputs(), map);
    return MapSet(Outputs(), other.Outputs(), map) && inputs;
}

FragmentGraph::~FragmentGraph()
{
    // A fragment that outlives its graph no longer lies in it.
    for (AFragment* f : mFragments)
        if (f)
        {
            if (f->Parent() == this)
                f->Parent(nullptr);
            f->ReleaseRef();
        }
}

Vyx::Objects::UString* FragmentGraph::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.FragmentGraph");
    return id;
}

void* FragmentGraph::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AFragment::GetInterface(id);
}

Vyx::Objects::UString* FragmentGraph::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* FragmentGraph::Clone()
{
    // A copy that could not take every fragment and parameter (out of
    // memory) is given back: the caller gets null, never part of a graph.
    FragmentGraph* copy = new FragmentGraph(*this);
    if (copy && (copy->FragmentCount() != FragmentCount() || copy->mCopyIncomplete ||
                 copy->Inputs().CopyFailed() || copy->Outputs().CopyFailed()))
    {
        copy->Delete();
        return nullptr;
    }
    return copy;
}

AFragment* FragmentGraph::Fragment(int index) const
{
    if (index < 0 || index >= FragmentCount())
        return nullptr;
    return mFragments[static_cast<size_t>(index)];
}

bool FragmentGraph::AddFragment(AFragment* fragment)
{
    try
    {
        mFragments.push_back(fragment);
    }
    catch (...)
    {
        // Out of memory: the fragment is not added and the caller hears false.
        return false;
    }
    if (fragment)
    {
        fragment->AddRef();
        fragment->Parent(this);
    }
    mInitialized = false;
    return true;
}

void FragmentGraph::RecordResult(AParameter* output)
{
    if (!mResultOutput)
        mResultOutput = AsOutput(output);
}

AFragment* FragmentGraph::ResultFragment() const
{
    return mResultOutput ? mResultOutput->Parent() : nullptr;
}

bool FragmentGraph::Initialize()
{
    if (mInitialized)
        return true;
    for (AFragment* f : mFragments)
        if (f && !f->Initialize())
            return false;
    mInitialized = true;
    return true;
}

AFragment* FragmentGraph::AtThisLevel(AFragment* fragment) const
{
    while (fragment && fragment->Parent() && fragment->Parent() != this)
        fragment = fragment->Parent();
    return fragment;
}

namespace
{
// The inputs through which a fragment reads: its own, or, for a graph, those
// of the fragments inside it.
void ReadingInputs(AFragment* fragment, std::vector<InParameter*>& inputs)
{
    if (auto* graph = static_cast<FragmentGraph*>(fragment->GetInterface(FragmentGraph::InterfaceID())))
    {
        for (int i = 0; i < graph->FragmentCount(); ++i)
            if (AFragment* inner = graph->Fragment(i))
                ReadingInputs(inner, inputs);
        return;
    }
    for (int k = 0; k < fragment->InputCount(); ++k)
        if (InParameter* in = AsInput(fragment->Input(k)))
            inputs.push_back(in);
}

// A not-sharable input of a pass named N becomes "N_<input>" once; the pass
// keeps finding it by its internal name.
void RenameNotSharable(AFragment* pass, AParameter* input)
{
    auto* fp = static_cast<AFragmentParameter*>(input->GetInterface(AFragmentParameter::InterfaceID()));
    if (!fp || !input->IsNotSharableParam() || !pass->Name() || !input->Name() ||
        fp->InternalName() != input->Name())
        return;
    std::u16string name(pass->Name()->Text());
    name += u"_";
    name += input->Name()->Text();
    fp->InternalName(input->Name());
    input->Name(Vyx::Objects::Intern(name.c_str()));
}
} // namespace

bool FragmentGraph::TakeIn(AFragment* fragment, std::vector<AFragment*>& visiting)
{
    if (std::find(mFragments.begin(), mFragments.end(), fragment) != mFragments.end() ||
        std::find(visiting.begin(), visiting.end(), fragment) != visiting.end())
        return true; // taken in already, or a cycle back to a fragment on the way
    visiting.push_back(fragment);
    bool result = true;
    std::vector<InParameter*> reading;
    ReadingInputs(fragment, reading);
    for (InParameter* input : reading)
    {
        AFragment* source = input->Connection() ? AtThisLevel(input->Connection()->Parent()) : nullptr;
        if (source && source != fragment && !TakeIn(source, visiting))
            result = false;
    }
    visiting.pop_back();
    if (!result || !AddFragment(fragment))
        return false;
    const bool nested = fragment->GetInterface(InterfaceID()) != nullptr;
    for (int k = 0; k < fragment->InputCount(); ++k)
    {
        AParameter* input = fragment->Input(k);
        InParameter* in = AsInput(input);
        if (!nested && input)
            RenameNotSharable(fragment, input);
        if (in && !in->Connection() && !Inputs().Contains(input) && !Inputs().Add(input))
            result = false;
    }
    return result;
}

bool FragmentGraph::AddGraph(OutParameter* output, bool)
{
    if (!output || !output->Parent())
        return false;
    std::vector<AFragment*> visiting;
    bool result;
    try
    {
        result = TakeIn(AtThisLevel(output->Parent()), visiting);
    }
    catch (...)
    {
        // Out of memory while walking: the caller hears false.
        return false;
    }
    if (!Outputs().Contains(output) && !Outputs().Add(output))
        result = false;
    RecordResult(output);
    return result;
}

bool FragmentGraph::Connect(OutParameter* output, InParameter* input)
{
    if (!output || !input)
        return false;
    input->Connection(output);
    return true;
}

bool FragmentGraph::Interpret(void* context)
{
    bool result = true;
    for (int i = 0; i < FragmentCount(); ++i)
    {
        AFragment* fragment = Fragment(i);
        if (!fragment)
            continue;
        // Connected inputs take the values their outputs hold by now.
        for (int k = 0; k < fragment->InputCount(); ++k)
        {
            AParameter* input = fragment->Input(k);
            AParameter* source = fragment->EffectiveInput(input);
            if (source && source != input && source->IsSet())
                input->CopyValue(*source);
        }
        if (!fragment->Run(context))
            result = false;
        fragment->PostRun(context);
    }
    return result;
}

bool FragmentGraph::Run(void* context)
{
    return Interpret(context);
}

bool FragmentGraph::Interpret(AParameter* output, void* context)
{
    auto* out = output
                    ? static_cast<AFragmentParameter*>(output->GetInterface(AFragmentParameter::InterfaceID()))
                    : nullptr;
    AFragment* owner = out ? out->Parent() : nullptr;
    if (!owner || IndexOf(owner) < 0)
        return false;
    // The fragments the output depends on, through the connections of their inputs.
    std::vector<AFragment*> needed{owner};
    for (size_t k = 0; k < needed.size(); ++k)
        for (int i = 0; i < needed[k]->InputCount(); ++i)
        {
            InParameter* input = AsInput(needed[k]->Input(i));
            AFragment* source = input && input->Connection() ? input->Connection()->Parent() : nullptr;
            if (source && IndexOf(source) >= 0 &&
                std::find(needed.begin(), needed.end(), source) == needed.end())
                needed.push_back(source);
        }
    for (AFragment* fragment : mFragments)
    {
        if (!fragment || std::find(needed.begin(), needed.end(), fragment) == needed.end())
            continue;
        for (int k = 0; k < fragment->InputCount(); ++k)
        {
            AParameter* input = fragment->Input(k);
            AParameter* source = fragment->EffectiveInput(input);
            if (source && source != input && source->IsSet())
                input->CopyValue(*source);
        }
        const bool ran = fragment->Run(context);
        fragment->PostRun(context);
        if (!ran)
            return false;
    }
    return true;
}

bool FragmentGraph::EvaluateParameter(InParameter* input, void* context, bool force)
{
    if (!input || !input->Connection())
        return false;
    OutParameter* output = input->Connection();
    if (!force && output->IsSet())
        return true;
    AFragment* owner = output->Parent();
    if (!owner)
        return false;
    const bool ran = owner->Run(context);
    owner->PostRun(context);
    return ran;
}

} // namespace Vyx::Devices

#include "platform/devices/fragments/FragmentGraph.h"

#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"

#include "platform/objects/strings/UString.h"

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
}

FragmentGraph::~FragmentGraph()
{
    for (AFragment* f : mFragments)
        if (f)
            f->ReleaseRef();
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
    if (copy && (copy->FragmentCount() != FragmentCount() || copy->Inputs().CopyFailed() ||
                 copy->Outputs().CopyFailed()))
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
    return true;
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

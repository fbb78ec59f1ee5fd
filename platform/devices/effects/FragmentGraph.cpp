/*
 * Implements a fragment that is itself a list of fragments, so graphs can be nested. Every entry
 * goes in through AddFragment, also when copying, which keeps one rule for ownership: one
 * reference per non-null entry, released by the destructor.
 */
#include "platform/devices/effects/FragmentGraph.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

FragmentGraph::FragmentGraph()
{
    FragmentType(6);
}

FragmentGraph::FragmentGraph(const FragmentGraph& other) : AFragment(other)
{
    // A copy holds its own clones, so that its fragments can be edited independently.
    for (AFragment* f : other.mFragments)
        AddFragment(f ? dynamic_cast<AFragment*>(f->Clone()) : nullptr);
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
    return new FragmentGraph(*this);
}

AFragment* FragmentGraph::Fragment(int index) const
{
    // An index outside the list gives null, and so does a null entry; only a comparison with
    // FragmentCount tells them apart.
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
        return false;
    }
    if (fragment)
    {
        // A fragment has a single parent pointer, so adding it to a second graph makes that one
        // its parent, though both hold a reference.
        fragment->AddRef();
        fragment->Parent(this);
    }
    return true;
}

} // namespace Vyx::Devices

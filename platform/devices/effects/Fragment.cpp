/*
 * Implements the base for fragments, a graph that owns an ordered list of them, and a holder that
 * refers to one fragment. Interface queries compare id pointers, so a caller must pass the
 * interned string that InterfaceID returns; an id that does not match is handed on to the base
 * class. Graph entries and the holder's fragment are counted references, taken when stored and
 * given back on replacement or destruction.
 */
#include "platform/devices/effects/Fragment.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

// The new object starts its own reference count and has no parent: mParent is left at null, since
// being copied does not put a fragment into the source's graph.
AFragment::AFragment(const AFragment& other)
    : Vyx::Objects::ARefCounted(), Vyx::Objects::IClone(), mName(other.mName),
      mInternalName(other.mInternalName), mType(other.mType), mFeatureLevel(other.mFeatureLevel),
      mInputs(other.mInputs), mOutputs(other.mOutputs)
{
}

AFragment& AFragment::operator=(const AFragment& other)
{
    if (&other != this)
    {
        mName = other.mName;
        mInternalName = other.mInternalName;
        mType = other.mType;
        mFeatureLevel = other.mFeatureLevel;
        mInputs = other.mInputs;
        mOutputs = other.mOutputs;
    }
    return *this;
}

Vyx::Objects::UString* AFragment::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AFragment");
    return id;
}

void* AFragment::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AFragment::ClassName()
{
    return InterfaceID();
}

void AFragment::Name(Vyx::Objects::UString* name)
{
    mName = name;
    if (!mInternalName)
        mInternalName = name;
}

bool AFragment::Run(void*)
{
    return true;
}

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
    if (index < 0 || index >= FragmentCount())
        return nullptr;
    return mFragments[static_cast<size_t>(index)];
}

bool FragmentGraph::AddFragment(AFragment* fragment)
{
    try
    {
        // The append comes first because it alone can throw; on failure the fragment has gained no
        // reference and keeps its former parent.
        mFragments.push_back(fragment);
    }
    catch (...)
    {
        return false;
    }
    if (fragment)
    {
        fragment->AddRef();
        fragment->Parent(this);
    }
    return true;
}

AFragmentInstance::~AFragmentInstance()
{
    ShaderFragment(nullptr);
}

Vyx::Objects::UString* AFragmentInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AFragmentInstance");
    return id;
}

void* AFragmentInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AFragmentInstance::ClassName()
{
    return InterfaceID();
}

void AFragmentInstance::ShaderFragment(AFragment* fragment)
{
    // The new reference is taken before the old one is dropped. Setting the fragment already held,
    // with a count of 1, goes 1, 2, 1; the other order would reach 0 and destroy it.
    if (fragment)
        fragment->AddRef();
    AFragment* old = mFragment;
    mFragment = fragment;
    if (old)
        old->ReleaseRef();
}

} // namespace Vyx::Devices

/*
 * The set is an ordered list of parameters with a parallel list telling which entries are on loan,
 * plus a side list of the texture entries. Each place in the main list holds one reference; the
 * side list holds none, so the three must change together. Copying builds new lists first and
 * swaps them in only when complete. As the copy constructor and assignment cannot return a
 * failure, it is left in mCopyFailed, which Clone turns into null.
 */
#include "platform/devices/ParameterSet.h"

#include <cassert>
#include <new>

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AParameterSet::AParameterSet(const AParameterSet& other)
{
    CopyFrom(other);
}

AParameterSet& AParameterSet::operator=(const AParameterSet& other)
{
    CopyFrom(other);
    return *this;
}

bool AParameterSet::CopyFrom(const AParameterSet& other)
{
    // Going on would replace the set's own entries with clones and leave outside pointers to them
    // stale.
    if (&other == this)
    {
        mCopyFailed = false;
        return true;
    }
    // The entries are gathered aside, each with the set's reference, and
    // take the place of the old ones only when all are there. Own entries are
    // cloned; entries on loan stay shared with their owner.
    const size_t n = other.mItems.size();
    std::vector<AParameter*> items;
    std::vector<bool> shared;
    std::vector<AParameter*> textures;
    bool complete = true;
    try
    {
        items.reserve(n);
        shared.reserve(n);
        textures.reserve(other.mTextures.size());
    }
    catch (...)
    {
        // Out of memory: nothing is gathered; the set stays as it was and
        // says so below.
        complete = false;
    }
    for (size_t i = 0; complete && i < n; ++i)
    {
        AParameter* p = other.mShared[i] ? other.mItems[i] : other.mItems[i]->Clone();
        if (!p)
        {
            complete = false;
            break;
        }
        // For a clone this is its first reference, for an entry on loan one more. Taking it before
        // the entry is stored lets the failure path release whatever was gathered without telling
        // the two apart.
        p->AddRef();
        // Neither can fail: the room was reserved.
        assert(items.capacity() > items.size() && shared.capacity() > shared.size());
        items.push_back(p);
        shared.push_back(other.mShared[i]);
        if (AParameter::IsTextureType(p->Type()))
        {
            assert(textures.capacity() > textures.size());
            textures.push_back(p);
        }
    }
    if (!complete)
    {
        for (AParameter* p : items)
            p->ReleaseRef();
        mCopyFailed = true;
        return false;
    }
    // An entry on loan to both sets survives this, because the gathered list already has its own
    // reference to it.
    Clear();
    mItems.swap(items);
    mShared.swap(shared);
    mTextures.swap(textures);
    mCopyFailed = false;
    return true;
}

Vyx::Objects::UString* AParameterSet::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.AParameterSet");
    return id;
}

void* AParameterSet::GetInterface(Vyx::Objects::UString* id)
{
    return id == InterfaceID() ? this : IBaseInterface::GetInterface(id);
}

AParameterSet::~AParameterSet()
{
    Clear();
}

bool AParameterSet::Add(AParameter* parameter)
{
    return AddEntry(parameter, false);
}

// The same parameter may be added twice; each place then has its own reference and is removed
// separately.
bool AParameterSet::AddEntry(AParameter* parameter, bool isShared)
{
    if (!parameter)
        return false;
    // The sizes are noted because a failure can come between the pushes, with mItems already one
    // longer than mShared. Shrinking back to them needs no memory.
    const size_t items = mItems.size(), shared = mShared.size(), textures = mTextures.size();
    try
    {
        mItems.push_back(parameter);
        mShared.push_back(isShared);
        if (AParameter::IsTextureType(parameter->Type()))
            mTextures.push_back(parameter);
    }
    catch (...)
    {
        // Out of memory: the parameter is not added (nor held) and the caller
        // hears false.
        mItems.resize(items);
        mShared.resize(shared);
        mTextures.resize(textures);
        return false;
    }
    // The reference comes last, so the rollback above has none to give back.
    parameter->AddRef();
    return true;
}

bool AParameterSet::EntryShared(int index) const
{
    return index >= 0 && index < Count() && mShared[static_cast<size_t>(index)];
}

bool AParameterSet::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return false;
    AParameter* p = mItems[static_cast<size_t>(index)];
    mItems.erase(mItems.begin() + index);
    mShared.erase(mShared.begin() + index);
    // A parameter that was added twice is listed twice here as well, so just one match goes.
    if (AParameter::IsTextureType(p->Type()))
        for (auto it = mTextures.begin(); it != mTextures.end(); ++it)
            if (*it == p)
            {
                mTextures.erase(it);
                break;
            }
    // This may be the last reference, so it is given up only after Type() has been read and the
    // lists agree again.
    p->ReleaseRef();
    return true;
}

void AParameterSet::Clear()
{
    std::vector<AParameter*> items;
    // The list is moved aside so that the set is already empty and consistent if a release
    // destroys a parameter and runs other code.
    items.swap(mItems);
    mShared.clear();
    mTextures.clear();
    for (AParameter* p : items)
        p->ReleaseRef();
}

AParameter* AParameterSet::operator[](int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return mItems[static_cast<size_t>(index)];
}

AParameter* AParameterSet::operator[](Vyx::Objects::UString* name) const
{
    // A missing name gives index -1, which the index operator answers with null.
    return (*this)[IndexOfName(name)];
}

int AParameterSet::IndexOfName(const Vyx::Objects::UString* name) const
{
    if (!name)
        return -1;
    // Names are compared by pointer, so equal text in a different UString object does not match.
    // With duplicates the first entry wins.
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i]->Name() == name)
            return static_cast<int>(i);
    return -1;
}

int AParameterSet::IndexOfSemantic(const Vyx::Objects::UString* semantic) const
{
    // A parameter's semantic is null by default, so searching for null would otherwise find the
    // first one without a semantic.
    if (!semantic)
        return -1;
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i]->Semantic() == semantic)
            return static_cast<int>(i);
    return -1;
}

bool AParameterSet::Contains(const AParameter* parameter) const
{
    for (AParameter* p : mItems)
        if (p == parameter)
            return true;
    return false;
}

AParameterSet* AParameterSet::Clone() const
{
    // There are two ways to fail: no room for the set itself gives null at once, and no room for
    // its entries shows in mCopyFailed. Callers see null for both.
    AParameterSet* copy = new (std::nothrow) AParameterSet(*this);
    if (copy && copy->mCopyFailed)
    {
        delete copy;
        return nullptr;
    }
    return copy;
}

void AParameterSet::ClearDirtyFlags()
{
    // Only the changed bit goes: flags of 0x10000040 become 0x10000000, so IsSet stays true.
    // Entries on loan are cleared too, which their owner will see.
    for (AParameter* p : mItems)
        p->IsDirty(false);
}

void AParameterSet::DisposeResource()
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (!mShared[i])
            mItems[i]->ReleaseObjects();
}

} // namespace Vyx::Devices

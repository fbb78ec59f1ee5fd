/*
 * Holds what drawing samples and how it is sampled: sampler states, textures with texels in
 * memory, lists of textures at several levels of detail, and instances that pair a texture or
 * target with a sampler. SamplerStateCache shares one state per combination of filter and address
 * modes, found or made under its lock. LODTexture keeps its levels in ascending LOD order, which
 * decides where a new level goes and which one wins a tie. The level list and the sampler cache
 * hold one reference per entry, and the pointers they return carry none for the caller.
 */
#include "platform/devices/textures/Texture.h"

#include <cstring>
#include <string>

#include "platform/devices/textures/Target.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ASamplerState::ASamplerState(int filter, int address) : mFilter(filter), mAddress{address, address, address}
{
}

ASamplerState::~ASamplerState()
{
    mGpu.Release();
}

Vyx::Objects::UString* ASamplerState::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ASamplerState");
    return id;
}

void* ASamplerState::GetInterface(Vyx::Objects::UString* id)
{
    // Ids are compared by address, so a match needs the interned string itself; equal text in
    // another string object is not enough.
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ASamplerState::ClassName()
{
    return InterfaceID();
}

void ASamplerState::Address(int u, int v, int w)
{
    mAddress[0] = u;
    mAddress[1] = v;
    mAddress[2] = w;
    // The device handle is given up with the old modes, so nothing built from them stays in use.
    mGpu.Release();
}

bool ASamplerState::SameSettings(const ASamplerState& o) const
{
    // Names are left out, so two states named differently but set alike count as the same.
    return mFilter == o.mFilter && mAddress[0] == o.mAddress[0] && mAddress[1] == o.mAddress[1] &&
           mAddress[2] == o.mAddress[2];
}

Vyx::Objects::UString* ARenderTexture::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ARenderTexture");
    return id;
}

void* ARenderTexture::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

ASimpleTexture::ASimpleTexture(int width, int height, Vyx::Objects::EFormat format, const void* texels)
    : mWidth(width), mHeight(height), mFormat(format)
{
    const int bpp = ATarget::BytesPerPixel(format);
    // Depth formats need a test of their own: BytesPerPixel answers 4 for them, so the zero check
    // would let them through.
    if (width <= 0 || height <= 0 || bpp == 0 || ATarget::IsDepthFormat(format))
    {
        mValid = false;
        return;
    }
    try
    {
        // Each factor is widened before multiplying: 32768 x 32768 texels of 4 bytes come to
        // 4294967296, more than a 32-bit int can hold.
        mTexels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bpp),
                       0);
    }
    catch (...)
    {
        mValid = false;
        return;
    }
    if (texels)
        std::memcpy(mTexels.data(), texels, mTexels.size());
}

ASimpleTexture::~ASimpleTexture()
{
    mGpu.Release();
}

Vyx::Objects::UString* ASimpleTexture::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ASimpleTexture");
    return id;
}

void* ASimpleTexture::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderTexture::GetInterface(id);
}

Vyx::Objects::UString* ASimpleTexture::ClassName()
{
    return InterfaceID();
}

bool ASimpleTexture::Update(const void* texels)
{
    if (!mValid || !texels)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    std::memcpy(mTexels.data(), texels, mTexels.size());
    // Advances after the copy and under the same lock, so a device holding the lock finds texels
    // and revision in step.
    ++mRevision;
    return true;
}

LODTexture::LODTexture(const wchar* fileName)
{
    // Running out of memory does not escape the constructor: the file name is then empty, as it is
    // for a null one.
    try
    {
        mFile = fileName ? fileName : u"";
    }
    catch (...)
    {
    }
}

LODTexture::~LODTexture()
{
    for (Level& l : mLevels)
        l.texture->ReleaseRef();
}

Vyx::Objects::UString* LODTexture::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.LODTexture");
    return id;
}

void* LODTexture::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderTexture::GetInterface(id);
}

Vyx::Objects::UString* LODTexture::ClassName()
{
    return InterfaceID();
}

bool LODTexture::AddLOD(ASimpleTexture* texture)
{
    if (!texture)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    const int lod = texture->LODNumber();
    // Finds the first level not below the new one. With LODs 0, 2 and 4, adding 3 stops at index 2
    // and goes in before 4, while adding 2 stops at index 1 and replaces the texture there.
    size_t at = 0;
    while (at < mLevels.size() && mLevels[at].lod < lod)
        ++at;
    // Taken before the old texture is released: if the same texture is added again, releasing
    // first could drop its last reference.
    texture->AddRef();
    if (at < mLevels.size() && mLevels[at].lod == lod)
    {
        mLevels[at].texture->ReleaseRef();
        // Only the texture is exchanged; the level keeps its stamp.
        mLevels[at].texture = texture;
        return true;
    }
    try
    {
        mLevels.insert(mLevels.begin() + static_cast<long>(at), Level{lod, texture, 0});
    }
    catch (...)
    {
        // The list did not take the texture, so the reference meant for it is given back.
        texture->ReleaseRef();
        return false;
    }
    return true;
}

int LODTexture::LODCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mLevels.size());
}

ASimpleTexture* LODTexture::TextureByIndex(int index) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return index >= 0 && index < static_cast<int>(mLevels.size())
               ? mLevels[static_cast<size_t>(index)].texture
               : nullptr;
}

int LODTexture::ClosestLODValue(int lod) const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mLevels.empty())
        return lod;
    int best = mLevels.front().lod;
    for (const Level& l : mLevels)
    {
        const int d = l.lod > lod ? l.lod - lod : lod - l.lod;
        const int bd = best > lod ? best - lod : lod - best;
        // The strict comparison keeps the earlier, lower level on a tie: with LODs 0, 2 and 4,
        // asking for 3 finds 2 and 4 equally near and answers 2.
        if (d < bd)
            best = l.lod;
    }
    return best;
}

ASimpleTexture* LODTexture::TextureForLOD(int lod) const
{
    // Asked before locking, because ClosestLODValue takes the same mutex and a thread must not
    // lock a std::mutex it already holds. An empty list gives back the LOD asked for, which then
    // matches no level and ends in null.
    const int closest = ClosestLODValue(lod);
    std::lock_guard<std::mutex> guard(mLock);
    for (const Level& l : mLevels)
        if (l.lod == closest)
            return l.texture;
    return nullptr;
}

void LODTexture::StampLOD(int lod, int stamp)
{
    std::lock_guard<std::mutex> guard(mLock);
    for (Level& l : mLevels)
        if (l.lod == lod)
            l.stamp = stamp;
}

int LODTexture::LODStamp(int lod) const
{
    std::lock_guard<std::mutex> guard(mLock);
    for (const Level& l : mLevels)
        if (l.lod == lod)
            return l.stamp;
    // A missing level answers the same 0 as one that was added but not yet stamped.
    return 0;
}

TextureInstance::TextureInstance(ARenderTexture* texture, ASamplerState* sampler)
{
    TheTexture(texture);
    SamplerState(sampler);
}

TextureInstance::TextureInstance(ATarget* target, ASamplerState* sampler)
{
    Target(target);
    SamplerState(sampler);
}

TextureInstance::~TextureInstance()
{
    TheTexture(nullptr);
    Target(nullptr);
    SamplerState(nullptr);
}

Vyx::Objects::UString* TextureInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.TextureInstance");
    return id;
}

void* TextureInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* TextureInstance::ClassName()
{
    return InterfaceID();
}

void TextureInstance::TheTexture(ARenderTexture* texture)
{
    Objects::HoldIn(mTexture, texture);
    // A null texture leaves the target alone, so the destructor clears each with its own call.
    if (texture)
        Target(nullptr);
}

void TextureInstance::Target(ATarget* target)
{
    Objects::HoldIn(mTarget, target);
}

void TextureInstance::SamplerState(ASamplerState* sampler)
{
    Objects::HoldIn(mSampler, sampler);
}

SamplerStateCache::~SamplerStateCache()
{
    for (ASamplerState* s : mStates)
        s->ReleaseRef();
}

// The caller must hold mLock, as each Acquire does. Search and insertion have to be one step, or
// two threads asking for the same settings could each add a state.
ASamplerState* SamplerStateCache::Find(int filter, int u, int v, int w)
{
    for (ASamplerState* s : mStates)
        if (s->Filter() == filter && s->AddressU() == u && s->AddressV() == v && s->AddressW() == w)
            return s;
    Vyx::Objects::ReturnPtr<ASamplerState> s = Vyx::Objects::MakeShared<ASamplerState>(filter, u);
    if (s.IsNull())
        return nullptr;
    // The constructor spread u over all three modes; this sets v and w apart.
    s->Address(u, v, w);
    try
    {
        // The list stores a plain pointer. Detach then gives up the smart pointer's reference
        // without releasing it, leaving that reference for the cache's destructor to drop.
        mStates.push_back(s.Get());
    }
    catch (...)
    {
        // Out of memory: the new state goes with its only reference.
        return nullptr;
    }
    // The cache keeps the state's reference.
    return s.Detach();
}

ASamplerState* SamplerStateCache::Acquire(int filter, int address)
{
    std::lock_guard<std::mutex> guard(mLock);
    return Find(filter, address, address, address);
}

ASamplerState* SamplerStateCache::Acquire(const ASamplerState* state)
{
    if (!state)
        return nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    // Only the settings are taken over: the result is the cache's own state, which may be a
    // different object from the one passed in and need not bear its name.
    return Find(state->Filter(), state->AddressU(), state->AddressV(), state->AddressW());
}

ASamplerState* SamplerStateCache::Acquire(Vyx::Objects::UString* name)
{
    if (!name)
        return nullptr;
    const std::u16string n = name->Text();
    int filter, address;
    if (n == u"PointClamp")
        filter = eFilterPoint, address = eAddressClamp;
    else if (n == u"LinearClamp")
        filter = eFilterLinear, address = eAddressClamp;
    else if (n == u"LinearWrap")
        filter = eFilterLinear, address = eAddressWrap;
    else if (n == u"TextLinearSamplerState")
        filter = eFilterTextLinear, address = eAddressClamp;
    else
        return nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    ASamplerState* s = Find(filter, address, address, address);
    // The state may have been made earlier by number: asking for LinearWrap after eFilterLinear
    // with eAddressWrap finds that same state and names it. A name already set stays.
    if (s && !s->Name())
        s->Name(name);
    return s;
}

} // namespace Vyx::Devices

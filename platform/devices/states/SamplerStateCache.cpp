/*
 * Shares sampler states so that equal settings lead to one object. The Acquire overloads turn a
 * filter and mode, an existing state or a known name into full settings, take the lock and call
 * Find, which searches the list and adds a state when none matches. The list owns one reference to
 * each state, and the pointers handed out carry none of their own.
 */
#include "platform/devices/states/SamplerStateCache.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

SamplerStateCache::~SamplerStateCache()
{
    for (ASamplerState* s : mStates)
        s->ReleaseRef();
}

// Must be called with mLock held; it does not lock, since the mutex is not recursive. The name is
// no part of the match: it is given only to a new state, and a hit keeps the name it has.
ASamplerState* SamplerStateCache::Find(ETextureFilter filter, ETextureAddress u, ETextureAddress v,
                                       ETextureAddress w, bool srgb, bool multisampled,
                                       Vyx::Objects::UString* name, float bias)
{
    for (ASamplerState* s : mStates)
        if (s->Filter() == filter && s->AddressU() == u && s->AddressV() == v && s->AddressW() == w &&
            s->SRGB() == srgb && s->Multisampled() == multisampled && s->MipLODBias() == bias)
            return s;
    Vyx::Objects::ReturnPtr<ASamplerState> s = Vyx::Objects::MakeShared<ASamplerState>(filter, u);
    if (s.IsNull())
        return nullptr;
    // Creation used the U mode for all axes, so V and W are put right before the state is shared.
    s->Address(u, v, w);
    s->SRGB(srgb);
    s->Multisampled(multisampled);
    s->MipLODBias(bias);
    if (name)
        s->Name(name);
    try
    {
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

ASamplerState* SamplerStateCache::Acquire(ETextureFilter filter, ETextureAddress address)
{
    std::lock_guard<std::mutex> guard(mLock);
    return Find(filter, address, address, address);
}

ASamplerState* SamplerStateCache::Acquire(const ASamplerState* state)
{
    if (!state)
        return nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    return Find(state->Filter(), state->AddressU(), state->AddressV(), state->AddressW(), state->SRGB(),
                state->Multisampled(), state->Name(), state->MipLODBias());
}

ASamplerState* SamplerStateCache::Acquire(Vyx::Objects::UString* name)
{
    if (!name)
        return nullptr;
    // Names are matched exactly, including case, and an unknown one ends in null without touching
    // the list.
    const std::u16string n = name->Text();
    ETextureFilter filter;
    ETextureAddress address;
    float bias = 0.0f;
    if (n == u"PointClamp")
        filter = eFilterPoint, address = eAddressClamp;
    else if (n == u"LinearClamp")
        filter = eFilterLinear, address = eAddressClamp;
    else if (n == u"LinearWrap")
        filter = eFilterLinear, address = eAddressWrap;
    else if (n == u"TextLinearSamplerState")
        filter = eFilterTextLinear, address = eAddressClamp, bias = kTextLinearLODBias;
    else
        return nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    // Find gets no name, so that new and found states are named in one place below. If
    // Acquire(eFilterLinear, eAddressClamp) has already made a nameless state, "LinearClamp" finds
    // that one and names it; a name already set stays.
    ASamplerState* s = Find(filter, address, address, address, false, false, nullptr, bias);
    if (s && !s->Name())
        s->Name(name);
    return s;
}

ASamplerState* AcquireSamplerState(AVirtualDevice* device, Vyx::Objects::UString* name)
{
    // Without a device the system's caches serve, and these may be null too.
    DevCacheManager* caches = device ? &device->Caches() : Sys::Caches();
    return caches ? caches->SamplerStates().Acquire(name) : nullptr;
}

ASamplerState* AcquireSamplerState(AVirtualDevice* device, const ASamplerState* state)
{
    DevCacheManager* caches = device ? &device->Caches() : Sys::Caches();
    return caches ? caches->SamplerStates().Acquire(state) : nullptr;
}

} // namespace Vyx::Devices

/*
 * Implements the settings of a sampler as a reference-counted object that also carries a GPU
 * handle. Name and handle stay out of the comparison, so two states are the same when filter,
 * address modes, flags and level-of-detail bias agree.
 */
#include "platform/devices/states/SamplerState.h"

#include <new>

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ASamplerState::ASamplerState(ETextureFilter filter, ETextureAddress address)
    : mFilter(filter), mAddress{address, address, address}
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
    // The id is interned, so comparing pointers is enough.
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ASamplerState::ClassName()
{
    return InterfaceID();
}

void ASamplerState::Address(ETextureAddress u, ETextureAddress v, ETextureAddress w)
{
    mAddress[0] = u;
    mAddress[1] = v;
    mAddress[2] = w;
    // The handle is given up together with the old modes.
    mGpu.Release();
}

bool ASamplerState::SameSettings(const ASamplerState& o) const
{
    return mFilter == o.mFilter && mAddress[0] == o.mAddress[0] && mAddress[1] == o.mAddress[1] &&
           mAddress[2] == o.mAddress[2] && mSRGB == o.mSRGB && mMultisampled == o.mMultisampled &&
           mMipLODBias == o.mMipLODBias;
}

ASamplerState* ASamplerState::Clone() const
{
    auto* copy = new (std::nothrow) ASamplerState(mFilter, mAddress[0]);
    if (!copy)
        return nullptr;
    // The constructor spreads one mode over all three axes, so V and W get their own values here.
    // The GPU handle is not copied.
    copy->Address(mAddress[0], mAddress[1], mAddress[2]);
    copy->mSRGB = mSRGB;
    copy->mMultisampled = mMultisampled;
    copy->mMipLODBias = mMipLODBias;
    copy->mName = mName;
    return copy;
}

} // namespace Vyx::Devices

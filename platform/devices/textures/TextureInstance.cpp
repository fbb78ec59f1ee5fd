/*
 * Manages the references a texture instance holds: texture, target, sampler state and function,
 * each exchanged through HoldIn. A texture that is set displaces the target, while setting a
 * target through Target leaves the texture in place; the TheTexture overload for targets clears
 * the texture first.
 */
#include "platform/devices/textures/TextureInstance.h"

#include "platform/devices/states/SamplerState.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureFunction.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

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
    // The members are raw pointers, so their references have to be given up here by setting each
    // to null.
    TheTexture(nullptr);
    Target(nullptr);
    SamplerState(nullptr);
    TextureFunction(nullptr);
}

void TextureInstance::TextureFunction(ATextureFunction* function)
{
    Objects::HoldIn(mFunction, function);
}

Vyx::Objects::UString* TextureInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.TextureInstance");
    return id;
}

void* TextureInstance::GetInterface(Vyx::Objects::UString* id)
{
    // Identifiers are interned, so comparing pointers is enough.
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
    // A null texture leaves the target alone; callers that want neither must clear both.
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

} // namespace Vyx::Devices

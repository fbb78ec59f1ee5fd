/*
 * Finds the plain light that stands in for a photometric one. PlainLightOf recognises a
 * PhotometricLightInstance through GetInterface, goes to its PhotometricLight and returns the
 * fall-back LightInstance made there on first request. Other lights come back unchanged.
 */
#include "platform/devices/schemes/PhotometricLight.h"

#include <new>

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* PhotometricLight::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.PhotometricLight");
    return id;
}

void* PhotometricLight::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* PhotometricLight::ClassName()
{
    return InterfaceID();
}

LightInstance* PhotometricLight::CreateFallBackLightInstance()
{
    if (!mFallBack)
    {
        // When this allocation fails mFallBack stays null, so the next call tries again.
        mFallBack = new (std::nothrow) LightInstance(mPlacement.Type());
        if (mFallBack)
            mFallBack->LightProperties() = mPlacement;
    }
    return mFallBack.Get();
}

// A null light is accepted: the instance is then a point light built from the type alone, and
// PlainLightOf returns it as it is.
PhotometricLightInstance::PhotometricLightInstance(PhotometricLight* light)
    : LightInstance(light ? light->Placement().Type() : BasicLightProperties::kPointLight), mLight(light)
{
    if (light)
        LightProperties() = light->Placement();
}

Vyx::Objects::UString* PhotometricLightInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.PhotometricLightInstance");
    return id;
}

void* PhotometricLightInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return LightInstance::GetInterface(id);
}

Vyx::Objects::UString* PhotometricLightInstance::ClassName()
{
    return InterfaceID();
}

LightInstance* PhotometricLightInstance::PlainLightOf(LightInstance* light)
{
    if (!light)
        return nullptr;
    // GetInterface hands out this of exactly this class as a void pointer, so the cast must name
    // the same class.
    auto* photometric =
        static_cast<PhotometricLightInstance*>(light->GetInterface(PhotometricLightInstance::InterfaceID()));
    if (!photometric || !photometric->LightObject())
        return light;
    return photometric->LightObject()->CreateFallBackLightInstance();
}

} // namespace Vyx::Devices

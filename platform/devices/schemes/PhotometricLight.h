#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{

// A light described by measured photometric data. Where a plain light is
// needed (light volumes, culling) it stands for its fall-back light
// instance: one plain light of the same placement, made on first request
// and the same object on every later one, so that switching it switches the
// photometric light's stand-in.
class VYX_DEVICES_API PhotometricLight : public Vyx::Objects::ARefCounted
{
public:
    explicit PhotometricLight(const BasicLightProperties& placement) : mPlacement(placement) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    const BasicLightProperties& Placement() const { return mPlacement; }
    // The fall-back instance (null only when out of memory); the caller takes
    // its own reference.
    LightInstance* CreateFallBackLightInstance();

private:
    BasicLightProperties mPlacement;
    Vyx::Objects::AutoPtr<LightInstance> mFallBack;
};

// The light instance of a photometric light.
class VYX_DEVICES_API PhotometricLightInstance : public LightInstance
{
public:
    explicit PhotometricLightInstance(PhotometricLight* light);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    PhotometricLight* LightObject() const { return mLight.Get(); }

    // The fall-back instance of a photometric light, or the light itself for
    // any other; null for null.
    static LightInstance* PlainLightOf(LightInstance* light);

private:
    Vyx::Objects::AutoPtr<PhotometricLight> mLight;
};

} // namespace Vyx::Devices

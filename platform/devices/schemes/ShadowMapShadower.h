#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/schemes/Shadower.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx::Devices
{

// A shadower that casts through a shadow map: the map's texture instance
// (held by one reference) and the transform from world to map space.
class VYX_DEVICES_API ShadowMapShadower : public AShadower
{
public:
    ShadowMapShadower() = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    TextureInstance* ShadowMap() const { return mShadowMap.Get(); }
    void ShadowMap(TextureInstance* map) { mShadowMap = map; }
    Vyx::Objects::ADevMatrix& ShadowMapTransform() { return mTransform; }
    const Vyx::Objects::ADevMatrix& ShadowMapTransform() const { return mTransform; }

private:
    Vyx::Objects::AutoPtr<TextureInstance> mShadowMap;
    Vyx::Objects::ADevMatrix mTransform;
};

} // namespace Vyx::Devices

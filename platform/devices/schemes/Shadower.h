#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{

// A shadow caster's description as lights carry it: whether the shadow
// shader is to be made for it.
class VYX_DEVICES_API AShadower : public Vyx::Objects::ARefCounted
{
public:
    AShadower() = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool CreateShadowShader() const { return mCreateShadowShader; }
    void CreateShadowShader(bool create) { mCreateShadowShader = create; }

private:
    bool mCreateShadowShader = false;
};

} // namespace Vyx::Devices

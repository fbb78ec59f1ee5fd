#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/fragments/FragmentInstance.h"
#include "platform/objects/model/AAttachable.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class ShadeFragment;

// A shadow caster's description as lights carry it: a fragment instance
// with the shader fragment that makes its shadows (null: the device's own),
// held by one reference. Whoever makes a shadower may attach what renders its
// shadow maps (a fragment graph under "shadowMapRenderer").
class VYX_DEVICES_API AShadower : public AFragmentInstance, public Vyx::Objects::AAttachable
{
public:
    AShadower() = default;
    ~AShadower() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    ShadeFragment* CreateShadowShader() const { return mShadowShader; }
    void CreateShadowShader(ShadeFragment* shader);

private:
    ShadeFragment* mShadowShader = nullptr;
};

} // namespace Vyx::Devices

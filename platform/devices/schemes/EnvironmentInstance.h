#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/fragments/FragmentInstance.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx::Devices
{

// Something of a scene's environment that is switched on and off as a whole
// (lights, environment maps): a fragment instance that is on when made,
// whether it stands for a physical light, and the frame of the world it
// lights.
class VYX_DEVICES_API EnvironmentInstance : public AFragmentInstance
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool Enabled() const { return mEnabled; }
    void Enabled(bool on) { mEnabled = on; }
    bool IsPhysicalLight() const { return mPhysical; }
    void IsPhysicalLight(bool physical) { mPhysical = physical; }
    const Vyx::Objects::ADevMatrix& LightWorld() const { return mLightWorld; }
    void LightWorld(const Vyx::Objects::ADevMatrix& m) { mLightWorld = m; }

private:
    bool mEnabled = true;
    bool mPhysical = false;
    Vyx::Objects::ADevMatrix mLightWorld;
};

} // namespace Vyx::Devices

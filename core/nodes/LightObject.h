#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentInstance.h"

namespace Vyx
{
namespace Graphics
{
// The light entry of a scene: a light fragment instance and an on/off
// switch. Reference counted: it lives while the scene's light list or another
// holder keeps it.
class VYX_GRAPHICS_API LightObject : public Objects::ARefCounted,
                                     public Objects::NetObjectCountImpl<LightObject>
{
public:
    explicit LightObject(Devices::AFragmentInstance* lightData = nullptr) : mLightData(lightData) {}
    LightObject(const LightObject& other);
    LightObject(LightObject&& other);
    LightObject& operator=(const LightObject& other);
    LightObject& operator=(LightObject&& other);
    ~LightObject() override = default;

    bool On() const { return mOn; }
    void On(bool on) { mOn = on; }
    // The light's fragment instance, without a reference for the caller.
    Devices::AFragmentInstance* LightData() const { return mLightData.Get(); }

private:
    bool mOn = true;
    Objects::AutoPtr<Devices::AFragmentInstance> mLightData;

    VYX_NET_OBJECT_COUNT(LightObject);
};
} // namespace Graphics
} // namespace Vyx

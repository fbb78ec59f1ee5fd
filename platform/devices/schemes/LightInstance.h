#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/schemes/BasicLightProperties.h"
#include "platform/devices/schemes/EnvironmentInstance.h"
#include "platform/devices/schemes/Shadower.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class AFragmentInstance;

// A light as the device draws it: its properties (type and placement), its
// fragment instance, whether it is on, and the frame in which it last changed.
class VYX_DEVICES_API LightInstance : public EnvironmentInstance
{
public:
    explicit LightInstance(ELightType type = eLightPoint, bool shadows = false) : mProperties(type), mShadows(shadows) {}
    ~LightInstance() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    ELightType Type() const { return mProperties.Type(); }
    BasicLightProperties& LightProperties() { return mProperties; }
    const BasicLightProperties& LightProperties() const { return mProperties; }
    bool CastsShadows() const { return mShadows; }
    AFragmentInstance* Fragment() const { return mFragment; }
    void Fragment(AFragmentInstance* fragment);
    // The frame in which the light last changed.
    int ModificationStamp() const { return mStamp; }
    void StampModified(int stamp) { mStamp = stamp; }
    // The light's shadow caster (null: none), held by one reference.
    AShadower* Shadower() const { return mShadower.Get(); }
    void Shadower(AShadower* shadower) { mShadower = shadower; }

private:
    Vyx::Objects::AutoPtr<AShadower> mShadower;
    BasicLightProperties mProperties;
    bool mShadows;
    AFragmentInstance* mFragment = nullptr;
    int mStamp = 0;
};

} // namespace Vyx::Devices

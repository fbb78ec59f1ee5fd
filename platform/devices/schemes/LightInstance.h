#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class AFragmentInstance;

// A light as the device draws it: a type and its fragment instance.
class VYX_DEVICES_API LightInstance : public Vyx::Objects::ARefCounted
{
public:
    explicit LightInstance(int type = 1, bool shadows = false) : mType(type), mShadows(shadows) {}
    ~LightInstance() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    int Type() const { return mType; }
    bool CastsShadows() const { return mShadows; }
    AFragmentInstance* Fragment() const { return mFragment; }
    void Fragment(AFragmentInstance* fragment);
    // The frame in which the light last changed.
    int ModificationStamp() const { return mStamp; }
    void StampModified(int stamp) { mStamp = stamp; }

private:
    int mType;
    bool mShadows;
    AFragmentInstance* mFragment = nullptr;
    int mStamp = 0;
};

} // namespace Vyx::Devices

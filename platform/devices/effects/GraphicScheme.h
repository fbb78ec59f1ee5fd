#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ObjectModel.h"

namespace Vyx::Devices
{
class AFragmentInstance;

// The lighting of a scene or of a node (attached to nodes under its interface id).
class VYX_DEVICES_API GraphicScheme : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool ReceiveShadow() const { return mReceiveShadow; }
    void ReceiveShadow(bool receive) { mReceiveShadow = receive; }
    // Order-independent transparency mode (0 none; 4 and 5 depth peeling).
    int OITMode() const { return mOITMode; }
    void OITMode(int mode) { mOITMode = mode; }

private:
    bool mReceiveShadow = false;
    int mOITMode = 0;
};

// A set of shader stages that replaces parts of the effects of a node's items.
class VYX_DEVICES_API ShaderStageSet : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
};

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
